/*
 * Binds the names used in scene and template data to members of the interface components.
 * RegisterUiComponents hands ComponentRegistry one entry per type: plain members go in through
 * Field, while colours, enumerations, event calls and values that need a setter go in through
 * Custom with a reader function. A reader gets the component, the JSON value and a FieldContext,
 * and returns true once the value is stored or false when it is refused. Event calls are checked
 * against the UiActions table as they are read, so the actions must be registered before data
 * naming them is loaded.
 */
#include "engine/ui/ui_components.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/component_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle_switch.h"
#include "engine/ui/ui_action.h"

namespace engine {
namespace {

// Accepts a hex string or an array of three or four numbers. `out` is written only after the whole
// value has passed its checks, so a refused colour leaves the member as it was.
bool ReadColor(const Json& j, glm::vec4& out, FieldContext& ctx) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#';
        // Starts at 1 to skip the '#' and stops at the first bad digit. The cast matters because
        // isxdigit is undefined for negative char values, which non-ASCII text can produce.
        for (size_t i = 1; ok && i < s.size(); ++i) ok = std::isxdigit(static_cast<unsigned char>(s[i])) != 0;
        if (!ok) {
            ctx.Error("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + s + "\"");
            return false;
        }
        // `i` is the index of a channel's first digit. The digits are already checked, so strtol
        // cannot fail here: "#FF8000" gives 255/255 = 1, 128/255 = about 0.502 and 0, with alpha 1
        // because the string has 7 characters.
        auto byte = [&](size_t i) { return static_cast<float>(std::strtol(s.substr(i, 2).c_str(), nullptr, 16)) / 255.0f; };
        out = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
        return true;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // The fourth entry stays 1 when the array has three numbers, which makes such a colour
        // opaque.
        float v[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        for (size_t i = 0; i < j.size(); ++i) {
            if (!FloatFits(j[i])) {
                ctx.Error("expected colour channels as numbers 0..1");
                return false;
            }
            v[i] = j[i].get<float>();
        }
        out = {v[0], v[1], v[2], v[3]};
        return true;
    }
    ctx.Error("expected a colour: [r, g, b], [r, g, b, a] or \"#RRGGBB\"");
    return false;
}

// Matches a whole number against the enumerators' own values, or a string against the names, case
// included. A number that no entry in `names` carries is refused, so a cast never produces an
// enumerator outside the list.
template <class E>
bool ReadEnum(const Json& j, E& out, FieldContext& ctx, const std::vector<std::pair<const char*, E>>& names) {
    if (WholeNumberFits<int>(j)) {
        const int v = j.get<int>();
        for (const auto& [name, value] : names) {
            if (static_cast<int>(value) == v) {
                out = value;
                return true;
            }
        }
    } else if (j.is_string()) {
        const std::string s = j.get<std::string>();
        for (const auto& [name, value] : names) {
            if (s == name) {
                out = value;
                return true;
            }
        }
    }
    // Reached by an unlisted number, an unknown name or any other JSON type. For a text alignment
    // the list reads "left, center, right".
    std::string list;
    for (const auto& [name, value] : names) list += (list.empty() ? "" : ", ") + std::string(name);
    ctx.Error("expected one of " + list + " (or its number)");
    return false;
}

// Wraps ReadColor for one member. The member pointer is captured by value, so the same reader
// serves every instance of T.
template <class T>
auto ColorField(glm::vec4 T::*member) {
    return [member](T& t, const Json& j, FieldContext& ctx) { return ReadColor(j, t.*member, ctx); };
}

// An enum field read by name (or number) from `names`.
template <class T, class E>
auto EnumField(E T::*member, std::vector<std::pair<const char*, E>> names) {
    // The closure owns the name table, since it is called long after registration has returned.
    // The table holds bare char pointers, so the names must be string literals or otherwise
    // outlive the reader.
    return [member, names = std::move(names)](T& t, const Json& j, FieldContext& ctx) {
        return ReadEnum(j, t.*member, ctx, names);
    };
}

}  // namespace

