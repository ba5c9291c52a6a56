/*
 * Gives the render components their shared behaviour and exposes their fields to templates. Listed
 * components enter a per-type list when constructed and leave it when destroyed, and the searches
 * for the main camera, light and environment walk those lists. The camera methods all build on the
 * same view and projection matrices, so points projected to the screen and rays cast from it
 * agree. The registration at the end ties template field names to members, with render_codecs.h
 * supplying how colours, meshes and materials are read.
 */
#include "engine/render/render_components.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/render/blob_shadow.h"
#include "engine/render/camera.h"
#include "engine/render/component_list.h"
#include "engine/render/directional_light.h"
#include "engine/render/environment.h"
#include "engine/render/material_swap.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_effect.h"
#include "engine/render/render_codecs.h"
#include "engine/render/text_label.h"

namespace engine {

// ---- lists of live components ------------------------------------------------------------------

#define CK_LISTED(T)                                                   \
    T::T() { ComponentList<T>::Add(this, listSlot_); }                 \
    T::~T() { ComponentList<T>::Remove(this, listSlot_); }
// Each type named here needs a listSlot_ member and must declare, but not define, its constructor
// and destructor. ParticleEffect has the same pair written out in its own source file.
CK_LISTED(MeshRenderer)
CK_LISTED(Camera)
CK_LISTED(DirectionalLight)
CK_LISTED(Environment)
CK_LISTED(BlobShadow)
CK_LISTED(TextLabel)
#undef CK_LISTED

namespace {
// Returns the first match in list order, or null. The predicate runs only on components that are
// not being destroyed and whose owner is active, so it need not test for either.
template <class T, class Pred>
T* FirstActive(Pred&& pred) {
    for (T* c : ComponentList<T>::Items()) {
        if (!c->IsDestroying() && c->Owner()->ActiveInHierarchy() && pred(c)) return c;
    }
    return nullptr;
}
}  // namespace

bool MeshRenderer::SetMesh(std::string_view name) {
    const Mesh* m = Meshes::Get(name);
    if (!m) return false;
    mesh = m;
    return true;
}

bool MeshRenderer::IsVisible() const {
    return enabled && mesh && !IsDestroying() && Owner()->ActiveInHierarchy();
}

Camera* Camera::Main() {
    // Two passes: an enabled camera tagged MainCamera wins wherever it stands in the list, and
    // only without one does the first enabled camera serve.
    if (Camera* c = FirstActive<Camera>([](Camera* c) { return c->enabled && c->Owner()->CompareTag("MainCamera"); }))
        return c;
    return FirstActive<Camera>([](Camera* c) { return c->enabled; });
}

glm::mat4 Camera::ViewMatrix() const {
    const Transform* t = GetTransform();
    // This is the inverse of the camera's position and rotation; for a unit quaternion the
    // conjugate is the inverse. Scale is left out, so a scaled camera object does not distort the
    // view. From an unrotated camera at (0, 0, -10), the world origin lands at (0, 0, 10), in
    // front of it.
    return glm::mat4_cast(glm::conjugate(t->Rotation())) * glm::translate(glm::mat4(1.0f), -t->Position());
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
    // Clamps the template's values so the matrix stays usable: near is at least 0.001 and far at
    // least twice near. A near of 0.3 with a far of 0.1 gives a far of 0.6.
    const float n = std::max(nearClip, 1e-3f);
    return glm::perspectiveLH_NO(glm::radians(glm::clamp(fieldOfView, 1.0f, 179.0f)), aspect, n,
                                 std::max(farClip, n * 2.0f));
}

// Returns pixels from the top left with y downwards, and the depth along the view direction in z.
// On a 1920x1080 screen, ndc (0, 0.5) becomes (960, 270). Behind the camera z is negative and x
// and y come out mirrored, so check z before using them.
glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    const glm::mat4 view = ViewMatrix();
    const glm::vec4 v = view * glm::vec4(world, 1.0f);
    const glm::vec4 clip = ProjectionMatrix(w / h) * v;
    // The camera's own plane has no projection, and dividing by this w would blow up. The depth is
    // still returned.
    if (std::abs(clip.w) < 1e-6f) return {0.0f, 0.0f, v.z};
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * w, (0.5f - ndc.y * 0.5f) * h, v.z};
}

