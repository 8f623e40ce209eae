// Dents in body panels: the blow's fall-off and limit, the warm-up, mirrors, actionless hits and
// wings, the hit sound, the spatial chunks (cell order, splitting, inseparable vertices), the
// once-a-frame upload to the mesh and its collider, and the worker-thread options.
#include <gtest/gtest.h>

#include "GameStage.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/Player.h"
#include "core/QXBehaviour.h"
#include "destruction/DestructibleMesh.h"
#include "destruction/DestructiblePartData.h"
#include "destruction/MeshDeformer.h"
#include "kit/BaseManager.h"
#include "kit/QXConfig.h"
#include "kit/QXDataManager.h"
#include "kit/QXManager.h"
#include "kit/SoundManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/debug/Log.h"
#include "platform/math/Random.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/MeshFilter.h"
#include "platform/resources/Resources.h"
#include "platform/scene/FrameLoop.h"
#include "platform/scene/Scene.h"
#include "platform/time/Time.h"
#include "platform/tween/TweenManager.h"
#include "weapons/Gun.h"

namespace Tavrin {
using namespace platform;
using T = DestructiblePartData::Type;

namespace {

// A flat panel in the local xy plane, (n x n) vertices `step` apart, centred on the origin.
std::shared_ptr<Mesh> Grid(int n, float step) {
    auto mesh = std::make_shared<Mesh>();
    const float half = step * static_cast<float>(n - 1) / 2.0f;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            mesh->vertices.emplace_back(static_cast<float>(i) * step - half, static_cast<float>(j) * step - half, 0.0f);
            mesh->uv.emplace_back(static_cast<float>(i), static_cast<float>(j));
        }
    std::vector<int> triangles;
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    mesh->SetTriangles(std::move(triangles), 0);
    return mesh;
}

std::shared_ptr<Mesh> Points(const std::vector<Vector3>& points) {
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = points;
    mesh->MarkModified();
    return mesh;
}

int IndexOf(const Mesh& mesh, const Vector3& p) {
    for (int i = 0; i < mesh.vertexCount(); ++i)
        if (mesh.vertices[static_cast<size_t>(i)] == p) return i;
    return -1;
}

}  // namespace

class MeshDeformerTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartFresh(scene, loop, 7);
        _logId = Debug::AddListener([this](LogLevel level, std::string_view line) {
            if (level == LogLevel::Error) errors.emplace_back(line);
        });
        holder = GameObject::Create("Player")->AddComponent<Player>();
        GameObject* gunObject = GameObject::Create("Gun");
        gunObject->SetActive(false);  // a record only: never woken
        gun = gunObject->AddComponent<Gun>();
        gun->deformationPower = 2.0f;
        gun->deformationRange = 0.5f;
        holder->weapon = gun;
    }
    void TearDown() override {
        scene.Quit();
        TweenManager::Clear();
        Debug::RemoveListener(_logId);
        QXBehaviour::ClearRegistry();
        Mosskit::BaseManager::ClearReferences();
        Scene::SetActiveScene(nullptr);
    }

    // A body part as the car's discovery makes it: part data of the type, then the element.
    DestructibleMesh* Part(T type, std::shared_ptr<Mesh> mesh, const Vector3& position = {}, const Vector3& euler = {}) {
        scene.SuspendLifecycle();
        GameObject* o = GameObject::Create(DestructiblePartData::TypeName(type));
        o->transform()->SetPosition(position);
        o->transform()->SetEulerAngles(euler);
        o->AddComponent<MeshFilter>()->sharedMesh = std::move(mesh);
        o->AddComponent<DestructiblePartData>()->type = type;
        auto* part = o->AddComponent<DestructibleMesh>();
        scene.ResumeLifecycle();
        scene.ActivateHierarchy(o);
        return part;
    }
    // A bare deformer with the given division, started.
    MeshDeformer* Deformer(std::shared_ptr<Mesh> mesh, int cells, int maxVerts = 100) {
        GameObject* o = GameObject::Create("Panel");
        o->AddComponent<MeshFilter>()->sharedMesh = std::move(mesh);
        auto* deformer = o->AddComponent<MeshDeformer>();
        deformer->minChunksCubed = cells;
        deformer->maxVertsPerChunk = maxVerts;
        loop.Frame(1.0f / 30.0f);
        return deformer;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) loop.Frame(1.0f / 30.0f);
    }
    // Past the deformer's warm-up.
    void WarmUp() { Frames(5); }

    // Every vertex index in exactly one chunk, no chunk empty; each chunk's box holds its vertices
    // (up to `slack`), unless they may have been pushed out (slack < 0).
    static void ExpectPartition(const MeshDeformer& d, float slack = 0.0f) {
        std::vector<int> seen(d.currentVertices().size(), 0);
        for (const DeformChunk& chunk : d.deformChunks) {
            EXPECT_FALSE(chunk.vertexIndexes.empty());
            for (int index : chunk.vertexIndexes) {
                ASSERT_GE(index, 0);
                ASSERT_LT(static_cast<size_t>(index), seen.size());
                ++seen[static_cast<size_t>(index)];
                if (slack < 0.0f) continue;
                Bounds box = chunk.chunkBounds;
                box.Expand(2.0f * slack);
                EXPECT_TRUE(box.Contains(d.currentVertices()[static_cast<size_t>(index)])) << index;
            }
        }
        for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], 1) << "vertex " << i;
    }

    Scene scene{"deform"};
    FrameLoop loop;
    Player* holder = nullptr;
    Gun* gun = nullptr;
    std::vector<std::string> errors;

