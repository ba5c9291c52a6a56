/*
 * Turns touch 0 or the mouse into down, drag, up and click calls on components. Process reads the
 * pointer once, picks the gesture's handlers at the press and keeps them in one shared static
 * state until the release, so a drag goes on reaching its handler after the pointer has left it.
 * Stored handlers are checked again before each call, because they may have been disabled or
 * destroyed since the press.
 */
#include "engine/ui/event_system.h"

#include "engine/core/behaviour.h"
#include "engine/core/scene_object.h"
#include "engine/platform/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_handler.h"
#include "engine/ui/ui_internal.h"

namespace engine {
namespace {

struct PointerState {
    bool pressing = false;
    int pointerId = -1;
    glm::vec2 pressPosition{0.0f};
    glm::vec2 lastPosition{0.0f};
    Ref<Component> press, click, drag;
};

PointerState& S() {
    static PointerState s;
    return s;
}

// Accepts null, so the result of an emptied Ref can be passed straight in. The enabled check
// applies to behaviours alone; other components need just the bit.
PointerHandler* AsHandler(Component* c, int bit) {
    if (!c || c->IsDestroying()) return nullptr;
    auto* h = dynamic_cast<PointerHandler*>(c);
    if (!h || !(h->PointerEvents() & bit)) return nullptr;
    if (auto* b = c->AsBehaviour(); b && !b->IsActiveAndEnabled()) return nullptr;
    return h;
}

// The first handler taking `bit`, from `from` up to its root canvas.
Component* FindHandler(SceneObject* from, int bit) {
    for (Transform* t = from ? from->GetTransform() : nullptr; t; t = t->Parent()) {
        SceneObject* o = t->Owner();
        for (const auto& c : o->Components()) {
            if (AsHandler(c.get(), bit)) return c.get();
        }
        // Tested after the canvas's own components, so a handler on the root canvas still counts;
        // a nested canvas does not end the walk.
        if (auto* canvas = o->GetComponent<Canvas>(); canvas && canvas->IsRoot()) break;
    }
    return nullptr;
}

struct Pointer {
    bool present = false;
    bool down = false, up = false, cancelled = false;
    int id = -1;
    glm::vec2 position{0.0f};
};

Pointer ReadPointer() {
    Pointer p;
    // Finger 0, as the mouse follows it: with two fingers down, lifting the first leaves the
    // second first in the list, and a tap of a new first finger is still the pointer.
    if (const Touch* touch = Input::FindTouch(0)) {
        const Touch& t = *touch;
        p.present = true;
        p.id = t.fingerId;
        p.position = t.position;
        p.down = t.phase == TouchPhase::Began;
        p.up = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
        p.cancelled = t.phase == TouchPhase::Cancelled;
        return p;
    }
    p.position = Input::MousePosition();
    p.present = Input::GetMouseButton(0) || Input::GetMouseButtonUp(0);
    p.down = Input::GetMouseButtonDown(0);
    p.up = Input::GetMouseButtonUp(0);
    return p;
}

}  // namespace

Graphic* EventSystem::Raycast(glm::vec2 screenPoint) { return ui_internal::Raycast(screenPoint); }

bool EventSystem::IsPointerOverUI(glm::vec2 screenPoint) { return Raycast(screenPoint) != nullptr; }

bool EventSystem::IsPointerOverUI() { return IsPointerOverUI(PointerPosition()); }

glm::vec2 EventSystem::PointerPosition() {
    if (const Touch* t = Input::FindTouch(0)) return t->position;
    return Input::MousePosition();
}

SceneObject* EventSystem::PressedObject() {
    Component* c = S().press.Get();
    return S().pressing && c ? c->Owner() : nullptr;
}

// Drops a held press without sending OnPointerUp.
void EventSystem::Reset() { S() = PointerState{}; }

void EventSystem::Process() {
    auto& s = S();
    const Pointer p = ReadPointer();
    PointerEvent e;
    e.pointerId = p.id;
    e.position = p.position;
    e.delta = p.position - s.lastPosition;

    if (p.down && !s.pressing) {
        s.pressing = true;
        s.pointerId = p.id;
        s.pressPosition = p.position;
        // The press is held even when nothing is hit, so sliding from empty space onto a widget
        // does not press it.
        s.press = s.click = s.drag = nullptr;
        if (Graphic* g = Raycast(p.position)) {
            SceneObject* hit = g->Owner();
            s.press = FindHandler(hit, kPointerDown);
            s.click = FindHandler(hit, kPointerClick);
            s.drag = FindHandler(hit, kPointerDrag);
            e.hit = hit;
            e.pressPosition = s.pressPosition;
            if (auto* h = AsHandler(s.press.Get(), kPointerDown)) h->OnPointerDown(e);
        }
    } else if (s.pressing && !p.up && p.present && p.position != s.lastPosition) {
        e.pressPosition = s.pressPosition;
        if (auto* h = AsHandler(s.drag.Get(), kPointerDrag)) h->OnDrag(e);
    }

    // Not an else branch: a button pressed and let go within one frame gets down, up and click in
    // this call. A pointer that vanishes also ends the press, without a click since up is false.
    if (s.pressing && (p.up || !p.present)) {
        e.pressPosition = s.pressPosition;
        Graphic* g = Raycast(p.position);
        e.hit = g ? g->Owner() : nullptr;
        // This handler was chosen by kPointerDown, so it needs both bits (1 + 2 = 3); one asking
        // for kPointerUp alone is not called.
        if (auto* h = AsHandler(s.press.Get(), kPointerUp)) h->OnPointerUp(e);
        // A click needs a real release (not a cancelled touch) over the handler that was pressed.
        Component* clicked = s.click.Get();
        // Handlers are compared, not graphics: pressing a button's label and releasing on its
        // background is still one click.
        if (p.up && !p.cancelled && clicked && g && FindHandler(g->Owner(), kPointerClick) == clicked) {
            if (auto* h = AsHandler(clicked, kPointerClick)) h->OnPointerClick(e);
        }
        // Cleared after the callbacks, so PressedObject still answers inside them.
        s.pressing = false;
        s.press = s.click = s.drag = nullptr;
    }
    s.lastPosition = p.position;
}

}  // namespace engine
