#include "platform/render/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/debug/FrameProfiler.h"
#include "platform/debug/Log.h"
#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/render/GpuStage.h"
#include "platform/render/Light.h"
#include "platform/render/LitPrograms.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/MeshSkin.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/render/ParticleDrawer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/ShaderProgram.h"
#include "platform/render/Texture.h"
#include "platform/resources/Resources.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace platform {
namespace {

// ---- Small math helpers --------------------------------------------------------------------------

struct Plane4 {
    float a, b, c, d;
};

// The six clip planes of a view-projection (normals inward).
std::array<Plane4, 6> FrustumPlanes(const Matrix4x4& m) {
    Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    Vector4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    std::array<Plane4, 6> out{};
    for (int i = 0; i < 6; ++i) out[static_cast<size_t>(i)] = Plane4{p[i].x, p[i].y, p[i].z, p[i].w};
    return out;
}

bool BoxVisible(const std::array<Plane4, 6>& planes, const Bounds& b) {
    for (const Plane4& p : planes) {
        float dist = p.a * b.center.x + p.b * b.center.y + p.c * b.center.z + p.d;
        float reach = std::abs(p.a) * b.extents.x + std::abs(p.b) * b.extents.y + std::abs(p.c) * b.extents.z;
        if (dist + reach < 0.0f) return false;
    }
    return true;
}

// Whether the box, swept without end along `direction`, can reach `margin` metres into the volume
// the planes bound (normals inward, of unit length): it cannot when it lies wholly outside one
// plane and the sweep leads away from that plane's inside.
bool SweptBoxReaches(const std::array<Plane4, 6>& planes, const Bounds& b, const Vector3& direction, float margin) {
    for (const Plane4& p : planes) {
        float dist = p.a * b.center.x + p.b * b.center.y + p.c * b.center.z + p.d;
        float reach = std::abs(p.a) * b.extents.x + std::abs(p.b) * b.extents.y + std::abs(p.c) * b.extents.z;
        if (dist + reach < -margin && p.a * direction.x + p.b * direction.y + p.c * direction.z <= 0.0f) return false;
    }
    return true;
}

// The distance from `p` to the farthest point of the box.
float FarthestDistance(const Bounds& b, const Vector3& p) {
    float dx = std::abs(b.center.x - p.x) + b.extents.x, dy = std::abs(b.center.y - p.y) + b.extents.y,
          dz = std::abs(b.center.z - p.z) + b.extents.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void NormalMatrix(const Matrix4x4& model, float out[9]) {
    Matrix4x4 inv;
    if (!model.TryInverse(inv)) inv = Matrix4x4::identity();
    // Transpose of the inverse, upper 3x3, column-major.
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) out[col * 3 + row] = inv(col, row);
}

float Determinant3(const Matrix4x4& m) {
    Vector3 c0 = m.GetColumn(0).xyz(), c1 = m.GetColumn(1).xyz(), c2 = m.GetColumn(2).xyz();
    return Vector3::Dot(Vector3::Cross(c0, c1), c2);
}

void SetColor3(GLint location, const Color& c, float scale = 1.0f) {
    if (location >= 0) glUniform3f(location, c.r * scale, c.g * scale, c.b * scale);
}

static_assert(MeshSkin::MAX_JOINTS == 48, "the skinning shaders hold 48 bones");
static_assert(sizeof(Matrix4x4) == 16 * sizeof(float), "bone matrices are uploaded as one float array");
static_assert(Renderer::MAX_LIGHTS_PER_OBJECT == LitVariant::MAX_LOCAL_LIGHTS, "the lit shader holds eight lights");
static_assert(Renderer::MAX_DIRECTIONAL_LIGHTS == LitVariant::MAX_DIRECTIONAL_LIGHTS, "and four directional ones");

// A skinned object's bones into a program built with SKINNED 1.
void SetBones(GLint bonesLocation, const Matrix4x4* bones, int count) {
    if (count > 0 && bonesLocation >= 0) glUniformMatrix4fv(bonesLocation, count, GL_FALSE, bones[0].m);
}

}  // namespace

// ---- Renderer state ------------------------------------------------------------------------------

struct Renderer::State {
    struct GpuMesh {
        std::weak_ptr<const Mesh> owner;
        GLuint vao = 0, vbo = 0, ibo = 0;
        uint64_t version = 0;
        uint64_t failedVersion = 0;
        std::vector<std::pair<int, int>> subMeshes;  // first index, index count
        bool hasNormals = false;
        bool hasColors = false;  // colours in attribute 3
        bool skinned = false;  // joints and weights in attributes 4 and 5
        bool valid = false;
        uint64_t lastFrame = 0;
    };

    // A simpler version of an object's mesh and the screen size up to which it is drawn.
    struct Detail {
        float maxPixels = 0.0f;
        GpuMesh* gpu = nullptr;
    };
    static constexpr size_t MAX_DETAIL_LEVELS = 4;

    // What every visible renderer needs this frame, computed once for all cameras.
    struct Object {
        MeshRenderer* renderer = nullptr;
        GpuMesh* gpu = nullptr;  // what this camera draws: the mesh or one of its simpler versions
        GpuMesh* fullDetail = nullptr;
        std::array<Detail, MAX_DETAIL_LEVELS> details{};
        int detailCount = 0;
        Matrix4x4 model;
        float normalMatrix[9] = {};
        bool mirrored = false;
        Bounds bounds;
        int layer = 0;
        std::array<int, MAX_LIGHTS_PER_OBJECT> lights{};
        int lightCount = 0;
        const Matrix4x4* bones = nullptr;  // a skinned object's (its model matrix is then the identity)
        int boneCount = 0;
    };

    struct LocalLight {
        Vector3 position;
        Vector3 direction;
        Color color;  // times intensity
        float range = 10.0f;
        float cosOuter = -2.0f, cosInner = -1.0f;
        float strength = 0.0f;
    };

    struct DrawItem {
        int object;
        int subMesh;
        Material* material;
        int queue;
        float depth;  // squared distance to the camera
        int materialOrder = 0;  // the material's first appearance among this camera's items
        float materialDepth = 0.0f;  // the nearest depth of an item with the material
    };

    LitPrograms lit;
    // Position only (the shadow map and the outline mask), unskinned and skinned.
    std::array<ShaderProgram, 2> solid;
    std::array<GLint, 2> solidMvp{-1, -1}, solidBones{-1, -1};
    ShaderProgram outline;
    GLint outlineMask = -1, outlineColor = -1, outlineRadius = -1;
    ShaderProgram sky;
    GLint skyInvViewProj = -1, skyCameraPos = -1, skyHorizon = -1, skyZenith = -1, skyStars = -1;
    GLuint shadowFbo = 0, shadowTex = 0, emptyVao = 0;
    GLuint instanceVbo = 0;  // the copies' matrices of the pass being drawn (see GroupCopies)
    GLuint maskFbo = 0, maskTex = 0;
    int maskWidth = 0, maskHeight = 0;
    std::shared_ptr<Texture> white;
    Material defaultMaterial;
    ParticleDrawer particles;
    bool ready = false;
    bool particlesReady = false;

    std::unordered_map<const Mesh*, GpuMesh> meshes;
    uint64_t frame = 0;
    std::vector<Object> objects;
    std::vector<LocalLight> localLights;
    std::vector<Light*> directional;  // the shadowed one first
    std::vector<DrawItem> items;
    std::unordered_map<const Material*, int> materialOrder;
    std::vector<float> materialNearest;  // per material order
    // What the scene holds this frame, gathered in one walk.
    std::vector<Light*> lights;
    std::vector<MeshRenderer*> renderers;
    std::vector<ParticleSystem*> particleSystems;

    // Per-camera values.
    Matrix4x4 viewProj;
    Matrix4x4 lightViewProj;
    bool shadowsThisCamera = false;
    Vector3 cameraPos;
    float shadowDistance = 30.0f;

    // The shadow's lookup values for this camera.
    float shadowNormalOffset = 0.0f;
    float shadowFadeStart = 0.0f, shadowFadeEnd = 0.0f;
    // Directional lights as the shader reads them, for this frame.
    float dirDirections[MAX_DIRECTIONAL_LIGHTS * 3] = {};
    float dirColors[MAX_DIRECTIONAL_LIGHTS * 3] = {};

