/*
 * Simulates bursts of small shapes on the CPU and turns the live ones into matrices and colours
 * for drawing. Play appends particles behind the live ones, OnUpdate moves them through Step, and
 * InstanceOf reads them without changing them. The first alive_ entries of the store are live and
 * the rest is spare room. Step and InstanceOf look the preset up by the current kind, so changing
 * kind mid-flight also affects particles already in the air.
 */
#include "engine/render/particle_effect.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/mathf.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/render/component_list.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {
namespace {

struct Preset {
    const char* name;
    int count;
    const char* mesh;
    float life, lifeJitter;
    float speed, up;       // outward and upward launch speeds
    float gravity, drag;
    float size;
    glm::vec3 shape;       // mesh scale relative to size
    float spin;            // degrees per second, random axis
    bool fade;             // alpha falls over life (transparent materials)
    float growTo;          // size multiplier at the end of life
};

// Indexed by the value of ParticleKind, so the rows must stay in the order of the enum; SetKind
// also turns a row number back into a kind.
constexpr Preset kPresets[] = {
    {"smoke", 8, "sphere", 0.7f, 0.3f, 1.6f, 1.2f, 0.5f, 2.5f, 0.45f, {1, 1, 1}, 0, true, 2.2f},
    {"death", 14, "box", 0.65f, 0.25f, 4.0f, 4.5f, -14.0f, 0.8f, 0.2f, {1, 1, 1}, 540, false, 0.0f},
    {"coins", 10, "coin", 0.9f, 0.3f, 2.5f, 7.0f, -16.0f, 0.3f, 0.35f, {1, 1, 1}, 720, false, 1.0f},
    {"confetti", 60, "box", 2.2f, 0.8f, 5.0f, 9.0f, -7.0f, 1.6f, 0.22f, {1, 0.06f, 0.6f}, 420, false, 1.0f},
    {"spark", 10, "box", 0.22f, 0.08f, 7.0f, 1.0f, 0.0f, 3.0f, 0.3f, {0.12f, 0.12f, 1.0f}, 0, false, 0.0f},
};

const glm::vec4 kConfettiColors[] = {
    {1.0f, 0.30f, 0.35f, 1}, {1.0f, 0.82f, 0.20f, 1}, {0.25f, 0.80f, 0.45f, 1},
    {0.25f, 0.60f, 1.00f, 1}, {0.80f, 0.40f, 1.00f, 1}, {1.0f, 0.55f, 0.15f, 1},
};

// Builds the material on the first request for a kind and returns the same pointer afterwards, so
// effects of one kind can share a batch.
const Material* PresetMaterial(ParticleKind k) {
    static const Material* mats[5] = {};
    const int i = static_cast<int>(k);
    if (!mats[i]) {
        Material m;
        switch (k) {
            case ParticleKind::Smoke: m.color = {1, 1, 1, 0.7f}; m.transparent = true; break;
            case ParticleKind::Death: break;
            case ParticleKind::Coins: m.color = {1.0f, 0.78f, 0.18f}; break;
            case ParticleKind::Confetti: m.doubleSided = true; break;
            case ParticleKind::Spark: m.color = {1.0f, 0.95f, 0.55f}; m.lit = false; break;
        }
        mats[i] = Materials::Intern(m);
    }
    return mats[i];
}

}  // namespace

ParticleEffect::ParticleEffect() { ComponentList<ParticleEffect>::Add(this, listSlot_); }
ParticleEffect::~ParticleEffect() { ComponentList<ParticleEffect>::Remove(this, listSlot_); }

bool ParticleEffect::SetKind(const std::string& name) {
    for (int i = 0; i < 5; ++i) {
        if (name == kPresets[i].name) {
            kind = static_cast<ParticleKind>(i);
            return true;
        }
    }
    return false;
}

const char* ParticleEffect::KindName(ParticleKind k) { return kPresets[static_cast<int>(k)].name; }

const Mesh* ParticleEffect::ParticleMesh() const { return Meshes::Get(kPresets[static_cast<int>(kind)].mesh); }
const Material* ParticleEffect::ParticleMaterial() const { return PresetMaterial(kind); }

// Divides the low 24 bits, which a float holds exactly, by 2^24, so the result runs from 0 up to
// but not including 1.
float ParticleEffect::Random01() {
    // xorshift: effects need variety, not the game's seeded sequence (they must not shift it).
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_ & 0xFFFFFF) / static_cast<float>(0x1000000);
}

int ParticleEffect::BurstCount() const {
    const int n = count > 0 ? count : kPresets[static_cast<int>(kind)].count;
    return std::min(n, 1000);
}

