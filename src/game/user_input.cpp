#include "game/user_input.h"

#include <algorithm>

#include "engine/platform/input.h"
#include "engine/ui/event_system.h"

namespace game {
namespace {
UserInput::OverUi& OverUiQuery() {
    static UserInput::OverUi q;
    return q;
}
void Call(const UserInput::Handler& h, glm::vec2 p) {
    if (h) h(p);
}
}  // namespace

UserInput::UserInput(Handler start, Handler move, Handler end)
    : controlStart(std::move(start)), controlMove(std::move(move)), controlEnd(std::move(end)) {}

UserInput::UserInput(Handler start, Handler move, Handler stationary, Handler end)
    : controlStart(std::move(start)),
      controlMove(std::move(move)),
      controlStationary(std::move(stationary)),
      controlEnd(std::move(end)) {}

void UserInput::SetOverUiQuery(OverUi query) {
    OverUiQuery() = std::move(query);
}

bool UserInput::IsOverUi(glm::vec2 p) {
    const auto& q = OverUiQuery();
    return q ? q(p) : engine::EventSystem::IsPointerOverUI(p);
}

void UserInput::UserControl(bool isMaskUI) {
    using engine::Input;
    if (Input::TouchCount() == 0) {
        seenFingers_.clear();
        const glm::vec2 m = Input::MousePosition();
        const glm::vec3 p(m, 0.0f);
        if (Input::GetMouseButtonDown(0)) {
            pressAnchored_ = false;
            pressSeen_ = true;
        } else if (!Input::GetMouseButton(0)) {
            pressSeen_ = false;
        }
        if (Input::GetMouseButton(0) && pressSeen_ && (!IsOverUi(m) || !isMaskUI)) {
            if (!moving) {
                moving = true;
                Call(controlStart, m);
            } else if (!pressAnchored_) {
                // A release over the interface left the drag open. The new press goes on with
                // it (the phase and the crowd are left as they are) but from where it is: a
                // move from the last drag's end would fling the crowd across the track by the
                // distance the pointer travelled with the button up.
                Call(controlStart, m);
            }
            pressAnchored_ = true;
            if (glm::distance(prevPos, p) < threshold) {
                Call(controlStationary, m);
            } else {
                Call(controlMove, m);
            }
        } else if (Input::GetMouseButtonUp(0) && !IsOverUi(m)) {
            moving = false;
            Call(controlEnd, m);
        }
        prevPos = p;
        return;
    }
    // Every finger that goes down is seen, not only touch 0: the second one becomes touch 0 when
    // the first lifts. Finger numbers are reused, so a lifted finger is forgotten.
    for (int i = 0; i < Input::TouchCount(); ++i) {
        const engine::Touch& f = Input::GetTouch(i);
        const auto it = std::find(seenFingers_.begin(), seenFingers_.end(), f.fingerId);
        if (f.phase == engine::TouchPhase::Began && it == seenFingers_.end()) {
            seenFingers_.push_back(f.fingerId);
        }
    }
    const engine::Touch& t = Input::GetTouch(0);
    // A new press is a new finger even under the same number.
    if (t.phase == engine::TouchPhase::Began) anchoredFinger_ = -1;
    const auto forgetEnded = [this] {
        for (int i = 0; i < Input::TouchCount(); ++i) {
            const engine::Touch& f = Input::GetTouch(i);
            if (f.phase == engine::TouchPhase::Ended || f.phase == engine::TouchPhase::Cancelled) {
                std::erase(seenFingers_, f.fingerId);
                if (anchoredFinger_ == f.fingerId) anchoredFinger_ = -1;
            }
        }
    };
    if (IsOverUi(t.position) && isMaskUI) {
        forgetEnded();
        return;
    }
    // A finger that went down over the interface and slid off it starts where it is now, as the
    // mouse does: its moves would otherwise be measured from where the last finger lifted. One
    // down since before this reader (through the loading screen) is no press and starts nothing.
    const auto anchor = [&] {
        if (anchoredFinger_ == t.fingerId ||
            std::find(seenFingers_.begin(), seenFingers_.end(), t.fingerId) == seenFingers_.end())
            return;
        anchoredFinger_ = t.fingerId;
        Call(controlStart, t.position);
    };
    switch (t.phase) {
        case engine::TouchPhase::Began:
            anchor();
            break;
        case engine::TouchPhase::Moved:
            anchor();
            Call(controlMove, t.position);
            break;
        case engine::TouchPhase::Stationary:
            anchor();
            Call(controlStationary, t.position);
            break;
        case engine::TouchPhase::Ended:
            Call(controlEnd, t.position);
            break;
        case engine::TouchPhase::Cancelled:
            break;
    }
    forgetEnded();
}

}  // namespace game