    // Each draw pass has its number; a lit program whose last pass is an older one receives the
    // pass's uniforms again before its first draw in it.
    uint64_t pass = 0;
    LitPrograms::Program* current = nullptr;
    bool fogOn = false;  // for this camera: the fog is on and has an amount

    // The driver finishes a program for each way it is drawn (vertex layout, blending, the texture's
    // sampling) at that draw: what a hidden draw has readied so, the light set it was chosen for, and
    // the cameras that have readied theirs under that set.
    std::unordered_set<uint64_t> readied;
    uint64_t readiedLights = ~uint64_t{0};
    std::unordered_set<const Camera*> readiedCameras;

    // Opaque copies of one sub-mesh with one material, drawn by one instanced draw: a stuck
    // screwdriver's parts, coins. Grouped per pass by GroupCopies.
    struct CopyKey {
        const GpuMesh* mesh;
        int subMesh;
        const Material* material;
        uint32_t variant;
        bool mirrored;
        bool operator==(const CopyKey&) const = default;
    };
    struct CopyKeyHash {
        size_t operator()(const CopyKey& k) const {
            size_t h = std::hash<const void*>()(k.mesh);
            for (size_t part : {std::hash<const void*>()(k.material), static_cast<size_t>(k.subMesh),
                     static_cast<size_t>(k.variant) * 2 + (k.mirrored ? 1 : 0)})
                h = h * 1000003u ^ part;
            return h;
        }
    };
    struct Copies {
        int count = 0;
        std::array<int, LitVariant::MAX_INSTANCES> items{};  // the first one is where the group draws
        size_t firstInstance = 0;  // where its matrices start in the instance buffer
    };
    static constexpr int ALONE = -1, WITH_FIRST_COPY = -2;
    std::vector<int> copiesAt;  // per item: its group in `copies` if it is a group's first, else ALONE or WITH_FIRST_COPY
    std::vector<Copies> copies;
    std::unordered_map<CopyKey, int, CopyKeyHash> openCopies;
    std::vector<float> instanceData;
    bool instancing = true;

    // What the last draw of a pass left bound, so the next one binds only what differs.
    struct Bound {
        int object = -1;
        Texture* texture = nullptr;
    };

    GpuMesh* Upload(const std::shared_ptr<const Mesh>& mesh, Stats& stats);
    void ReleaseMesh(GpuMesh& g);
    void CollectFrame(Scene& scene, Stats& stats);
    void UploadDetails(const Mesh& mesh, Object& o, Stats& stats);
    // Each object's version for this camera, by how large its bounds appear.
    void SelectDetail(const Camera& camera, int height);
    void SelectLights(Object& o);
    bool FitShadow(Camera& camera, const Light& light);
    // The volume whose surfaces may receive this camera's shadow.
    std::array<Plane4, 6> ShadowReceivers(Camera& camera) const;
    void DrawShadowMap(Camera& camera, Stats& stats);
    void BindObject(LitPrograms::Program& p, int index, const Object& o);
    void BindMaterial(LitPrograms::Program& p, const Material& m);
    void BeginPass();
    // The variant a draw of the object with the material asks for, but for the shadow and the fog,
    // which depend on where the camera is.
    LitVariant VariantOf(const Object& o, const Material& m) const;
    // The variant this camera draws the object with: VariantOf with the shadow and the fog decided.
    LitVariant DrawnVariant(const Object& o, const Material& m) const;
    LitPrograms::Program* UseLit(const Object& o, const Material& m);
    uint64_t LightSet() const;
    void ReadyVariants(const Camera& camera, GLuint framebuffer, Stats& stats);
    bool ReadyLit(const Object& o, size_t subMesh, const Material& m, const LitVariant& v);
    bool ReadyShadowCaster(const Object& o);
    void ReadyShadowCasters(Stats& stats);
    void SetPassUniforms(LitPrograms::Program& p);
    void DrawItems(size_t begin, size_t end, bool groupCopies, Stats& stats);
    static bool Instanceable(const Object& o) { return o.boneCount == 0 && o.lightCount == 0; }
    void GroupCopies(size_t begin, size_t end);
    void UploadCopies();
    void DrawOne(const DrawItem& item, Bound& bound, Stats& stats);
    void DrawCopies(const Copies& group, Bound& bound, Stats& stats);
    void BindMeshAndTexture(const DrawItem& item, Bound& bound);
    void DrawSubMesh(const DrawItem& item, int instances, Stats& stats);
    LitPrograms::Program* UseVariant(const LitVariant& v);
    void DrawOutline(Camera& camera, int width, int height, int layer, const Color& color, float widthPx, Stats& stats);
    void DrawSky(const Camera& camera, Stats& stats);
    // Where the opaque items end and the blended ones, then the additive ones, begin.
    struct PassEnds {
        size_t opaque = 0, transparent = 0;
    };
    void ClearTarget(const Camera& camera, GLuint framebuffer, int width, int height);
    PassEnds CollectItems(const Camera& camera);
    void DrawParticles(const Camera& camera, bool additive, Stats& stats);
    void RenderCamera(Camera& camera, GLuint framebuffer, int width, int height, Renderer& owner);
    bool EnsureMask(int width, int height);
};

Renderer::Renderer() : _state(std::make_unique<State>()) {}

Renderer::~Renderer() = default;

bool Renderer::isReady() const { return _state->ready; }

void Renderer::SetInstancing(bool on) { _state->instancing = on; }

bool Renderer::Init(std::string& error) {
    State& s = *_state;
    if (s.ready) return true;
    if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33) {
        error = "the renderer needs OpenGL 3.3 (have " + std::to_string(epoxy_gl_version()) + ")";
        Debug::LogError("Renderer: " + error);
        return false;
    }
    // A fresh context: textures uploaded into an earlier one must upload again.
    Texture::ForgetAllGL();
    const char* solidNames[2] = {"solid", "solid skinned"};
    for (int skinned = 0; skinned < 2; ++skinned) {
        ShaderProgram& p = s.solid[static_cast<size_t>(skinned)];
        if (!p.BuildFiles(solidNames[skinned], "depth.vert.glsl", "solid.frag.glsl", {{"SKINNED", skinned}}, error)) return false;
        s.solidMvp[static_cast<size_t>(skinned)] = p.Uniform("uMvp");
        s.solidBones[static_cast<size_t>(skinned)] = p.Uniform("uBones");
    }
    if (!s.outline.BuildFiles("outline", "fullscreen.vert.glsl", "outline.frag.glsl", {}, error)) return false;
    s.outlineMask = s.outline.Uniform("uMask");
    s.outlineColor = s.outline.Uniform("uOutlineColor");
    s.outlineRadius = s.outline.Uniform("uRadius");
    s.outline.Use();
    glUniform1i(s.outlineMask, 0);
    glUseProgram(0);
    if (!s.sky.BuildFiles("sky", "sky.vert.glsl", "sky.frag.glsl", {}, error)) return false;
    s.skyInvViewProj = s.sky.Uniform("uInvViewProj");
    s.skyCameraPos = s.sky.Uniform("uCameraPos");
    s.skyHorizon = s.sky.Uniform("uHorizon");
    s.skyZenith = s.sky.Uniform("uZenith");
    s.skyStars = s.sky.Uniform("uStars");

    // The shadow map: depth only, compared in the sampler (hardware 2x2 filtering on top of ours).
    glGenTextures(1, &s.shadowTex);
    glBindTexture(GL_TEXTURE_2D, s.shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, SHADOW_MAP_SIZE, SHADOW_MAP_SIZE, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
        nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &s.shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, s.shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, s.shadowTex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        error = "the shadow map framebuffer is incomplete (status " + std::to_string(status) + ")";
        Debug::LogError("Renderer: " + error);
        return false;
    }
    glGenVertexArrays(1, &s.emptyVao);
    s.white = std::make_shared<Texture>(1, 1, Color::white());
    s.white->filterMode = FilterMode::Point;
    // Meshes without colours read this constant instead (attribute 3 left disabled).
    glVertexAttrib4f(3, 1.0f, 1.0f, 1.0f, 1.0f);

    std::string particleError;
    s.particlesReady = s.particles.Init(particleError);
    if (!s.particlesReady) Debug::LogError("Renderer: particles will not be drawn: " + particleError);
    s.ready = true;
    return true;
}

