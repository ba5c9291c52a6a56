#include "crowd/player_group_control.h"

#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "game/level_control.h"

namespace game {

void PlayerGroupControl::OnCreate() {
    control = Owner()->GetComponentInParent<LevelControl>();
}

void PlayerGroupControl::OnStart() {
    if (UIText) UIText->SetActive(false);
}

void PlayerGroupControl::GameStart() {
    if (UIText) UIText->SetActive(true);
}

void PlayerGroupControl::OnUpdate() {
    if (!isMove) return;
    const float step = moveSpeedForward * engine::Time::Delta();
    engine::Transform* t = GetTransform();
    t->SetLocalPosition(t->LocalPosition() + glm::vec3(0, 0, step));
    curMoveDistance += step;
    traceTimer_ += engine::Time::Delta();
    if (traceTimer_ >= 0.5f) {
        traceTimer_ -= 0.5f;
        engine::Trace::Write("crowd", {{"x", t->LocalPosition().x},
                                       {"dist", curMoveDistance},
                                       {"visible", GetGroupCount()},
                                       {"hidden", 0}});
    }
}

void PlayerGroupControl::TouchStart() {
    if (isFight) return;
    isMove = true;
}

void PlayerGroupControl::TouchMove(glm::vec2 offset) {
    if (!isMove || isFight || !isXMove) return;
    const float s = offset.x / static_cast<float>(engine::Screen::Width()) * moveSpeedRight;
    curOffsetX += (s >= 0.0f ? 1.0f : -1.0f) * std::abs(s);
    engine::Transform* t = GetTransform();
    const float x = t->LocalPosition().x + s;
    // A step that would cross a bound is dropped whole.
    if (x > -8.0f && x < 8.0f) t->SetLocalPosition(t->LocalPosition() + glm::vec3(s, 0, 0));
}

void PlayerGroupControl::TouchEnd() {}

}  // namespace game
