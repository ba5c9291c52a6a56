/*
 * Drives the interface each frame: it lays out the root canvases, finds the graphic under a point
 * and turns the element trees into 2D draw commands. Install hooks layout in before both event
 * processing and drawing, because hit tests and drawing read the rectangles and matrices that
 * layout leaves behind. Layout, drawing and hit-testing share one scratch list of canvases in S(),
 * which each of them refills before use. While drawing, tint and clip pass down the tree, and
 * UiDrawContext converts local rectangles to screen quads.
 */
#include "engine/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/draw_list_2d.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_draw_context.h"
#include "engine/ui/ui_internal.h"

namespace engine {
namespace {

struct UiState {
    Ui::WorldProjector projector;
    std::vector<Canvas*> canvases;  // reused every frame
    struct WorldEntry {
        Canvas* canvas;
        float depth;
    };
    std::vector<WorldEntry> world;
};

UiState& S() {
    static UiState s;
    return s;
}

// The default projector. The returned z is the depth that Fill sorts by, and points at or before
// the near plane are refused.
bool ThroughMainCamera(const glm::vec3& world, glm::vec3& screen) {
    const Camera* cam = Camera::Main();
    if (!cam) return false;
    screen = cam->WorldToScreenPoint(world);
    return screen.z > cam->nearClip;
}

// Parents go before children, since a child is placed in the rectangle its parent has just
// received. An inactive or dying object is skipped with its whole subtree.
void LayoutChildren(Transform* t, const UiRect& rect) {
    for (Transform* child : t->Children()) {
        SceneObject* o = child->Owner();
        if (!o->ActiveSelf() || o->IsDestroying()) continue;
        RectTransform* r = RectTransform::Of(o);
        r->Layout(rect);
        LayoutChildren(child, r->LocalRect());
    }
}

// Clips are x, y, width, height, and a width of zero or less means unclipped, so the other
// rectangle wins. (0, 0, 100, 100) with (60, 20, 100, 50) gives (60, 20, 40, 50). Rectangles that
// do not overlap yield a zero size, which the caller must catch before using it as a clip.
glm::vec4 Intersect(const glm::vec4& a, const glm::vec4& b) {
    if (a.z <= 0.0f) return b;
    if (b.z <= 0.0f) return a;
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.z, b.x + b.z), y1 = std::min(a.y + a.w, b.y + b.w);
    return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

// Draws an element, then its children over it. The tint is passed by value, so group alpha and
// press colour reach this subtree only; the clip lives in the context and has to be put back by
// hand.
void DrawNode(UiDrawContext& ctx, Transform* t, glm::vec4 tint) {
    SceneObject* o = t->Owner();
    if (!o->ActiveInHierarchy()) return;
    RectTransform* rt = RectTransform::Of(o);
    const RectTransform::Parts& parts = rt->CachedParts();
    if (parts.group) tint.w *= std::clamp(parts.group->alpha, 0.0f, 1.0f);
    if (tint.w <= 0.0f) return;
    if (parts.selectable && parts.selectable->IsActiveAndEnabled()) tint *= parts.selectable->CurrentTint();
    const glm::vec4 savedClip = ctx.Clip();
    // Emitted before the mask's clip is set, so a mask limits its children but not its own
    // graphics.
    for (Graphic* g : parts.graphics) {
        if (!g->IsDestroying() && g->IsActiveAndEnabled()) g->Emit(ctx, tint);
    }
    if (parts.mask) {
        ScreenQuad q;
        if (ctx.Quad(*t, rt->LocalRect(), q)) {
            // The bounding box of a turned mask: clipping is by axis-aligned scissor.
            const float a = glm::radians(q.rotationDeg);
            // A mask of 100 by 40 turned by 90 degrees gets a box of 40 by 100.
            const float w = std::abs(q.size.x * std::cos(a)) + std::abs(q.size.y * std::sin(a));
            const float h = std::abs(q.size.x * std::sin(a)) + std::abs(q.size.y * std::cos(a));
            const glm::vec4 clip = Intersect(savedClip, {q.center.x - w * 0.5f, q.center.y - h * 0.5f, w, h});
            // Nothing below shows through an empty clip (and a zero width would mean "no clip").
            if (clip.z <= 0.0f || clip.w <= 0.0f) return;
            ctx.SetClip(clip);
        }
    }
    for (Transform* child : t->Children()) DrawNode(ctx, child, tint);
    ctx.SetClip(savedClip);
}

// Visits elements in the same order as DrawNode and lets later hits overwrite earlier ones, so
// `best` ends as the topmost. A group that does not block raycasts, or a mask the point lies
// outside, rules out its whole subtree, its own graphics included.
void RaycastNode(Transform* t, glm::vec2 p, Graphic*& best) {
    SceneObject* o = t->Owner();
    if (!o->ActiveInHierarchy()) return;
    RectTransform* rt = RectTransform::Of(o);
    const RectTransform::Parts& parts = rt->CachedParts();
    if (parts.group && !parts.group->blocksRaycasts) return;
    if (parts.mask && !rt->ContainsScreenPoint(p)) return;
    for (Graphic* g : parts.graphics) {
        if (g->raycastTarget && !g->IsDestroying() && g->IsActiveAndEnabled() && g->HitTest(p)) best = g;
    }
    for (Transform* child : t->Children()) RaycastNode(child, p, best);
}

}  // namespace

namespace ui_internal {

void ActiveRootCanvases(std::vector<Canvas*>& out, bool screenSpaceOnly) {
    out.clear();
    for (Canvas* c : Canvas::All()) {
        if (c->IsDestroying() || !c->IsActiveAndEnabled() || !c->IsRoot()) continue;
        if (screenSpaceOnly && c->renderMode != CanvasRenderMode::ScreenSpace) continue;
        out.push_back(c);
    }
    // Insertion sort: stable, and unlike std::stable_sort it needs no buffer (there are a few
    // canvases, sorted every walk).
    for (size_t i = 1; i < out.size(); ++i) {
        Canvas* c = out[i];
        size_t j = i;
        // The strict comparison keeps canvases of equal sortingOrder in the order Canvas::All()
        // gives them.
        for (; j > 0 && out[j - 1]->sortingOrder > c->sortingOrder; --j) out[j] = out[j - 1];
        out[j] = c;
    }
}

void LayoutCanvas(Canvas& canvas) {
    SceneObject* o = canvas.Owner();
    Transform* t = o->GetTransform();
    RectTransform* rt = RectTransform::Of(o);
    // A screen-space root is centred on the screen and scaled from canvas units to pixels, which
    // makes world space equal screen pixels. A world-space canvas keeps the transform and size it
    // was given.
    if (canvas.renderMode == CanvasRenderMode::ScreenSpace) {
        const float s = canvas.ScaleFactor();
        const glm::vec3 center(static_cast<float>(Screen::Width()) * 0.5f,
                               static_cast<float>(Screen::Height()) * 0.5f, 0.0f);
        // Written only when different: every write makes the whole tree's world matrices stale.
        if (t->Position() != center) t->SetPosition(center);
        if (t->Rotation() != glm::quat(1.0f, 0.0f, 0.0f, 0.0f)) t->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        if (t->LocalScale() != glm::vec3(s, s, 1.0f)) t->SetLocalScale({s, s, 1.0f});
        // Set before SetSize: with both anchors at one point the parent contributes nothing, and
        // the size is simply sizeDelta.
        rt->anchorMin = rt->anchorMax = rt->pivot = glm::vec2(0.5f);
        rt->SetSize(canvas.Size());
    }
    LayoutChildren(t, rt->LocalRect());
}

// Considers screen-space canvases only and uses the rectangles of the last layout pass without
// refreshing them.
Graphic* Raycast(glm::vec2 point) {
    auto& roots = S().canvases;
    ActiveRootCanvases(roots, true);
    Graphic* best = nullptr;
    for (Canvas* c : roots) {
        Graphic* hit = nullptr;
        RaycastNode(c->GetTransform(), point, hit);
        if (hit) best = hit;  // later canvases are on top
    }
    return best;
}

}  // namespace ui_internal

void Ui::Install() {
    EventSystem::Reset();
    Engine& e = Engine::Get();
    e.AddHook(Phase::Input, [] {
        LayoutAll();
        EventSystem::Process();
    });
    // Laid out a second time so that changes made since the input phase show in this frame.
    e.AddHook(Phase::Draw, [] {
        LayoutAll();
        Fill(OverlayDrawList());
    });
}

void Ui::LayoutAll() {
    auto& roots = S().canvases;
    ui_internal::ActiveRootCanvases(roots, false);
    for (Canvas* c : roots) ui_internal::LayoutCanvas(*c);
}

void Ui::Fill(DrawList2D& list) {
    list.Clear();
    auto& s = S();
    UiDrawContext ctx(list, static_cast<float>(Screen::Height()));
    ui_internal::ActiveRootCanvases(s.canvases, false);

    // World-space canvases first, under the screen, farthest first.
    if (!s.projector) s.projector = ThroughMainCamera;
    // Canvases whose origin the projector refuses are left out entirely.
    s.world.clear();
    {
        for (Canvas* c : s.canvases) {
            if (c->renderMode != CanvasRenderMode::WorldSpace) continue;
            glm::vec3 screen;
            if (s.projector(c->GetTransform()->Position(), screen)) s.world.push_back({c, screen.z});
        }
        // Depths 5, 9, 2 become 9, 5, 2, so nearer canvases are painted over farther ones.
        for (size_t i = 1; i < s.world.size(); ++i) {  // farthest first, stable, no buffer
            const auto w = s.world[i];
            size_t j = i;
            for (; j > 0 && s.world[j - 1].depth < w.depth; --j) s.world[j] = s.world[j - 1];
            s.world[j] = w;
        }
        // Quad chooses its path by whether a projector is set, so it is cleared again before the
        // screen-space canvases are drawn.
        ctx.SetWorldProjector(&s.projector);
        for (const auto& w : s.world) DrawNode(ctx, w.canvas->GetTransform(), glm::vec4(1.0f));
        ctx.SetWorldProjector(nullptr);
    }
    for (Canvas* c : s.canvases) {
        if (c->renderMode != CanvasRenderMode::ScreenSpace) continue;
        // A zero width means no clip, so each canvas starts unrestricted.
        ctx.SetClip(glm::vec4(0.0f));
        DrawNode(ctx, c->GetTransform(), glm::vec4(1.0f));
    }
}

// An empty projector brings back the main camera.
void Ui::SetWorldProjector(WorldProjector projector) {
    S().projector = projector ? std::move(projector) : WorldProjector(ThroughMainCamera);
}

// ---- the draw context ----------------------------------------------------------------------

bool UiDrawContext::Quad(const Transform& t, const UiRect& local, ScreenQuad& out) const {
    // The first two matrix columns are the element's x and y axes in world space, with scale
    // included.
    const glm::mat4& m = t.LocalToWorld();
    const glm::vec3 ax(m[0]), ay(m[1]);
    const glm::vec3 c = glm::vec3(m * glm::vec4(local.center(), 0.0f, 1.0f));
    if (!projector_) {
        // The world's y runs up and the draw list's runs down: on a screen 1920 high, y = 100
        // becomes 1820.
        out.center = {c.x, screenHeight_ - c.y};
        out.size = {local.size.x * glm::length(glm::vec2(ax)), local.size.y * glm::length(glm::vec2(ay))};
        // Counter-clockwise in the y-up world stays counter-clockwise on the screen.
        out.rotationDeg = glm::degrees(std::atan2(ax.y, ax.x));
        out.scale = glm::length(glm::vec2(ay));
        return true;
    }
    glm::vec3 p0, px, py;
    // The floor keeps hx above zero for the division that gives the scale, and gives a flat
    // rectangle a direction to project.
    const float hx = std::max(local.size.x * 0.5f, 1e-4f), hy = std::max(local.size.y * 0.5f, 1e-4f);
    // Only the centre and the middles of two edges are projected; if one of them is refused there
    // is no quad and the caller skips the element.
    if (!(*projector_)(c, p0) || !(*projector_)(c + ax * hx, px) || !(*projector_)(c + ay * hy, py)) {
        return false;
    }
    // These are the half-extents on screen, so sizes are twice their length. A local width of 200
    // has hx = 100; if vx is 50 pixels long, the scale is 0.5 and text of 48 units is drawn at 24
    // pixels.
    const glm::vec2 vx = glm::vec2(px) - glm::vec2(p0), vy = glm::vec2(py) - glm::vec2(p0);
    out.center = glm::vec2(p0);
    // A zero extent is reported as zero, not as the projected size of the floor above.
    out.size = {local.size.x > 0.0f ? 2.0f * glm::length(vx) : 0.0f,
                local.size.y > 0.0f ? 2.0f * glm::length(vy) : 0.0f};
    out.rotationDeg = -glm::degrees(std::atan2(vx.y, vx.x));  // screen +y is down
    // Text and radii follow the horizontal scale: a flat-lying label stays legible.
    out.scale = glm::length(vx) / hx;
    return true;
}

// Copies the clip in force now, so later SetClip calls do not affect commands already added. The
// caller fills in the rest through the reference.
DrawCmd2D& UiDrawContext::AddRect(const ScreenQuad& q, const glm::vec4& color) {
    DrawCmd2D& c = list_.Add();
    c.kind = DrawCmd2D::Kind::Rect;
    c.rect = q.AsRect();
    c.rotationDeg = q.rotationDeg;
    c.color = color;
    c.clip = clip_;
    return c;
}

DrawCmd2D& UiDrawContext::AddText(const ScreenQuad& q, const glm::vec4& color) {
    DrawCmd2D& c = AddRect(q, color);
    c.kind = DrawCmd2D::Kind::Text;
    return c;
}

}  // namespace engine