void Renderer::Shutdown() {
    State& s = *_state;
    if (!s.ready) return;
    for (auto& entry : s.meshes) s.ReleaseMesh(entry.second);
    s.meshes.clear();
    s.lit.Release();
    // A later context readies its own.
    s.readied.clear();
    s.readiedLights = ~uint64_t{0};
    for (ShaderProgram& p : s.solid) p.Release();
    s.current = nullptr;
    s.outline.Release();
    s.sky.Release();
    glDeleteFramebuffers(1, &s.shadowFbo);
    glDeleteTextures(1, &s.shadowTex);
    glDeleteVertexArrays(1, &s.emptyVao);
    if (s.instanceVbo) glDeleteBuffers(1, &s.instanceVbo);
    s.instanceVbo = 0;
    if (s.maskFbo) glDeleteFramebuffers(1, &s.maskFbo);
    if (s.maskTex) glDeleteTextures(1, &s.maskTex);
    s.shadowFbo = s.shadowTex = s.emptyVao = s.maskFbo = s.maskTex = 0;
    s.maskWidth = s.maskHeight = 0;
    s.ready = false;
}

// ---- Meshes --------------------------------------------------------------------------------------

void Renderer::State::ReleaseMesh(GpuMesh& g) {
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    if (g.vbo) glDeleteBuffers(1, &g.vbo);
    if (g.ibo) glDeleteBuffers(1, &g.ibo);
    g.vao = g.vbo = g.ibo = 0;
}

namespace {

// How a mesh's vertices lie in its vertex buffer: position, normal and uv, then the colour and the
// skin's joints and weights when it has them.
struct VertexLayout {
    bool hasNormals = false, hasUv = false, hasColors = false, skinned = false;
    size_t skinAt = 8;  // floats before the joints
    size_t stride = 8;  // floats a vertex

    explicit VertexLayout(const Mesh& mesh) {
        const size_t n = mesh.vertices.size();
        hasNormals = !mesh.normals.empty();
        hasUv = !mesh.uv.empty();
        hasColors = !mesh.colors.empty();
        skinned = mesh.skin && mesh.skin->skinned() && mesh.skin->joints.size() == n && mesh.skin->weights.size() == n;
        skinAt = 8 + (hasColors ? 4 : 0);
        stride = skinAt + (skinned ? 8 : 0);
    }
};

std::vector<float> InterleavedVertices(const Mesh& mesh, const VertexLayout& layout) {
    const size_t n = mesh.vertices.size(), stride = layout.stride, skinAt = layout.skinAt;
    std::vector<float> data(n * stride);
    for (size_t i = 0; i < n; ++i) {
        float* d = &data[i * stride];
        const Vector3& v = mesh.vertices[i];
        d[0] = v.x, d[1] = v.y, d[2] = v.z;
        Vector3 nn = layout.hasNormals ? mesh.normals[i] : Vector3::up();
        d[3] = nn.x, d[4] = nn.y, d[5] = nn.z;
        Vector2 t = layout.hasUv ? mesh.uv[i] : Vector2(0, 0);
        d[6] = t.x, d[7] = t.y;
        if (layout.hasColors) {
            const Color& c = mesh.colors[i];
            d[8] = c.r, d[9] = c.g, d[10] = c.b, d[11] = c.a;
        }
        if (layout.skinned) {
            for (size_t k = 0; k < 4; ++k) d[skinAt + k] = static_cast<float>(mesh.skin->joints[i][k]);
            const Vector4& w = mesh.skin->weights[i];
            d[skinAt + 4] = w.x, d[skinAt + 5] = w.y, d[skinAt + 6] = w.z, d[skinAt + 7] = w.w;
        }
    }
    return data;
}

// Every sub-mesh's triangles one after the other; subMeshes gets each one's first index and count.
std::vector<uint32_t> JoinedIndices(const Mesh& mesh, std::vector<std::pair<int, int>>& subMeshes) {
    std::vector<uint32_t> indices;
    indices.reserve(static_cast<size_t>(mesh.triangleCount()) * 3);
    subMeshes.clear();
    for (int sub = 0; sub < mesh.subMeshCount(); ++sub) {
        const auto& tris = mesh.GetTriangles(sub);
        subMeshes.emplace_back(static_cast<int>(indices.size()), static_cast<int>(tris.size()));
        for (int i : tris) indices.push_back(static_cast<uint32_t>(i));
    }
    return indices;
}

void SetFloatAttribute(GLuint index, int size, GLsizei stride, size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset * sizeof(float)));
}

// The bound vertex array reads the bound buffer laid out so: attributes 0-2 always, 3 the colour,
// 4 and 5 the joints and weights.
void SetAttributes(const VertexLayout& layout) {
    const GLsizei bytes = static_cast<GLsizei>(layout.stride * sizeof(float));
    SetFloatAttribute(0, 3, bytes, 0);
    SetFloatAttribute(1, 3, bytes, 3);
    SetFloatAttribute(2, 2, bytes, 6);
    if (layout.hasColors)
        SetFloatAttribute(3, 4, bytes, 8);
    else
        glDisableVertexAttribArray(3);
    if (layout.skinned) {
        SetFloatAttribute(4, 4, bytes, layout.skinAt);
        SetFloatAttribute(5, 4, bytes, layout.skinAt + 4);
    } else {
        glDisableVertexAttribArray(4);
        glDisableVertexAttribArray(5);
    }
}

}  // namespace

Renderer::State::GpuMesh* Renderer::State::Upload(const std::shared_ptr<const Mesh>& mesh, Stats& stats) {
    GpuMesh& g = meshes[mesh.get()];
    if (g.owner.lock() != mesh) {
        // A new mesh, or a new one at a freed one's address.
        g.owner = mesh;
        g.version = 0;
        g.failedVersion = 0;
    }
    g.lastFrame = frame;
    if (g.version == mesh->version()) return g.valid ? &g : nullptr;
    if (g.failedVersion == mesh->version()) return nullptr;
    ProfileScope scope(FrameStage::DeformationUpload);
    std::string why;
    if (!mesh->Validate(why)) {
        g.failedVersion = mesh->version();
        g.valid = false;
        Debug::LogError(
            "Renderer: mesh \"" + (mesh->name.empty() ? mesh->resourcePath : mesh->name) + "\" cannot be drawn: " + why);
        return nullptr;
    }
    const VertexLayout layout(*mesh);
    const std::vector<float> data = InterleavedVertices(*mesh, layout);
    const std::vector<uint32_t> indices = JoinedIndices(*mesh, g.subMeshes);
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.empty() ? nullptr : data.data(),
        GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
        indices.empty() ? nullptr : indices.data(), GL_DYNAMIC_DRAW);
    SetAttributes(layout);
    glBindVertexArray(0);
    g.hasNormals = layout.hasNormals;
    g.hasColors = layout.hasColors;
    g.skinned = layout.skinned;
    g.version = mesh->version();
    g.valid = true;
    ++stats.meshUploads;
    return &g;
}

// ---- Per-frame collection ------------------------------------------------------------------------

