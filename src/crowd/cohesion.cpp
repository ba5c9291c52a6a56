/*
 * Gathers the positions of nearby active "Player" objects at each interval, sums a push away from
 * them and applies it to the rigid body. Without a body or a physics world nothing is applied.
 */
#include "crowd/cohesion.h"

#include "crowd/player_group_control.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"

namespace game {

void Cohesion::OnStart() {
    if (!rb) rb = GetComponent<engine::RigidBody>();
    parent = Owner()->GetComponentInParent<PlayerGroupControl>();
    elapsed_ = interval;  // the first push in the first frame
}

void Cohesion::OnUpdate() {
    elapsed_ += engine::Time::Delta();
    if (elapsed_ < interval) return;
    elapsed_ = 0.0f;
    Apply();
}

glm::vec3 Cohesion::SeparationForce(const glm::vec3& own, const std::vector<glm::vec3>& others) {
    glm::vec3 sum(0.0f);
    for (const glm::vec3& p : others) {
        const glm::vec3 d = own - p;
        const float dist = glm::length(d);
        // Dividing by the squared distance leaves a push of length 1/dist: a neighbour 0.5 away
        // adds 2, or 0.6 after the scaling below. Units within 0.01 are skipped, which avoids
        // dividing by zero.
        if (dist > 0.01f) sum += d / (dist * dist);
    }
    sum *= 0.3f;
    // Large sums are damped in two steps: 400 becomes 200, while 1200 becomes 600 and then 60.
    if (glm::length(sum) > 100.0f) {
        sum *= 0.5f;
        engine::log::Dev("big force");
        if (glm::length(sum) > 500.0f) {
            sum /= 10.0f;
            engine::log::Dev("very big force");
        }
        if (glm::length(sum) > 100.0f) engine::log::Dev("very very big");
    }
    return sum;
}

void Cohesion::Apply() {
    if (!rb || !engine::Physics::Exists()) return;
    const glm::vec3 own = GetTransform()->Position();
    engine::Physics::OverlapSphere(own, radius, hits_);
    others_.clear();
    for (engine::Collider* c : hits_) {
        engine::SceneObject* o = c->Owner();
        if (o == Owner() || !o->CompareTag("Player") || !o->ActiveInHierarchy()) continue;
        others_.push_back(o->GetTransform()->Position());
    }
    rb->AddForce(SeparationForce(own, others_));
}

}  // namespace game