private:
    int _logId = 0;
};

TEST_F(MeshDeformerTest, ADoorBlowFallsOffLinearlyUpToTheLimitAndReachesMeshAndColliderOnceAFrame) {
    // 17 x 17 vertices 0.125 apart: the distances below are exact.
    DestructibleMesh* door = Part(T::Door, Grid(17, 0.125f));
    MeshDeformer* deformer = door->meshDeformer();
    ASSERT_NE(deformer, nullptr);
    ASSERT_NE(door->meshCollider(), nullptr);
    EXPECT_FALSE(door->meshCollider()->convex);
    EXPECT_EQ(deformer->minMaxCollisionVelocity, Vector2(1.0f, 10.0f));
    EXPECT_EQ(deformer->minMaxDeformationRange, Vector2(0.0f, 0.3f));
    auto* filter = door->GetComponent<MeshFilter>();
    const std::shared_ptr<Mesh> base = filter->sharedMesh;

    // The first frame starts the deformer; a blow in its warm-up is dropped, the health still counts.
    Frames(1);
    EXPECT_FLOAT_EQ(deformer->deformationClampValue, 0.3f);
    ASSERT_EQ(deformer->baseMesh, base);
    ASSERT_NE(deformer->deformingMesh, base);
    EXPECT_EQ(filter->sharedMesh, deformer->deformingMesh);
    EXPECT_EQ(door->ImpactPoint(1, Vector3::zero(), Vector3::forward(), false), 1);
    Frames(6);  // the warm-up and the door's shake are over
    EXPECT_EQ(deformer->deformingMesh->vertices, base->vertices);
    EXPECT_EQ(deformer->currentVertices(), base->vertices);

    // Power 2, range 0.5: a reach of 0.5, the hit vertex held to the part's limit of 0.3.
    door->ImpactPoint(1, Vector3::zero(), Vector3::forward(), false);
    const int hitVertex = IndexOf(*base, Vector3::zero());
    EXPECT_FLOAT_EQ(deformer->currentVertices()[static_cast<size_t>(hitVertex)].z, 0.3f);
    EXPECT_FLOAT_EQ(deformer->deformingMesh->vertices[static_cast<size_t>(hitVertex)].z, 0.0f) << "uploaded before the frame";
    Frames(1);
    struct Case {
        Vector3 at;
        float moved;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0.3f},
        {{0.25f, 0, 0}, 0.25f},
        {{0, -0.25f, 0}, 0.25f},
        {{0.375f, 0, 0}, 0.125f},
        {{0.5f, 0, 0}, 0.0f},
        {{0, 0.625f, 0}, 0.0f},
        {{1, 1, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        int i = IndexOf(*base, c.at);
        ASSERT_GE(i, 0) << c.at.ToString();
        const Vector3 moved = deformer->deformingMesh->vertices[static_cast<size_t>(i)] - c.at;
        EXPECT_NEAR(moved.z, c.moved, 1e-5f) << c.at.ToString();
        EXPECT_NEAR(moved.x, 0.0f, 1e-6f) << c.at.ToString();
        EXPECT_NEAR(moved.y, 0.0f, 1e-6f) << c.at.ToString();
    }
    EXPECT_EQ(base->vertices[static_cast<size_t>(hitVertex)], Vector3::zero()) << "the shared mesh never changes";
    EXPECT_FALSE(deformer->changedMesh);
    EXPECT_EQ(deformer->deformingMesh->normals.size(), base->vertices.size());

    // The collider collides with the dent (once the shake has put the door back).
    EXPECT_EQ(door->meshCollider()->sharedMesh, deformer->deformingMesh);
    Frames(6);
    Physics::SyncTransforms();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 0, -1), Vector3::forward(), hit, 5.0f));
    EXPECT_NEAR(hit.point.z, 0.3f, 1e-4f);

    // Two blows in one frame make one upload; a frame without blows makes none.
    door->ImpactPoint(1, Vector3(-0.5f, -0.5f, 0), Vector3::forward(), false);
    door->ImpactPoint(1, Vector3(0.5f, 0.5f, 0), Vector3::forward(), false);
    EXPECT_EQ(deformer->deformingMesh->vertices[static_cast<size_t>(IndexOf(*base, {0.5f, 0.5f, 0}))].z, 0.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(deformer->deformingMesh->vertices[static_cast<size_t>(IndexOf(*base, {0.5f, 0.5f, 0}))].z, 0.3f);
    EXPECT_FLOAT_EQ(deformer->deformingMesh->vertices[static_cast<size_t>(IndexOf(*base, {-0.5f, -0.5f, 0}))].z, 0.3f);
    const uint64_t version = deformer->deformingMesh->version();
    Frames(2);
    EXPECT_EQ(deformer->deformingMesh->version(), version);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(MeshDeformerTest, APartDarkensWithTheHealthItLostAndItsSharedMeshStaysClean) {
    DestructibleMesh* door = Part(T::Door, Grid(9, 0.125f));
    Frames(6);
    MeshDeformer* deformer = door->meshDeformer();
    ASSERT_NE(deformer->deformingMesh, nullptr);
    const int most = door->GetMaxHp();
    ASSERT_GE(most, 4);
    EXPECT_TRUE(deformer->deformingMesh->colors.empty()) << "untouched, untinted";

    struct Step {
        int damage;
        bool withPoint;  // the dent form or the health-only form
    };
    int lost = 0;
    for (Step step : {Step{most / 2, true}, Step{most / 4, false}, Step{most, true}}) {
        if (step.withPoint)
            door->ImpactPoint(step.damage, Vector3::zero(), Vector3::forward(), false);
        else
            door->ImpactPoint(step.damage);
        lost = std::min(most, lost + step.damage);
        const Color want = Color::Lerp(Color::white(), DestructibleMesh::WORN_TINT,
            DestructibleMesh::MAX_WEAR * static_cast<float>(lost) / static_cast<float>(most));
        const std::vector<Color>& colors = deformer->deformingMesh->colors;
        ASSERT_EQ(colors.size(), deformer->deformingMesh->vertices.size());
        for (const Color& c : colors) ASSERT_EQ(c, want) << "after losing " << lost << " of " << most;
        Frames(1);
    }
    EXPECT_TRUE(deformer->baseMesh->colors.empty()) << "the shared mesh is never tinted";
}

TEST_F(MeshDeformerTest, MirrorsAndActionlessHitsNeverDentAndWingsNeverMoveAlongWorldZ) {
    struct Case {
        T type;
        bool dontAplyAction;
        Vector3 euler;
        bool dents;
        bool movesAlongWorldZ;
    };
    const Case cases[] = {
        {T::Mirror, false, {0, 0, 0}, false, false},
        {T::Door, true, {0, 0, 0}, false, false},
        {T::Wing, false, {0, 40, 0}, true, false},
        {T::Wing, false, {20, 40, 10}, true, false},
        {T::Door, false, {0, 40, 0}, true, true},
    };
    std::vector<DestructibleMesh*> parts;
    for (size_t i = 0; i < std::size(cases); ++i)
        parts.push_back(Part(cases[i].type, Grid(17, 0.125f), Vector3(5.0f * static_cast<float>(i), 0, 0), cases[i].euler));
    WarmUp();
    const Vector3 push = Vector3(0.3f, 0.2f, 1.0f).normalized();
    for (size_t i = 0; i < std::size(cases); ++i) {
        DestructibleMesh* part = parts[i];
        const int before = part->GetRemainingHp();
        EXPECT_EQ(part->ImpactPoint(1, part->transform()->position(), push, cases[i].dontAplyAction), 1);
        EXPECT_EQ(part->GetRemainingHp(), before - 1);
    }
    Frames(1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(DestructiblePartData::TypeName(c.type)) + " case " + std::to_string(i));
        MeshDeformer* deformer = parts[i]->meshDeformer();
        float largest = 0.0f, largestWorldZ = 0.0f;
        for (size_t v = 0; v < deformer->baseMesh->vertices.size(); ++v) {
            Vector3 local = deformer->deformingMesh->vertices[v] - deformer->baseMesh->vertices[v];
            Vector3 world = parts[i]->transform()->TransformVector(local);
            largest = std::max(largest, world.magnitude());
            largestWorldZ = std::max(largestWorldZ, std::fabs(world.z));
        }
        EXPECT_EQ(largest > 0.05f, c.dents) << largest;
        EXPECT_EQ(largestWorldZ > 1e-5f, c.movesAlongWorldZ) << largestWorldZ;
    }
}