void Renderer::State::CollectFrame(Scene& scene, Stats& stats) {
    objects.clear();
    localLights.clear();
    directional.clear();

    lights.clear();
    renderers.clear();
    particleSystems.clear();
    scene.FindObjectsOfTypes(lights, renderers, particleSystems);
    for (Light* light : lights) {
        if (!light->isActiveAndEnabled() || light->intensity <= 0.0f) continue;
        Transform* t = light->transform();
        if (light->type == LightType::Directional) {
            directional.push_back(light);
            continue;
        }
        LocalLight l;
        l.position = t->position();
        l.direction = (t->rotation() * Vector3::forward()).normalized();
        l.color = light->color * light->intensity;
        l.range = std::max(0.01f, light->range);
        l.strength = light->intensity * std::max(light->color.r, std::max(light->color.g, light->color.b));
        if (light->type == LightType::Spot) {
            float half = Mathf::Clamp(light->spotAngle, 1.0f, 179.0f) * 0.5f * Mathf::Deg2Rad;
            l.cosOuter = std::cos(half);
            l.cosInner = std::cos(half * 0.8f);
        }
        localLights.push_back(l);
    }
    // The shadow caster (if any) goes first: the shader shadows directional light 0 only.
    std::stable_partition(directional.begin(), directional.end(), [](Light* l) { return l->shadows; });
    if (directional.size() > static_cast<size_t>(MAX_DIRECTIONAL_LIGHTS))
        directional.resize(static_cast<size_t>(MAX_DIRECTIONAL_LIGHTS));
    for (size_t i = 0; i < directional.size(); ++i) {
        Vector3 d = (directional[i]->transform()->rotation() * Vector3::forward()).normalized();
        Color c = directional[i]->color * directional[i]->intensity;
        dirDirections[i * 3] = d.x, dirDirections[i * 3 + 1] = d.y, dirDirections[i * 3 + 2] = d.z;
        dirColors[i * 3] = c.r, dirColors[i * 3 + 1] = c.g, dirColors[i * 3 + 2] = c.b;
    }

    for (MeshRenderer* r : renderers) {
        if (!r->isActiveAndEnabled()) continue;
        MeshFilter* filter = r->GetComponent<MeshFilter>();
        if (!filter || !filter->sharedMesh) continue;
        GpuMesh* gpu = Upload(filter->sharedMesh, stats);
        if (!gpu) continue;
        Object o;
        o.renderer = r;
        o.gpu = o.fullDetail = gpu;
        o.model = r->transform()->localToWorldMatrix();
        NormalMatrix(o.model, o.normalMatrix);
        o.mirrored = Determinant3(o.model) < 0.0f;
        o.bounds = r->bounds();
        if (auto* skin = ComponentAs<SkinnedMeshRenderer>(r); skin && gpu->skinned) {
            const std::vector<Matrix4x4>& bones = skin->boneMatrices();
            o.bones = bones.data();
            o.boneCount = static_cast<int>(std::min<size_t>(bones.size(), MeshSkin::MAX_JOINTS));
            o.model = Matrix4x4::identity();
            NormalMatrix(o.model, o.normalMatrix);
            o.mirrored = false;
            o.bounds = skin->skinnedBounds();
        }
        o.layer = r->gameObject()->layer;
        if (!o.bones) UploadDetails(*filter->sharedMesh, o, stats);
        SelectLights(o);
        objects.push_back(o);
    }

    // Buffers of meshes nobody drew for a while go back to the driver.
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.owner.expired() || frame - it->second.lastFrame > 300) {
            ReleaseMesh(it->second);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::State::UploadDetails(const Mesh& mesh, Object& o, Stats& stats) {
    for (const Mesh::DetailLevel& level : mesh.detailLevels()) {
        if (o.detailCount == static_cast<int>(MAX_DETAIL_LEVELS)) break;
        GpuMesh* gpu = Upload(level.mesh, stats);
        if (!gpu || gpu->subMeshes.size() != o.fullDetail->subMeshes.size()) continue;
        o.details[static_cast<size_t>(o.detailCount++)] = Detail{level.maxPixels, gpu};
    }
}

void Renderer::State::SelectDetail(const Camera& camera, int height) {
    // Pixels per unit of size at unit distance (perspective) or anywhere (orthographic).
    const float tanHalf = std::tan(Mathf::Clamp(camera.fieldOfView, 1.0f, 179.0f) * 0.5f * Mathf::Deg2Rad);
    const float scale = camera.orthographic ? static_cast<float>(height) / (2.0f * std::max(camera.orthographicSize, 1e-4f))
                                            : static_cast<float>(height) / (2.0f * tanHalf);
    for (Object& o : objects) {
        o.gpu = o.fullDetail;
        if (o.detailCount == 0) continue;
        const float across = 2.0f * o.bounds.extents.magnitude();
        const float distance = (o.bounds.center - cameraPos).magnitude();
        if (!camera.orthographic && distance <= across) continue;  // close enough to fill the view
        const float pixels = across * scale / (camera.orthographic ? 1.0f : distance);
        for (int i = 0; i < o.detailCount; ++i)
            if (pixels <= o.details[static_cast<size_t>(i)].maxPixels) {
                o.gpu = o.details[static_cast<size_t>(i)].gpu;
                break;
            }
    }
}

void Renderer::State::SelectLights(Object& o) {
    // The strongest lights at the object's box: those whose reach touches it, brightest first.
    std::array<std::pair<float, int>, 64> ranked{};
    size_t count = 0;
    for (size_t i = 0; i < localLights.size() && count < ranked.size(); ++i) {
        const LocalLight& l = localLights[i];
        float d2 = o.bounds.SqrDistance(l.position);
        if (d2 >= l.range * l.range) continue;
        float x = std::sqrt(d2) / l.range;
        float fall = 1.0f - x * x;
        ranked[count++] = {l.strength * fall * fall / (1.0f + 4.0f * x * x), static_cast<int>(i)};
    }
    std::sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(count),
        [](const auto& a, const auto& b) { return a.first > b.first || (a.first == b.first && a.second < b.second); });
    o.lightCount = static_cast<int>(std::min(count, static_cast<size_t>(MAX_LIGHTS_PER_OBJECT)));
    for (int i = 0; i < o.lightCount; ++i) o.lights[static_cast<size_t>(i)] = ranked[static_cast<size_t>(i)].second;
    std::sort(o.lights.begin(), o.lights.begin() + o.lightCount);  // same set, same order: fewer uploads
}

// ---- Shadows -------------------------------------------------------------------------------------

bool Renderer::State::FitShadow(Camera& camera, const Light& light) {
    Matrix4x4 camViewProj = camera.projectionMatrix() * camera.worldToCameraMatrix();
    Matrix4x4 inv;
    if (!camViewProj.TryInverse(inv)) return false;
    float nearZ = camera.nearClipPlane, farZ = camera.farClipPlane;
    float reach = std::min(farZ, std::max(nearZ + 0.1f, shadowDistance));
    float t = farZ > nearZ ? (reach - nearZ) / (farZ - nearZ) : 1.0f;
    Vector3 corners[8];
    int k = 0;
    for (float y : {-1.0f, 1.0f})
        for (float x : {-1.0f, 1.0f}) {
            Vector3 a = inv.MultiplyPoint(Vector3(x, y, -1.0f));
            Vector3 b = inv.MultiplyPoint(Vector3(x, y, 1.0f));
            corners[k++] = a;
            corners[k++] = Vector3::LerpUnclamped(a, b, t);
        }
    Vector3 center = Vector3::zero();
    for (const Vector3& c : corners) center += c;
    center = center / 8.0f;
    float radius = 0.0f;
    for (const Vector3& c : corners) radius = std::max(radius, Vector3::Distance(c, center));
    // Rounded up so the map's scale does not change (and shimmer) as the camera turns.
    radius = std::ceil(radius * 4.0f) / 4.0f + 0.5f;

    Vector3 dir = (light.transform()->rotation() * Vector3::forward()).normalized();
    Vector3 up = std::abs(dir.y) > 0.99f ? Vector3::forward() : Vector3::up();
    Quaternion q = Quaternion::LookRotation(dir, up);
    Matrix4x4 rot = Matrix4x4::Rotate(Quaternion::Inverse(q));
    // Snap the centre to whole texels in light space so edges do not crawl as the camera moves.
    Vector3 lc = rot.MultiplyPoint3x4(center);
    float texel = 2.0f * radius / static_cast<float>(SHADOW_MAP_SIZE);
    lc.x = std::floor(lc.x / texel) * texel;
    lc.y = std::floor(lc.y / texel) * texel;
    Matrix4x4 view = Matrix4x4::Translate(Vector3(-lc.x, -lc.y, -lc.z)) * rot;
    const float behind = 80.0f;  // casters between the light and the view still shadow it
    lightViewProj = Matrix4x4::Ortho(-radius, radius, -radius, radius, -radius - behind, radius) * view;
    shadowNormalOffset = texel * 1.2f;
    shadowFadeStart = reach * 0.85f;
    shadowFadeEnd = reach;
    return true;
}

std::array<Plane4, 6> Renderer::State::ShadowReceivers(Camera& camera) const {
    // The camera's frustum, its far plane brought in to the end of the shadow's fade (a depth
    // along the view, never beyond the distance the fade measures), the planes made unit length.
    auto planes = FrustumPlanes(viewProj);
    const Vector3 forward = (camera.transform()->rotation() * Vector3::forward()).normalized();
    planes[5] = Plane4{-forward.x, -forward.y, -forward.z, Vector3::Dot(forward, cameraPos) + shadowFadeEnd};
    for (Plane4& p : planes) {
        float length = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
        if (length > 0.0f) p = Plane4{p.a / length, p.b / length, p.c / length, p.d / length};
    }
    return planes;
}

