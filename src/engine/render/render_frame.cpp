/*
 * Flattens the scene into the arrays of a RenderFrame, and a 2D command list into overlay quads.
 * BuildRenderFrame reads camera, light and environment first, because culling, depth and label
 * facing depend on the view. Meshes and particles then go through Submit, which drops unseen ones
 * and files the rest under opaque buckets or a transparent list; both end up in one instance
 * array, opaque first. BuildOverlay works separately and keeps the order of its commands. Both
 * builders reuse static scratch storage between calls, so two builds of the same sort must not run
 * at once.
 */
#include "engine/render/render_frame.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/mathf.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/blob_shadow.h"
#include "engine/render/camera.h"
#include "engine/render/component_list.h"
#include "engine/render/directional_light.h"
#include "engine/render/draw_list_2d.h"
#include "engine/render/environment.h"
#include "engine/render/font.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_effect.h"
#include "engine/render/text_label.h"

namespace engine {

// A batch is one call however many instances it has, while all shadows share one call and so do
// all labels. With 3 opaque batches, 2 transparent ones, some shadows and no labels the result is
// 1 + 3 + 1 + 2 = 7. The overlay is not counted.
int RenderFrame::DrawCalls() const {
    return 1 + static_cast<int>(opaque.size()) + (shadows.empty() ? 0 : 1) +
           static_cast<int>(transparent.size()) + (labelVertices.empty() ? 0 : 1);
}

namespace {

glm::vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

struct Bucket {
    const Mesh* mesh;
    const Material* material;
    std::vector<InstanceData> items;
};

struct TransparentItem {
    float depth;
    const Mesh* mesh;
    const Material* material;
    InstanceData data;
};

// Storage reused from frame to frame.
struct BuilderState {
    // Maps a material and mesh key to an index into buckets. Buckets are emptied between frames
    // but not removed, so the stored indices stay valid and the item vectors keep their capacity.
    std::unordered_map<uint64_t, uint32_t> bucketOf;
    std::vector<Bucket> buckets;
    std::vector<TransparentItem> transparent;
    std::vector<PlacedGlyph> glyphs;
};

BuilderState& State() {
    static BuilderState s;
    return s;
}

// Six planes facing inwards, taken from the rows of the view-projection matrix: a point is inside
// when x, y and z each lie between -w and w in clip space.
struct Frustum {
    glm::vec4 planes[6];
    explicit Frustum(const glm::mat4& m) {
        const auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
        planes[0] = row(3) + row(0);
        planes[1] = row(3) - row(0);
        planes[2] = row(3) + row(1);
        planes[3] = row(3) - row(1);
        planes[4] = row(3) + row(2);
        planes[5] = row(3) - row(2);
        // Scales the plane so that its normal has length 1; only then is the dot product in Sees a
        // distance that can be compared with a radius.
        for (auto& p : planes) p /= glm::length(glm::vec3(p));
    }
    // Rejects a sphere only when it lies wholly behind one plane. A sphere just outside a corner
    // may still pass, which costs a draw but does not lose a visible object.
    bool Sees(const glm::vec3& c, float r) const {
        for (const auto& p : planes) {
            if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
        }
        return true;
    }
};

// The length of the longest axis column, so a bounding sphere still covers the mesh under uneven
// scale: a scale of (1, 3, 2) gives 3.
float MaxScale(const glm::mat4& m) {
    return std::sqrt(std::max({glm::dot(glm::vec3(m[0]), glm::vec3(m[0])), glm::dot(glm::vec3(m[1]), glm::vec3(m[1])),
                               glm::dot(glm::vec3(m[2]), glm::vec3(m[2]))}));
}

// Takes one instance of a mesh. Both mesh and mat are dereferenced and must not be null, while a
// null frustum skips culling. The view and camera position must already be set in f, since the
// transparent branch reads them.
void Submit(BuilderState& s, RenderFrame& f, const Frustum* frustum, const Mesh* mesh, const Material* mat,
            const glm::mat4& model, const glm::vec4& color) {
    const glm::vec3 centre(model[3]);
    if (frustum && !frustum->Sees(centre, mesh->boundsRadius * MaxScale(model))) {
        ++f.renderersCulled;
        return;
    }
    ++f.renderersDrawn;
    if (mat->transparent) {
        // Depth along the camera's forward axis, not the straight distance: the third row of the
        // view matrix dotted with the offset from the camera.
        const float depth = glm::dot(centre - f.cameraPosition, glm::vec3(f.view[0][2], f.view[1][2], f.view[2][2]));
        s.transparent.push_back({depth, mesh, mat, {model, color}});
        return;
    }
    // The material id fills the high 32 bits and the mesh id the low 32, so no two pairs share a
    // key: material 2 with mesh 5 gives 0x0000000200000005.
    const uint64_t key = (static_cast<uint64_t>(mat->id) << 32) | mesh->id;
    auto it = s.bucketOf.find(key);
    uint32_t b;
    if (it == s.bucketOf.end()) {
        b = static_cast<uint32_t>(s.buckets.size());
        s.buckets.push_back({mesh, mat, {}});
        s.bucketOf.emplace(key, b);
    } else {
        b = it->second;
    }
    s.buckets[b].items.push_back({model, color});
}

// How far a label reaches from its centre, for culling: half its longest line (about 0.6 em a
// character, generous for the bytes of non-ASCII text) or its lines' height, whichever is more.
float LabelReach(const TextLabel& label) {
    size_t longest = 0, line = 0, lines = 1;
    for (char c : label.text) {
        if (c == '\n') {
            ++lines;
            line = 0;
        } else {
            longest = std::max(longest, ++line);
        }
    }
    const float em = label.size * std::abs(label.GetTransform()->LossyScale().x);
    // For "Hello\nHi" the longest line has 5 bytes and there are 2 lines, so the reach is 1 + 0.6
    // * 5 = 4 em.
    return em * (1.0f + 0.6f * static_cast<float>(std::max(longest, lines)));
}

void AppendLabel(BuilderState& s, RenderFrame& f, const TextLabel& label) {
    if (label.text.empty()) return;
    const Font* font = Font::Get(label.font);
    const Transform* t = label.GetTransform();
    const glm::vec3 pos = t->Position();
    glm::vec3 right, up;
    // The first two rows of the view matrix are the camera's right and up axes in world space, so
    // a label built on them stays parallel to the screen.
    if (label.faceCamera && f.hasCamera) {
        right = glm::vec3(f.view[0][0], f.view[1][0], f.view[2][0]);
        up = glm::vec3(f.view[0][1], f.view[1][1], f.view[2][1]);
    } else {
        right = t->Right();
        up = t->Up();
    }
    // Laid out in a 100-pixel em, then mapped onto the world plane (pixel +y is world down).
    constexpr float kEm = 100.0f;
    // World units per layout pixel: a label of size 0.5 at scale 1 gives 0.005. The absolute value
    // keeps a mirrored object from flipping its text.
    const float k = label.size * std::abs(t->LossyScale().x) / kEm;
    if (!(k > 0.0f) || !std::isfinite(k)) return;  // NaN from a script draws nothing
    const float lineH = font->LineHeight(kEm), cap = font->CapHeight(kEm);
    int lines = 1;
    for (char c : label.text) lines += c == '\n';
    // Centres the block on the object, measured by capital height. With 3 lines, a line height of
    // 120 and capitals of 70, the baselines are -85, 35 and 155, so the middle line's capitals
    // span -35 to 35.
    float baseline = -(lines - 1) * lineH * 0.5f + cap * 0.5f;
    s.glyphs.clear();
    size_t start = 0;
    // The comparison includes the end of the text so that an empty last line is still visited;
    // start then becomes size + 1 and the loop ends.
    while (start <= label.text.size()) {
        size_t end = label.text.find('\n', start);
        if (end == std::string::npos) end = label.text.size();
        const std::string_view line(label.text.data() + start, end - start);
        font->LayoutLine(line, kEm, -font->MeasureWidth(line, kEm) * 0.5f, baseline, s.glyphs);
        baseline += lineH;
        start = end + 1;
    }
    // Converted from a fraction of the em to atlas pixels and held 1.5 below the atlas's kSpread.
    // An outline colour with zero alpha turns the outline off.
    const float outline = label.outlineColor.a > 0.0f
                              ? std::min(label.outlineWidth * FontAtlas::kBaseSize, FontAtlas::kSpread - 1.5f)
                              : 0.0f;
    const glm::vec2 atlas(FontAtlas::kWidth, FontAtlas::kHeight);
    // Neighbouring glyph quads overlap; drawn one glyph at a time, each glyph's outline would
    // cover the fill of the one before. So every outline goes first (the whole glyph shape in
    // the outline colour), then every fill.
    const auto emit = [&](const glm::vec4& color, const glm::vec4& outlineColor, float width) {
        for (const PlacedGlyph& g : s.glyphs) {
            const float xs[4] = {g.x0, g.x1, g.x1, g.x0}, ys[4] = {g.y0, g.y0, g.y1, g.y1};
            const float us[4] = {g.u0, g.u1, g.u1, g.u0}, vs[4] = {g.v0, g.v0, g.v1, g.v1};
            for (int c = 0; c < 4; ++c) {
                QuadVertex v;
                v.position = pos + right * (xs[c] * k) - up * (ys[c] * k);
                v.uv = glm::vec2(us[c], vs[c]) / atlas;
                v.local = {0, 0};
                v.color = color;
                // The first value tells the kind of quad, as in the overlay: 0 plain, 1 sprite, 2
                // glyph.
                v.params = {2, 0, 0, 0};
                v.fill = {0, 1, 0, 1};
                v.outline = outlineColor;
                v.extra = {width, 0, 0, 0};
                f.labelVertices.push_back(v);
            }
        }
    };
    // An outlined label costs two quads per glyph, so two glyphs make 16 vertices instead of 8.
    if (outline > 0.0f) emit(label.outlineColor, label.outlineColor, outline);
    emit(label.color, glm::vec4(0.0f), 0.0f);
}

}  // namespace

void BuildRenderFrame(RenderFrame& f, int width, int height) {
    BuilderState& s = State();
    f.width = width;
    f.height = height;
    f.instances.clear();
    f.opaque.clear();
    f.transparent.clear();
    f.shadows.clear();
    f.labelVertices.clear();
    f.renderersDrawn = f.renderersCulled = 0;
    for (Bucket& b : s.buckets) b.items.clear();
    s.transparent.clear();

    const Camera* cam = Camera::Main();
    f.hasCamera = cam != nullptr;
    if (cam) {
        // A height of zero would divide by zero, so the aspect falls back to 1.
        const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
        f.view = cam->ViewMatrix();
        f.projection = cam->ProjectionMatrix(aspect);
        f.viewProjection = f.projection * f.view;
        f.cameraPosition = cam->GetTransform()->Position();
    }
    if (const DirectionalLight* sun = DirectionalLight::Main()) {
        f.lightDirection = glm::normalize(sun->GetTransform()->Forward());
        f.lightColor = Rgb(sun->color) * sun->intensity;
        f.ambientSky = Rgb(sun->ambientSky);
        f.ambientGround = Rgb(sun->ambientGround);
    } else {
        f.lightDirection = glm::normalize(glm::vec3(0.3f, -0.8f, 0.5f));
        f.lightColor = glm::vec3(0.85f);
        f.ambientSky = glm::vec3(0.62f, 0.68f, 0.8f);
        f.ambientGround = glm::vec3(0.4f, 0.36f, 0.38f);
    }
    if (const Environment* env = Environment::Main()) {
        f.skyTop = Rgb(env->skyTop);
        f.skyHorizon = Rgb(env->skyHorizon);
        f.skyGround = Rgb(env->skyGround);
        f.fog = env->fog;
        f.fogColor = Rgb(env->fogColor);
        f.fogStart = env->fogStart;
        f.fogEnd = env->fogEnd;
    } else {
        f.fog = false;
    }
    // The lists were emptied above, so the frame carries nothing over from the last one. Going on
    // would cull against a view that was not set in this call.
    if (!f.hasCamera) return;  // nothing to see through: the sky alone

    const Frustum frustum(f.viewProjection);
    const Material* fallback = Materials::Default();
    for (MeshRenderer* r : ComponentList<MeshRenderer>::Items()) {
        // IsVisible also requires a mesh, which Submit relies on.
        if (!r->IsVisible()) continue;
        const Material* m = r->material ? r->material : fallback;
        // The material's colour is folded into the instance, so renderers with different tints can
        // still share a bucket.
        const glm::vec4 color = glm::vec4(m->color) * glm::vec4(r->color);
        Submit(s, f, &frustum, r->mesh, m, r->GetTransform()->LocalToWorld(), color);
    }
    for (ParticleEffect* p : ComponentList<ParticleEffect>::Items()) {
        if (p->AliveCount() == 0 || !p->Owner()->ActiveInHierarchy()) continue;
        const Mesh* mesh = p->ParticleMesh();
        const Material* mat = p->ParticleMaterial();
        const auto& ps = p->Particles();
        // Particles are culled one by one and count in renderersDrawn and renderersCulled like
        // mesh renderers. A white smoke puff halfway through its life has alpha 0.7 * 0.5 = 0.35.
        for (size_t i = 0; i < p->AliveCount(); ++i) {
            glm::mat4 model;
            glm::vec4 color;
            p->InstanceOf(ps[i], model, color);
            Submit(s, f, &frustum, mesh, mat, model, glm::vec4(mat->color) * color);
        }
    }

    for (Bucket& b : s.buckets) {
        if (b.items.empty()) continue;
        // The offset must be read before the instances are appended. Buckets of 3, 0 and 2 items
        // give batches starting at 0 and 3, and the empty one is skipped.
        f.opaque.push_back({b.mesh, b.material, static_cast<uint32_t>(f.instances.size()),
                            static_cast<uint32_t>(b.items.size())});
        f.instances.insert(f.instances.end(), b.items.begin(), b.items.end());
    }
    // Farthest first, so that nearer surfaces blend over those behind them.
    std::sort(s.transparent.begin(), s.transparent.end(),
              [](const TransparentItem& a, const TransparentItem& b) { return a.depth > b.depth; });
    for (const TransparentItem& t : s.transparent) {
        // Only neighbours in depth order are merged, since grouping further would break the
        // sorting: the run A A B A makes three batches.
        if (f.transparent.empty() || f.transparent.back().mesh != t.mesh || f.transparent.back().material != t.material) {
            f.transparent.push_back({t.mesh, t.material, static_cast<uint32_t>(f.instances.size()), 0});
        }
        f.instances.push_back(t.data);
        ++f.transparent.back().count;
    }

    for (BlobShadow* b : ComponentList<BlobShadow>::Items()) {
        if (!b->enabled || b->IsDestroying() || !b->Owner()->ActiveInHierarchy()) continue;
        const Transform* t = b->GetTransform();
        const glm::vec3 p = t->Position() + glm::vec3(0, b->height, 0);
        // The full width of the shadow: radius 0.5 at scale 2 gives 2. Passing the width as the
        // culling radius is generous enough to cover the corners of the square.
        const float d = b->radius * 2.0f * std::abs(t->LossyScale().x);
        if (d <= 0.0f || !frustum.Sees(p, d)) continue;
        f.shadows.push_back({glm::scale(glm::translate(glm::mat4(1.0f), p), glm::vec3(d, 1.0f, d)),
                             glm::vec4(0.08f, 0.10f, 0.18f, Clamp01(b->opacity))});
    }

    for (TextLabel* l : ComponentList<TextLabel>::Items()) {
        if (!l->enabled || l->IsDestroying() || !l->Owner()->ActiveInHierarchy()) continue;
        if (!frustum.Sees(l->GetTransform()->Position(), LabelReach(*l))) continue;
        AppendLabel(s, f, *l);
    }
}

// ---- the overlay ---------------------------------------------------------------------------------

namespace {

// Corners and uvs must both run top left, top right, bottom right, bottom left, to match kLocal.
// Batch relies on exactly four vertices per quad.
void PushQuad(OverlayGeometry& out, const glm::vec2 corners[4], const glm::vec2 uvs[4], const QuadVertex& proto) {
    static const glm::vec2 kLocal[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int c = 0; c < 4; ++c) {
        QuadVertex v = proto;
        v.position = glm::vec3(corners[c], 0.0f);
        v.uv = uvs[c];
        v.local = kLocal[c];
        out.vertices.push_back(v);
    }
}

// Call it after pushing the quads, because it counts back from the end of the vertices: with 10
// quads stored, the last 3 of them start at 7. It merges only with the last batch, which keeps the
// painting order. The batch keeps a pointer to the command's sprite name, so the draw list must
// outlive the geometry unchanged.
void Batch(OverlayGeometry& out, OverlayBatch::Texture tex, const std::string* sprite, const glm::vec4& clip,
           uint32_t quads) {
    // A clip rectangle without width means no clipping, whatever its other values are.
    const bool hasClip = clip.z > 0.0f;
    if (!out.batches.empty()) {
        OverlayBatch& b = out.batches.back();
        const bool sameClip = (b.clip.z > 0.0f) == hasClip && (!hasClip || b.clip == clip);
        const bool sameTex = b.texture == tex && (tex != OverlayBatch::Texture::Sprite || *b.sprite == *sprite);
        if (sameClip && sameTex) {
            b.quadCount += quads;
            return;
        }
    }
    const uint32_t first = static_cast<uint32_t>(out.vertices.size() / 4) - quads;
    out.batches.push_back({tex, sprite, hasClip ? clip : glm::vec4(0.0f), first, quads});
}

void TextQuads(OverlayGeometry& out, const DrawCmd2D& c, std::vector<PlacedGlyph>& glyphs) {
    const Font* font = Font::Get(c.font.empty() ? "bold" : c.font);
    // The lower limit also keeps the division by size below from failing on zero.
    const float size = std::max(c.fontSize, 1.0f);
    const float lineH = font->LineHeight(size);
    int lines = 1;
    for (char ch : c.text) lines += ch == '\n';
    float baseline;
    switch (c.valign) {
        case TextVAlign::Top: baseline = c.rect.y + font->Ascent(size); break;
        case TextVAlign::Bottom: baseline = c.rect.y + c.rect.w - font->Descent(size) - (lines - 1) * lineH; break;
        default:
            // In a box 100 high at y = 0, two lines with a line height of 20 and capitals of 10
            // get baselines 45 and 65, so the capitals span 35 to 65 around the middle.
            baseline = c.rect.y + c.rect.w * 0.5f - (lines - 1) * lineH * 0.5f + font->CapHeight(size) * 0.5f;
            break;
    }
    glyphs.clear();
    size_t start = 0;
    while (start <= c.text.size()) {
        size_t end = c.text.find('\n', start);
        if (end == std::string::npos) end = c.text.size();
        const std::string_view line(c.text.data() + start, end - start);
        const float w = font->MeasureWidth(line, size);
        float x = c.rect.x;
        if (c.align == TextAlign::Center) x += (c.rect.z - w) * 0.5f;
        if (c.align == TextAlign::Right) x += c.rect.z - w;
        font->LayoutLine(line, size, x, baseline, glyphs);
        baseline += lineH;
        start = end + 1;
    }
    // Turns screen pixels into atlas pixels: text at half the base size needs an outline of 2
    // pixels to be 4 wide in the atlas, before the limit applies.
    const float scale = FontAtlas::kBaseSize / size;
    const float outline = c.outlineColor.w > 0.0f && c.outlineWidth > 0.0f
                              ? std::min(c.outlineWidth * scale, FontAtlas::kSpread - 1.5f)
                              : 0.0f;
    const glm::vec2 atlas(FontAtlas::kWidth, FontAtlas::kHeight);
    const auto emit = [&](glm::vec2 offset, const glm::vec4& color, const glm::vec4& outlineColor) {
        QuadVertex proto{};
        proto.color = color;
        proto.params = {2, 0, 0, 0};
        proto.fill = {0, 1, 0, 1};
        proto.outline = outlineColor;
        proto.extra = {outlineColor.w > 0.0f ? outline : 0.0f, 0, 0, 0};
        for (const PlacedGlyph& g : glyphs) {
            const glm::vec2 corners[4] = {{g.x0 + offset.x, g.y0 + offset.y}, {g.x1 + offset.x, g.y0 + offset.y},
                                          {g.x1 + offset.x, g.y1 + offset.y}, {g.x0 + offset.x, g.y1 + offset.y}};
            const glm::vec2 uvs[4] = {glm::vec2(g.u0, g.v0) / atlas, glm::vec2(g.u1, g.v0) / atlas,
                                      glm::vec2(g.u1, g.v1) / atlas, glm::vec2(g.u0, g.v1) / atlas};
            PushQuad(out, corners, uvs, proto);
        }
        Batch(out, OverlayBatch::Texture::Font, nullptr, c.clip, static_cast<uint32_t>(glyphs.size()));
    };
    // Without glyphs, Batch would be asked to add a batch of no quads.
    if (glyphs.empty()) return;
    // The shadow goes first so the text covers it. Its alpha follows the text's, so both fade
    // together: 0.5 on 0.5 gives 0.25. An outlined text casts the shadow of its outline too.
    if (c.shadowColor.w > 0.0f) {
        glm::vec4 sc = c.shadowColor;
        sc.w *= c.color.w;
        emit(c.shadowOffset, sc, outline > 0.0f ? sc : glm::vec4(0.0f));
    }
    emit({0, 0}, c.color, c.outlineColor);
}

}  // namespace

void BuildOverlay(const DrawList2D& list, OverlayGeometry& out) {
    static std::vector<PlacedGlyph> glyphs;
    out.vertices.clear();
    out.batches.clear();
    // Only the first `used` commands belong to this list; entries after them are ignored.
    const size_t n = std::min(list.used, list.cmds.size());
    for (size_t i = 0; i < n; ++i) {
        const DrawCmd2D& c = list.cmds[i];
        // Text with a clear fill is let through, as its outline may still show.
        if (c.color.w <= 0.0f && c.kind == DrawCmd2D::Kind::Rect) continue;
        if (c.kind == DrawCmd2D::Kind::Text) {
            if (!c.text.empty()) TextQuads(out, c, glyphs);
            continue;
        }
        if (c.rect.z <= 0.0f || c.rect.w <= 0.0f) continue;
        if (c.fill != FillMethod::None && c.fillAmount <= 0.0f) continue;
        const glm::vec2 centre(c.rect.x + c.rect.z * 0.5f, c.rect.y + c.rect.w * 0.5f);
        const glm::vec2 half(c.rect.z * 0.5f, c.rect.w * 0.5f);
        const float a = c.rotationDeg * kDeg2Rad, cs = std::cos(a), sn = std::sin(a);
        const glm::vec2 offs[4] = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
        glm::vec2 corners[4];
        // At 90 degrees the top right corner of a square lands at the top left.
        for (int k = 0; k < 4; ++k) {
            // Positive angles turn counter-clockwise on screen (+y is down).
            corners[k] = centre + glm::vec2(offs[k].x * cs + offs[k].y * sn, -offs[k].x * sn + offs[k].y * cs);
        }
        const glm::vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        QuadVertex proto{};
        const bool sprite = !c.sprite.empty();
        proto.color = c.color;
        // The radius is limited to half the shorter side: a 100 by 20 box asking for 30 gets 10.
        proto.params = {sprite ? 1.0f : 0.0f, std::min(c.cornerRadius, std::min(half.x, half.y)), c.rect.z, c.rect.w};
        proto.fill = {static_cast<float>(c.fill), Clamp01(c.fillAmount), static_cast<float>(c.fillOrigin),
                      c.fillClockwise ? 1.0f : 0.0f};
        PushQuad(out, corners, uvs, proto);
        Batch(out, sprite ? OverlayBatch::Texture::Sprite : OverlayBatch::Texture::White, sprite ? &c.sprite : nullptr,
              c.clip, 1);
    }
}

}  // namespace engine
