/*
 * Generates the engine's low-poly shapes in code and keeps them in one process-wide store keyed by
 * name. A lookup first searches the store; on a miss it runs the matching builder and hands the
 * result to Put, which finishes it and files it. Meshes registered by other code go through the
 * same Put, so triangle winding, bounds, id and revision are settled in one place. Builders
 * therefore need only correct vertex normals and may emit triangles in either winding. Compound
 * shapes are made by appending transformed, tinted copies of the simple ones.
 */
#include "engine/render/mesh.h"

#include <cmath>
#include <map>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/mathf.h"

namespace engine {

// `other` must not be this same mesh, since the loops would then grow the vectors they are
// iterating over. `m` needs an invertible upper 3x3 part: a zero scale on an axis has no inverse
// to take the normals from.
void Mesh::Append(const Mesh& other, const glm::mat4& m, const glm::vec4& tint) {
    const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
    // Taken before any vertex is added, because the copied indices count from the start of
    // `other`. With 24 vertices already here, its index 3 becomes 27.
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    for (const MeshVertex& v : other.vertices) {
        MeshVertex w = v;
        w.position = glm::vec3(m * glm::vec4(v.position, 1.0f));
        w.normal = glm::normalize(nm * v.normal);
        w.color = v.color * tint;
        vertices.push_back(w);
    }
    for (uint32_t i : other.indices) indices.push_back(base + i);
}

// Measures from the origin, not from the shape's centre, so an off-centre shape gets a larger
// radius. The unit box gives the distance to a corner, about 0.866; an empty mesh gives 0.
void Mesh::ComputeBounds() {
    boundsRadius = 0.0f;
    for (const MeshVertex& v : vertices) boundsRadius = std::max(boundsRadius, glm::length(v.position));
}

namespace {

// Every builder below emits triangles in any order; this turns each one so that its geometric
// normal agrees with its vertices' normals (clockwise from the front, since the world is
// left-handed), which is what back-face culling needs.
void FixWinding(Mesh& m) {
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const MeshVertex& a = m.vertices[m.indices[t]];
        const MeshVertex& b = m.vertices[m.indices[t + 1]];
        const MeshVertex& c = m.vertices[m.indices[t + 2]];
        // The summed vertex normals stand for the side the triangle should face. For a = (0,0,0),
        // b = (1,0,0), c = (0,0,1) the cross product is (0,-1,0); with normals of +y the dot
        // product is -3, so b and c trade places. A triangle without area gives 0 and stays as it
        // is.
        const glm::vec3 g = glm::cross(b.position - a.position, c.position - a.position);
        if (glm::dot(g, a.normal + b.normal + c.normal) < 0.0f) {
            std::swap(m.indices[t + 1], m.indices[t + 2]);
        }
    }
}

// `n` may have any length except zero. Colour is left at its default white, so a tint given later
// to Append becomes the part's colour unchanged.
uint32_t AddVertex(Mesh& m, glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    m.vertices.push_back({p, glm::normalize(n), uv});
    return static_cast<uint32_t>(m.vertices.size() - 1);
}

// The corners must follow the outline, in either direction, because the quad is cut along a-c. A
// crossed order would give overlapping triangles.
void AddQuad(Mesh& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// A flat quad with corners p0..p3 in order around it.
void FlatQuad(Mesh& m, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, glm::vec3 n) {
    const uint32_t a = AddVertex(m, p0, n, {0, 0});
    const uint32_t b = AddVertex(m, p1, n, {1, 0});
    const uint32_t c = AddVertex(m, p2, n, {1, 1});
    const uint32_t d = AddVertex(m, p3, n, {0, 1});
    AddQuad(m, a, b, c, d);
}

Mesh Box() {
    Mesh m;
    const float h = 0.5f;
    // Each face gets four vertices of its own, 24 in total, so normals are not shared across an
    // edge and the edges stay sharp. Both signs of an axis use the same corner order, so one of
    // the two faces comes out reversed until FixWinding turns it.
    for (int axis = 0; axis < 3; ++axis) {
        for (int s = -1; s <= 1; s += 2) {
            glm::vec3 n(0.0f);
            n[axis] = static_cast<float>(s);
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            glm::vec3 c[4];
            const float du[4] = {-h, h, h, -h}, dv[4] = {-h, -h, h, h};
            for (int k = 0; k < 4; ++k) {
                c[k] = n * h;
                c[k][u] = du[k];
                c[k][v] = dv[k];
            }
            FlatQuad(m, c[0], c[1], c[2], c[3], n);
        }
    }
    return m;
}

Mesh RoundedBox(float r) {
    // A subdivided cube whose points are pushed onto a box shrunk by r plus a ball of radius r:
    // flat faces, rounded edges and corners, smooth normals.
    Mesh m;
    // The grid lines crowd into the rounded border and leave the flat middle as one wide cell. For
    // r = 0.12, `in` is 0.38 and the lines lie at ±0.38, ±0.446 and ±0.5. r must stay between 0
    // and 0.5.
    const float h = 0.5f, in = h - r;
    const std::vector<float> g = {-h, -in - r * 0.55f, -in, in, in + r * 0.55f, h};
    const int n = static_cast<int>(g.size());
    for (int axis = 0; axis < 3; ++axis) {
        for (int s = -1; s <= 1; s += 2) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const uint32_t base = static_cast<uint32_t>(m.vertices.size());
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < n; ++j) {
                    glm::vec3 q(0.0f);
                    q[axis] = h * static_cast<float>(s);
                    q[u] = g[i];
                    q[v] = g[j];
                    // At a flat point (0.38, 0.38, 0.5) the offset from `inner` is (0, 0, 0.12),
                    // so the point stays where it is with a +z normal. At the corner (0.5, 0.5,
                    // 0.5) the offset is diagonal, and the point is pulled in to about 0.449 on
                    // each axis.
                    const glm::vec3 inner = glm::clamp(q, glm::vec3(-in), glm::vec3(in));
                    glm::vec3 dir = q - inner;
                    // Only matters when r is almost zero: the offset then vanishes and could not
                    // be normalized, so the face's own direction is used.
                    if (glm::length(dir) < 1e-6f) dir[axis] = static_cast<float>(s);
                    dir = glm::normalize(dir);
                    AddVertex(m, inner + dir * r, dir, {(g[i] + h), (g[j] + h)});
                }
            }
            for (int i = 0; i + 1 < n; ++i) {
                for (int j = 0; j + 1 < n; ++j) {
                    const uint32_t a = base + i * n + j;
                    AddQuad(m, a, a + n, a + n + 1, a + 1);
                }
            }
        }
    }
    return m;
}