void Renderer::State::DrawShadowMap(Camera& camera, Stats& stats) {
    GpuStage stage(FrameStage::Shadow);
    shadowsThisCamera = false;
    if (directional.empty() || !directional[0]->shadows) return;
    if (!FitShadow(camera, *directional[0])) return;
    shadowsThisCamera = true;
    auto planes = FrustumPlanes(lightViewProj);
    const Vector3 lightDir = (directional[0]->transform()->rotation() * Vector3::forward()).normalized();
    const auto receivers = ShadowReceivers(camera);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, SHADOW_MAP_SIZE, SHADOW_MAP_SIZE);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Both faces: thin and open meshes (the platform, shards) cast too. The slope bias covers the rest.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    for (const Object& o : objects) {
        if (!o.renderer->castShadows || !(camera.cullingMask & (1 << (o.layer & 31)))) continue;
        if (!BoxVisible(planes, o.bounds)) continue;
        // A caster whose shadow cannot fall on anything the camera sees is left out. The margin
        // keeps the texels the filter and the normal offset reach around the view's edge.
        if (!SweptBoxReaches(receivers, o.bounds, lightDir, 0.5f)) continue;
        const size_t skinned = o.boneCount > 0 ? 1 : 0;
        glUseProgram(solid[skinned].id());
        Matrix4x4 mvp = lightViewProj * o.model;
        glUniformMatrix4fv(solidMvp[skinned], 1, GL_FALSE, mvp.m);
        SetBones(solidBones[skinned], o.bones, o.boneCount);
        glBindVertexArray(o.gpu->vao);
        for (size_t sub = 0; sub < o.gpu->subMeshes.size(); ++sub) {
            const Material* m = o.renderer->GetMaterial(static_cast<int>(sub));
            if (m && m->isBlended()) continue;
            auto [first, count] = o.gpu->subMeshes[sub];
            if (count <= 0) continue;
            glDrawElements(
                GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<void*>(static_cast<uintptr_t>(first) * sizeof(uint32_t)));
            ++stats.shadowDrawCalls;
        }
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_CULL_FACE);
}

// ---- Main passes ---------------------------------------------------------------------------------

void Renderer::State::BeginPass() {
    ++pass;
    current = nullptr;
    glActiveTexture(GL_TEXTURE0 + LitPrograms::SHADOW_UNIT);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glActiveTexture(GL_TEXTURE0 + LitPrograms::TEXTURE_UNIT);
}

void Renderer::State::SetPassUniforms(LitPrograms::Program& p) {
    const LitUniforms& u = p.u;
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, viewProj.m);
    glUniform3f(u.cameraPos, cameraPos.x, cameraPos.y, cameraPos.z);
    SetColor3(u.ambientSky, RenderSettings::ambientSkyColor, RenderSettings::ambientIntensity);
    SetColor3(u.ambientGround, RenderSettings::ambientGroundColor, RenderSettings::ambientIntensity);
    SetColor3(u.fogColor, RenderSettings::fogColor);
    const float fogSpan = std::max(1e-3f, RenderSettings::fogEndDistance - RenderSettings::fogStartDistance);
    glUniform3f(u.fogRange, RenderSettings::fogStartDistance, 1.0f / fogSpan,
        RenderSettings::fog ? std::clamp(RenderSettings::fogMaxAmount, 0.0f, 1.0f) : 0.0f);
    if (p.variant.directionalLights > 0) {
        glUniform3fv(u.dirDirection, p.variant.directionalLights, dirDirections);
        glUniform3fv(u.dirColor, p.variant.directionalLights, dirColors);
    }
    if (p.variant.shadows) {
        glUniform2f(u.shadowTexel, 1.0f / SHADOW_MAP_SIZE, 1.0f / SHADOW_MAP_SIZE);
        glUniform1f(u.shadowNormalOffset, shadowNormalOffset);
        glUniform2f(u.shadowFade, shadowFadeStart, shadowFadeEnd);
        glUniformMatrix4fv(u.lightViewProj, 1, GL_FALSE, lightViewProj.m);
    }
    p.pass = pass;
    p.material = nullptr;
    p.object = -1;
}

// The program for this object and material, in use and holding the pass's uniforms; nullptr when
// the variant cannot be built (the draw is skipped, the failure logged once).
LitVariant Renderer::State::VariantOf(const Object& o, const Material& m) const {
    LitVariant v;
    v.lit = m.mode == MaterialMode::Lit || m.mode == MaterialMode::Transparent;
    v.flat = m.flatShading || !o.gpu->hasNormals;
    v.directionalLights = static_cast<int>(directional.size());
    v.localLights = o.lightCount;
    v.skinned = o.boneCount > 0;
    v.textured = m.mainTexture != nullptr;
    return v;
}

LitVariant Renderer::State::DrawnVariant(const Object& o, const Material& m) const {
    LitVariant v = VariantOf(o, m);
    // An object wholly past the end of the shadow's fade reads 1 from it everywhere, and one wholly
    // nearer than the fog's start is left as it is: those variants skip the work and give the same
    // pixels. (A small margin keeps the GPU's rounding of distances on the safe side.)
    const float nearest = std::sqrt(o.bounds.SqrDistance(cameraPos));
    v.shadows = shadowsThisCamera && o.renderer->receiveShadows && nearest < shadowFadeEnd * 1.001f + 0.01f;
    v.fog = fogOn && FarthestDistance(o.bounds, cameraPos) > RenderSettings::fogStartDistance * 0.999f - 0.01f;
    return v;
}

LitPrograms::Program* Renderer::State::UseLit(const Object& o, const Material& m) { return UseVariant(DrawnVariant(o, m)); }

LitPrograms::Program* Renderer::State::UseVariant(const LitVariant& v) {
    LitPrograms::Program* p = lit.Get(v);
    if (!p) return nullptr;
    if (p != current) {
        glUseProgram(p->program.id());
        current = p;
    }
    if (p->pass != pass) SetPassUniforms(*p);
    return p;
}

void Renderer::State::BindObject(LitPrograms::Program& p, int index, const Object& o) {
    if (p.object == index) return;
    const LitUniforms& u = p.u;
    if (p.variant.skinned) {
        SetBones(u.bones, o.bones, o.boneCount);
    } else {
        glUniformMatrix4fv(u.model, 1, GL_FALSE, o.model.m);
        glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, o.normalMatrix);
    }
    const int count = p.variant.localLights;
    if (count > 0) {
        float pos[MAX_LIGHTS_PER_OBJECT * 4] = {}, color[MAX_LIGHTS_PER_OBJECT * 3] = {}, dir[MAX_LIGHTS_PER_OBJECT * 3] = {},
                                          cone[MAX_LIGHTS_PER_OBJECT * 2] = {};
        for (int i = 0; i < count; ++i) {
            const LocalLight& l = localLights[static_cast<size_t>(o.lights[static_cast<size_t>(i)])];
            size_t k = static_cast<size_t>(i);
            pos[k * 4] = l.position.x, pos[k * 4 + 1] = l.position.y, pos[k * 4 + 2] = l.position.z,
                    pos[k * 4 + 3] = 1.0f / l.range;
            color[k * 3] = l.color.r, color[k * 3 + 1] = l.color.g, color[k * 3 + 2] = l.color.b;
            dir[k * 3] = l.direction.x, dir[k * 3 + 1] = l.direction.y, dir[k * 3 + 2] = l.direction.z;
            cone[k * 2] = l.cosOuter, cone[k * 2 + 1] = l.cosInner;
        }
        glUniform4fv(u.lightPos, count, pos);
        glUniform3fv(u.lightColor, count, color);
        glUniform3fv(u.lightSpotDir, count, dir);
        glUniform2fv(u.lightCone, count, cone);
    }
    p.object = index;
}

void Renderer::State::BindMaterial(LitPrograms::Program& p, const Material& m) {
    if (p.material == &m) return;
    const LitUniforms& u = p.u;
    glUniform4f(u.color, m.color.r, m.color.g, m.color.b, m.color.a);
    SetColor3(u.emission, m.emission);
    if (u.smoothness >= 0) glUniform1f(u.smoothness, Mathf::Clamp01(m.smoothness));
    p.material = &m;
}

