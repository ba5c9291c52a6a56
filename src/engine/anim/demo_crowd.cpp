/*
 * Places animated copies on a spiral once, then moves only their parent. OnStart instantiates the
 * copies under this object's transform, so OnUpdate carries the whole crowd by changing a single
 * local position.
 */
#include "engine/anim/demo_crowd.h"

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/mathf.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/text_label.h"

namespace engine {

void DemoCrowd::OnStart() {
    if (unit.empty()) return;
    for (int i = 0; i < count; ++i) {
        // Sunflower packing: even density, round outline, no rows to betray the grid.
        const float r = spacing * std::sqrt(static_cast<float>(i) + 0.5f);
        // 137.508 degrees is the golden angle: successive units never line up in spokes.
        const float a = static_cast<float>(i) * 137.508f * kDeg2Rad;
        SceneObject* u = Instantiate(std::string_view(unit), GetTransform());
        // Stops at the first failure, so spawned_ counts only the units that exist.
        if (!u) break;
        u->GetTransform()->SetLocalPosition({r * std::sin(a), 0.0f, r * std::cos(a)});
        if (auto* anim = u->GetComponentInChildren<Animator>()) {
            if (!trigger.empty()) anim->SetTrigger(trigger);
            // Not all in step: a crowd whose legs swing together looks like one animal.
            anim->SetSpeed(0.9f + 0.2f * std::fmod(static_cast<float>(i) * 0.618f, 1.0f));
            anim->Advance(std::fmod(static_cast<float>(i) * 0.377f, 1.0f));
        }
        ++spawned_;
    }
}

void DemoCrowd::OnUpdate() {
    Transform* t = GetTransform();
    glm::vec3 p = t->LocalPosition();
    p.z += speed * Time::Delta();
    // Any overshoot past endZ is dropped.
    if (p.z > endZ) p.z = startZ;
    t->SetLocalPosition(p);
    if (TextLabel* l = label.Get()) {
        l->text = std::to_string(spawned_);
        // Read after the move above, so the label does not trail by a frame.
        l->GetTransform()->SetPosition(t->Position() + glm::vec3(0, labelHeight, 0));
    }
}

}  // namespace engine