TEST_F(MeshDeformerTest, TheHitSoundIsBandedByDamageAndKeyedByThePart) {
    Resources::SetRoot(WY_TEST_RESOURCES);
    scene.SuspendLifecycle();
    GameObject* kitObject = GameObject::Create("Mosskit");
    auto* kit = kitObject->AddComponent<Mosskit::QXManager>();
    kit->qxConfig = std::make_shared<Mosskit::QXConfig>();
    kit->qxConfig->SoundEffect = true;
    GameObject::Create("Data", kitObject->transform())->AddComponent<Mosskit::QXDataManager>();
    auto* sound = GameObject::Create("Sound", kitObject->transform())->AddComponent<Mosskit::SoundManager>();
    scene.ResumeLifecycle();
    scene.ActivateHierarchy(kitObject);
    ASSERT_EQ(Mosskit::QXManager::instance.get(), kit);

    struct Case {
        int damage;
        float volumeMin, volumeMax, pitchMin, pitchMax;
    };
    const Case cases[] = {{0, 0.2f, 0.4f, 2.0f, 2.2f}, {1, 0.4f, 0.6f, 1.6f, 1.8f}, {9, 0.4f, 0.6f, 1.6f, 1.8f},
        {10, 0.6f, 0.7f, 1.0f, 1.2f}, {35, 0.6f, 0.7f, 1.0f, 1.2f}};
    DestructibleMesh* body = Part(T::Body, Grid(5, 0.25f));
    WarmUp();
    const std::string key = "HitCar" + std::to_string(body->GetInstanceID());
    for (const Case& c : cases) {
        SCOPED_TRACE("damage " + std::to_string(c.damage));
        body->ImpactPoint(c.damage, Vector3::zero(), Vector3::forward(), false);
        AudioSource* source = sound->GetEffectAudioSource(key);
        ASSERT_NE(source, nullptr);
        EXPECT_GE(source->volume, c.volumeMin);
        EXPECT_LE(source->volume, c.volumeMax);
        EXPECT_GE(source->pitch, c.pitchMin);
        EXPECT_LE(source->pitch, c.pitchMax);
        Frames(1);  // past the 0.03 s between two plays of one part
    }
    // Mirrors and actionless hits are silent.
    const float volume = sound->GetEffectAudioSource(key)->volume;
    body->ImpactPoint(0, Vector3::zero(), Vector3::forward(), true);
    EXPECT_EQ(sound->GetEffectAudioSource(key)->volume, volume);
    DestructibleMesh* mirror = Part(T::Mirror, Grid(5, 0.25f));
    mirror->ImpactPoint(5, Vector3::zero(), Vector3::forward(), false);
    EXPECT_EQ(sound->GetEffectAudioSource("HitCar" + std::to_string(mirror->GetInstanceID())), nullptr);
    Resources::ClearCache();
}

