// An optional separation force on a unit body: every `interval` seconds it pushes the unit away
// from the other player units around it, harder the nearer they are.
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace engine {
class Collider;
class RigidBody;
}  // namespace engine

namespace game {

class PlayerGroupControl;

class Cohesion : public engine::Behaviour {
  public:
    float radius = 100.0f;
    float force = 3.0f;
    float interval = 0.2f;
    engine::Ref<engine::RigidBody> rb;
    engine::Ref<PlayerGroupControl> parent;

    void OnStart() override;
    void OnUpdate() override;

    // The push from `others` (positions of the other player units) on a unit at `own`.
    static glm::vec3 SeparationForce(const glm::vec3& own, const std::vector<glm::vec3>& others);

  private:
    void Apply();
    float elapsed_ = 0.0f;
    std::vector<engine::Collider*> hits_;
    std::vector<glm::vec3> others_;
};

}  // namespace game