// A sphere of radius 0.5 split at the equator by `stretch` (0: a sphere; 0.5: the capsule's
// hemispheres 1 apart).
Mesh Sphere(int segments, int stacks, float stretch) {
    Mesh m;
    // `stacks` must be even for ring `half` to lie on the equator. With a stretch, that ring is
    // emitted twice, at +stretch and -stretch, and the band between the two is the capsule's
    // straight wall. 10 stacks then give 12 rows instead of 11.
    const int half = stacks / 2;
    std::vector<std::pair<float, float>> rings;  // (latitude angle, y offset)
    for (int i = 0; i <= stacks; ++i) {
        const float lat = kPi * (0.5f - static_cast<float>(i) / static_cast<float>(stacks));
        if (stretch > 0.0f && i == half) {
            rings.push_back({lat, stretch});
            rings.push_back({lat, -stretch});
        } else {
            rings.push_back({lat, i < half ? stretch : -stretch});
        }
    }
    const int rows = static_cast<int>(rings.size());
    for (int i = 0; i < rows; ++i) {
        const float lat = rings[i].first;
        // Runs one step past the last segment: the closing column repeats the first one's
        // positions with u = 1, so the texture does not run backwards across the seam.
        for (int j = 0; j <= segments; ++j) {
            const float lon = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
            const glm::vec3 n(std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon));
            AddVertex(m, n * 0.5f + glm::vec3(0, rings[i].second, 0), n,
                      {static_cast<float>(j) / segments, static_cast<float>(i) / (rows - 1)});
        }
    }
    for (int i = 0; i + 1 < rows; ++i) {
        for (int j = 0; j < segments; ++j) {
            const uint32_t a = i * (segments + 1) + j;
            const uint32_t b = a + segments + 1;
            // All vertices of the first row meet at one pole and all of the last row at the other,
            // so one triangle of each cell there would have no area and is skipped.
            if (i != 0) m.indices.insert(m.indices.end(), {a, b, a + 1});
            if (i + 2 != rows) m.indices.insert(m.indices.end(), {a + 1, b, b + 1});
        }
    }
    return m;
}

