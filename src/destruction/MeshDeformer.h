#pragma once
// Dents a mesh where it is struck. The deformer keeps a private copy of its object's mesh, divides
// the vertices once into spatial chunks so that a blow only visits the vertices near it, moves the
// vertices within reach of a blow along the blow with a linear fall-off, and hands the changed
// vertices to the rendered mesh and the mesh collider at most once per frame.
//
// Threading. The chunking (UsePreCalulatedThreading) and each blow's job (UseRuntimeThreading) may
// run on a worker. They stay apart like this:
// - a job and the upload: the working vertices are only touched under one lock, the job holds it
//   while it runs (a few microseconds), the upload copies them under it;
// - two jobs: a blow joins the previous job before starting the next;
// - a blow and the chunking: a blow joins the chunking worker before it reads the chunks (the blow
//   waits; it is never dropped);
// - destruction: both workers are joined when the component is destroyed.
// Each chunk also keeps its vertices in small spatial bricks, each with the box its vertices span as
// they stand (grown as a blow moves them), under the same lock as the vertices: a blow skips the
// chunks and bricks whose vertices are all out of its reach, so it visits little more than the
// vertices it moves.
// Workers use plain vector and box arithmetic only. Whoever reads currentVertices, deformChunks or
// changedMesh from the main thread while a worker may run calls WaitForJobs() first.
#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/math/Bounds.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Ref.h"

namespace platform {
template <class S>
class StructBuilder;
}

namespace Tavrin {

// Kinds of editor debug cubes.
enum class MG_GizmoType { None = 0, Bounds = 1, Chunk = 2 };

// An editor debug cube.
struct MG_GizmoCube {
    platform::Vector3 m_pos;
    platform::Vector3 m_size;
    MG_GizmoType m_gizType = MG_GizmoType::None;

    static void ReflectStruct(platform::StructBuilder<MG_GizmoCube>& b);
};

// A group of nearby vertices and the box they were gathered in (mesh-local).
struct DeformChunk {
    std::vector<int> vertexIndexes;  // into MeshDeformer::currentVertices
    platform::Bounds chunkBounds;
};

class MeshDeformer : public platform::Behaviour {
    WY_COMPONENT(MeshDeformer, platform::Behaviour)
public:
    static void Reflect(platform::TypeBuilder<MeshDeformer>& t);

    // A split that keeps every vertex in one half this many splits deep stops there: the chunk is
    // kept as it is (vertices packed closer than the boxes can part).
    static constexpr int MAX_SPLIT_DEPTH = 64;

    bool UsePreCalulatedThreading = false;
    bool UseRuntimeThreading = false;
    // Grid cells per axis of the first division; 1 or less makes one chunk.
    int minChunksCubed = 2;
    // A chunk with more vertices is split.
    int maxVertsPerChunk = 100;
    std::vector<DeformChunk> deformChunks;
    // The object's shared mesh, never changed.
    std::shared_ptr<platform::Mesh> baseMesh;
    // The object's private copy, rendered and deformed.
    std::shared_ptr<platform::Mesh> deformingMesh;
    // Working vertex positions, mesh-local.
    std::vector<platform::Vector3> currentVertices;
    // Blow strengths mapped onto the deformation range; below x nothing happens.
    platform::Vector2 minMaxCollisionVelocity{15.0f, 50.0f};
    // Reach of a blow at the two ends of the strength range.
    platform::Vector2 minMaxDeformationRange{0.0f, 5.0f};
    // Largest displacement of one vertex per blow (remapped at start).
    float deformationClampValue = std::numeric_limits<float>::max();
    // Vertices changed since the last upload.
    std::atomic<bool> changedMesh{false};
    // Keeps every moved vertex inside its chunk's box.
    bool limitDeformationToChunks = false;
    // Seconds after start during which blows are ignored and nothing is uploaded.
    float startTimer = 0.1f;
    // The last workers started for the chunking and for a blow.
    std::thread preThread;
    std::thread thread;
    // The mesh filter to deform; the object's own when empty.
    platform::Ref<platform::MeshFilter> overrideMeshFilter;
    // Editor debug drawing (there is no editor drawing here; the authored values are kept).
    std::vector<MG_GizmoCube> gizmoCubes;
    std::vector<platform::Vector3> gizmoSpheres;
    int specificChunk = -1;

