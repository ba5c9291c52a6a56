/*
 * Ties a collider's life cycle to the physics world: enabling adds it, disabling removes it, and
 * destruction makes the world forget it. Leaving goes through the world held by the proxy, not the
 * current one, and is skipped without a proxy or world.
 */
#include "engine/physics/collider.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics_internal.h"

namespace engine {

using physics_detail::World;

Collider::Collider() = default;

Collider::~Collider() {
    if (proxy_ && proxy_->world) proxy_->world->Forget(this);
}

void Collider::OnEnable() {
    World* w = World::Current();
    if (!w) {
        log::Warn("collider on \"{}\" enabled with no physics world: it takes no part in contacts",
                  Owner()->Name());
        return;
    }
    w->Add(this);
}

void Collider::OnDisable() {
    if (proxy_ && proxy_->world) proxy_->world->Remove(this);
}

void Collider::OnDestroy() {
    if (proxy_ && proxy_->world) proxy_->world->Forget(this);
}

RigidBody* Collider::AttachedRigidBody() const {
    return proxy_ && proxy_->inWorld ? proxy_->body : nullptr;
}

bool Collider::InWorld() const { return proxy_ && proxy_->inWorld; }

// Zero also stands for a collider outside the world; InWorld() tells the two apart.
glm::vec3 Collider::BoundsMin() const { return InWorld() ? proxy_->shape.min : glm::vec3(0.0f); }
glm::vec3 Collider::BoundsMax() const { return InWorld() ? proxy_->shape.max : glm::vec3(0.0f); }

}  // namespace engine