TEST_F(MeshDeformerTest, ChunksTakeCellsFromTheMaxCornerSplitOverfullOnesAndKeepEveryVertexOnce) {
    // One vertex in each corner of a cube: with 2 or 3 cells a side, one chunk per corner (empty
    // cells make none), x from the largest, then y, then z.
    std::vector<Vector3> corners;
    for (float x : {1.0f, -1.0f})
        for (float y : {1.0f, -1.0f})
            for (float z : {1.0f, -1.0f}) corners.emplace_back(x, y, z);
    for (int cells : {2, 3}) {
        SCOPED_TRACE(std::to_string(cells) + " cells");
        std::vector<Vector3> shuffled(corners.rbegin(), corners.rend());
        MeshDeformer* d = Deformer(Points(shuffled), cells);
        ASSERT_EQ(d->deformChunks.size(), 8u);
        for (size_t k = 0; k < 8; ++k) {
            ASSERT_EQ(d->deformChunks[k].vertexIndexes.size(), 1u);
            EXPECT_EQ(d->currentVertices()[static_cast<size_t>(d->deformChunks[k].vertexIndexes[0])], corners[k]);
        }
        ExpectPartition(*d);
    }

    // One chunk holding everything, in the mesh's bounds.
    MeshDeformer* single = Deformer(Grid(33, 0.0625f), 1);
    ASSERT_EQ(single->deformChunks.size(), 1u);
    EXPECT_EQ(single->deformChunks[0].chunkBounds, single->baseMesh->bounds());
    ExpectPartition(*single);

    // A 2 m panel of 1089 vertices: its four occupied cells are split to at most 100 each.
    MeshDeformer* panel = Deformer(Grid(33, 0.0625f), 2);
    EXPECT_GT(panel->deformChunks.size(), 10u);
    for (const DeformChunk& chunk : panel->deformChunks) EXPECT_LE(chunk.vertexIndexes.size(), 100u);
    ExpectPartition(*panel);

    // 150 vertices in one cell (a flat sheet, whose first split parts nothing) give chunks of at
    // most 100; 200 vertices at one point cannot be parted and stay one chunk.
    struct Packed {
        const char* what;
        std::vector<Vector3> points;
        size_t maxChunk;
    };
    std::vector<Vector3> sheet, cloud, point(200, Vector3(0.4f, 0.4f, 0.4f));
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 15; ++i)
            sheet.emplace_back(0.3f, 0.1f + 0.05f * static_cast<float>(i), 0.1f + 0.08f * static_cast<float>(j));
    for (int i = 0; i < 150; ++i)
        cloud.emplace_back(0.1f + 0.005f * static_cast<float>(i), 0.9f - 0.005f * static_cast<float>(i), 0.5f);
    const Packed packed[] = {{"sheet", sheet, 100}, {"diagonal", cloud, 100}, {"one point", point, 200}};
    for (const Packed& p : packed) {
        SCOPED_TRACE(p.what);
        MeshDeformer* d = Deformer(Points(p.points), 2);
        d->ChunkSetUp(Bounds(Vector3::zero(), Vector3(2, 2, 2)));  // all in the max-corner cell
        ASSERT_FALSE(d->deformChunks.empty());
        EXPECT_EQ(d->deformChunks.size() >= 2u, p.maxChunk == 100u);
        for (const DeformChunk& chunk : d->deformChunks) EXPECT_LE(chunk.vertexIndexes.size(), p.maxChunk);
        ExpectPartition(*d);
    }

    // The halves: s / 1.8 along the longest axis, centred s / 4 either side, the upper one first.
    std::vector<Vector3> twoRows;
    for (int i = 0; i < 150; ++i) twoRows.emplace_back(i % 2 ? 0.3f : -0.3f, 0.01f * static_cast<float>(i % 40), 0.0f);
    MeshDeformer* rows = Deformer(Points(twoRows), 1);
    DeformChunk whole;
    whole.chunkBounds = Bounds(Vector3(0, 0.2f, 0), Vector3(1.0f, 0.5f, 0.5f));
    for (int i = 0; i < 150; ++i) whole.vertexIndexes.push_back(i);
    std::vector<DeformChunk> halves = rows->SplitChunk(whole);
    ASSERT_EQ(halves.size(), 2u);
    EXPECT_EQ(halves[0].chunkBounds.center, Vector3(0.25f, 0.2f, 0));
    EXPECT_EQ(halves[1].chunkBounds.center, Vector3(-0.25f, 0.2f, 0));
    EXPECT_EQ(halves[0].chunkBounds.size(), Vector3(1.0f / 1.8f, 0.5f, 0.5f));
    for (int index : halves[0].vertexIndexes) EXPECT_EQ(index % 2, 1);
    EXPECT_EQ(halves[0].vertexIndexes.size() + halves[1].vertexIndexes.size(), 150u);
}