    MeshDeformer() = default;
    ~MeshDeformer() override;

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // One blow: `deformPoint` in world space, `relativeVelocity` a world-space push whose length is
    // the blow's strength.
    void DeformMesh(const platform::Vector3& deformPoint, const platform::Vector3& relativeVelocity);
    static float RemapFloat(float value, float from1, float to1, float from2, float to2);
    // Maps the vector's length from [fromMagnitude1, toMagnitude1] onto [fromMagnitude2,
    // toMagnitude2], keeping its direction (not clamped).
    static platform::Vector3 RemapVector3(
        const platform::Vector3& value, float fromMagnitude1, float toMagnitude1, float fromMagnitude2, float toMagnitude2);
    void ClearChunks();
    // Back to the undeformed mesh (for tools); the chunks are emptied, not rebuilt.
    void resetDeformation();

    // Divides currentVertices into chunks (replacing any there are), on the calling thread.
    void ChunkSetUp(const platform::Bounds& meshBounds);
    // The chunk's two halves along its longest axis, split further while too full; empty pieces dropped.
    std::vector<DeformChunk> SplitChunk(const DeformChunk& chunk) const;
    // Indexes of the chunks whose boxes meet the search box of a blow (mesh-local point and reach),
    // in chunk order; chunk 0 when nothing meets it and the mesh is one chunk.
    std::vector<int> ChunksInRange(const platform::Vector3& localPoint, float reach) const;
    // The chunks holding a vertex within `reach` of the mesh-local point, by the boxes their vertices
    // span as they stand (every chunk of a one-chunk mesh): a blow visits these.
    std::vector<int> ChunksWithinReach(const platform::Vector3& localPoint, float reach) const;
    // Moves the vertices of the listed chunks for one blow (mesh-local point and push).
    void DoDeformationOnThread(const std::vector<int>& inRangeChunkIndexes, const platform::Vector3& deformPoint,
        const platform::Vector3& relativeVelocity);
    // Gives the private mesh the working vertices, recomputes its normals and hands it to the
    // object's mesh collider, when anything changed.
    void UploadDeformation();
    // Joins the chunking worker and the last blow's worker.
    void WaitForJobs();

    // The filter being deformed (overrideMeshFilter, else the object's own).
    platform::MeshFilter* meshFilter() const;

private:
    struct ChunkingInput {
        std::vector<platform::Vector3> vertices;
        platform::Bounds meshBounds;
        platform::Bounds baseBounds;  // the base mesh's bounds, read on the main thread
        int cells = 2;
        int maxVerts = 100;
    };
    static std::vector<DeformChunk> BuildChunks(const ChunkingInput& input);
    // Vertices of a brick at most.
    static constexpr size_t BRICK_VERTICES = 8;
    // A few nearby vertices of one chunk: a range of its `order`, and the box they span.
    struct Brick {
        platform::Vector3 lo, hi;  // the span
        int begin = 0, end = 0;
    };
    // A chunk's vertices brick by brick, and the box they all span.
    struct ChunkBricks {
        size_t count = 0;  // the chunk's index count when built: another count means they are stale
        std::vector<int> order;
        std::vector<Brick> bricks;
    };
    // The span of all a chunk's vertices (kept apart, side by side, for the search over every chunk).
    struct Span {
        platform::Vector3 lo, hi;
    };
    // Halves [begin, end) of `order` across the longest side of its span until each piece is a brick.
    static void SplitIntoBricks(
        std::vector<int>& order, int begin, int end, const std::vector<platform::Vector3>& vertices, std::vector<Brick>& out);
    static std::vector<ChunkBricks> BuildBricks(
        const std::vector<DeformChunk>& chunks, const std::vector<platform::Vector3>& vertices, std::vector<Span>& spans);
    // Takes new chunks with their bricks.
    void SetChunks(std::vector<DeformChunk> chunks, const std::vector<platform::Vector3>& vertices);
    static std::vector<DeformChunk> SplitChunk(
        const DeformChunk& chunk, const std::vector<platform::Vector3>& vertices, int maxVerts, int depth);
    // The deformation job with its settings taken when the blow arrived.
    void Deform(const std::vector<int>& inRangeChunkIndexes, const platform::Vector3& deformPoint,
        const platform::Vector3& relativeVelocity, float clampValue, bool limit);
    ChunkingInput MakeChunkingInput(const platform::Bounds& meshBounds) const;
    void JoinPreThread();
    void JoinThread();

    // Guards currentVertices (and the bricks' spans) between a blow's job and the upload.
    mutable std::mutex _verticesMutex;
    // Per chunk, its vertices in bricks (mesh-local).
    std::vector<ChunkBricks> _bricks;
    std::vector<Span> _spans;  // one per chunk
    platform::Ref<platform::MeshFilter> _filter;
};

}  // namespace Tavrin