// ---- Variants readied ahead of their first draw ---------------------------------------------------

uint64_t Renderer::State::LightSet() const {
    const bool caster = !directional.empty() && directional[0]->shadows;
    const bool fog = RenderSettings::fog && RenderSettings::fogMaxAmount > 0.0f;
    return static_cast<uint64_t>(directional.size()) | (caster ? 1u << 4 : 0u) | (fog ? 1u << 5 : 0u) |
        (static_cast<uint64_t>(localLights.size()) << 8);
}

namespace {

enum class PassState : uint64_t { Opaque = 0, Blended = 1, Additive = 2 };

PassState PassOf(const Material& m) {
    if (m.mode == MaterialMode::Additive) return PassState::Additive;
    return m.isBlended() ? PassState::Blended : PassState::Opaque;
}

bool PowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// What the driver tells apart about a bound texture: its filtering, wrapping, mip chain, and
// whether each side is a power of two.
uint64_t SamplingKey(const Texture& t) {
    return (t.filterMode == FilterMode::Bilinear ? 1u : 0u) | (t.wrapMode == WrapMode::Repeat ? 2u : 0u) | (t.mipmaps ? 4u : 0u) |
        (PowerOfTwo(t.width()) ? 8u : 0u) | (PowerOfTwo(t.height()) ? 16u : 0u);
}

// The first triangle of a sub-mesh, with everything clipped away: the driver readies the program
// for this way of drawing and no pixel changes.
void HiddenDraw(const std::pair<int, int>& subMesh) {
    glDrawElements(GL_TRIANGLES, std::min(subMesh.second, 3), GL_UNSIGNED_INT,
        reinterpret_cast<void*>(static_cast<uintptr_t>(subMesh.first) * sizeof(uint32_t)));
}

}  // namespace

bool Renderer::State::ReadyLit(const Object& o, size_t subMesh, const Material& m, const LitVariant& v) {
    Texture* texture = m.mainTexture ? m.mainTexture.get() : white.get();
    const PassState state = PassOf(m);
    const uint64_t key = static_cast<uint64_t>(v.Key()) | (static_cast<uint64_t>(state) << 16) |
        (o.gpu->hasColors ? 1ull << 18 : 0ull) | (SamplingKey(*texture) << 19);
    if (!readied.insert(key).second) return false;
    LitPrograms::Program* p = lit.Get(v);
    if (!p) return false;
    glUseProgram(p->program.id());
    glBindTexture(GL_TEXTURE_2D, texture->GetGLHandle());
    if (state == PassState::Opaque) {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, state == PassState::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    }
    glBindVertexArray(o.gpu->vao);
    HiddenDraw(o.gpu->subMeshes[subMesh]);
    return true;
}

bool Renderer::State::ReadyShadowCaster(const Object& o) {
    const size_t skinned = o.boneCount > 0 ? 1 : 0;
    const uint64_t key = (1ull << 40) | skinned | (o.gpu->hasColors ? 2u : 0u);
    if (o.gpu->subMeshes.empty() || !readied.insert(key).second) return false;
    glUseProgram(solid[skinned].id());
    glBindVertexArray(o.gpu->vao);
    HiddenDraw(o.gpu->subMeshes.front());
    return true;
}

// When the light set changes (a level's scenery arrives, a lamp goes out), each camera, before its
// first draw under the new set, readies by hidden draws the variant it will draw each object with,
// and the shadow map's program for the casters: each way of drawing once. Only what is drawn now is
// readied: the variants an object takes when the camera moves into the fog or out of the shadow's
// reach are built at their first draw. Readying those too, on speculation, made every level's
// frames slower on the software rasteriser, which the rare late build does not.
void Renderer::State::ReadyVariants(const Camera& camera, GLuint framebuffer, Stats& stats) {
    const uint64_t lights = LightSet();
    if (lights != readiedLights) {
        readiedLights = lights;
        readiedCameras.clear();
    }
    if (!readiedCameras.insert(&camera).second) return;
    GpuStage stage(FrameStage::Opaque);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 0, 0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    ReadyShadowCasters(stats);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glActiveTexture(GL_TEXTURE0 + LitPrograms::SHADOW_UNIT);
    glBindTexture(GL_TEXTURE_2D, shadowTex);
    glActiveTexture(GL_TEXTURE0 + LitPrograms::TEXTURE_UNIT);
    // Opaque copies of one mesh may be drawn together (see GroupCopies): for a mesh on more than one
    // object, the instanced variant is readied too.
    std::unordered_map<const GpuMesh*, int> uses;
    for (const Object& o : objects)
        if (Instanceable(o)) ++uses[o.gpu];
    for (const Object& o : objects) {
        if (!(camera.cullingMask & (1 << (o.layer & 31)))) continue;
        const bool copies = instancing && Instanceable(o) && uses[o.gpu] > 1;
        for (size_t sub = 0; sub < o.gpu->subMeshes.size(); ++sub) {
            if (o.gpu->subMeshes[sub].second <= 0) continue;
            const Material* m = o.renderer->GetMaterial(static_cast<int>(sub));
            if (!m) m = &defaultMaterial;
            LitVariant v = DrawnVariant(o, *m);
            if (ReadyLit(o, sub, *m, v)) ++stats.variantsReadied;
            v.instanced = true;
            if (copies && !m->isBlended() && ReadyLit(o, sub, *m, v)) ++stats.variantsReadied;
        }
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    current = nullptr;
}

void Renderer::State::ReadyShadowCasters(Stats& stats) {
    if (directional.empty() || !directional[0]->shadows) return;
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    for (const Object& o : objects)
        if (o.renderer->castShadows && ReadyShadowCaster(o)) ++stats.variantsReadied;
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_CULL_FACE);
}

// Opaque items that are copies of one another (the same sub-mesh, material, variant and winding,
// unskinned and lit by no local light) are drawn together where the first of them, the nearest,
// comes in the sorted list, up to MAX_INSTANCES a draw. Blended items keep their order.
void Renderer::State::GroupCopies(size_t begin, size_t end) {
    copiesAt.assign(items.size(), ALONE);
    copies.clear();
    openCopies.clear();
    for (size_t i = begin; i < end; ++i) {
        const DrawItem& item = items[i];
        const Object& o = objects[static_cast<size_t>(item.object)];
        if (!Instanceable(o)) continue;
        const CopyKey key{o.gpu, item.subMesh, item.material, DrawnVariant(o, *item.material).Key(), o.mirrored};
        auto [open, fresh] = openCopies.try_emplace(key, static_cast<int>(copies.size()));
        if (!fresh && copies[static_cast<size_t>(open->second)].count == LitVariant::MAX_INSTANCES) {
            open->second = static_cast<int>(copies.size());
            fresh = true;
        }
        if (fresh) copies.emplace_back();
        Copies& group = copies[static_cast<size_t>(open->second)];
        copiesAt[i] = fresh ? open->second : WITH_FIRST_COPY;
        group.items[static_cast<size_t>(group.count++)] = static_cast<int>(i);
    }
}

void Renderer::State::DrawItems(size_t begin, size_t end, bool groupCopies, Stats& stats) {
    groupCopies = groupCopies && instancing;
    if (groupCopies) {
        GroupCopies(begin, end);
        UploadCopies();
    }
    Bound bound;
    for (size_t i = begin; i < end; ++i) {
        const int at = groupCopies ? copiesAt[i] : ALONE;
        if (at == WITH_FIRST_COPY) continue;
        if (at >= 0 && copies[static_cast<size_t>(at)].count > 1)
            DrawCopies(copies[static_cast<size_t>(at)], bound, stats);
        else
            DrawOne(items[i], bound, stats);
    }
    glFrontFace(GL_CW);
}

void Renderer::State::DrawOne(const DrawItem& item, Bound& bound, Stats& stats) {
    const Object& o = objects[static_cast<size_t>(item.object)];
    LitPrograms::Program* p = UseLit(o, *item.material);
    if (!p) return;
    BindObject(*p, item.object, o);
    BindMaterial(*p, *item.material);
    BindMeshAndTexture(item, bound);
    DrawSubMesh(item, 1, stats);
}