TEST_F(MeshDeformerTest, ABlowVisitsTheChunksItsSearchBoxMeetsAndAOneChunkMeshAlwaysVisitsChunkZero) {
    MeshDeformer* split = Deformer(Grid(33, 0.0625f), 2);
    MeshDeformer* single = Deformer(Grid(33, 0.0625f), 1);
    const Vector3 far(10, 10, 10);
    EXPECT_TRUE(split->ChunksInRange(far, 0.5f).empty());
    EXPECT_EQ(single->ChunksInRange(far, 0.5f), std::vector<int>{0});

    // Near the panel's corner: the chunks whose boxes meet the search box, in chunk order.
    std::vector<int> inRange = split->ChunksInRange(Vector3(0.9f, 0.9f, 0), 0.1f);
    ASSERT_FALSE(inRange.empty());
    EXPECT_LT(inRange.size(), split->deformChunks.size());
    const Bounds search(Vector3(0.9f, 0.9f, 0), Vector3(0.21f, 0.21f, 0.21f));
    for (size_t k = 0; k < split->deformChunks.size(); ++k) {
        bool listed = std::find(inRange.begin(), inRange.end(), static_cast<int>(k)) != inRange.end();
        EXPECT_EQ(listed, split->deformChunks[k].chunkBounds.Intersects(search)) << k;
    }
    for (size_t k = 1; k < inRange.size(); ++k) EXPECT_LT(inRange[k - 1], inRange[k]);

    // A one-chunk deformer handed a blow far from the mesh visits it and moves nothing.
    WarmUp();
    single->minMaxCollisionVelocity = Vector2(0, 2);
    single->minMaxDeformationRange = Vector2(0, 0.5f);
    const std::vector<Vector3> before = single->currentVertices();
    single->DeformMesh(far, Vector3::forward() * 2.0f);
    EXPECT_EQ(single->currentVertices(), before);
}