void ParticleEffect::Play() {
    if (!Screen::Drawn()) return;  // nobody would see them
    // Nor on an inactive object: they would wait, unseen, and come back on top of the burst
    // its next activation makes.
    if (!Owner() || !Owner()->ActiveInHierarchy()) return;
    const Preset& p = kPresets[static_cast<int>(kind)];
    const int n = BurstCount();
    // Room for two overlapping bursts, reserved once.
    if (particles_.size() < static_cast<size_t>(n) * 2) particles_.resize(static_cast<size_t>(n) * 2);
    rng_ ^= static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this) >> 4) + static_cast<uint32_t>(Time::FrameCount());
    const glm::vec3 origin = GetTransform()->Position();
    for (int i = 0; i < n; ++i) {
        // A full store cuts the burst short instead of growing. Smoke with its own count has 16
        // slots, so while two whole bursts are alive a third adds nothing.
        if (alive_ == particles_.size()) break;
        Particle& q = particles_[alive_++];
        // A random point on the unit sphere, folded into the upper half and flattened to half
        // height, so bursts spread more sideways than up.
        const float a = Random01() * 2.0f * kPi, z = Random01() * 2.0f - 1.0f;
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const glm::vec3 dir(r * std::cos(a), std::abs(z) * 0.5f, r * std::sin(a));
        const float sp = (0.5f + 0.5f * Random01()) * p.speed * scale;
        q.position = origin + dir * 0.15f * scale;
        q.velocity = dir * sp + glm::vec3(0, p.up * (0.6f + 0.4f * Random01()) * scale, 0);
        q.rotation = QuatFromEuler({Random01() * 360.0f, Random01() * 360.0f, Random01() * 360.0f});
        q.spin = glm::vec3(Random01() - 0.5f, Random01() - 0.5f, Random01() - 0.5f) * 2.0f * p.spin;
        q.color = kind == ParticleKind::Confetti ? kConfettiColors[i % 6] : glm::vec4(1.0f);
        q.size = p.size * scale * (0.7f + 0.6f * Random01());
        q.age = 0.0f;
        q.life = p.life + p.lifeJitter * Random01();
    }
}

void ParticleEffect::Clear() { alive_ = 0; }

void ParticleEffect::OnEnable() {
    loopTimer_ = 0.0f;
    if (playOnEnable) Play();
}

void ParticleEffect::OnDisable() { Clear(); }

void ParticleEffect::OnUpdate() {
    Step(Time::Delta());
    if (loop) {
        loopTimer_ += Time::Delta();
        if (loopTimer_ >= std::max(interval, 0.05f)) {
            // Restarts from zero rather than carrying the excess over, so one long frame makes a
            // single burst.
            loopTimer_ = 0.0f;
            Play();
        }
    }
}

void ParticleEffect::Step(float dt) {
    const Preset& p = kPresets[static_cast<int>(kind)];
    // Exponential damping does not depend on the frame rate: two steps of 0.05 s multiply to the
    // same factor as one of 0.1 s.
    const float damp = std::exp(-p.drag * dt);
    for (size_t i = 0; i < alive_;) {
        Particle& q = particles_[i];
        q.age += dt;
        if (q.age >= q.life) {
            // The last live particle fills the gap and i stays put, so the moved one is still
            // stepped in this pass. The order of particles is not kept.
            q = particles_[--alive_];
            continue;
        }
        q.velocity.y += p.gravity * scale * dt;
        q.velocity *= damp;
        if (kind == ParticleKind::Confetti) {
            // Paper flutters: a slow sideways sway on top of the fall.
            q.position.x += std::sin(q.age * 7.0f + q.spin.x) * 0.6f * dt * scale;
        }
        q.position += q.velocity * dt;
        q.rotation = glm::normalize(q.rotation * QuatFromEuler(q.spin * dt));
        ++i;
    }
}

void ParticleEffect::InstanceOf(const Particle& q, glm::mat4& model, glm::vec4& col) const {
    const Preset& p = kPresets[static_cast<int>(kind)];
    const float t = q.age / q.life;
    float s = q.size;
    // Smoke grows fast at first: 0.5 of its size at birth, 1.35 at a quarter of its life, 2.2 at
    // the end. Presets below 1 keep full size until t is 0.6, then shrink to nothing, with half
    // left at 0.8. Exactly 1 leaves the size alone.
    if (p.growTo > 1.0f) {
        s *= 0.5f + (p.growTo - 0.5f) * std::sqrt(t);
    } else if (p.growTo < 1.0f && t > 0.6f) {
        s *= 1.0f - (t - 0.6f) / 0.4f;
    }
    glm::quat rot = q.rotation;
    // Sparks are long in z, so they are turned along their flight. The length test avoids
    // normalizing a velocity close to zero.
    if (kind == ParticleKind::Spark && glm::length(q.velocity) > 1e-4f) {
        rot = QuatLookRotation(glm::normalize(q.velocity));
    }
    model = glm::translate(glm::mat4(1.0f), q.position) * glm::mat4_cast(rot) *
            glm::scale(glm::mat4(1.0f), p.shape * s);
    col = q.color * glm::vec4(color);
    if (p.fade) col.w *= 1.0f - t;
}

}  // namespace engine