// Every group's matrices in one buffer, sent once for the pass: each copy's model matrix and normal
// matrix, column by column, as the instanced vertex shader reads them (locations 6-9 and 10-12).
// One upload of fresh storage, rather than one per draw, keeps the driver from waiting for earlier
// draws that still read the buffer.
void Renderer::State::UploadCopies() {
    instanceData.clear();
    size_t instances = 0;
    for (Copies& group : copies) {
        if (group.count < 2) continue;
        group.firstInstance = instances;
        instances += static_cast<size_t>(group.count);
        for (int k = 0; k < group.count; ++k) {
            const Object& o =
                objects[static_cast<size_t>(items[static_cast<size_t>(group.items[static_cast<size_t>(k)])].object)];
            instanceData.insert(instanceData.end(), o.model.m, o.model.m + 16);
            instanceData.insert(instanceData.end(), o.normalMatrix, o.normalMatrix + 9);
        }
    }
    if (instanceData.empty()) return;
    if (!instanceVbo) glGenBuffers(1, &instanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(
        GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData.size() * sizeof(float)), instanceData.data(), GL_STREAM_DRAW);
}

namespace {

constexpr GLuint INSTANCE_MODEL_AT = 6, INSTANCE_NORMAL_AT = 10;  // as lit.vert.glsl declares them
constexpr size_t INSTANCE_FLOATS = 16 + 9;

// Columns of one per-copy matrix: `columns` attributes from `at` on, `rows` floats each, starting
// `offset` floats into a copy's set; off takes them away.
void SetInstanceColumns(GLuint at, GLuint columns, GLint rows, size_t offset, bool on, size_t base) {
    const GLsizei stride = static_cast<GLsizei>(INSTANCE_FLOATS * sizeof(float));
    for (GLuint column = 0; column < columns; ++column) {
        if (!on) {
            glDisableVertexAttribArray(at + column);
            continue;
        }
        glEnableVertexAttribArray(at + column);
        const size_t bytes = base + (offset + column * static_cast<size_t>(rows)) * sizeof(float);
        glVertexAttribPointer(at + column, rows, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(bytes));
        glVertexAttribDivisor(at + column, 1);
    }
}

// The bound vertex array reads the copies' matrices from the bound instance buffer, one set per copy
// from `firstInstance` on; false takes the attributes away again, so draws of one copy do not carry
// them.
void SetInstanceAttributes(bool on, size_t firstInstance) {
    const size_t base = firstInstance * INSTANCE_FLOATS * sizeof(float);
    SetInstanceColumns(INSTANCE_MODEL_AT, 4, 4, 0, on, base);
    SetInstanceColumns(INSTANCE_NORMAL_AT, 3, 3, 16, on, base);
}

}  // namespace

void Renderer::State::DrawCopies(const Copies& group, Bound& bound, Stats& stats) {
    const DrawItem& first = items[static_cast<size_t>(group.items[0])];
    LitVariant v = DrawnVariant(objects[static_cast<size_t>(first.object)], *first.material);
    v.instanced = true;
    LitPrograms::Program* p = UseVariant(v);
    if (!p) return;
    BindMaterial(*p, *first.material);
    BindMeshAndTexture(first, bound);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    SetInstanceAttributes(true, group.firstInstance);
    DrawSubMesh(first, group.count, stats);
    SetInstanceAttributes(false, 0);
    stats.instancedCopies += group.count;
}

void Renderer::State::BindMeshAndTexture(const DrawItem& item, Bound& bound) {
    const Object& o = objects[static_cast<size_t>(item.object)];
    if (item.object != bound.object) {
        glBindVertexArray(o.gpu->vao);
        bound.object = item.object;
    }
    Texture* tex = item.material->mainTexture ? item.material->mainTexture.get() : white.get();
    if (tex != bound.texture) {
        glBindTexture(GL_TEXTURE_2D, tex->GetGLHandle());
        bound.texture = tex;
    }
    // A mirroring transform turns the winding over: swap which side counts as the front.
    glFrontFace(o.mirrored ? GL_CCW : GL_CW);
}

void Renderer::State::DrawSubMesh(const DrawItem& item, int instances, Stats& stats) {
    const Object& o = objects[static_cast<size_t>(item.object)];
    if (item.material->doubleSided) glDisable(GL_CULL_FACE);
    auto [first, count] = o.gpu->subMeshes[static_cast<size_t>(item.subMesh)];
    const void* offset = reinterpret_cast<void*>(static_cast<uintptr_t>(first) * sizeof(uint32_t));
    if (instances > 1)
        glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, offset, instances);
    else
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, offset);
    if (item.material->doubleSided) glEnable(GL_CULL_FACE);
    ++stats.drawCalls;
    stats.triangles += count / 3 * instances;
}

bool Renderer::State::EnsureMask(int width, int height) {
    if (maskFbo && maskWidth == width && maskHeight == height) return true;
    if (!maskFbo) {
        glGenFramebuffers(1, &maskFbo);
        glGenTextures(1, &maskTex);
    }
    glBindTexture(GL_TEXTURE_2D, maskTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindFramebuffer(GL_FRAMEBUFFER, maskFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, maskTex, 0);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    maskWidth = width;
    maskHeight = height;
    if (!ok) Debug::LogError("Renderer: the outline mask framebuffer is incomplete");
    return ok;
}

void Renderer::State::DrawOutline(
    Camera& camera, int width, int height, int layer, const Color& color, float widthPx, Stats& stats) {
    // The highlighted objects' whole silhouettes (seen through whatever is in front) into a mask...
    std::vector<const Object*> highlighted;
    auto planes = FrustumPlanes(viewProj);
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (const Object& o : objects) {
        if (layer < 0 || layer > 31 || o.layer != layer || !(camera.cullingMask & (1 << layer))) continue;
        if (!BoxVisible(planes, o.bounds)) continue;
        highlighted.push_back(&o);
        // Screen rectangle of the box, to keep the outline pass small.
        Vector3 lo = o.bounds.min(), hi = o.bounds.max();
        for (int c = 0; c < 8; ++c) {
            Vector3 p((c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z);
            Vector4 clip = viewProj * Vector4(p, 1.0f);
            if (clip.w <= 1e-4f) {  // behind the eye: give up on the rectangle
                minX = minY = -1e9f;
                maxX = maxY = 1e9f;
                continue;
            }
            float sx = (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(width);
            float sy = (clip.y / clip.w * 0.5f + 0.5f) * static_cast<float>(height);
            minX = std::min(minX, sx), maxX = std::max(maxX, sx);
            minY = std::min(minY, sy), maxY = std::max(maxY, sy);
        }
    }
    if (highlighted.empty() || widthPx <= 0.0f) return;
    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    if (!EnsureMask(width, height)) {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, maskFbo);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    for (const Object* o : highlighted) {
        const size_t skinned = o->boneCount > 0 ? 1 : 0;
        glUseProgram(solid[skinned].id());
        Matrix4x4 mvp = viewProj * o->model;
        glUniformMatrix4fv(solidMvp[skinned], 1, GL_FALSE, mvp.m);
        SetBones(solidBones[skinned], o->bones, o->boneCount);
        glBindVertexArray(o->gpu->vao);
        for (auto [first, count] : o->gpu->subMeshes)
            if (count > 0)
                glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                    reinterpret_cast<void*>(static_cast<uintptr_t>(first) * sizeof(uint32_t)));
        ++stats.drawCalls;
    }
    // ...then the ring around it onto the picture.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    float r = std::min(widthPx, MAX_OUTLINE_WIDTH);
    int pad = static_cast<int>(std::ceil(r)) + 2;
    int x0 = std::max(0, static_cast<int>(std::floor(std::max(minX, -1e6f))) - pad);
    int y0 = std::max(0, static_cast<int>(std::floor(std::max(minY, -1e6f))) - pad);
    int x1 = std::min(width, static_cast<int>(std::ceil(std::min(maxX, 1e6f))) + pad);
    int y1 = std::min(height, static_cast<int>(std::ceil(std::min(maxY, 1e6f))) + pad);
    if (x1 > x0 && y1 > y0) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, y0, x1 - x0, y1 - y0);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(outline.id());
        glUniform4f(outlineColor, color.r, color.g, color.b, color.a);
        glUniform1f(outlineRadius, r);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, maskTex);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
    }
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
}