// Blows through the chunks move exactly the vertices a blow over every vertex moves, by as much:
// also those an earlier blow pushed out of their chunk's box or across bricks, at the panel's corners
// and edges, after a blow that went chunk by chunk around the bricks, blows whose push is cut to the
// displacement limit or held to the chunks' boxes, after the positions were set anew, and on a
// one-chunk mesh. The search alone finds
// as many vertices within reach as a look at every vertex.
TEST_F(MeshDeformerTest, ChunkedBlowsMoveTheVerticesABlowOverEveryVertexMoves) {
    for (int cells : {2, 1}) {
        SCOPED_TRACE(std::to_string(cells) + " cells");
        MeshDeformer* chunked = Deformer(Grid(61, 0.02f), cells, 40);
        WarmUp();
        chunked->minMaxCollisionVelocity = Vector2(0, 2);
        chunked->minMaxDeformationRange = Vector2(0, 0.5f);
        if (cells > 1) { ASSERT_GT(chunked->deformChunks.size(), 20u); }
        std::vector<Vector3> every = chunked->currentVertices();
        const float clampValue = chunked->deformationClampValue;
        std::vector<Bounds> chunkBoxOf(every.size());
        for (const DeformChunk& chunk : chunked->deformChunks)
            for (int index : chunk.vertexIndexes) chunkBoxOf[static_cast<size_t>(index)] = chunk.chunkBounds;
        auto blowEveryVertex = [&](const Vector3& point, const Vector3& push, float clamp, bool limit) {
            const float r = push.magnitude();
            for (size_t i = 0; i < every.size(); ++i) {
                Vector3& p = every[i];
                const float d = Vector3::Distance(point, p);
                if (d >= r) continue;
                Vector3 offset = Vector3::ClampMagnitude(push * (1.0f - d / r), clamp);
                if (limit) offset = chunkBoxOf[i].ClosestPoint(p + offset) - p;
                p = p + offset;
            }
        };
        auto withinEveryVertex = [&](const Vector3& point, float r) {
            int within = 0;
            for (const Vector3& p : every) within += Vector3::Distance(point, p) < r ? 1 : 0;
            return within;
        };
        struct Blow {
            Vector3 point, velocity;  // the velocity as handed in (strength 0..2 maps to reach 0..0.5)
            bool chunkByChunk;  // through DoDeformationOnThread over every chunk, not the bricks
            float clamp = 0.0f;  // a displacement limit of its own (0: the deformer's)
            bool limit = false;  // held to the chunks' boxes
            bool replaced = false;  // the positions are first set anew (every vertex raised 1 cm)
        };
        const std::vector<Blow> blows = {
            {{0.1f, 0.2f, 0}, {0, 0, 2.0f}, false},  // full reach, pushes a patch out of its chunks' boxes
            {{0.1f, 0.2f, 0.35f}, {0.4f, 0, 0.3f}, false},  // where that patch went, not where its boxes are
            {{-0.6f, -0.6f, 0}, {0, 0, -0.8f}, false},  // a corner
            {{0.6f, 0.0f, 0}, {0.5f, 0.5f, 0.5f}, false},  // an edge, slanting
            {{-0.2f, 0.1f, 0}, {1.2f, -0.6f, 0.2f}, false},  // along the panel: vertices cross into other bricks
            {{-0.25f, 0.05f, 0}, {0, 0, 1.0f}, true},  // the bricks' copies fall behind...
            {{-0.2f, 0.0f, 0}, {0, 0.3f, -1.5f}, false},  // ...and are taken up again
            {{0.0f, 0.0f, 0}, {0, 0, 0.05f}, false},  // a small one
            {{0.3f, -0.3f, 0}, {0.2f, 0.4f, 1.8f}, false, 0.1f},  // cut to the limit where it is strongest
            {{-0.4f, 0.4f, 0}, {0.9f, 0.3f, 1.6f}, false, 0.0f, true},  // held to the boxes, slanting
            {{0.3f, -0.25f, 0.05f}, {0, -0.5f, -1.9f}, false, 0.15f, true},  // both, over the first dent
            {{0.15f, 0.2f, 0.05f}, {0, 0.2f, -1.4f}, false, 0.0f, false, true},  // the bricks take the new positions
            {{5.0f, 5.0f, 0}, {0, 0, 2.0f}, false},  // out of reach of everything
        };
        for (const Blow& blow : blows) {
            if (blow.replaced) {
                for (Vector3& p : every) p.z += 0.01f;
                chunked->SetCurrentVertices(every);
            }
            const Vector3 push = MeshDeformer::RemapVector3(blow.velocity, 0, 2, 0, 0.5f);
            const float clamp = blow.clamp > 0.0f ? blow.clamp : clampValue;
            chunked->deformationClampValue = clamp;
            chunked->limitDeformationToChunks = blow.limit;
            EXPECT_EQ(chunked->VerticesWithinReach(blow.point, push.magnitude()), withinEveryVertex(blow.point, push.magnitude()))
                << blow.point.ToString();
            if (blow.chunkByChunk) {
                std::vector<int> all(chunked->deformChunks.size());
                for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
                chunked->DoDeformationOnThread(all, blow.point, push);
            } else {
                chunked->DeformMesh(blow.point, blow.velocity);
            }
            blowEveryVertex(blow.point, push, clamp, blow.limit);
        }
        int moved = 0;
        const std::vector<Vector3>& vertices = chunked->currentVertices();
        for (size_t i = 0; i < every.size(); ++i) {
            EXPECT_LT(Vector3::Distance(vertices[i], every[i]), 1e-6f) << "vertex " << i;
            if (every[i] != chunked->baseMesh->vertices[i]) ++moved;
        }
        EXPECT_GT(moved, 500);
    }
}