// A frustum of radii r0 (bottom, y0) and r1 (top, y1) with caps.
Mesh Frustum(int segments, float r0, float r1, float y0, float y1, bool caps) {
    Mesh m;
    // Tilts the side normals by the wall's slant: 0 for a cylinder, 0.5 for a cone narrowing from
    // 0.5 to 0 over a height of 1. y0 and y1 must differ.
    const float slope = (r0 - r1) / (y1 - y0);
    for (int j = 0; j <= segments; ++j) {
        const float a = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
        const glm::vec3 d(std::sin(a), 0.0f, std::cos(a));
        const glm::vec3 n = glm::normalize(d + glm::vec3(0, slope, 0));
        const float u = static_cast<float>(j) / segments;
        AddVertex(m, d * r0 + glm::vec3(0, y0, 0), n, {u, 0});
        AddVertex(m, d * r1 + glm::vec3(0, y1, 0), n, {u, 1});
    }
    for (int j = 0; j < segments; ++j) {
        // Vertices were added in bottom/top pairs, so column j starts at 2j and the next column's
        // pair is a + 2 and a + 3.
        const uint32_t a = j * 2;
        AddQuad(m, a, a + 1, a + 3, a + 2);
    }
    if (caps) {
        for (int side = 0; side < 2; ++side) {
            const float r = side ? r1 : r0, y = side ? y1 : y0;
            // A cone's tip has no disc to close.
            if (r <= 0.0f) continue;
            const glm::vec3 n(0, side ? 1.0f : -1.0f, 0);
            // Caps repeat the rim with vertical normals, which keeps the edge to the side wall
            // sharp. The rim must directly follow the centre `c`, as the fan indexes it from c +
            // 1.
            const uint32_t c = AddVertex(m, {0, y, 0}, n, {0.5f, 0.5f});
            for (int j = 0; j <= segments; ++j) {
                const float a = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
                AddVertex(m, {std::sin(a) * r, y, std::cos(a) * r}, n,
                          {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
            }
            for (int j = 0; j < segments; ++j) m.indices.insert(m.indices.end(), {c, c + 1 + j, c + 2 + j});
        }
    }
    return m;
}

Mesh Plane() {
    Mesh m;
    FlatQuad(m, {-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, {0, 1, 0});
    return m;
}

Mesh Quad() {
    Mesh m;
    FlatQuad(m, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
    return m;
}

Mesh Ring(int segments, float outer, float inner, float thickness) {
    Mesh m;
    const float y0 = -thickness / 2, y1 = thickness / 2;
    // Adds one closed circle of vertices and returns its first index. With `radial`, only n.x
    // counts, as a sign: 1 points the normals away from the axis, -1 towards it.
    auto ringVerts = [&](float r, float y, glm::vec3 n, bool radial) {
        const uint32_t base = static_cast<uint32_t>(m.vertices.size());
        for (int j = 0; j <= segments; ++j) {
            const float a = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
            const glm::vec3 d(std::sin(a), 0, std::cos(a));
            AddVertex(m, d * r + glm::vec3(0, y, 0), radial ? d * n.x : n,
                      {static_cast<float>(j) / segments, r});
        }
        return base;
    };
    auto band = [&](uint32_t a0, uint32_t b0) {
        for (int j = 0; j < segments; ++j) AddQuad(m, a0 + j, b0 + j, b0 + j + 1, a0 + j + 1);
    };
    // The two ringVerts calls may be evaluated in either order. Each returns the start of its own
    // vertices, so the band joins the right circles regardless.
    band(ringVerts(inner, y1, {0, 1, 0}, false), ringVerts(outer, y1, {0, 1, 0}, false));
    band(ringVerts(inner, y0, {0, -1, 0}, false), ringVerts(outer, y0, {0, -1, 0}, false));
    band(ringVerts(outer, y0, {1, 0, 0}, true), ringVerts(outer, y1, {1, 0, 0}, true));
    band(ringVerts(inner, y0, {-1, 0, 0}, true), ringVerts(inner, y1, {-1, 0, 0}, true));
    return m;
}

// Applied right to left: scale, then rotation, then translation, so the scale acts along the
// part's own axes.
glm::mat4 TRS(glm::vec3 t, glm::vec3 eulerDeg, glm::vec3 s) {
    return glm::translate(glm::mat4(1.0f), t) * glm::mat4_cast(QuatFromEuler(eulerDeg)) *
           glm::scale(glm::mat4(1.0f), s);
}

Mesh Tree() {
    Mesh m;
    const glm::vec4 bark(0.55f, 0.36f, 0.22f, 1.0f), leaf(0.30f, 0.72f, 0.36f, 1.0f),
        leaf2(0.38f, 0.80f, 0.40f, 1.0f);
    // The parts overlap in height so that no gap shows: trunk 0 to 0.3, lower cone 0.25 to 0.75,
    // upper cone 0.56 to 1.
    m.Append(Frustum(8, 0.5f, 0.5f, -0.5f, 0.5f, true), TRS({0, 0.15f, 0}, {}, {0.16f, 0.3f, 0.16f}), bark);
    m.Append(Frustum(8, 0.5f, 0.0f, -0.5f, 0.5f, true), TRS({0, 0.5f, 0}, {}, {0.8f, 0.5f, 0.8f}), leaf);
    m.Append(Frustum(8, 0.5f, 0.0f, -0.5f, 0.5f, true), TRS({0, 0.78f, 0}, {}, {0.58f, 0.44f, 0.58f}), leaf2);
    return m;
}

Mesh Arrow() {
    Mesh m;
    const Mesh box = Box();
    m.Append(box, TRS({-0.2f, 0, 0.05f}, {0, 45, 0}, {0.18f, 0.1f, 0.62f}));
    m.Append(box, TRS({0.2f, 0, 0.05f}, {0, -45, 0}, {0.18f, 0.1f, 0.62f}));
    return m;
}

Mesh Crown() {
    Mesh m;
    m.Append(Frustum(16, 0.5f, 0.5f, -0.5f, 0.5f, false), TRS({0, 0.15f, 0}, {}, {1, 0.3f, 1}));
    m.Append(Frustum(16, 0.5f, 0.5f, -0.5f, 0.5f, false), TRS({0, 0.15f, 0}, {}, {-0.96f, 0.3f, 0.96f}));
    const Mesh cone = Frustum(6, 0.5f, 0.0f, -0.5f, 0.5f, true);
    // The points stand 72 degrees apart. Each is 0.3 high around y = 0.45, so its base sits
    // exactly on the band's top edge at 0.3.
    for (int k = 0; k < 5; ++k) {
        const float a = 2.0f * kPi * k / 5.0f;
        m.Append(cone, TRS({std::sin(a) * 0.45f, 0.45f, std::cos(a) * 0.45f}, {}, {0.2f, 0.3f, 0.2f}));
    }
    m.Append(Sphere(8, 6, 0.0f), TRS({0, 0.15f, 0.5f}, {}, {0.12f, 0.12f, 0.06f}), {0.9f, 0.2f, 0.3f, 1});
    return m;
}

// An unknown name yields an empty mesh, which Get takes as "not found". A new shape needs a line
// here and an entry in kBuiltIns, which supplies the list of names.
Mesh BuildBuiltIn(std::string_view name) {
    if (name == "box") return Box();
    if (name == "rounded_box") return RoundedBox(0.12f);
    if (name == "sphere") return Sphere(16, 10, 0.0f);
    if (name == "capsule") return Sphere(14, 10, 0.5f);
    if (name == "cylinder") return Frustum(16, 0.5f, 0.5f, -0.5f, 0.5f, true);
    if (name == "cone") return Frustum(16, 0.5f, 0.0f, -0.5f, 0.5f, true);
    if (name == "plane") return Plane();
    if (name == "quad") return Quad();
    if (name == "ring") return Ring(32, 0.5f, 0.35f, 0.05f);
    if (name == "coin") return Frustum(14, 0.5f, 0.5f, -0.075f, 0.075f, true);
    if (name == "tree") return Tree();
    if (name == "arrow") return Arrow();
    if (name == "crown") return Crown();
    return {};
}

// Each mesh sits behind a unique_ptr so its address stays fixed. std::less<> allows lookups by
// string_view without building a string. Ids start at 1, leaving 0 for a mesh that was never
// stored.
struct MeshStore {
    std::map<std::string, std::unique_ptr<Mesh>, std::less<>> meshes;
    uint32_t nextId = 1;
    const Mesh* Put(Mesh mesh) {
        FixWinding(mesh);
        mesh.ComputeBounds();
        // The name is the key, so it must be set before the call and read before the mesh is moved
        // from. A new name creates an empty slot, which is how the code below tells an addition
        // from a replacement.
        auto& slot = meshes[mesh.name];
        mesh.id = slot ? slot->id : nextId++;
        // A replaced mesh keeps its address: renderers holding it see the new shape.
        if (slot) {
            // Read before the move, which overwrites it with the incoming mesh's value. Replacing
            // a mesh at revision 2 with a fresh one at 0 gives 3.
            const uint32_t revision = slot->revision + 1;
            *slot = std::move(mesh);
            slot->revision = revision;
        } else {
            slot = std::make_unique<Mesh>(std::move(mesh));
        }
        return slot.get();
    }
};

MeshStore& Store() {
    static MeshStore s;
    return s;
}

const char* const kBuiltIns[] = {"box", "rounded_box", "sphere", "capsule", "cylinder", "cone", "plane",
                                 "quad", "ring", "coin", "tree", "arrow", "crown"};

}  // namespace

const Mesh* Meshes::Get(std::string_view name) {
    MeshStore& s = Store();
    // The store is searched first, so a mesh registered under a built-in name takes the place of
    // the built-in shape.
    if (auto it = s.meshes.find(name); it != s.meshes.end()) return it->second.get();
    Mesh m = BuildBuiltIn(name);
    if (m.vertices.empty()) return nullptr;
    m.name = std::string(name);
    return s.Put(std::move(m));
}

const Mesh* Meshes::Register(Mesh mesh) { return Store().Put(std::move(mesh)); }

std::vector<std::string> Meshes::BuiltInNames() { return {std::begin(kBuiltIns), std::end(kBuiltIns)}; }

}  // namespace engine