void RegisterUiComponents() {
    ComponentRegistry::Register<RectTransform>("RectTransform")
        .Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("size", &RectTransform::sizeDelta)
        .Custom("anchoredPosition", [](RectTransform& r, const Json& j, FieldContext& ctx) {
            // Read into a local first, so a bad value never reaches the setter and the rectangle
            // keeps its position.
            glm::vec2 p;
            if (!FieldCodec<glm::vec2>::Read(j, p, ctx)) return false;
            r.SetAnchoredPositionField(p);
            return true;
        });

    ComponentRegistry::Register<Canvas>("Canvas")
        .Custom("renderMode",
                EnumField(&Canvas::renderMode, {{"screenSpace", CanvasRenderMode::ScreenSpace},
                                                {"worldSpace", CanvasRenderMode::WorldSpace}}))
        .Custom("screenMatchMode",
                EnumField(&Canvas::screenMatchMode,
                          {{"matchWidthOrHeight", CanvasScreenMatch::MatchWidthOrHeight},
                           {"expand", CanvasScreenMatch::Expand},
                           {"shrink", CanvasScreenMatch::Shrink}}))
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("sortingOrder", &Canvas::sortingOrder);

    ComponentRegistry::Register<CanvasGroup>("CanvasGroup")
        .Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);

    // Has no fields of its own to read; an entry in the data only names the type.
    ComponentRegistry::Register<RectMask>("RectMask");

    // Registered ahead of Image and Text, which take over its colour and raycast fields through
    // Inherit.
    ComponentRegistry::Register<Graphic>("Graphic")
        .Custom("color", ColorField<Graphic>(&Graphic::color))
        .Field("raycastTarget", &Graphic::raycastTarget);

    // The data name differs from the class name: scenes say "Image" for UiImage.
    ComponentRegistry::Register<UiImage>("Image")
        .Inherit<Graphic>()
        .Field("sprite", &UiImage::sprite)
        .Field("cornerRadius", &UiImage::cornerRadius)
        .Custom("fillMethod",
                EnumField(&UiImage::fillMethod, {{"none", FillMethod::None},
                                                 {"horizontal", FillMethod::Horizontal},
                                                 {"vertical", FillMethod::Vertical},
                                                 {"radial360", FillMethod::Radial360}}))
        .Field("fillAmount", &UiImage::fillAmount)
        .Field("fillOrigin", &UiImage::fillOrigin)
        .Field("fillClockwise", &UiImage::fillClockwise);

    ComponentRegistry::Register<Text>("Text")
        .Inherit<Graphic>()
        .Field("text", &Text::text)
        .Field("font", &Text::font)
        .Field("fontSize", &Text::fontSize)
        .Custom("alignment", EnumField(&Text::alignment, {{"left", TextAlign::Left},
                                                          {"center", TextAlign::Center},
                                                          {"right", TextAlign::Right}}))
        .Custom("verticalAlignment",
                EnumField(&Text::verticalAlignment, {{"top", TextVAlign::Top},
                                                     {"middle", TextVAlign::Middle},
                                                     {"bottom", TextVAlign::Bottom}}))
        .Custom("outlineColor", ColorField<Text>(&Text::outlineColor))
        .Field("outlineWidth", &Text::outlineWidth)
        .Custom("shadowColor", ColorField<Text>(&Text::shadowColor))
        .Field("shadowOffset", &Text::shadowOffset)
        .Field("richText", &Text::richText)
        .Field("wrap", &Text::wrap)
        .Field("autoSize", &Text::autoSize)
        .Field("minFontSize", &Text::minFontSize);

    // Supplies the shared fields of Button, Slider and ToggleSwitch, and stands before them for
    // their Inherit calls.
    ComponentRegistry::Register<Selectable>("Selectable")
        .Field("interactable", &Selectable::interactable)
        .Custom("pressedColor", ColorField<Selectable>(&Selectable::pressedColor))
        .Custom("disabledColor", ColorField<Selectable>(&Selectable::disabledColor));

    // Fills only the event's `calls`; listeners added in code are kept apart and are not touched
    // by loading.
    auto onClick = [](Button& b, const Json& j, FieldContext& ctx) {
        return FieldCodec<std::vector<UiCall>>::Read(j, b.onClick.calls, ctx);
    };
    ComponentRegistry::Register<Button>("Button").Inherit<Selectable>().Custom("onClick", onClick);

    ComponentRegistry::Register<Slider>("Slider")
        .Inherit<Selectable>()
        .Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("wholeNumbers", &Slider::wholeNumbers)
        .Custom("value",
                [](Slider& s, const Json& j, FieldContext& ctx) {
                    // Passed on through SetInitialValue instead of being written to a member, and
                    // only if the number could be read.
                    float v = 0.0f;
                    if (!FieldCodec<float>::Read(j, v, ctx)) return false;
                    s.SetInitialValue(v);
                    return true;
                })
        .Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Custom("onValueChanged", [](Slider& s, const Json& j, FieldContext& ctx) {
            // UiEvent::Invoke hands a single event argument to each call whose "arg" is absent or
            // null; an "arg" of 2 would replace it.
            return FieldCodec<std::vector<UiCall>>::Read(j, s.onValueChanged.calls, ctx);
        });

    ComponentRegistry::Register<ToggleSwitch>("ToggleSwitch")
        .Inherit<Selectable>()
        .Custom("onClick", [](ToggleSwitch& b, const Json& j, FieldContext& ctx) {
            // Needs its own reader because the switch inherits from Selectable, not from Button,
            // and so does not get Button's "onClick".
            return FieldCodec<std::vector<UiCall>>::Read(j, b.onClick.calls, ctx);
        })
        .Field("isOn", &ToggleSwitch::isOn)
        .Field("handle", &ToggleSwitch::handle)
        .Field("background", &ToggleSwitch::background)
        .Custom("onColor", ColorField<ToggleSwitch>(&ToggleSwitch::onColor))
        .Custom("offColor", ColorField<ToggleSwitch>(&ToggleSwitch::offColor))
        .Field("padding", &ToggleSwitch::padding)
        .Field("duration", &ToggleSwitch::duration)
        .Field("onObject", &ToggleSwitch::onObject)
        .Field("offObject", &ToggleSwitch::offObject);
}

}  // namespace engine