TEST_F(MeshDeformerTest, RemapsKeepTheDirectionAndNeverMakeNotANumber) {
    EXPECT_FLOAT_EQ(MeshDeformer::RemapFloat(5, 0, 10, 0, 1), 0.5f);
    EXPECT_FLOAT_EQ(MeshDeformer::RemapFloat(20, 10, 50, 0, 0.3f), 0.075f);
    struct Case {
        Vector3 value;
        float from1, to1, from2, to2;
        Vector3 expected;
    };
    const Case cases[] = {
        {{0, 3, 4}, 0, 10, 0, 1, {0, 0.3f, 0.4f}},
        {{3, 4, 0}, 1, 11, 0, 1, {0.24f, 0.32f, 0}},
        {{0, 0, 20}, 0, 10, 0, 1, {0, 0, 2}},  // not clamped
        {{0, 0, 0}, 0, 10, 0, 1, {0, 0, 0}},
        {{1e-6f, 0, 0}, 0, 2, 0, 0.5f, {0, 0, 0}},  // too short to have a direction
        {{0, -2, 0}, 0, 2, 0, 0.5f, {0, -0.5f, 0}},
    };
    for (const Case& c : cases) {
        Vector3 got = MeshDeformer::RemapVector3(c.value, c.from1, c.to1, c.from2, c.to2);
        EXPECT_EQ(got, c.expected) << c.value.ToString() << " -> " << got.ToString();
        EXPECT_TRUE(std::isfinite(got.x) && std::isfinite(got.y) && std::isfinite(got.z));
    }
}