void Camera::ScreenPointToRay(const glm::vec2& screen, glm::vec3& origin, glm::vec3& direction) const {
    const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    const glm::mat4 inv = glm::inverse(ProjectionMatrix(w / h) * ViewMatrix());
    const glm::vec2 ndc(screen.x / w * 2.0f - 1.0f, 1.0f - screen.y / h * 2.0f);
    // Unprojects the pixel at both ends of the depth range, -1 (near) and 1 (far), which must
    // match the _NO projection above. The ray therefore starts on the near plane, not at the
    // camera's position.
    glm::vec4 a = inv * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 b = inv * glm::vec4(ndc, 1.0f, 1.0f);
    origin = glm::vec3(a) / a.w;
    direction = glm::normalize(glm::vec3(b) / b.w - origin);
}

DirectionalLight* DirectionalLight::Main() {
    return FirstActive<DirectionalLight>([](DirectionalLight*) { return true; });
}

Environment* Environment::Main() {
    return FirstActive<Environment>([](Environment*) { return true; });
}

int MaterialSwap::Apply() {
    // Without both materials nothing changes, so an unset `to` cannot clear the renderers'
    // materials.
    if (!from || !to) return 0;
    int n = 0;
    for (MeshRenderer* r : Owner()->GetComponentsInChildren<MeshRenderer>(true)) {
        // Compares pointers, so only renderers holding this very material match. After a swap a
        // second call finds nothing until some renderer is given `from` again.
        if (r->material == from) {
            r->material = to;
            ++n;
        }
    }
    return n;
}

// ---- registration ------------------------------------------------------------------------------

void RegisterRenderComponents() {
    // The strings here and below are the names that templates use, so renaming one breaks the
    // templates that mention it, while a member can be renamed freely.
    ComponentRegistry::Register<MeshRenderer>("MeshRenderer")
        .Field("mesh", &MeshRenderer::mesh)
        .Field("material", &MeshRenderer::material)
        .Field("color", &MeshRenderer::color)
        .Field("enabled", &MeshRenderer::enabled);
    ComponentRegistry::Register<Camera>("Camera")
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClip", &Camera::nearClip)
        .Field("farClip", &Camera::farClip)
        .Field("enabled", &Camera::enabled);
    ComponentRegistry::Register<DirectionalLight>("DirectionalLight")
        .Field("color", &DirectionalLight::color)
        .Field("intensity", &DirectionalLight::intensity)
        .Field("ambientSky", &DirectionalLight::ambientSky)
        .Field("ambientGround", &DirectionalLight::ambientGround);
    ComponentRegistry::Register<Environment>("Environment")
        .Field("skyTop", &Environment::skyTop)
        .Field("skyHorizon", &Environment::skyHorizon)
        .Field("skyGround", &Environment::skyGround)
        .Field("fog", &Environment::fog)
        .Field("fogColor", &Environment::fogColor)
        .Field("fogStart", &Environment::fogStart)
        .Field("fogEnd", &Environment::fogEnd);
    ComponentRegistry::Register<BlobShadow>("BlobShadow")
        .Field("radius", &BlobShadow::radius)
        .Field("opacity", &BlobShadow::opacity)
        .Field("height", &BlobShadow::height)
        .Field("enabled", &BlobShadow::enabled);
    ComponentRegistry::Register<TextLabel>("TextLabel")
        .Field("text", &TextLabel::text)
        .Field("font", &TextLabel::font)
        .Field("size", &TextLabel::size)
        .Field("color", &TextLabel::color)
        .Field("outlineColor", &TextLabel::outlineColor)
        .Field("outlineWidth", &TextLabel::outlineWidth)
        .Field("faceCamera", &TextLabel::faceCamera)
        .Field("enabled", &TextLabel::enabled);
    ComponentRegistry::Register<MaterialSwap>("MaterialSwap")
        .Field("from", &MaterialSwap::from)
        .Field("to", &MaterialSwap::to);
    ComponentRegistry::Register<ParticleEffect>("ParticleEffect")
        .Custom("effect",
                [](ParticleEffect& p, const Json& j, FieldContext& ctx) {
                    // The effect is chosen by name, so it goes through SetKind and not a plain
                    // field. The type test comes first because reading a non-string as a string
                    // would throw. The names in the message repeat the preset table and must be
                    // kept in step with it.
                    if (j.is_string() && p.SetKind(j.get<std::string>())) return true;
                    ctx.Error("expected one of \"smoke\", \"death\", \"coins\", \"confetti\", \"spark\"");
                    return false;
                })
        .Field("color", &ParticleEffect::color)
        .Field("scale", &ParticleEffect::scale)
        .Field("count", &ParticleEffect::count)
        .Field("loop", &ParticleEffect::loop)
        .Field("interval", &ParticleEffect::interval)
        .Field("playOnEnable", &ParticleEffect::playOnEnable);
}

}  // namespace engine
