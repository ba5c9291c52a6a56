// engine/render — simple particle effects as components: a burst (or, with `loop`, a stream) of
// small shapes thrown from the object's position, simulated on the CPU in world space and drawn
// instanced with the meshes.
//
// Effects: "smoke" (soft puffs that grow and fade), "death" (cubes of the unit's colour bursting
// out and falling), "coins" (gold discs thrown up), "confetti" (many bright paper bits
// fluttering down), "spark" (a quick flash of bright streaks). Shown and hidden like any object:
// enabling the object (or calling Play) starts a burst; deactivating it clears the particles.
// The particle store is sized once from the effect, so a playing effect does not allocate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/behaviour.h"
#include "engine/render/color.h"

namespace engine {

class Mesh;
struct Material;
template <class T>
class ComponentList;

enum class ParticleKind { Smoke, Death, Coins, Confetti, Spark };

class ParticleEffect final : public Behaviour {
public:
    struct Particle {
        glm::vec3 position;
        glm::vec3 velocity;
        glm::quat rotation;
        glm::vec3 spin;   // degrees per second around x, y, z
        glm::vec4 color;
        float size;       // world units
        float age;
        float life;
    };

    ParticleEffect();
    ~ParticleEffect() override;

    ParticleKind kind = ParticleKind::Smoke;
    Color color;               // tints every particle (the death burst in the unit's colour)
    float scale = 1.0f;        // sizes and speeds
    int count = 0;             // particles per burst; 0: the effect's own number
    bool loop = false;         // emit a burst every `interval` seconds while active
    float interval = 0.5f;
    bool playOnEnable = true;

    // Sets the effect by name; false for an unknown name.
    bool SetKind(const std::string& name);
    static const char* KindName(ParticleKind k);

    void Play();   // one burst now
    void Clear();  // drops live particles
    bool IsPlaying() const { return alive_ > 0; }
    const std::vector<Particle>& Particles() const { return particles_; }
    size_t AliveCount() const { return alive_; }
    // The world matrix and colour a live particle is drawn with.
    void InstanceOf(const Particle& p, glm::mat4& model, glm::vec4& color) const;
    const Mesh* ParticleMesh() const;
    const Material* ParticleMaterial() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

    // Advances the simulation by dt seconds (OnUpdate calls it with the frame time).
    void Step(float dt);

private:
    friend class ComponentList<ParticleEffect>;
    size_t listSlot_ = 0;
    std::vector<Particle> particles_;  // live ones first, alive_ of them
    size_t alive_ = 0;
    float loopTimer_ = 0.0f;
    uint32_t rng_ = 0x9e3779b9u;
    float Random01();
    int BurstCount() const;
};

}  // namespace engine
