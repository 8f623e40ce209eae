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
// - two jobs: a blow joins the previous job before starting the next (and before it reads the box of
//   all the bricks, to skip a blow out of reach of every vertex);
// - a blow and the chunking: a blow joins the chunking worker before it reads the chunks (the blow
//   waits; it is never dropped);
// - destruction: both workers are joined when the component is destroyed.
// The search does not go chunk by chunk: the vertices are kept in small spatial bricks (a few
// nearby vertices of one chunk, with their own copy of the positions laid out lane by lane) under a
// tree of boxes, each box spanning its bricks' vertices as they stand. A blow walks down only the
// boxes within its reach, tests a brick's vertices together, moves the ones in reach and, on the way
// back, grows the boxes it came through by its push (a clamped or box-held blow fits them instead);
// the grown boxes are fitted again when the moved bricks are written back, once a frame. So a blow
// visits little more than the vertices it moves. A
// blow moves the vertices in the bricks only, which are then the working copy: the bricks it moved
// are noted, and their vertices are written back into the array of positions when it is read
// (currentVertices(), the upload), so that a moved vertex is written once a frame rather than once
// a blow, and a blow touches no memory beside its bricks and boxes. The bricks and the tree are
// under the same lock as the vertices. They are built with the chunks; whoever replaces the
// vertices (SetCurrentVertices) calls ChunkSetUp again if their number changes.
// Workers use plain vector and box arithmetic only. Whoever reads currentVertices(), deformChunks or
// changedMesh from the main thread while a worker may run calls WaitForJobs() first.
#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/math/Bounds.h"
#include "platform/math/Float4.h"
#include "platform/math/Matrix4x4.h"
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
    // How many vertices lie within `reach` of the mesh-local point: the search a blow makes, without
    // moving anything (chunked, through the bricks' tree).
    int VerticesWithinReach(const platform::Vector3& localPoint, float reach) const;
    // Moves the vertices of the listed chunks for one blow (mesh-local point and push), visiting each
    // of their vertices; the next blow through the bricks first takes the new positions.
    void DoDeformationOnThread(const std::vector<int>& inRangeChunkIndexes, const platform::Vector3& deformPoint,
        const platform::Vector3& relativeVelocity);
    // Gives the private mesh the working vertices, recomputes its normals and hands it to the
    // object's mesh collider, when anything changed.
    void UploadDeformation();
    // Joins the chunking worker and the last blow's worker.
    void WaitForJobs();

    // The working vertex positions (mesh-local), with every blow so far.
    const std::vector<platform::Vector3>& currentVertices() const;
    // Replaces the working vertex positions (the blows so far are forgotten).
    void SetCurrentVertices(std::vector<platform::Vector3> vertices);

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
    // Vertices of a brick at most: the lanes tested together (four at a time).
    static constexpr int BRICK_VERTICES = 16;
    // A few nearby vertices of one chunk, their positions lane by lane (copies of currentVertices),
    // four cache lines in all. A lane past the brick's vertices repeats lane 0 (its index and its
    // position), so that it moves as lane 0 does and never widens the brick's box.
    struct alignas(64) Brick {
        float x[BRICK_VERTICES] = {}, y[BRICK_VERTICES] = {}, z[BRICK_VERTICES] = {};
        int index[BRICK_VERTICES] = {};  // into the vertices
    };
    // Children of a box of the bricks' tree at most: the boxes tested together (four at a time).
    static constexpr int TREE_WIDTH = 4;
    // A box of the bricks' tree, holding its children's boxes lane by lane; each spans its vertices
    // as they stand. A child is a box (>= 0, an index into the nodes, always after its parent), a
    // brick (~index) or none (NO_CHILD, with a box no point is near).
    struct alignas(64) BrickNode {
        float loX[TREE_WIDTH], loY[TREE_WIDTH], loZ[TREE_WIDTH];
        float hiX[TREE_WIDTH], hiY[TREE_WIDTH], hiZ[TREE_WIDTH];
        int child[TREE_WIDTH];
    };
    static constexpr int NO_CHILD = std::numeric_limits<int>::min();
    // Four lanes at a time, and a lane mask in an unsigned.
    static_assert(BRICK_VERTICES % 4 == 0 && BRICK_VERTICES <= 32 && TREE_WIDTH % 4 == 0 && TREE_WIDTH <= 32);
    static_assert((TREE_WIDTH & (TREE_WIDTH - 1)) == 0, "the boxes are cut in halves");
    // What a brick's lanes hold besides positions: the chunk its vertices belong to and how many of
    // its lanes are vertices of its own.
    struct BrickOwner {
        int chunk = 0;  // into deformChunks
        int lanes = 0;
        bool moved = false;  // its vertices are not yet written back (it is in BrickTree::moved)
    };
    // The bricks (in the tree's leaf order) with the owner of each, their tree (root first) and the
    // box of them all.
    struct BrickTree {
        std::vector<Brick> bricks;
        std::vector<BrickOwner> owners;
        std::vector<BrickNode> nodes;
        // The bricks whose vertices are not yet written back: the first movedCount (room for all).
        std::vector<int> moved;
        size_t movedCount = 0;
        // Where each brick's and each box's own box is kept: its parent's index times TREE_WIDTH
        // plus its lane (-1 for the root).
        std::vector<int> brickParent, nodeParent;
        // Boxes a blow grew rather than fitted (the moved bricks' and those above them) are fitted
        // again when the bricks are written back.
        bool loose = false;
        mutable std::vector<char> refit;  // per box, while fitting them again
        platform::Vector3 lo, hi;
        size_t vertexCount = 0;  // currentVertices' size when built: another size means they are stale
    };
    // One blow's settings as the job takes them.
    struct Blow {
        platform::Vector3 point, push;
        float reach = 0, skipBeyond = 0, clampValue = 0;
        bool clamped = false, limit = false;
        // A plain blow (neither clamped nor limited) moves each vertex by the push times a factor
        // in [0, 1], so the boxes it moved need only grow by the push's negative and positive parts.
        bool grows = false;
        platform::Vector3 growLo, growHi;
        platform::Float4 at[3], pushAt[3];  // point and push, an axis a vector
        platform::Float4 reach4, one4;  // the reach and 1 in every lane, set up once a blow
    };
    // Halves [begin, end) of `order` across the longest side of its span until each piece is a brick.
    static void SplitIntoBricks(std::vector<int>& order, int begin, int end, const std::vector<platform::Vector3>& vertices,
        int chunk, std::vector<Brick>& out, std::vector<BrickOwner>& owners);
    static BrickTree BuildBricks(const std::vector<DeformChunk>& chunks, const std::vector<platform::Vector3>& vertices);
    // Puts the boxes level by level (each level's boxes together, the root first), children still
    // after their parents.
    static void LevelByLevel(std::vector<BrickNode>& nodes);
    // The boxes of the tree's top levels (1 + 4 + 16 with four children a box), fetched at once.
    static constexpr size_t TOP_NODES = 1 + TREE_WIDTH + TREE_WIDTH * TREE_WIDTH;
    // Appends the boxes over bricks[ids[begin..end)] to the tree (quartered across the longest sides
    // of their centres), and their bricks in leaf order; the index of the box made.
    static int BuildNodes(std::vector<int>& ids, int begin, int end, const std::vector<Brick>& bricks,
        const std::vector<platform::Vector3>& centres, BrickTree& tree);
    // Makes bricks[ids[begin..end)] the child `lane` of `node`: the brick itself when it is one.
    static void BuildChild(std::vector<int>& ids, int begin, int end, const std::vector<Brick>& bricks,
        const std::vector<platform::Vector3>& centres, BrickTree& tree, int node, int lane);
    // Moves the brick's vertices within the blow's reach; true when any moved (its box in lo..hi).
    bool MoveBrick(int id, const Blow& blow);
    // Notes where each brick's and each box's box is kept.
    static void LinkParents(BrickTree& tree);
    // Fits again the boxes blows grew, children first (lock held).
    void FitLooseBoxes() const;
    // Writes the vertices of the bricks moved since the last time back into _vertices (lock held).
    void WriteBackBricks() const;
    // A box of the tree a blow came to, and where its own box is kept (the lane of its parent's).
    struct NodeVisit {
        int node = 0, parent = -1, lane = 0;  // parent: an index into the visits
        bool moved = false;
    };
    // A brick a blow came to, and where its box is kept.
    struct BrickVisit {
        int brick = 0, parent = 0, lane = 0;  // parent: an index into the visits
    };
    // The boxes and bricks within the blow's reach, level by level (parents before children), each
    // fetched from memory as it is found, so that the fetches overlap rather than wait in turn.
    void GatherNear(const Blow& blow) const;
    // The blow over the bricks gathered; refits the boxes of what moved, children first.
    bool MoveGathered(const Blow& blow);
    // The vertices within the blow's reach, through the bricks gathered.
    int CountNear(const Blow& blow) const;
    // The blow over every vertex of the listed chunks (no tree needed).
    void MoveChunks(const std::vector<int>& chunkIndexes, const Blow& blow);
    // Takes positions changed other than by the tree's blows into the bricks, and refits every box.
    void RefreshBricks();
    bool TreeUsable() const { return !_tree.nodes.empty() && _tree.vertexCount == _vertices.size(); }
    // Takes new chunks with their bricks.
    void SetChunks(std::vector<DeformChunk> chunks, const std::vector<platform::Vector3>& vertices);
    static std::vector<DeformChunk> SplitChunk(
        const DeformChunk& chunk, const std::vector<platform::Vector3>& vertices, int maxVerts, int depth);
    // The settings of a blow taken when it arrives.
    static Blow MakeBlow(
        const platform::Vector3& deformPoint, const platform::Vector3& relativeVelocity, float clampValue, bool limit);
    // The deformation job: the blow through the tree.
    void Deform(const Blow& blow);
    ChunkingInput MakeChunkingInput(const platform::Bounds& meshBounds) const;
    void JoinPreThread();
    void JoinThread();

    // Guards the vertices (and the bricks and their tree) between a blow's job and the upload.
    mutable std::mutex _verticesMutex;
    // The working vertex positions, mesh-local, but for the moved bricks' vertices not yet written
    // back: mutable, as reading brings them up to date (currentVertices()).
    mutable std::vector<platform::Vector3> _vertices;
    mutable BrickTree _tree;
    // What the last blow (or search) gathered, kept to spare the allocations (under the lock).
    mutable std::vector<NodeVisit> _nodeVisits;
    mutable std::vector<BrickVisit> _brickVisits;
    mutable size_t _nodesGathered = 0, _bricksGathered = 0;  // how many of them it filled
    // The object's space as last seen by a blow and its inverse (kept while the object stays put).
    platform::Matrix4x4 _toWorld, _toLocal;
    bool _toLocalKnown = false;
    // Vertices were moved other than through the tree: the bricks' copies are behind.
    bool _bricksBehind = false;
    platform::Ref<platform::MeshFilter> _filter;
};

}  // namespace Tavrin
