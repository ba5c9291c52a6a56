/*
 * Makes the animation components loadable from JSON by binding field names to members. The two
 * codecs translate the values that have no plain JSON form, a controller path and a culling mode,
 * and report a bad value through the field context. RegisterAnimComponents must run before data
 * that names these components is read.
 */
#include "engine/anim/anim_components.h"

#include "engine/anim/animation_events.h"
#include "engine/anim/animator.h"
#include "engine/anim/demo_crowd.h"
#include "engine/assets/component_registry.h"
#include "engine/render/text_label.h"

namespace engine {

template <>
struct FieldCodec<const AnimatorController*> {
    static bool Read(const Json& j, const AnimatorController*& out, FieldContext& ctx) {
        // An explicit null is valid and means no controller; the animator then leaves its parts
        // alone.
        if (j.is_null()) {
            out = nullptr;
            return true;
        }
        if (!j.is_string()) {
            ctx.Error("expected the path of an animator controller (\"Anim/Unit\")");
            return false;
        }
        // On a failed load the member has already been set to null when false is returned.
        out = AnimatorController::Load(j.get<std::string>());
        if (!out) {
            ctx.Error("animator controller \"" + j.get<std::string>() + "\" could not be loaded");
            return false;
        }
        return true;
    }
};

template <>
struct FieldCodec<AnimatorCullingMode> {
    static bool Read(const Json& j, AnimatorCullingMode& out, FieldContext& ctx) {
        // Comparing JSON with a value of another type yields false instead of throwing, so a wrong
        // type ends in the error branch.
        if (j == "AlwaysAnimate" || j == 0) {
            out = AnimatorCullingMode::AlwaysAnimate;
        } else if (j == "CullUpdateTransforms" || j == 1) {
            out = AnimatorCullingMode::CullUpdateTransforms;
        } else {
            ctx.Error("expected \"AlwaysAnimate\" or \"CullUpdateTransforms\"");
            return false;
        }
        return true;
    }
};

void RegisterAnimComponents() {
    ComponentRegistry::Register<Animator>("Animator")
        .Field("controller", &Animator::controller)
        .Field("speed", &Animator::speed)
        .Field("cullingMode", &Animator::cullingMode);
    ComponentRegistry::Register<DemoCrowd>("DemoCrowd")
        .Field("unit", &DemoCrowd::unit)
        .Field("count", &DemoCrowd::count)
        .Field("spacing", &DemoCrowd::spacing)
        .Field("speed", &DemoCrowd::speed)
        .Field("startZ", &DemoCrowd::startZ)
        .Field("endZ", &DemoCrowd::endZ)
        .Field("trigger", &DemoCrowd::trigger)
        .Field("label", &DemoCrowd::label)
        .Field("labelHeight", &DemoCrowd::labelHeight);
}

}  // namespace engine