TEST_F(MeshDeformerTest, WorkerThreadsGiveTheVerticesOfTheMainThread) {
    struct Blow {
        Vector3 at, push;
        bool sameFrame;  // no frame between this blow and the next
    };
    const Blow blows[] = {
        {{0.1f, 0.2f, 0}, {0, 0, 1}, true},
        {{0.3f, 0.1f, 0}, {0.2f, 0, 1}, true},
        {{-0.6f, -0.4f, 0}, {0, 0.3f, -1}, false},
        {{0.9f, -0.9f, 0}, {0, 0, 1}, false},
        {{0.2f, 0.2f, 0}, {-0.5f, 0.5f, 1}, true},
    };
    struct Options {
        bool pre, runtime, limit;
    };
    const Options options[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, false},
        {false, false, true}, {true, true, true}};
    std::vector<Vector3> reference, limitedReference;
    for (const Options& o : options) {
        SCOPED_TRACE(std::string("pre ") + (o.pre ? "on" : "off") + ", runtime " + (o.runtime ? "on" : "off") + ", limit " +
            (o.limit ? "on" : "off"));
        DestructibleMesh* body = Part(T::Body, Grid(33, 0.0625f));
        MeshDeformer* d = body->meshDeformer();
        d->UsePreCalulatedThreading = o.pre;
        d->UseRuntimeThreading = o.runtime;
        d->limitDeformationToChunks = o.limit;
        WarmUp();
        for (const Blow& b : blows) {
            body->ImpactPoint(1, b.at, b.push.normalized(), false);
            if (!b.sameFrame) Frames(1);
        }
        d->WaitForJobs();
        Frames(1);
        ExpectPartition(*d, o.limit ? 1e-6f : -1.0f);
        std::vector<Vector3>& expected = o.limit ? limitedReference : reference;
        if (expected.empty()) expected = d->deformingMesh->vertices;
        ASSERT_EQ(d->deformingMesh->vertices.size(), expected.size());
        for (size_t v = 0; v < expected.size(); ++v) {
            const Vector3& got = d->deformingMesh->vertices[v];
            ASSERT_TRUE(got.x == expected[v].x && got.y == expected[v].y && got.z == expected[v].z)
                << "vertex " << v << ": " << got.ToString() << " against " << expected[v].ToString();
        }
        // A part destroyed right after a blow waits for its worker.
        body->ImpactPoint(1, Vector3::zero(), Vector3::forward(), false);
        Object::DestroyImmediate(body->gameObject());
    }
    // The blows dented; the limited ones stayed inside their chunks' boxes.
    ASSERT_FALSE(reference.empty());
    EXPECT_NE(reference, limitedReference);
    const std::shared_ptr<Mesh> flat = Grid(33, 0.0625f);
    EXPECT_NE(reference, flat->vertices);
}

TEST_F(MeshDeformerTest, ResetGoesBackToTheBaseMeshAndAMissingFilterRemovesTheDeformer) {
    DestructibleMesh* door = Part(T::Door, Grid(17, 0.125f));
    MeshDeformer* d = door->meshDeformer();
    WarmUp();
    door->ImpactPoint(1, Vector3::zero(), Vector3::forward(), false);
    Frames(1);
    ASSERT_NE(d->deformingMesh->vertices, d->baseMesh->vertices);
    d->resetDeformation();
    EXPECT_TRUE(d->deformChunks.empty());
    EXPECT_EQ(d->deformingMesh->vertices, d->baseMesh->vertices);
    EXPECT_EQ(d->deformingMesh->uv, d->baseMesh->uv);
    EXPECT_EQ(d->deformingMesh->triangles(), d->baseMesh->triangles());
    EXPECT_EQ(d->currentVertices(), d->baseMesh->vertices);
    EXPECT_EQ(door->GetComponent<MeshFilter>()->sharedMesh, d->deformingMesh);
    EXPECT_EQ(door->meshCollider()->sharedMesh, d->deformingMesh);
    // No chunks: later blows leave it alone.
    door->ImpactPoint(1, Vector3::zero(), Vector3::forward(), false);
    Frames(1);
    EXPECT_EQ(d->deformingMesh->vertices, d->baseMesh->vertices);

    errors.clear();
    GameObject* bare = GameObject::Create("Bare");
    bare->AddComponent<MeshDeformer>();
    Frames(1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("MeshDeformer has no MeshFilter so will not perform deformations."), std::string::npos);
    EXPECT_EQ(bare->GetComponent<MeshDeformer>(), nullptr);
}

}  // namespace Tavrin
