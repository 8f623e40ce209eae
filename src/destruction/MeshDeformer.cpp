#include "destruction/MeshDeformer.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <cmath>
#include <string>
#include <utility>

#include "platform/debug/FrameProfiler.h"
#include "platform/debug/Log.h"
#include "platform/math/Matrix4x4.h"
#include "platform/physics/MeshCollider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"

namespace Tavrin {
using namespace platform;

WY_REGISTER(MeshDeformer)

void MG_GizmoCube::ReflectStruct(StructBuilder<MG_GizmoCube>& b) {
    b.Field("m_pos", &MG_GizmoCube::m_pos).Field("m_size", &MG_GizmoCube::m_size).Field("m_gizType", &MG_GizmoCube::m_gizType);
}

void MeshDeformer::Reflect(TypeBuilder<MeshDeformer>& t) {
    t.Field("UsePreCalulatedThreading", &MeshDeformer::UsePreCalulatedThreading)
        .Field("UseRuntimeThreading", &MeshDeformer::UseRuntimeThreading)
        .Field("minChunksCubed", &MeshDeformer::minChunksCubed)
        .Field("maxVertsPerChunk", &MeshDeformer::maxVertsPerChunk)
        .Field("minMaxCollisionVelocity", &MeshDeformer::minMaxCollisionVelocity)
        .Field("minMaxDeformationRange", &MeshDeformer::minMaxDeformationRange)
        .Field("deformationClampValue", &MeshDeformer::deformationClampValue)
        .Field("limitDeformationToChunks", &MeshDeformer::limitDeformationToChunks)
        .Field("startTimer", &MeshDeformer::startTimer)
        .Field("overrideMeshFilter", &MeshDeformer::overrideMeshFilter)
        .Field("gizmoCubes", &MeshDeformer::gizmoCubes)
        .Field("gizmoSpheres", &MeshDeformer::gizmoSpheres)
        .Field("specificChunk", &MeshDeformer::specificChunk);
}

MeshDeformer::~MeshDeformer() { WaitForJobs(); }

MeshFilter* MeshDeformer::meshFilter() const {
    if (MeshFilter* chosen = overrideMeshFilter.get()) return chosen;
    return GetComponent<MeshFilter>();
}

void MeshDeformer::Start() {
    MeshFilter* filter = meshFilter();
    if (!filter) {
        Debug::LogError("MeshDeformer has no MeshFilter so will not perform deformations.");
        Object::Destroy(this);
        return;
    }
    if (!filter->sharedMesh) {
        Debug::LogError("MeshDeformer on \"" + (gameObject() ? gameObject()->name : std::string()) +
            "\": its MeshFilter has no mesh, so it will not perform deformations.");
        Object::Destroy(this);
        return;
    }
    _filter = filter;
    // A filter already drawing a private copy would have us deform the base itself: keep a copy.
    baseMesh = filter->hasPrivateMesh() ? filter->sharedMesh->Clone() : filter->sharedMesh;
    filter->mesh();
    deformingMesh = filter->sharedMesh;
    currentVertices = deformingMesh->vertices;

    if (UsePreCalulatedThreading) {
        JoinPreThread();
        preThread =
            std::thread([this, input = MakeChunkingInput(baseMesh->bounds())] { SetChunks(BuildChunks(input), input.vertices); });
    } else {
        ChunkSetUp(baseMesh->bounds());
    }

    const float vmin = minMaxCollisionVelocity.x, vmax = minMaxCollisionVelocity.y;
    float clamp = RemapFloat(std::clamp(deformationClampValue, std::min(vmin, vmax), std::max(vmin, vmax)), vmin, vmax,
        minMaxDeformationRange.x, minMaxDeformationRange.y);
    if (!std::isfinite(clamp)) {
        // An empty strength range maps nothing; the largest reach still bounds a blow.
        Debug::LogError("MeshDeformer on \"" + (gameObject() ? gameObject()->name : std::string()) +
            "\": minMaxCollisionVelocity " + minMaxCollisionVelocity.ToString() +
            " is an empty range; the displacement limit is minMaxDeformationRange.y");
        clamp = minMaxDeformationRange.y;
    }
    deformationClampValue = clamp;
}

void MeshDeformer::LateUpdate() {
    if (startTimer > 0.0f) {
        startTimer -= Time::deltaTime();
        return;
    }
    UploadDeformation();
}

void MeshDeformer::OnDestroy() { WaitForJobs(); }

void MeshDeformer::UploadDeformation() {
    if (!deformingMesh) return;
    ProfileScope scope(FrameStage::DeformationUpload);
    {
        std::lock_guard<std::mutex> lock(_verticesMutex);
        if (!changedMesh.load()) return;
        deformingMesh->vertices = currentVertices;
        changedMesh.store(false);
    }
    deformingMesh->RecalculateNormals();  // marks the mesh modified: GPU buffers and the collider rebuild
    if (auto* collider = GetComponent<MeshCollider>()) collider->sharedMesh = deformingMesh;
}

void MeshDeformer::JoinPreThread() {
    if (preThread.joinable()) preThread.join();
}

void MeshDeformer::JoinThread() {
    if (thread.joinable()) thread.join();
}

void MeshDeformer::WaitForJobs() {
    JoinPreThread();
    JoinThread();
}

float MeshDeformer::RemapFloat(float value, float from1, float to1, float from2, float to2) {
    return (value - from1) * (to2 - from2) / (to1 - from1) + from2;
}

Vector3 MeshDeformer::RemapVector3(
    const Vector3& value, float fromMagnitude1, float toMagnitude1, float fromMagnitude2, float toMagnitude2) {
    const Vector3 n = value.normalized();
    Vector3 result;
    for (int k = 0; k < 3; ++k) {
        float t = (value[k] - n[k] * fromMagnitude1) / (n[k] * toMagnitude1 - n[k] * fromMagnitude1);
        // An axis the direction does not use (or a vector too short to have one) maps to nothing;
        // an infinite t would otherwise turn into not-a-number below.
        if (!std::isfinite(t)) t = 0.0f;
        result[k] = n[k] * fromMagnitude2 + (n[k] * toMagnitude2 - n[k] * fromMagnitude2) * t;
    }
    return result;
}

void MeshDeformer::ClearChunks() {
    WaitForJobs();
    deformChunks.clear();
    _tree = BrickTree();
}

void MeshDeformer::resetDeformation() {
    if (!baseMesh) return;
    WaitForJobs();
    deformChunks.clear();
    _tree = BrickTree();

    auto fresh = std::make_shared<Mesh>();
    fresh->name = baseMesh->name;
    fresh->vertices = baseMesh->vertices;
    // Texture coordinates and colours go with the vertices, or the panel would draw untextured.
    fresh->uv = baseMesh->uv;
    fresh->colors = baseMesh->colors;
    fresh->SetSubMeshCount(baseMesh->subMeshCount());
    for (int s = 0; s < baseMesh->subMeshCount(); ++s) fresh->SetTriangles(baseMesh->GetTriangles(s), s);
    fresh->RecalculateNormals();

    MeshFilter* filter = _filter ? _filter.get() : meshFilter();
    if (!filter) return;
    std::shared_ptr<Mesh> previous = deformingMesh;
    filter->sharedMesh = fresh;
    filter->mesh();
    deformingMesh = filter->sharedMesh;
    {
        std::lock_guard<std::mutex> lock(_verticesMutex);
        currentVertices = deformingMesh->vertices;
        changedMesh.store(false);
    }
    // The collider stops colliding with the dents too.
    if (auto* collider = GetComponent<MeshCollider>(); collider && previous && collider->sharedMesh == previous)
        collider->sharedMesh = deformingMesh;
}

MeshDeformer::ChunkingInput MeshDeformer::MakeChunkingInput(const Bounds& meshBounds) const {
    ChunkingInput input;
    input.vertices = currentVertices;
    input.meshBounds = meshBounds;
    input.baseBounds = baseMesh ? baseMesh->bounds() : meshBounds;
    input.cells = minChunksCubed;
    input.maxVerts = maxVertsPerChunk;
    return input;
}

void MeshDeformer::ChunkSetUp(const Bounds& meshBounds) {
    WaitForJobs();
    ChunkingInput input = MakeChunkingInput(meshBounds);
    SetChunks(BuildChunks(input), input.vertices);
}

void MeshDeformer::SetChunks(std::vector<DeformChunk> chunks, const std::vector<Vector3>& vertices) {
    BrickTree tree = BuildBricks(chunks, vertices);
    std::lock_guard<std::mutex> lock(_verticesMutex);
    deformChunks = std::move(chunks);
    _tree = std::move(tree);
    _bricksBehind = false;
}

namespace {
void SpanOf(const std::vector<int>& order, int begin, int end, const std::vector<Vector3>& vertices, Vector3& lo, Vector3& hi) {
    lo = hi = vertices[static_cast<size_t>(order[static_cast<size_t>(begin)])];
    for (int i = begin + 1; i < end; ++i) {
        const Vector3& p = vertices[static_cast<size_t>(order[static_cast<size_t>(i)])];
        lo = Vector3::Min(lo, p);
        hi = Vector3::Max(hi, p);
    }
}

// Squared distance from `p` to the box lo..hi (0 inside).
inline float SqrDistanceToBox(const Vector3& p, const Vector3& lo, const Vector3& hi) {
    const float dx = std::max(std::max(lo.x - p.x, p.x - hi.x), 0.0f);
    const float dy = std::max(std::max(lo.y - p.y, p.y - hi.y), 0.0f);
    const float dz = std::max(std::max(lo.z - p.z, p.z - hi.z), 0.0f);
    return dx * dx + dy * dy + dz * dz;
}

// The smaller and the larger of two, by value (min and max instructions, not branches).
inline float Lesser(float a, float b) { return b < a ? b : a; }
inline float Greater(float a, float b) { return a < b ? b : a; }

// The box spanning the brick's vertices (its unused lanes left out by a choice, not a branch).
template <class Brick>
void BrickSpan(const Brick& brick, Vector3& lo, Vector3& hi) {
    constexpr int lanes = static_cast<int>(sizeof(brick.x) / sizeof(brick.x[0]));
    lo = hi = Vector3(brick.x[0], brick.y[0], brick.z[0]);
    for (int k = 1; k < lanes; ++k) {
        const bool used = brick.index[k] >= 0;
        lo.x = used ? Lesser(lo.x, brick.x[k]) : lo.x;
        lo.y = used ? Lesser(lo.y, brick.y[k]) : lo.y;
        lo.z = used ? Lesser(lo.z, brick.z[k]) : lo.z;
        hi.x = used ? Greater(hi.x, brick.x[k]) : hi.x;
        hi.y = used ? Greater(hi.y, brick.y[k]) : hi.y;
        hi.z = used ? Greater(hi.z, brick.z[k]) : hi.z;
    }
}

// The used lanes of the brick whose vertices lie within sqrt(skipBeyond) of `p`, one bit each. The
// squares are summed as Vector3::sqrMagnitude sums them, so that the test agrees with a distance.
template <class Brick>
unsigned LanesWithin(const Brick& brick, const Vector3& p, float skipBeyond) {
    constexpr int lanes = static_cast<int>(sizeof(brick.x) / sizeof(brick.x[0]));
    float squared[lanes];
    for (int k = 0; k < lanes; ++k) {
        const float dx = p.x - brick.x[k], dy = p.y - brick.y[k], dz = p.z - brick.z[k];
        squared[k] = dx * dx + dy * dy + dz * dz;
    }
    unsigned within = 0;
    for (int k = 0; k < lanes; ++k) within |= (squared[k] <= skipBeyond && brick.index[k] >= 0 ? 1u : 0u) << k;
    return within;
}
}  // namespace

namespace {
// Sorts ids[begin..end) by their centres along the longest side of the centres' span, so that
// the range can be cut anywhere into pieces that lie apart.
void SortAcrossLongestSide(std::vector<int>& ids, int begin, int end, int middle, const std::vector<Vector3>& centres) {
    auto centre = [&](int id) -> const Vector3& { return centres[static_cast<size_t>(id)]; };
    Vector3 lo = centre(ids[static_cast<size_t>(begin)]), hi = lo;
    for (int i = begin + 1; i < end; ++i) {
        lo = Vector3::Min(lo, centre(ids[static_cast<size_t>(i)]));
        hi = Vector3::Max(hi, centre(ids[static_cast<size_t>(i)]));
    }
    const Vector3 size = hi - lo;
    int axis = 0;
    if (size.y > size[axis]) axis = 1;
    if (size.z > size[axis]) axis = 2;
    std::nth_element(ids.begin() + begin, ids.begin() + middle, ids.begin() + end, [&](int a, int b) {
        const float ca = centre(a)[axis], cb = centre(b)[axis];
        return ca != cb ? ca < cb : a < b;
    });
}

// `v` held to lo..hi, by value (so that it compiles to min and max instructions, not branches).
inline float Clamped(float v, float lo, float hi) { return Lesser(Greater(v, lo), hi); }

template <class Node>
void SetChildBox(Node& node, int lane, const Vector3& lo, const Vector3& hi) {
    node.loX[lane] = lo.x;
    node.loY[lane] = lo.y;
    node.loZ[lane] = lo.z;
    node.hiX[lane] = hi.x;
    node.hiY[lane] = hi.y;
    node.hiZ[lane] = hi.z;
}

// The box spanning all the node's children.
template <class Node>
void NodeSpan(const Node& node, Vector3& lo, Vector3& hi) {
    constexpr int lanes = static_cast<int>(sizeof(node.child) / sizeof(node.child[0]));
    lo = Vector3(node.loX[0], node.loY[0], node.loZ[0]);
    hi = Vector3(node.hiX[0], node.hiY[0], node.hiZ[0]);
    for (int c = 1; c < lanes; ++c) {
        lo.x = Lesser(lo.x, node.loX[c]);
        lo.y = Lesser(lo.y, node.loY[c]);
        lo.z = Lesser(lo.z, node.loZ[c]);
        hi.x = Greater(hi.x, node.hiX[c]);
        hi.y = Greater(hi.y, node.hiY[c]);
        hi.z = Greater(hi.z, node.hiZ[c]);
    }
}

// The children of the node whose boxes lie within sqrt(skipBeyond) of `p`, one bit each (the
// boxes of missing children are empty and never near).
template <class Node>
unsigned ChildrenWithin(const Node& node, const Vector3& p, float skipBeyond) {
    constexpr int lanes = static_cast<int>(sizeof(node.child) / sizeof(node.child[0]));
    // Through the box's point nearest `p` (clamped lane by lane, without branches).
    float squared[lanes];
    for (int c = 0; c < lanes; ++c) {
        const float dx = p.x - Clamped(p.x, node.loX[c], node.hiX[c]);
        const float dy = p.y - Clamped(p.y, node.loY[c], node.hiY[c]);
        const float dz = p.z - Clamped(p.z, node.loZ[c], node.hiZ[c]);
        squared[c] = dx * dx + dy * dy + dz * dz;
    }
    unsigned within = 0;
    for (int c = 0; c < lanes; ++c) within |= (squared[c] <= skipBeyond ? 1u : 0u) << c;
    return within;
}
}  // namespace

void MeshDeformer::SplitIntoBricks(std::vector<int>& order, int begin, int end, const std::vector<Vector3>& vertices, int chunk,
    std::vector<Brick>& out, std::vector<int>& chunks) {
    if (end - begin <= BRICK_VERTICES) {
        // In memory order, so that a brick's vertices are written as they lie.
        std::sort(order.begin() + begin, order.begin() + end);
        Brick brick;
        for (int k = 0; k < BRICK_VERTICES; ++k) {
            const int index = begin + k < end ? order[static_cast<size_t>(begin + k)] : -1;
            brick.index[k] = index;
            if (index < 0) continue;
            const Vector3& p = vertices[static_cast<size_t>(index)];
            brick.x[k] = p.x;
            brick.y[k] = p.y;
            brick.z[k] = p.z;
        }
        out.push_back(brick);
        chunks.push_back(chunk);
        return;
    }
    Vector3 lo, hi;
    SpanOf(order, begin, end, vertices, lo, hi);
    const Vector3 size = hi - lo;
    int axis = 0;
    if (size.y > size[axis]) axis = 1;
    if (size.z > size[axis]) axis = 2;
    // The first half rounded up to whole bricks, so that a chunk leaves at most one brick part full.
    const int middle = begin + (end - begin + 2 * BRICK_VERTICES - 1) / (2 * BRICK_VERTICES) * BRICK_VERTICES;
    std::nth_element(order.begin() + begin, order.begin() + middle, order.begin() + end, [&](int a, int b) {
        const float pa = vertices[static_cast<size_t>(a)][axis], pb = vertices[static_cast<size_t>(b)][axis];
        return pa != pb ? pa < pb : a < b;
    });
    SplitIntoBricks(order, begin, middle, vertices, chunk, out, chunks);
    SplitIntoBricks(order, middle, end, vertices, chunk, out, chunks);
}

MeshDeformer::BrickTree MeshDeformer::BuildBricks(const std::vector<DeformChunk>& chunks, const std::vector<Vector3>& vertices) {
    BrickTree tree;
    tree.vertexCount = vertices.size();
    std::vector<Brick> bricks;
    std::vector<int> brickChunks, order;
    for (size_t c = 0; c < chunks.size(); ++c) {
        order.clear();
        for (int index : chunks[c].vertexIndexes)
            if (index >= 0 && static_cast<size_t>(index) < vertices.size()) order.push_back(index);
        if (order.empty()) continue;
        SplitIntoBricks(order, 0, static_cast<int>(order.size()), vertices, static_cast<int>(c), bricks, brickChunks);
    }
    if (bricks.empty()) return tree;
    std::vector<int> ids(bricks.size());
    for (size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<int>(i);
    tree.nodes.reserve(bricks.size());
    tree.bricks.reserve(bricks.size());
    tree.chunks.reserve(bricks.size());
    std::vector<Vector3> centres(bricks.size());
    for (size_t i = 0; i < bricks.size(); ++i) {
        Vector3 lo, hi;
        BrickSpan(bricks[i], lo, hi);
        centres[i] = (lo + hi) * 0.5f;
    }
    BuildNodes(ids, 0, static_cast<int>(ids.size()), bricks, centres, tree);
    NodeSpan(tree.nodes.front(), tree.lo, tree.hi);
    // The leaves noted the bricks they took: each one's chunk, in leaf order.
    for (int& chunk : tree.chunks) chunk = brickChunks[static_cast<size_t>(chunk)];
    return tree;
}

int MeshDeformer::BuildNodes(std::vector<int>& ids, int begin, int end, const std::vector<Brick>& bricks,
    const std::vector<Vector3>& centres, BrickTree& tree) {
    const int self = static_cast<int>(tree.nodes.size());
    BrickNode empty;
    const float far = std::numeric_limits<float>::max();
    for (int c = 0; c < TREE_WIDTH; ++c) {
        SetChildBox(empty, c, Vector3(far, far, far), Vector3(-far, -far, -far));
        empty.child[c] = NO_CHILD;
    }
    tree.nodes.push_back(empty);
    // Halved, then each half halved: four pieces of about a quarter each.
    const int count = end - begin;
    int cuts[TREE_WIDTH + 1];
    for (int c = 0; c <= TREE_WIDTH; ++c) cuts[c] = begin + count * c / TREE_WIDTH;
    if (count > TREE_WIDTH) {
        SortAcrossLongestSide(ids, begin, end, cuts[2], centres);
        SortAcrossLongestSide(ids, begin, cuts[2], cuts[1], centres);
        SortAcrossLongestSide(ids, cuts[2], end, cuts[3], centres);
    }
    for (int c = 0; c < TREE_WIDTH; ++c)
        if (cuts[c + 1] > cuts[c]) BuildChild(ids, cuts[c], cuts[c + 1], bricks, centres, tree, self, c);
    return self;
}

void MeshDeformer::BuildChild(std::vector<int>& ids, int begin, int end, const std::vector<Brick>& bricks,
    const std::vector<Vector3>& centres, BrickTree& tree, int node, int lane) {
    Vector3 lo, hi;
    int child;
    if (end - begin == 1) {
        const int id = ids[static_cast<size_t>(begin)];
        const Brick& brick = bricks[static_cast<size_t>(id)];
        BrickSpan(brick, lo, hi);
        child = ~static_cast<int>(tree.bricks.size());
        tree.bricks.push_back(brick);
        tree.chunks.push_back(id);  // the brick's place in `bricks` until the tree is done
    } else {
        child = BuildNodes(ids, begin, end, bricks, centres, tree);
        NodeSpan(tree.nodes[static_cast<size_t>(child)], lo, hi);
    }
    BrickNode& parent = tree.nodes[static_cast<size_t>(node)];
    SetChildBox(parent, lane, lo, hi);
    parent.child[lane] = child;
}

std::vector<DeformChunk> MeshDeformer::BuildChunks(const ChunkingInput& input) {
    const std::vector<Vector3>& vertices = input.vertices;
    const int count = static_cast<int>(vertices.size());
    std::vector<DeformChunk> chunks;
    const int n = input.cells;
    if (n <= 1) {
        DeformChunk all;
        all.chunkBounds = input.baseBounds;
        all.vertexIndexes.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) all.vertexIndexes[static_cast<size_t>(i)] = i;
        chunks.push_back(std::move(all));
        return chunks;
    }

    // Grown a little so that vertices on the faces fall inside a cell.
    const Vector3 size = input.meshBounds.size() * 1.01f;
    const Vector3 cell = size / static_cast<float>(n);
    const Vector3 first = input.meshBounds.center + size / 2.0f - cell / 2.0f;

    std::vector<int> unplaced(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) unplaced[static_cast<size_t>(i)] = i;
    std::vector<int> left;
    for (int ix = 0; ix < n && !unplaced.empty(); ++ix)
        for (int iy = 0; iy < n && !unplaced.empty(); ++iy)
            for (int iz = 0; iz < n && !unplaced.empty(); ++iz) {
                const Vector3 centre(first.x - cell.x * static_cast<float>(ix), first.y - cell.y * static_cast<float>(iy),
                    first.z - cell.z * static_cast<float>(iz));
                DeformChunk chunk;
                chunk.chunkBounds = Bounds(centre, cell);
                left.clear();
                for (int index : unplaced) {
                    if (chunk.chunkBounds.Contains(vertices[static_cast<size_t>(index)]))
                        chunk.vertexIndexes.push_back(index);
                    else
                        left.push_back(index);
                }
                if (chunk.vertexIndexes.empty()) continue;
                chunks.push_back(std::move(chunk));
                unplaced.swap(left);
            }

    // Too full chunks give way to their pieces, which go to the end in the same order.
    std::vector<DeformChunk> kept, pieces;
    for (DeformChunk& chunk : chunks) {
        if (static_cast<int>(chunk.vertexIndexes.size()) > input.maxVerts) {
            std::vector<DeformChunk> split = SplitChunk(chunk, vertices, input.maxVerts, 0);
            for (DeformChunk& piece : split) pieces.push_back(std::move(piece));
        } else {
            kept.push_back(std::move(chunk));
        }
    }
    for (DeformChunk& piece : pieces) kept.push_back(std::move(piece));
    return kept;
}

std::vector<DeformChunk> MeshDeformer::SplitChunk(const DeformChunk& chunk) const {
    return SplitChunk(chunk, currentVertices, maxVertsPerChunk, 0);
}

namespace {
bool AllAtOnePosition(const DeformChunk& chunk, const std::vector<Vector3>& vertices) {
    if (chunk.vertexIndexes.empty()) return true;
    const Vector3& p0 = vertices[static_cast<size_t>(chunk.vertexIndexes.front())];
    for (int index : chunk.vertexIndexes) {
        const Vector3& p = vertices[static_cast<size_t>(index)];
        if (p.x != p0.x || p.y != p0.y || p.z != p0.z) return false;
    }
    return true;
}
}  // namespace

std::vector<DeformChunk> MeshDeformer::SplitChunk(
    const DeformChunk& chunk, const std::vector<Vector3>& vertices, int maxVerts, int depth) {
    const Vector3 size = chunk.chunkBounds.size();
    int axis = 0;
    if (size.y > size[axis]) axis = 1;
    if (size.z > size[axis]) axis = 2;
    const float s = size[axis];

    Vector3 halfSize = size;
    halfSize[axis] = s / 1.8f;
    Vector3 offset;
    offset[axis] = s / 4.0f;
    DeformChunk a, b;
    a.chunkBounds = Bounds(chunk.chunkBounds.center + offset, halfSize);
    b.chunkBounds = Bounds(chunk.chunkBounds.center - offset, halfSize);
    for (int index : chunk.vertexIndexes) {
        if (a.chunkBounds.Contains(vertices[static_cast<size_t>(index)]))
            a.vertexIndexes.push_back(index);
        else
            b.vertexIndexes.push_back(index);
    }

    // A split that parts nothing cannot help when the vertices share one position, nor after many
    // splits: the chunk stays as it is.
    const bool partedNothing = a.vertexIndexes.empty() || b.vertexIndexes.empty();
    if (partedNothing && (depth >= MAX_SPLIT_DEPTH || AllAtOnePosition(chunk, vertices))) return {chunk};

    std::vector<DeformChunk> result;
    result.push_back(std::move(a));
    result.push_back(std::move(b));
    bool splitA = false, splitB = false;
    if (static_cast<int>(result[0].vertexIndexes.size()) > maxVerts) {
        std::vector<DeformChunk> pieces = SplitChunk(result[0], vertices, maxVerts, depth + 1);
        for (DeformChunk& piece : pieces) result.push_back(std::move(piece));
        splitA = true;
    }
    if (static_cast<int>(result[1].vertexIndexes.size()) > maxVerts) {
        std::vector<DeformChunk> pieces = SplitChunk(result[1], vertices, maxVerts, depth + 1);
        for (DeformChunk& piece : pieces) result.push_back(std::move(piece));
        splitB = true;
    }
    // Indexes shift as the halves go: B first.
    if (splitB) result.erase(result.begin() + 1);
    if (splitA) result.erase(result.begin());
    result.erase(
        std::remove_if(result.begin(), result.end(), [](const DeformChunk& c) { return c.vertexIndexes.empty(); }), result.end());
    return result;
}

std::vector<int> MeshDeformer::ChunksInRange(const Vector3& localPoint, float reach) const {
    const float side = 2.1f * reach;
    const Bounds search(localPoint, Vector3(side, side, side));
    std::vector<int> inRange;
    for (size_t i = 0; i < deformChunks.size(); ++i)
        if (deformChunks[i].chunkBounds.Intersects(search)) inRange.push_back(static_cast<int>(i));
    if (minChunksCubed <= 1 && inRange.empty() && !deformChunks.empty()) inRange.push_back(0);
    return inRange;
}

void MeshDeformer::DeformMesh(const Vector3& deformPoint, const Vector3& relativeVelocity) {
    if (startTimer > 0.0f) return;
    // The chunks are read below: the chunking must be over.
    JoinPreThread();
    if (relativeVelocity.magnitude() < minMaxCollisionVelocity.x || deformChunks.empty()) return;
    MeshFilter* filter = _filter.get();
    if (!filter) return;

    Vector3 v = Vector3::ClampMagnitude(relativeVelocity, minMaxCollisionVelocity.y);
    v = RemapVector3(v, minMaxCollisionVelocity.x, minMaxCollisionVelocity.y, minMaxDeformationRange.x, minMaxDeformationRange.y);
    Transform* space = filter->transform();
    // The job gets its settings here, so that the main thread may change them while it runs.
    const Matrix4x4 toLocal = space->worldToLocalMatrix();  // once for the point and the push
    const Blow blow = MakeBlow(
        toLocal.MultiplyPoint3x4(deformPoint), toLocal.MultiplyVector(v), deformationClampValue, limitDeformationToChunks);

    // One job at a time per deformer (and the last one's boxes are read here).
    JoinThread();
    if (TreeUsable() && !_bricksBehind && SqrDistanceToBox(blow.point, _tree.lo, _tree.hi) > blow.skipBeyond)
        return;  // out of reach of every vertex
    if (UseRuntimeThreading)
        thread = std::thread([this, blow] { Deform(blow); });
    else
        Deform(blow);
}

MeshDeformer::Blow MeshDeformer::MakeBlow(
    const Vector3& deformPoint, const Vector3& relativeVelocity, float clampValue, bool limit) {
    Blow blow;
    blow.point = deformPoint;
    blow.push = relativeVelocity;
    blow.reach = relativeVelocity.magnitude();
    // A little over the reach, so that rounding never skips a vertex the exact test would move.
    blow.skipBeyond = blow.reach * blow.reach * 1.0001f;
    blow.clampValue = clampValue;
    // No vertex moves by more than the reach: below the limit nothing is clamped.
    blow.clamped = blow.reach >= clampValue * 0.9999f;
    blow.limit = limit;
    return blow;
}

int MeshDeformer::VerticesWithinReach(const Vector3& localPoint, float reach) const {
    std::lock_guard<std::mutex> lock(_verticesMutex);
    if (TreeUsable() && !_bricksBehind) return CountUnder(0, MakeBlow(localPoint, Vector3(reach, 0, 0), reach, false));
    int within = 0;
    for (const Vector3& p : currentVertices) within += std::sqrt((localPoint - p).sqrMagnitude()) < reach ? 1 : 0;
    return within;
}

int MeshDeformer::CountUnder(int node, const Blow& blow) const {
    const BrickNode& box = _tree.nodes[static_cast<size_t>(node)];
    int within = 0;
    for (unsigned near = ChildrenWithin(box, blow.point, blow.skipBeyond); near; near &= near - 1) {
        const int child = box.child[std::countr_zero(near)];
        if (child >= 0) {
            within += CountUnder(child, blow);
            continue;
        }
        if (child == NO_CHILD) continue;
        const Brick& brick = _tree.bricks[static_cast<size_t>(~child)];
        for (unsigned lanes = LanesWithin(brick, blow.point, blow.skipBeyond); lanes; lanes &= lanes - 1) {
            const int k = std::countr_zero(lanes);
            const Vector3 p(brick.x[k], brick.y[k], brick.z[k]);
            within += std::sqrt((blow.point - p).sqrMagnitude()) < blow.reach ? 1 : 0;
        }
    }
    return within;
}

void MeshDeformer::DoDeformationOnThread(
    const std::vector<int>& inRangeChunkIndexes, const Vector3& deformPoint, const Vector3& relativeVelocity) {
    const Blow blow = MakeBlow(deformPoint, relativeVelocity, deformationClampValue, limitDeformationToChunks);
    std::lock_guard<std::mutex> lock(_verticesMutex);
    MoveChunks(inRangeChunkIndexes, blow);
    _bricksBehind = true;
}

void MeshDeformer::Deform(const Blow& blow) {
    std::lock_guard<std::mutex> lock(_verticesMutex);
    if (!TreeUsable()) {
        // The vertices are not those the bricks were made of: every chunk, vertex by vertex.
        std::vector<int> all(deformChunks.size());
        for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
        MoveChunks(all, blow);
        return;
    }
    if (_bricksBehind) RefreshBricks();
    if (!MoveUnder(0, blow)) return;
    NodeSpan(_tree.nodes.front(), _tree.lo, _tree.hi);
    changedMesh.store(true);
}

namespace {
// The offset of a vertex `d` from the blow's point (d below the reach), as a blow over every
// vertex gives it.
inline Vector3 Offset(const Vector3& push, float d, float reach, bool clamped, float clampValue) {
    Vector3 offset = push * (1.0f - d / reach);
    if (clamped) offset = Vector3::ClampMagnitude(offset, clampValue);
    return offset;
}
}  // namespace

bool MeshDeformer::MoveUnder(int node, const Blow& blow) {
    bool moved = false;
    for (unsigned near = ChildrenWithin(_tree.nodes[static_cast<size_t>(node)], blow.point, blow.skipBeyond); near;
         near &= near - 1) {
        const int lane = std::countr_zero(near);
        const int child = _tree.nodes[static_cast<size_t>(node)].child[lane];
        Vector3 lo, hi;
        if (child >= 0) {
            if (!MoveUnder(child, blow)) continue;
            NodeSpan(_tree.nodes[static_cast<size_t>(child)], lo, hi);
        } else if (child == NO_CHILD ||
            !MoveBrick(_tree.bricks[static_cast<size_t>(~child)], _tree.chunks[static_cast<size_t>(~child)], blow, lo, hi)) {
            continue;
        }
        // Refitted to the child as it now stands (it may shrink as well as grow).
        SetChildBox(_tree.nodes[static_cast<size_t>(node)], lane, lo, hi);
        moved = true;
    }
    return moved;
}

bool MeshDeformer::MoveBrick(Brick& brick, int chunk, const Blow& blow, Vector3& lo, Vector3& hi) {
    bool moved = false;
    for (unsigned lanes = LanesWithin(brick, blow.point, blow.skipBeyond); lanes; lanes &= lanes - 1) {
        const int k = std::countr_zero(lanes);
        const Vector3 p(brick.x[k], brick.y[k], brick.z[k]);
        const float d = std::sqrt((blow.point - p).sqrMagnitude());
        if (d >= blow.reach) continue;
        Vector3 offset = Offset(blow.push, d, blow.reach, blow.clamped, blow.clampValue);
        if (blow.limit && static_cast<size_t>(chunk) < deformChunks.size())
            offset = deformChunks[static_cast<size_t>(chunk)].chunkBounds.ClosestPoint(p + offset) - p;
        const Vector3 to = p + offset;
        brick.x[k] = to.x;
        brick.y[k] = to.y;
        brick.z[k] = to.z;
        currentVertices[static_cast<size_t>(brick.index[k])] = to;
        moved = true;
    }
    if (moved) BrickSpan(brick, lo, hi);
    return moved;
}

void MeshDeformer::MoveChunks(const std::vector<int>& chunkIndexes, const Blow& blow) {
    for (int chunkIndex : chunkIndexes) {
        if (chunkIndex < 0 || static_cast<size_t>(chunkIndex) >= deformChunks.size()) continue;
        const DeformChunk& chunk = deformChunks[static_cast<size_t>(chunkIndex)];
        for (int index : chunk.vertexIndexes) {
            if (index < 0 || static_cast<size_t>(index) >= currentVertices.size()) continue;
            Vector3& vertex = currentVertices[static_cast<size_t>(index)];
            const Vector3 p = vertex;
            const float d = std::sqrt((blow.point - p).sqrMagnitude());
            if (d >= blow.reach) continue;
            Vector3 offset = Offset(blow.push, d, blow.reach, blow.clamped, blow.clampValue);
            if (blow.limit) offset = chunk.chunkBounds.ClosestPoint(p + offset) - p;
            vertex = p + offset;
            changedMesh.store(true);
        }
    }
}

void MeshDeformer::RefreshBricks() {
    for (Brick& brick : _tree.bricks)
        for (int k = 0; k < BRICK_VERTICES; ++k) {
            if (brick.index[k] < 0) continue;
            const Vector3& p = currentVertices[static_cast<size_t>(brick.index[k])];
            brick.x[k] = p.x;
            brick.y[k] = p.y;
            brick.z[k] = p.z;
        }
    // Children come after their parents: from the last box back, each is refitted after its children.
    for (size_t n = _tree.nodes.size(); n-- > 0;) {
        BrickNode& node = _tree.nodes[n];
        for (int c = 0; c < TREE_WIDTH; ++c) {
            const int child = node.child[c];
            if (child == NO_CHILD) continue;
            Vector3 lo, hi;
            if (child >= 0)
                NodeSpan(_tree.nodes[static_cast<size_t>(child)], lo, hi);
            else
                BrickSpan(_tree.bricks[static_cast<size_t>(~child)], lo, hi);
            SetChildBox(node, c, lo, hi);
        }
    }
    NodeSpan(_tree.nodes.front(), _tree.lo, _tree.hi);
    _bricksBehind = false;
}

}  // namespace Tavrin