// After the opaque surfaces, so it shades only the pixels they left at the far plane.
void Renderer::State::DrawSky(const Camera& camera, Stats& stats) {
    glUseProgram(sky.id());
    current = nullptr;
    const Matrix4x4 inverse = viewProj.inverse();
    glUniformMatrix4fv(skyInvViewProj, 1, GL_FALSE, inverse.m);
    glUniform3f(skyCameraPos, cameraPos.x, cameraPos.y, cameraPos.z);
    const Color& horizon = camera.backgroundColor;
    glUniform4f(skyHorizon, horizon.r, horizon.g, horizon.b, horizon.a);
    SetColor3(skyZenith, RenderSettings::skyZenithColor);
    glUniform1f(skyStars, std::clamp(RenderSettings::skyStars, 0.0f, 1.0f));
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
}

void Renderer::State::ClearTarget(const Camera& camera, GLuint framebuffer, int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    if (camera.clearFlags == CameraClearFlags::SolidColor) {
        const Color& bg = camera.backgroundColor;
        glClearColor(bg.r, bg.g, bg.b, bg.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    } else if (camera.clearFlags == CameraClearFlags::Depth) {
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // clockwise seen from the front faces the viewer
    glDisable(GL_BLEND);
}

Renderer::State::PassEnds Renderer::State::CollectItems(const Camera& camera) {
    ProfileScope culling(FrameStage::Culling);
    auto planes = FrustumPlanes(viewProj);
    items.clear();
    materialOrder.clear();
    materialNearest.clear();
    for (size_t i = 0; i < objects.size(); ++i) {
        const Object& o = objects[i];
        if (!(camera.cullingMask & (1 << (o.layer & 31)))) continue;
        if (!BoxVisible(planes, o.bounds)) continue;
        float d2 = (o.bounds.center - cameraPos).sqrMagnitude();
        for (size_t sub = 0; sub < o.gpu->subMeshes.size(); ++sub) {
            if (o.gpu->subMeshes[sub].second <= 0) continue;
            Material* m = o.renderer->GetMaterial(static_cast<int>(sub));
            if (!m) m = &defaultMaterial;
            const auto [at, fresh] = materialOrder.try_emplace(m, static_cast<int>(materialOrder.size()));
            if (fresh) materialNearest.push_back(d2);
            float& nearest = materialNearest[static_cast<size_t>(at->second)];
            nearest = std::min(nearest, d2);
            items.push_back(DrawItem{static_cast<int>(i), static_cast<int>(sub), m, m->queue(), d2, at->second});
        }
    }
    for (DrawItem& item : items) item.materialDepth = materialNearest[static_cast<size_t>(item.materialOrder)];
    std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        bool blended = a.material->isBlended();
        if (blended) {
            if (a.depth != b.depth) return a.depth > b.depth;  // back to front
        } else {
            // A material's items together, the materials in the order of their nearest item, and
            // front to back within each, so hidden surfaces mostly fail the depth test before
            // shading. Each change of material is new uniforms for the GPU to take in, and the
            // software rasteriser keeps a copy of the draw state (about 35 KB) for each change:
            // grouped, the opaque pass cost 6-18 % less than sorted by depth alone, and a level's
            // peak memory 3-4 MB less.
            if (a.materialOrder != b.materialOrder) {
                if (a.materialDepth != b.materialDepth) return a.materialDepth < b.materialDepth;
                return a.materialOrder < b.materialOrder;
            }
            // An object's sub-meshes stay together.
            if (a.depth != b.depth) return a.depth < b.depth;
            if (a.object != b.object) return a.object < b.object;
        }
        return a.subMesh < b.subMesh;
    });
    PassEnds ends;
    while (ends.opaque < items.size() && !items[ends.opaque].material->isBlended()) ++ends.opaque;
    ends.transparent = ends.opaque;
    while (ends.transparent < items.size() && items[ends.transparent].material->mode != MaterialMode::Additive)
        ++ends.transparent;
    return ends;
}

void Renderer::State::DrawParticles(const Camera& camera, bool additive, Stats& stats) {
    if (!particlesReady || particleSystems.empty()) return;
    GpuStage particleStage(FrameStage::Particles);
    ParticleView view;
    view.viewProjection = viewProj;
    view.position = cameraPos;
    Quaternion rot = camera.transform()->rotation();
    view.right = rot * Vector3::right();
    view.up = rot * Vector3::up();
    view.forward = rot * Vector3::forward();
    view.cullingMask = camera.cullingMask;
    stats.particles += particles.Draw(particleSystems, view, additive);
}

void Renderer::State::RenderCamera(Camera& camera, GLuint framebuffer, int width, int height, Renderer& owner) {
    Stats& stats = owner._stats;
    shadowDistance = RenderSettings::shadowDistance;
    cameraPos = camera.transform()->position();
    viewProj = camera.projectionMatrix() * camera.worldToCameraMatrix();
    SelectDetail(camera, height);

    DrawShadowMap(camera, stats);
    fogOn = RenderSettings::fog && RenderSettings::fogMaxAmount > 0.0f;
    ReadyVariants(camera, framebuffer, stats);

    std::optional<GpuStage> stage;
    stage.emplace(FrameStage::Opaque);
    ClearTarget(camera, framebuffer, width, height);
    const PassEnds ends = CollectItems(camera);  // what this camera sees, one item per sub-mesh

    BeginPass();
    DrawItems(0, ends.opaque, true, stats);
    if (RenderSettings::skyGradient && camera.clearFlags == CameraClearFlags::SolidColor) DrawSky(camera, stats);

    // Blended passes: tested against the opaque depth, never writing it.
    stage.emplace(FrameStage::Transparent);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawItems(ends.opaque, ends.transparent, false, stats);
    DrawParticles(camera, false, stats);

    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    BeginPass();  // the particles used programs and textures of their own
    DrawItems(ends.transparent, items.size(), false, stats);
    DrawParticles(camera, true, stats);

    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    DrawOutline(camera, width, height, owner.highlightLayer, owner.outlineColor, owner.outlineWidth, stats);
}

void Renderer::WarmUp(Scene& scene, int width, int height) {
    State& s = *_state;
    if (!s.ready) return;
    // A filtered, mipmapped picture: most particles' textures sample like this one, the white
    // default like the other.
    Texture filtered(2, 2, Color::white());
    filtered.filterMode = FilterMode::Bilinear;
    const GLuint pictures[2] = {s.white->GetGLHandle(), filtered.GetGLHandle()};
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, std::max(width, 1), std::max(height, 1));
    if (s.particlesReady)
        for (GLuint picture : pictures) s.particles.WarmUp(picture);
    filtered.ReleaseGL();
    glDeleteTextures(1, &pictures[1]);

    // Every picture loaded so far (the interface's, the catalogue's) goes up now, mipmaps and all.
    for (const std::shared_ptr<Texture>& texture : Resources::CachedOfType<Texture>()) texture->GetGLHandle();
    // The scene drawn once: its meshes upload and its variants are readied (see ReadyVariants).
    Render(scene, width, height);
}

void Renderer::Render(Scene& scene, int width, int height, bool screenHidden) {
    State& s = *_state;
    _stats = Stats{};
    if (!s.ready) return;
    ++s.frame;
    {
        ProfileScope culling(FrameStage::Culling);
        s.CollectFrame(scene, _stats);
    }

    std::vector<Camera*> textureCameras, screenCameras;
    for (Camera* c : Camera::allCameras()) {
        if (!c->gameObject() || c->gameObject()->scene() != &scene) continue;
        if (c->targetTexture)
            textureCameras.push_back(c);
        else
            screenCameras.push_back(c);
    }
    for (Camera* c : textureCameras) {
        auto* target = dynamic_cast<RenderTexture*>(c->targetTexture.get());
        if (!target) {
            Debug::LogWarning("Renderer: camera \"" + c->name() + "\" targets a texture that is not a render texture");
            continue;
        }
        GLuint fb = target->GetFramebuffer();
        if (!fb) continue;
        s.RenderCamera(*c, fb, target->width(), target->height(), *this);
        ++_stats.cameras;
    }
    if (width > 0 && height > 0 && !screenHidden) {
        for (Camera* c : screenCameras) {
            s.RenderCamera(*c, 0, width, height, *this);
            ++_stats.cameras;
        }
    }
    _stats.shaderVariants = static_cast<int>(s.lit.size());
    // Hand the default framebuffer to the interface in a plain state.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, std::max(width, 0), std::max(height, 0));
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace platform
