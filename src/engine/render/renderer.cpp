/*
 * Draws one prepared RenderFrame and a 2D overlay list with OpenGL or OpenGL ES 3 and can read the
 * result back as an image. Three shader programs do the work: one for meshes and blob shadows, one
 * for the sky, one for textured quads shared by world labels and the overlay. Meshes and images
 * are uploaded on first use and cached, while instances and quads go into shared buffers that are
 * rewritten for each pass. Passes lean on GL state left by the ones before them, so their order
 * matters. A GL context must be current whenever a renderer is created, used or destroyed.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/assets/assets.h"
#include "engine/core/log.h"
#include "engine/render/draw_list_2d.h"
#include "engine/render/font.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_frame.h"

namespace engine {
namespace {

// ---- shaders (GLSL ES 3.00 subset; the version line is prepended per context) -------------------

const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iM0;
layout(location = 5) in vec4 iM1;
layout(location = 6) in vec4 iM2;
layout(location = 7) in vec4 iM3;
layout(location = 8) in vec4 iColor;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 w = m * vec4(aPos, 1.0);
    vWorld = w.xyz;
    // Inverse transpose of rotation * scale without inverting: divide by the squared scales.
    vec3 s2 = vec3(dot(iM0.xyz, iM0.xyz), dot(iM1.xyz, iM1.xyz), dot(iM2.xyz, iM2.xyz));
    vNormal = mat3(m) * (aNormal / max(s2, vec3(1e-8)));
    vUV = aUV;
    vColor = iColor * aColor;
    gl_Position = uViewProj * w;
}
)";

// Shades surfaces and, with uMode 1, blob shadows. A shadow is a radial falloff over the quad's
// UVs, full up to a quarter of the radius and gone at the rim; fog fades its alpha instead of
// tinting it. Diffuse light is wrapped and squared: a face edge-on to the light gives 0.4, then
// 0.16, and reaches zero only at a dot product of about -0.67. Above the knee colour is
// compressed, so 1.5 becomes 0.75 + 0.25 * (1 - exp(-3)), about 0.99. The 0.001 floor avoids a
// division by zero when fog start equals fog end.
const char* kMeshFs = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
uniform int uMode;        // 0 surface, 1 blob shadow
uniform int uLit;
uniform int uTextured;
uniform sampler2D uTex;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbSky;
uniform vec3 uAmbGround;
uniform vec3 uCamPos;
uniform vec4 uFog;        // start, end, on, unused
uniform vec3 uFogColor;
layout(location = 0) out vec4 oColor;
float FogAmount() {
    float d = distance(uCamPos, vWorld);
    return uFog.z * clamp((d - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
}
void main() {
    vec4 base = vColor;
    if (uMode == 1) {
        vec2 p = vUV * 2.0 - 1.0;
        float a = 1.0 - smoothstep(0.25, 1.0, length(p));
        oColor = vec4(base.rgb, base.a * a * (1.0 - FogAmount()));
        return;
    }
    if (uTextured == 1) base *= texture(uTex, vUV);
    vec3 col = base.rgb;
    if (uLit == 1) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        // Wrapped diffuse: the shadow side stays readable, the terminator soft.
        float diff = clamp(dot(n, -uLightDir) * 0.6 + 0.4, 0.0, 1.0);
        diff *= diff;
        vec3 amb = mix(uAmbGround, uAmbSky, n.y * 0.5 + 0.5);
        vec3 v = normalize(uCamPos - vWorld);
        float rim = pow(1.0 - clamp(dot(n, v), 0.0, 1.0), 3.0) * 0.18;
        col = base.rgb * (amb + uLightColor * diff) + vec3(rim);
        // A soft shoulder instead of clipping: sunlit light surfaces (the white road, the
        // grass) keep their shading and the shadows on them, rather than turning flat white.
        const float knee = 0.75;
        vec3 over = max(col - knee, 0.0);
        col = min(col, vec3(knee)) + (1.0 - knee) * (1.0 - exp(-over / (1.0 - knee)));
    }
    col = mix(col, uFogColor, FogAmount());
    oColor = vec4(col, base.a);
}
)";

// Builds one oversized triangle from gl_VertexID alone, with corners (-1, -1), (3, -1) and (-1,
// 3). It covers the whole screen without a vertex buffer and without the diagonal seam of two
// triangles.
const char* kSkyVs = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* kSkyFs = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
layout(location = 0) out vec4 oColor;
void main() {
    vec4 w = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(w.xyz / w.w - uCamPos);
    vec3 col;
    if (dir.y >= 0.0) col = mix(uHorizon, uTop, pow(smoothstep(0.0, 0.7, dir.y), 0.8));
    else col = mix(uHorizon, uGround, smoothstep(0.0, 0.25, -dir.y));
    oColor = vec4(col, 1.0);
}
)";

// Passes everything through except the position. uMatrix decides the space: the camera's
// view-projection for world labels, a pixel projection for the overlay. Locations 0 to 7 must
// match the attribute table in Init.
const char* kQuadVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aParams;
layout(location = 5) in vec4 aFill;
layout(location = 6) in vec4 aOutline;
layout(location = 7) in vec4 aExtra;
uniform mat4 uMatrix;
out vec2 vUV;
out vec2 vLocal;
out vec4 vColor;
out vec4 vParams;
out vec4 vFill;
out vec4 vOutline;
out vec4 vExtra;
void main() {
    vUV = aUV; vLocal = aLocal; vColor = aColor; vParams = aParams;
    vFill = aFill; vOutline = aOutline; vExtra = aExtra;
    gl_Position = uMatrix * vec4(aPos, 1.0);
}
)";

// Draws plain, sprite and text quads after cutting away the unfilled part. Fill method 1 is
// horizontal, 2 vertical, higher ones radial; a radial origin counts quarter turns clockwise from
// the top, so origin 0, amount 0.25, clockwise shows the top right quarter. Text samples a
// distance field whose edge lies at 0.5, and tpp (atlas texels per screen pixel) keeps that edge
// about one pixel soft at any scale. An outline must be narrower than uSpread, because d never
// drops below -uSpread. Rounded corners use a signed distance in pixels: 0 on the edge gives half
// coverage.
const char* kQuadFs = R"(
in vec2 vUV;
in vec2 vLocal;
in vec4 vColor;
in vec4 vParams;
in vec4 vFill;
in vec4 vOutline;
in vec4 vExtra;
uniform sampler2D uTex;
uniform vec2 uAtlasSize;
uniform float uSpread;
layout(location = 0) out vec4 oColor;
const float TAU = 6.2831853;
bool Filled() {
    float method = vFill.x, amount = vFill.y, origin = vFill.z;
    if (method < 0.5) return true;
    if (method < 1.5) return origin < 0.5 ? vLocal.x <= amount : vLocal.x >= 1.0 - amount;
    if (method < 2.5) return origin < 0.5 ? 1.0 - vLocal.y <= amount : vLocal.y <= amount;
    vec2 p = vLocal - 0.5;
    p.y = -p.y;
    float a = atan(p.x, p.y);  // clockwise from the top
    if (a < 0.0) a += TAU;
    float start = origin * 0.25 * TAU;
    float rel = vFill.w > 0.5 ? a - start : start - a;
    rel = mod(rel + 2.0 * TAU, TAU);
    return rel <= amount * TAU;
}
void main() {
    if (!Filled()) discard;
    int mode = int(vParams.x + 0.5);
    if (mode == 2) {
        float v = texture(uTex, vUV).r;
        float tpp = max(length(fwidth(vUV * uAtlasSize)) * 0.7071, 1e-3);
        float d = (v - 0.5) * 2.0 * uSpread;  // texels from the outline, + inside
        float fillA = clamp(d / tpp + 0.5, 0.0, 1.0);
        float ow = vExtra.x;
        if (ow > 0.0 && vOutline.a > 0.0) {
            float outA = clamp((d + ow) / tpp + 0.5, 0.0, 1.0);
            vec3 rgb = mix(vOutline.rgb, vColor.rgb, fillA);
            float a = mix(vOutline.a, vColor.a, fillA) * outA;
            oColor = vec4(rgb, a);
        } else {
            oColor = vec4(vColor.rgb, vColor.a * fillA);
        }
        if (oColor.a <= 0.002) discard;
        return;
    }
    vec4 c = vColor;
    if (mode == 1) c *= texture(uTex, vUV);
    float r = vParams.y;
    if (r > 0.0) {
        vec2 size = vParams.zw;
        vec2 p = (vLocal - 0.5) * size;
        vec2 q = abs(p) - (size * 0.5 - vec2(r));
        float dist = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
        c.a *= clamp(0.5 - dist, 0.0, 1.0);
    }
    oColor = c;
}
)";

// Returns 0 on failure and appends the driver's log to error. The fixed prefix keeps error
// non-empty even when the log is empty, which Renderer::Ok relies on.
GLuint Compile(GLenum type, const std::string& src, std::string& error) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error += std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Compiles both stages before testing either, so one run reports the mistakes of both. Returns 0
// on failure, with nothing left allocated.
GLuint Link(const std::string& header, const char* vs, const char* fs, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, header + vs, error);
    GLuint f = Compile(GL_FRAGMENT_SHADER, header + fs, error);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader only flags it; GL frees it together with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error += std::string("shader link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Stays 0 if the query yields nothing, which Texture treats as an unknown limit and not as a limit
// of zero.
GLint MaxTextureSize() {
    GLint most = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    return most;
}

// GPU copy of one Mesh. A vao of 0 marks an entry that has just been created in the map, and
// revision is the mesh revision the buffers were filled from.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    uint32_t revision = 0;
};

}  // namespace

// Owns every GL object of the renderer and the scratch vectors that are reused from frame to
// frame.
struct Renderer::Impl {
    bool gles = false;
    std::string error;
    GLuint meshProg = 0, skyProg = 0, quadProg = 0;
    GLuint skyVao = 0, quadVao = 0, quadVbo = 0, quadIbo = 0, instanceVbo = 0;
    // The units differ: quadIndexCapacity counts quads, the other two count bytes.
    size_t quadIndexCapacity = 0, instanceCapacity = 0, quadVertexCapacity = 0;
    GLuint white = 0, atlasTex = 0;
    // Version of the atlas pixels last uploaded. Starting at 0 means that version 0 counts as
    // already present.
    uint64_t atlasVersion = 0;
    // Keyed by Mesh::id, so ids must be unique among the meshes that are drawn.
    std::unordered_map<uint32_t, GpuMesh> meshes;
    // Keyed by asset path. A value of 0 records an image that could not be used.
    std::unordered_map<std::string, GLuint> textures;
    OverlayGeometry overlay;
    std::vector<InstanceData> upload;
    int drawCalls = 0;
    // Size of the last rendered frame, from which ReadPixels takes its dimensions; 0 until the
    // first Render.
    int width = 0, height = 0;

    struct MeshUniforms {
        GLint viewProj, mode, lit, textured, tex, lightDir, lightColor, ambSky, ambGround, camPos, fog, fogColor;
    } mu{};
    struct SkyUniforms {
        GLint invViewProj, camPos, top, horizon, ground;
    } su{};
    struct QuadUniforms {
        GLint matrix, tex, atlasSize, spread;
    } qu{};

    // Needs gles to be set beforehand, since it picks the version line. All three programs are
    // linked before the check so that error collects every message. On failure the remaining GL
    // names stay 0, which the delete calls in the destructor ignore.
    bool Init() {
        const std::string header = gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                        : "#version 330 core\n";
        meshProg = Link(header, kMeshVs, kMeshFs, error);
        skyProg = Link(header, kSkyVs, kSkyFs, error);
        quadProg = Link(header, kQuadVs, kQuadFs, error);
        if (!meshProg || !skyProg || !quadProg) return false;
        const auto U = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
        // The initialisers are positional: their order must match the members of MeshUniforms, and
        // likewise for the two structs below. A uniform the driver dropped yields -1, and setting
        // location -1 is silently ignored.
        mu = {U(meshProg, "uViewProj"), U(meshProg, "uMode"),      U(meshProg, "uLit"),
              U(meshProg, "uTextured"), U(meshProg, "uTex"),       U(meshProg, "uLightDir"),
              U(meshProg, "uLightColor"), U(meshProg, "uAmbSky"),  U(meshProg, "uAmbGround"),
              U(meshProg, "uCamPos"),   U(meshProg, "uFog"),       U(meshProg, "uFogColor")};
        su = {U(skyProg, "uInvViewProj"), U(skyProg, "uCamPos"), U(skyProg, "uTop"), U(skyProg, "uHorizon"),
              U(skyProg, "uGround")};
        qu = {U(quadProg, "uMatrix"), U(quadProg, "uTex"), U(quadProg, "uAtlasSize"), U(quadProg, "uSpread")};

        // Stays without attributes. The sky needs no vertex data, but a core profile still refuses
        // to draw without a bound vertex array.
        glGenVertexArrays(1, &skyVao);
        glGenBuffers(1, &instanceVbo);

        glGenVertexArrays(1, &quadVao);
        glGenBuffers(1, &quadVbo);
        glGenBuffers(1, &quadIbo);
        // The vertex array must be bound first, because it records both the index buffer binding
        // and the attribute pointers set below.
        glBindVertexArray(quadVao);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);
        const GLsizei stride = sizeof(QuadVertex);
        // The position in this table is the shader location, so it has to follow the layout
        // numbers in kQuadVs. Each pointer remembers quadVbo itself, which is why UploadQuads can
        // later give that buffer new storage without setting them again.
        const struct {
            GLint size;
            size_t offset;
        } attrs[] = {{3, offsetof(QuadVertex, position)}, {2, offsetof(QuadVertex, uv)},
                     {2, offsetof(QuadVertex, local)},    {4, offsetof(QuadVertex, color)},
                     {4, offsetof(QuadVertex, params)},   {4, offsetof(QuadVertex, fill)},
                     {4, offsetof(QuadVertex, outline)},  {4, offsetof(QuadVertex, extra)}};
        for (GLuint i = 0; i < 8; ++i) {
            glEnableVertexAttribArray(i);
            glVertexAttribPointer(i, attrs[i].size, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(attrs[i].offset));
        }
        glBindVertexArray(0);

        // One white texel: sampling it multiplies a colour by 1, so it can stand in wherever there
        // is no image.
        const uint8_t px[4] = {255, 255, 255, 255};
        glGenTextures(1, &white);
        glBindTexture(GL_TEXTURE_2D, white);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        // The default minifying filter expects mipmaps; without this the single-level texture
        // would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

        glGenTextures(1, &atlasTex);
        glBindTexture(GL_TEXTURE_2D, atlasTex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Reserves storage only. SyncAtlas fills in the pixels before the first text is drawn.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kWidth, FontAtlas::kHeight, 0, GL_RED, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return true;
    }

    ~Impl() {
        for (auto& [id, m] : meshes) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        }
        for (auto& [path, t] : textures) {
            if (t) glDeleteTextures(1, &t);
        }
        GLuint bufs[] = {quadVbo, quadIbo, instanceVbo};
        glDeleteBuffers(3, bufs);
        GLuint vaos[] = {skyVao, quadVao};
        glDeleteVertexArrays(2, vaos);
        GLuint texs[] = {white, atlasTex};
        glDeleteTextures(2, texs);
        glDeleteProgram(meshProg);
        glDeleteProgram(skyProg);
        glDeleteProgram(quadProg);
    }

    // Returns the GPU copy of a mesh, uploading it when it is new or its revision has changed. An
    // edit to a mesh therefore shows up only once its revision changes. A re-upload keeps the same
    // GL names. The upload path leaves no vertex array bound and the mesh's own buffer on
    // GL_ARRAY_BUFFER, so callers must bind theirs afterwards.
    GpuMesh& Gpu(const Mesh& mesh) {
        GpuMesh& g = meshes[mesh.id];
        if (g.vao && g.revision == mesh.revision) return g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
        }
        g.revision = mesh.revision;
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                     mesh.vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                     mesh.indices.data(), GL_STATIC_DRAW);
        const GLsizei stride = sizeof(MeshVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(MeshVertex, color)));
        // Only the per-instance stepping is fixed here. The pointers for locations 4 to 8 depend
        // on where a batch starts in the instance buffer, so DrawBatch sets them for each draw.
        for (GLuint i = 4; i <= 8; ++i) {
            glEnableVertexAttribArray(i);
            glVertexAttribDivisor(i, 1);
        }
        g.indexCount = static_cast<GLsizei>(mesh.indices.size());
        // Unbinding keeps later index buffer bindings from being recorded in this mesh's vertex
        // array.
        glBindVertexArray(0);
        return g;
    }

    // Returns a texture that can always be bound: the white texel stands in for an empty path or
    // an image that failed. Loading happens on the calling thread at first use, and it changes the
    // bound texture, so callers bind the result themselves.
    GLuint Texture(const std::string& path) {
        if (path.empty()) return white;
        auto it = textures.find(path);
        if (it != textures.end()) return it->second ? it->second : white;
        GLuint tex = 0;
        Image img;
        std::string err;
        auto file = Assets::Resolve(path);
        if (!file) {
            log::Error("image \"{}\" not found in the assets; drawn as plain colour", path);
        } else if (!LoadImageFile(*file, img, err)) {
            log::Error("image \"{}\" could not be read ({}); drawn as plain colour", path, err);
        } else if (const GLint most = MaxTextureSize();
                   most > 0 && (img.width > most || img.height > most)) {
            // The GPU would keep an incomplete texture and draw it black.
            log::Error("image \"{}\" is {}x{}, larger than this GPU's {} pixels a side; drawn as "
                       "plain colour",
                       path, img.width, img.height, most);
        } else {
            glGenTextures(1, &tex);
            glBindTexture(GL_TEXTURE_2D, tex);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         img.rgba.data());
            glGenerateMipmap(GL_TEXTURE_2D);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        // Failures are stored too, as 0. A missing image is thus looked up and logged once instead
        // of on every frame.
        textures.emplace(path, tex);
        return tex ? tex : white;
    }

    // Uploads the whole font atlas if its version has moved on. It must run before text is drawn,
    // and because it may rebind the current texture unit, callers bind their texture after it.
    void SyncAtlas() {
        const FontAtlas atlas = GetFontAtlas();
        if (atlas.version == atlasVersion) return;
        atlasVersion = atlas.version;
        glBindTexture(GL_TEXTURE_2D, atlasTex);
        // The atlas has one byte per pixel and tightly packed rows; the default alignment of 4
        // would misread widths that are not a multiple of 4.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, FontAtlas::kWidth, FontAtlas::kHeight, GL_RED, GL_UNSIGNED_BYTE,
                        atlas.pixels);
    }

    // Makes the index buffer large enough for the given number of quads. Capacity doubles from
    // 1024, so 5000 quads on a fresh renderer lead to 8192. The early return binds nothing, hence
    // callers must bind quadVao themselves.
    void EnsureQuadIndices(size_t quads) {
        if (quads <= quadIndexCapacity) return;
        size_t cap = std::max<size_t>(quadIndexCapacity * 2, 1024);
        while (cap < quads) cap *= 2;
        std::vector<uint32_t> idx(cap * 6);
        for (size_t q = 0; q < cap; ++q) {
            // Every quad uses the same pattern over its own four corners: quad 2 starts at vertex
            // 8 and gives 8, 9, 10 and 8, 10, 11. The contents do not depend on the geometry, so
            // the buffer is rewritten only to grow.
            const uint32_t b = static_cast<uint32_t>(q * 4);
            const uint32_t k[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
            std::copy(k, k + 6, &idx[q * 6]);
        }
        glBindVertexArray(quadVao);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                     GL_STATIC_DRAW);
        quadIndexCapacity = cap;  // the quad VAO stays bound for the draw that follows
    }

    // Replaces the quad vertices from the start of the buffer. Labels and overlay share it within
    // a frame: GL runs commands in order, so the labels must be drawn before the overlay is
    // uploaded. The vector must hold four vertices per quad, and quadVao must be bound.
    void UploadQuads(const std::vector<QuadVertex>& v) {
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
        const size_t bytes = v.size() * sizeof(QuadVertex);
        if (bytes > quadVertexCapacity) {
            // At least doubling keeps reallocations rare when the amount of text grows slowly.
            quadVertexCapacity = std::max(bytes, quadVertexCapacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadVertexCapacity), nullptr, GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), v.data());
        EnsureQuadIndices(v.size() / 4);
    }

    // Draws a run of quads from the last upload. The offset is in bytes: firstQuad 10 starts at 10
    // * 6 * 4 = 240. Indices already count from the start of the vertex buffer, so no base vertex
    // is needed.
    void DrawQuads(uint32_t firstQuad, uint32_t count) {
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<size_t>(firstQuad) * 6 * sizeof(uint32_t)));
        ++drawCalls;
    }

    // Draws one instanced batch with the mesh program, which must be active with the instance
    // buffer already filled. Mesh and material must not be null. instanceBase is added to b.first,
    // so that shadows, which count from 0, can find their place behind the frame's instances.
    void DrawBatch(const DrawBatch& b, size_t instanceBase) {
        GpuMesh& g = Gpu(*b.mesh);
        const Material& m = *b.material;
        glUniform1i(mu.lit, m.lit ? 1 : 0);
        // An empty path turns texturing off. A failed image leaves it on with the white texel,
        // which gives the same plain colour.
        const GLuint tex = m.texture.empty() ? 0 : Texture(m.texture);
        glUniform1i(mu.textured, tex ? 1 : 0);
        glActiveTexture(GL_TEXTURE0);
        // White is bound even when texturing is off, so the sampler never refers to a stale or
        // incomplete texture.
        glBindTexture(GL_TEXTURE_2D, tex ? tex : white);
        if (m.doubleSided) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
        }
        glBindVertexArray(g.vao);
        // Must come after Gpu, which may have left a mesh buffer bound; the pointers below capture
        // whatever is bound at this moment.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        // ES 3.0 has no base-instance draw call, so the pointers are moved instead. With 80 bytes
        // per instance, base 100 and first 0 start at byte 8000, and the colour at 8064.
        const size_t base = (instanceBase + b.first) * sizeof(InstanceData);
        for (GLuint k = 0; k < 4; ++k) {
            glVertexAttribPointer(4 + k, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                  reinterpret_cast<const void*>(base + k * sizeof(glm::vec4)));
        }
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<const void*>(base + offsetof(InstanceData, color)));
        glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.count));
        ++drawCalls;
    }

    // Draws the whole frame into the currently bound framebuffer. Without a camera only the clear
    // colour and the overlay appear. The frame and the list are read only during the call.
    void Render(const RenderFrame& f, const DrawList2D& list, int w, int h) {
        drawCalls = 0;
        width = w;
        height = h;
        glViewport(0, 0, w, h);
        // Both the scissor test and the depth mask also limit glClear, so they are reset before
        // clearing.
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClearColor(f.skyHorizon.x, f.skyHorizon.y, f.skyHorizon.z, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFrontFace(GL_CW);  // left-handed world: front faces wind clockwise on screen
        glCullFace(GL_BACK);

        if (f.hasCamera) {
            // Sky.
            glDisable(GL_DEPTH_TEST);
            // With the depth test off, the sky writes no depth either, so everything drawn later
            // can cover it.
            glDisable(GL_BLEND);
            glDisable(GL_CULL_FACE);
            glUseProgram(skyProg);
            glUniformMatrix4fv(su.invViewProj, 1, GL_FALSE, glm::value_ptr(glm::inverse(f.viewProjection)));
            glUniform3fv(su.camPos, 1, glm::value_ptr(f.cameraPosition));
            glUniform3fv(su.top, 1, glm::value_ptr(f.skyTop));
            glUniform3fv(su.horizon, 1, glm::value_ptr(f.skyHorizon));
            glUniform3fv(su.ground, 1, glm::value_ptr(f.skyGround));
            glBindVertexArray(skyVao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++drawCalls;

            // Instances of every batch and the shadows in one upload.
            upload.assign(f.instances.begin(), f.instances.end());
            // Shadows go behind all regular instances, which is why their draw below passes
            // f.instances.size() as its base.
            upload.insert(upload.end(), f.shadows.begin(), f.shadows.end());
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            const size_t bytes = upload.size() * sizeof(InstanceData);
            // Storage is replaced only when the data outgrows it; otherwise the buffer is
            // overwritten in place.
            if (bytes > instanceCapacity) {
                instanceCapacity = std::max(bytes, instanceCapacity * 2);
                glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_DYNAMIC_DRAW);
            }
            if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), upload.data());

            glUseProgram(meshProg);
            glUniformMatrix4fv(mu.viewProj, 1, GL_FALSE, glm::value_ptr(f.viewProjection));
            glUniform3fv(mu.lightDir, 1, glm::value_ptr(f.lightDirection));
            glUniform3fv(mu.lightColor, 1, glm::value_ptr(f.lightColor));
            glUniform3fv(mu.ambSky, 1, glm::value_ptr(f.ambientSky));
            glUniform3fv(mu.ambGround, 1, glm::value_ptr(f.ambientGround));
            glUniform3fv(mu.camPos, 1, glm::value_ptr(f.cameraPosition));
            glUniform4f(mu.fog, f.fogStart, f.fogEnd, f.fog ? 1.0f : 0.0f, 0.0f);
            glUniform3fv(mu.fogColor, 1, glm::value_ptr(f.fogColor));
            glUniform1i(mu.tex, 0);
            glUniform1i(mu.mode, 0);

            // Opaque.
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
            glDepthMask(GL_TRUE);
            // Depth writes are on here, so the later see-through passes are hidden behind opaque
            // surfaces.
            for (const auto& b : f.opaque) DrawBatch(b, 0);

            glEnable(GL_BLEND);
            // Alpha gets its own factors so that blending does not thin out the target: 0.5 over
            // an opaque pixel gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            // Blended surfaces are still tested against opaque depth but write none, so they
            // cannot cut holes into one another.
            glDepthMask(GL_FALSE);
            // Blob shadows: on the ground, under the characters' feet.
            if (!f.shadows.empty()) {
                glUniform1i(mu.mode, 1);
                glEnable(GL_POLYGON_OFFSET_FILL);
                // A negative offset pulls the quads slightly towards the viewer; lying flush with
                // the ground, they would flicker against it.
                glPolygonOffset(-1.0f, -2.0f);
                DrawBatch({Meshes::Get("plane"), Materials::Default(), 0, static_cast<uint32_t>(f.shadows.size())},
                          f.instances.size());
                glDisable(GL_POLYGON_OFFSET_FILL);
                // The transparent batches use the same program and would otherwise be drawn as
                // round blobs.
                glUniform1i(mu.mode, 0);
            }
            // Transparent, back to front.
            for (const auto& b : f.transparent) DrawBatch(b, 0);

            // World labels.
            if (!f.labelVertices.empty()) {
                SyncAtlas();
                // Labels can be seen from either side. The depth test remains on, so opaque
                // geometry in front still hides them.
                glDisable(GL_CULL_FACE);
                glUseProgram(quadProg);
                glUniformMatrix4fv(qu.matrix, 1, GL_FALSE, glm::value_ptr(f.viewProjection));
                glUniform1i(qu.tex, 0);
                glUniform2f(qu.atlasSize, FontAtlas::kWidth, FontAtlas::kHeight);
                glUniform1f(qu.spread, FontAtlas::kSpread);
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, atlasTex);
                glBindVertexArray(quadVao);
                UploadQuads(f.labelVertices);
                DrawQuads(0, static_cast<uint32_t>(f.labelVertices.size() / 4));
            }
            glDepthMask(GL_TRUE);
        }

        // Overlay.
        BuildOverlay(list, overlay);
        if (!overlay.batches.empty()) {
            SyncAtlas();
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_CULL_FACE);
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glUseProgram(quadProg);
            // Bottom is h and top is 0, which puts the origin at the top left with y pointing
            // down: pixel (0, 0) lands on (-1, 1).
            const glm::mat4 ortho = glm::ortho(0.0f, static_cast<float>(w), static_cast<float>(h), 0.0f, -1.0f, 1.0f);
            glUniformMatrix4fv(qu.matrix, 1, GL_FALSE, glm::value_ptr(ortho));
            glUniform1i(qu.tex, 0);
            glUniform2f(qu.atlasSize, FontAtlas::kWidth, FontAtlas::kHeight);
            glUniform1f(qu.spread, FontAtlas::kSpread);
            glBindVertexArray(quadVao);
            UploadQuads(overlay.vertices);
            glActiveTexture(GL_TEXTURE0);
            for (const OverlayBatch& b : overlay.batches) {
                GLuint tex = white;
                if (b.texture == OverlayBatch::Texture::Font) tex = atlasTex;
                // b.sprite points into the draw list, which must therefore stay unchanged until
                // the loop ends. A first use loads the image here, in the middle of the overlay
                // pass.
                if (b.texture == OverlayBatch::Texture::Sprite) tex = Texture(*b.sprite);
                glBindTexture(GL_TEXTURE_2D, tex);
                if (b.clip.z > 0.0f) {
                    glEnable(GL_SCISSOR_TEST);
                    // GL measures the scissor box from the bottom left. In a 720 pixel high
                    // target, a clip at y 100 with height 50 starts at 720 - 150 = 570.
                    glScissor(static_cast<GLint>(b.clip.x), static_cast<GLint>(h - (b.clip.y + b.clip.w)),
                              static_cast<GLsizei>(std::max(b.clip.z, 0.0f)), static_cast<GLsizei>(std::max(b.clip.w, 0.0f)));
                } else {
                    glDisable(GL_SCISSOR_TEST);
                }
                DrawQuads(b.firstQuad, b.quadCount);
            }
            // The last batch may have left its clip switched on, and it would restrict whatever is
            // drawn next.
            glDisable(GL_SCISSOR_TEST);
        }
        glBindVertexArray(0);
    }
};

// A shader failure does not throw: it is logged and kept, and callers can ask for it through Ok
// and Error.
Renderer::Renderer(bool gles) : impl_(std::make_unique<Impl>()) {
    impl_->gles = gles;
    if (!impl_->Init()) log::Error("renderer: {}", impl_->error);
}

// Defined here because destroying the unique_ptr needs the complete Impl type.
Renderer::~Renderer() = default;

// The error text doubles as the status flag; only Init writes to it.
bool Renderer::Ok() const { return impl_->error.empty(); }
const std::string& Renderer::Error() const { return impl_->error; }

void Renderer::Render(const RenderFrame& frame, const DrawList2D& overlay, int width, int height) {
    if (!Ok()) {
        glClearColor(0.8f, 0.1f, 0.6f, 1.0f);  // unmistakable: the shaders did not build
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    impl_->Render(frame, overlay, width, height);
}

// Copies the last rendered frame from the framebuffer bound for reading, as RGBA with the top row
// first. Returns false before the first Render or when GL reports an error, and then leaves out
// untouched.
bool Renderer::ReadPixels(Image& out) const {
    const int w = impl_->width, h = impl_->height;
    if (w <= 0 || h <= 0) return false;
    std::vector<uint8_t> raw(static_cast<size_t>(w) * h * 4);
    // Clears errors left by earlier calls, so the check after glReadPixels reports only on this
    // read.
    while (glGetError() != GL_NO_ERROR) {
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    if (glGetError() != GL_NO_ERROR) return false;
    out.width = w;
    out.height = h;
    out.rgba.resize(raw.size());
    const size_t row = static_cast<size_t>(w) * 4;
    // GL delivers the bottom row first, so rows are flipped: with h = 3, output row 0 comes from
    // raw row 2.
    for (int y = 0; y < h; ++y) std::copy_n(&raw[static_cast<size_t>(h - 1 - y) * row], row, &out.rgba[static_cast<size_t>(y) * row]);
    for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;  // a screenshot is opaque
    return true;
}

// Counts sky, batches, shadows, labels and overlay of the last frame. It stays 0 when the shaders
// failed, since Impl::Render is then never reached.
int Renderer::LastDrawCalls() const { return impl_->drawCalls; }

}  // namespace engine
