// Denting a body panel of 20,000 vertices: one blow through the spatial chunks against the same
// blow visiting every vertex, whole and the search for the vertices within reach alone (the ratios
// are printed beside them, and the two ways must agree), and the
// once-a-frame upload of the dented mesh (vertices, normals) with the collider's update (its tree
// refitted where the dent is, against the whole shape rebuilt as before).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "destruction/MeshDeformer.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"

namespace Tavrin {
namespace {
using namespace platform;

constexpr double FRAME_BUDGET_MS = 1000.0 / 30.0;
constexpr int COLUMNS = 100, ROWS = 200;  // 20,000 vertices, 1 cm apart: a 1 x 2 m panel
constexpr float STEP = 0.01f;

struct Lcg {
    uint32_t state = 12345u;
    float Next() {  // 0..1
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
    float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

std::shared_ptr<Mesh> Panel() {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "panel";
    for (int j = 0; j < ROWS; ++j)
        for (int i = 0; i < COLUMNS; ++i)
            mesh->vertices.emplace_back(static_cast<float>(i) * STEP - 0.5f, static_cast<float>(j) * STEP - 1.0f, 0.0f);
    std::vector<int> triangles;
    for (int j = 0; j + 1 < ROWS; ++j)
        for (int i = 0; i + 1 < COLUMNS; ++i) {
            int a = j * COLUMNS + i, b = a + 1, c = a + COLUMNS, d = c + 1;
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    mesh->SetTriangles(std::move(triangles), 0);
    return mesh;
}

// A started deformer past its warm-up, set as a car part is, with a typical weapon's ranges
// (power 0.3, reach 0.4).
MeshDeformer* AddDeformer(Scene& scene, const std::shared_ptr<Mesh>& mesh, int cells, const Vector3& at) {
    GameObject* o = scene.CreateGameObject("panel");
    o->transform()->SetPosition(at);
    o->AddComponent<MeshFilter>()->sharedMesh = mesh;
    o->AddComponent<MeshCollider>();
    auto* deformer = o->AddComponent<MeshDeformer>();
    deformer->minChunksCubed = cells;
    deformer->minMaxCollisionVelocity = Vector2(1.0f, 10.0f);
    deformer->minMaxDeformationRange = Vector2(0.0f, 0.3f);
    return deformer;
}

void Ready(FrameLoop& loop, MeshDeformer* deformer) {
    for (int i = 0; i < 6; ++i) loop.Frame(1.0f / 30.0f);
    deformer->minMaxCollisionVelocity = Vector2(0.0f, 0.3f);
    deformer->minMaxDeformationRange = Vector2(0.0f, 0.4f);
}

// A blow at a random point of the panel, pushing in or out so that the panel stays about flat.
struct Blow {
    Vector3 local;
    Vector3 push;
};
Blow NextBlow(Lcg& random, int n) {
    return {
        Vector3(random.Range(-0.45f, 0.45f), random.Range(-0.95f, 0.95f), 0.0f), Vector3(0, 0, (n % 2 ? -1.0f : 1.0f) * 0.09f)};
}

}  // namespace

// The blow as the deformer's job does it, over every vertex in turn: the brute force the chunks
// are measured against (and whose result they must give); and its search alone.
void BruteForceBlow(std::vector<Vector3>& vertices, const Vector3& point, const Vector3& push, float clampValue) {
    const float r = push.magnitude();
    for (Vector3& p : vertices) {
        const float d = Vector3::Distance(point, p);
        if (d >= r) continue;
        p = p + Vector3::ClampMagnitude(push * (1.0f - d / r), clampValue);
    }
}

int BruteForceWithinReach(const std::vector<Vector3>& vertices, const Vector3& point, float reach) {
    int within = 0;
    for (const Vector3& p : vertices) within += Vector3::Distance(point, p) < reach ? 1 : 0;
    return within;
}

// A round of blows starts from a flat panel: argument 1 (fresh) times its first FRESH_BLOWS blows,
// as a part just bought takes them (a blow reaches several hundred vertices); argument 0 (worn)
// strikes WORN_AFTER blows first, untimed, about what the most struck part of a car takes in a
// level, and times the FRESH_BLOWS after them. Each timed blow is struck both ways; after it the
// frame's upload of the dented mesh and the collider's refit run untimed, as in play, so that the
// next blow finds the caches as a frame leaves them. Before it, the search alone is timed (both
// ways, moving nothing) at another point of the panel, so that it leaves the caches of the blow's
// own neighbourhood as the frame left them. A plain blow grows the boxes it moved rather than
// fitting them, and the upload fits them again: that work is the frame's (once however many blows
// it took), so it stays with the untimed upload, as the write-back of the moved bricks does.
constexpr int FRESH_BLOWS = 16, WORN_AFTER = 48;
static void BM_BlowOn20000VertexPanel_ChunkedAgainstBruteForce(benchmark::State& state) {
    const bool fresh = state.range(0) == 1;
    Time::Reset();
    Scene scene("bench");
    Scene::SetActiveScene(&scene);
    FrameLoop loop;
    loop.SetScene(&scene);
    const std::shared_ptr<Mesh> mesh = Panel();
    MeshDeformer* chunked = AddDeformer(scene, mesh, 2, Vector3(0, 0, 0));
    Ready(loop, chunked);
    Physics::SyncTransforms();
    std::vector<Vector3> brute = chunked->currentVertices();
    const Vector2 velocity = chunked->minMaxCollisionVelocity, range = chunked->minMaxDeformationRange;
    // The panel sits at the origin unturned: its local space is the world's.
    auto pushOf = [&](const Blow& blow) {
        return MeshDeformer::RemapVector3(
            Vector3::ClampMagnitude(blow.push, velocity.y), velocity.x, velocity.y, range.x, range.y);
    };

    Lcg random, searchRandom{67890u};
    int n = 0, timedInRound = FRESH_BLOWS;
    double chunkedMs = 0, bruteMs = 0, chunkedSearchMs = 0, bruteSearchMs = 0, within = 0;
    int searchesApart = 0;
    float largestDifference = 0.0f;
    auto compare = [&] {
        const std::vector<Vector3>& vertices = chunked->currentVertices();
        for (size_t i = 0; i < brute.size(); ++i)
            largestDifference = std::max(largestDifference, Vector3::Distance(brute[i], vertices[i]));
    };
    auto frame = [&] {
        chunked->UploadDeformation();
        Physics::SyncTransforms();
    };
    for (auto _ : state) {
        if (timedInRound == FRESH_BLOWS) {
            // A new round: back to flat, the deformer's vertices (and so its chunks and bricks) and
            // brute force's; a worn round strikes its first blows both ways.
            compare();
            chunked->SetCurrentVertices(mesh->vertices);
            chunked->ChunkSetUp(mesh->bounds());
            brute = mesh->vertices;
            for (int k = 0; !fresh && k < WORN_AFTER; ++k) {
                Blow blow = NextBlow(random, n++);
                chunked->DeformMesh(blow.local, blow.push);
                BruteForceBlow(brute, blow.local, pushOf(blow), chunked->deformationClampValue);
            }
            frame();
            timedInRound = 0;
        }
        ++timedInRound;
        Blow blow = NextBlow(random, n++);
        const Vector3 push = pushOf(blow);
        const Vector3 searchPoint = NextBlow(searchRandom, 0).local;
        auto searchBegin = std::chrono::steady_clock::now();
        const int chunkedWithin = chunked->VerticesWithinReach(searchPoint, push.magnitude());
        auto searchMiddle = std::chrono::steady_clock::now();
        const int bruteWithin = BruteForceWithinReach(brute, searchPoint, push.magnitude());
        auto searchEnd = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(chunkedWithin);
        benchmark::DoNotOptimize(bruteWithin);
        searchesApart += chunkedWithin != bruteWithin ? 1 : 0;
        within += bruteWithin;
        chunkedSearchMs += std::chrono::duration<double, std::milli>(searchMiddle - searchBegin).count();
        bruteSearchMs += std::chrono::duration<double, std::milli>(searchEnd - searchMiddle).count();

        auto begin = std::chrono::steady_clock::now();
        chunked->DeformMesh(blow.local, blow.push);
        auto middle = std::chrono::steady_clock::now();
        BruteForceBlow(brute, blow.local, push, chunked->deformationClampValue);
        auto end = std::chrono::steady_clock::now();
        chunkedMs += std::chrono::duration<double, std::milli>(middle - begin).count();
        bruteMs += std::chrono::duration<double, std::milli>(end - middle).count();
        frame();
    }
    compare();
    if (largestDifference > 1e-6f) state.SkipWithError("the chunked blows moved the vertices otherwise than brute force");
    if (searchesApart > 0) state.SkipWithError("the chunked search found other vertices within reach than brute force");
    const double iterations = static_cast<double>(state.iterations());
    state.SetLabel(fresh ? "fresh" : "worn");
    state.counters["chunks"] = static_cast<double>(chunked->deformChunks.size());
    state.counters["vertices_within_reach"] = within / iterations;
    state.counters["chunked_us"] = 1000.0 * chunkedMs / iterations;
    state.counters["brute_force_us"] = 1000.0 * bruteMs / iterations;
    state.counters["brute_force_over_chunked"] = chunkedMs > 0 ? bruteMs / chunkedMs : 0.0;
    state.counters["search_chunked_us"] = 1000.0 * chunkedSearchMs / iterations;
    state.counters["search_brute_force_us"] = 1000.0 * bruteSearchMs / iterations;
    state.counters["search_brute_force_over_chunked"] = chunkedSearchMs > 0 ? bruteSearchMs / chunkedSearchMs : 0.0;
    state.counters["largest_difference_m"] = largestDifference;
    state.counters["budget_ms"] = FRAME_BUDGET_MS;
    scene.Quit();
    Scene::SetActiveScene(nullptr);
}
BENCHMARK(BM_BlowOn20000VertexPanel_ChunkedAgainstBruteForce)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Argument 0: the collider's shape rebuilt whole from the dented mesh (the plain way, kept by
// Physics::SetFullDetail); 1: its tree refitted over the dent.
static void BM_UploadOfA20000VertexDentedPanel_RebuiltAgainstRefitted(benchmark::State& state) {
    const bool refitted = state.range(0) == 1;
    Time::Reset();
    Physics::SetFullDetail(!refitted);
    Scene scene("bench");
    Scene::SetActiveScene(&scene);
    FrameLoop loop;
    loop.SetScene(&scene);
    MeshDeformer* deformer = AddDeformer(scene, Panel(), 2, Vector3::zero());
    Ready(loop, deformer);
    Physics::SyncTransforms();

    Lcg random;
    int n = 0;
    double uploadMs = 0, colliderMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Blow blow = NextBlow(random, n++);
        deformer->DeformMesh(blow.local, blow.push);
        state.ResumeTiming();
        auto begin = std::chrono::steady_clock::now();
        deformer->UploadDeformation();
        auto middle = std::chrono::steady_clock::now();
        Physics::SyncTransforms();  // the collider takes the new vertices
        auto end = std::chrono::steady_clock::now();
        uploadMs += std::chrono::duration<double, std::milli>(middle - begin).count();
        colliderMs += std::chrono::duration<double, std::milli>(end - middle).count();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.SetLabel(refitted ? "refitted" : "rebuilt");
    state.counters["upload_ms"] = uploadMs / iterations;
    state.counters["collider_update_ms"] = colliderMs / iterations;
    state.counters["share_of_budget"] = (uploadMs + colliderMs) / iterations / FRAME_BUDGET_MS;
    scene.Quit();
    Scene::SetActiveScene(nullptr);
    Physics::SetFullDetail(false);
}
BENCHMARK(BM_UploadOfA20000VertexDentedPanel_RebuiltAgainstRefitted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace Tavrin
