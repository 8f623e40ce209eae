#include "destruction/MeshDeformer.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <span>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "platform/debug/FrameProfiler.h"
#include "platform/debug/Log.h"
#include "platform/math/Float4.h"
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
    _vertices = deformingMesh->vertices;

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
        WriteBackBricks();
        deformingMesh->vertices = _vertices;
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
    // Axis by axis through plain arrays (every blow remaps, and Vector3's indexing is checked).
    const float v[3] = {value.x, value.y, value.z}, u[3] = {n.x, n.y, n.z};
    float result[3];
    for (int k = 0; k < 3; ++k) {
        float t = (v[k] - u[k] * fromMagnitude1) / (u[k] * toMagnitude1 - u[k] * fromMagnitude1);
        // An axis the direction does not use (or a vector too short to have one) maps to nothing;
        // an infinite t would otherwise turn into not-a-number below.
        if (!std::isfinite(t)) t = 0.0f;
        result[k] = u[k] * fromMagnitude2 + (u[k] * toMagnitude2 - u[k] * fromMagnitude2) * t;
    }
    return Vector3(result[0], result[1], result[2]);
}

const std::vector<Vector3>& MeshDeformer::currentVertices() const {
    std::lock_guard<std::mutex> lock(_verticesMutex);
    WriteBackBricks();
    return _vertices;
}

void MeshDeformer::SetCurrentVertices(std::vector<Vector3> vertices) {
    WaitForJobs();
    std::lock_guard<std::mutex> lock(_verticesMutex);
    WriteBackBricks();  // so that no brick is left to write over the new positions
    _vertices = std::move(vertices);
    _bricksBehind = true;
}

void MeshDeformer::WriteBackBricks() const {
    if (_tree.loose) FitLooseBoxes();
    for (int id : std::span(_tree.moved.data(), _tree.movedCount)) {
        const Brick& brick = _tree.bricks[static_cast<size_t>(id)];
        BrickOwner& owner = _tree.owners[static_cast<size_t>(id)];
        // Spare lanes repeat lane 0: only the brick's own.
        for (int k = 0; k < owner.lanes; ++k)
            _vertices[static_cast<size_t>(brick.index[k])] = Vector3(brick.x[k], brick.y[k], brick.z[k]);
        owner.moved = false;
    }
    _tree.movedCount = 0;
}

void MeshDeformer::ClearChunks() {
    WaitForJobs();
    std::lock_guard<std::mutex> lock(_verticesMutex);
    WriteBackBricks();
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
        _vertices = deformingMesh->vertices;
        changedMesh.store(false);
    }
    // The collider stops colliding with the dents too.
    if (auto* collider = GetComponent<MeshCollider>(); collider && previous && collider->sharedMesh == previous)
        collider->sharedMesh = deformingMesh;
}

MeshDeformer::ChunkingInput MeshDeformer::MakeChunkingInput(const Bounds& meshBounds) const {
    ChunkingInput input;
    input.vertices = currentVertices();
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

// A brick's lanes and a node's children are worked on four at a time.
template <class Brick>
constexpr int BrickQuads = static_cast<int>(sizeof(Brick::x) / sizeof(float)) / 4;
template <class Node>
constexpr int NodeQuads = static_cast<int>(sizeof(Node::child) / sizeof(int)) / 4;

// The box spanning the brick's vertices (its spare lanes repeat lane 0, so they change nothing).
template <class Brick>
void BrickSpan(const Brick& brick, Vector3& lo, Vector3& hi) {
    Float4 loX = Load4(brick.x), loY = Load4(brick.y), loZ = Load4(brick.z);
    Float4 hiX = loX, hiY = loY, hiZ = loZ;
    for (int q = 1; q < BrickQuads<Brick>; ++q) {
        const Float4 x = Load4(brick.x + 4 * q), y = Load4(brick.y + 4 * q), z = Load4(brick.z + 4 * q);
        loX = Min4(loX, x);
        loY = Min4(loY, y);
        loZ = Min4(loZ, z);
        hiX = Max4(hiX, x);
        hiY = Max4(hiY, y);
        hiZ = Max4(hiZ, z);
    }
    const Float4 least = LeastOfEach4(loX, loY, loZ, loZ), greatest = GreatestOfEach4(hiX, hiY, hiZ, hiZ);
    lo = Vector3(least[0], least[1], least[2]);
    hi = Vector3(greatest[0], greatest[1], greatest[2]);
}

// The distances of the brick's vertices from `p`, four lanes of `quad`, computed as
// Vector3::Distance computes them (so that a test against them agrees with a look at every vertex).
template <class Brick>
inline Float4 QuadDistances(const Brick& brick, int quad, const Float4 (&p)[3]) {
    const Float4 dx = p[0] - Load4(brick.x + 4 * quad), dy = p[1] - Load4(brick.y + 4 * quad),
                 dz = p[2] - Load4(brick.z + 4 * quad);
    return Sqrt4(dx * dx + dy * dy + dz * dz);
}

// The lanes of the brick whose vertices lie within `reach` of `p`, one bit each (spare lanes too).
template <class Brick>
unsigned LanesWithin(const Brick& brick, const Float4 (&p)[3], float reach) {
    const Float4 r = Splat4(reach);
    unsigned within = 0;
    for (int q = 0; q < BrickQuads<Brick>; ++q) within |= static_cast<unsigned>(Bits4(QuadDistances(brick, q, p) < r)) << (4 * q);
    return within;
}

inline unsigned LanesUsed(int lanes) { return lanes >= 32 ? ~0u : (1u << lanes) - 1u; }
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

template <class Node>
void SetChildBox(Node& node, int lane, const Vector3& lo, const Vector3& hi) {
    node.loX[lane] = lo.x;
    node.loY[lane] = lo.y;
    node.loZ[lane] = lo.z;
    node.hiX[lane] = hi.x;
    node.hiY[lane] = hi.y;
    node.hiZ[lane] = hi.z;
}

// The box spanning all the node's children (the empty boxes of missing ones change nothing).
template <class Node>
void NodeSpan(const Node& node, Vector3& lo, Vector3& hi) {
    Float4 loX = Load4(node.loX), loY = Load4(node.loY), loZ = Load4(node.loZ);
    Float4 hiX = Load4(node.hiX), hiY = Load4(node.hiY), hiZ = Load4(node.hiZ);
    for (int q = 1; q < NodeQuads<Node>; ++q) {
        loX = Min4(loX, Load4(node.loX + 4 * q));
        loY = Min4(loY, Load4(node.loY + 4 * q));
        loZ = Min4(loZ, Load4(node.loZ + 4 * q));
        hiX = Max4(hiX, Load4(node.hiX + 4 * q));
        hiY = Max4(hiY, Load4(node.hiY + 4 * q));
        hiZ = Max4(hiZ, Load4(node.hiZ + 4 * q));
    }
    const Float4 least = LeastOfEach4(loX, loY, loZ, loZ), greatest = GreatestOfEach4(hiX, hiY, hiZ, hiZ);
    lo = Vector3(least[0], least[1], least[2]);
    hi = Vector3(greatest[0], greatest[1], greatest[2]);
}

// The children of the node whose boxes lie within sqrt(skipBeyond) of `p`, one bit each (the
// boxes of missing children are empty and never near): through each box's point nearest `p`.
template <class Node>
unsigned ChildrenWithin(const Node& node, const Float4 (&p)[3], float skipBeyond) {
    const Float4 skip = Splat4(skipBeyond);
    unsigned within = 0;
    for (int q = 0; q < NodeQuads<Node>; ++q) {
        const Float4 dx = p[0] - Min4(Max4(p[0], Load4(node.loX + 4 * q)), Load4(node.hiX + 4 * q));
        const Float4 dy = p[1] - Min4(Max4(p[1], Load4(node.loY + 4 * q)), Load4(node.hiY + 4 * q));
        const Float4 dz = p[2] - Min4(Max4(p[2], Load4(node.loZ + 4 * q)), Load4(node.hiZ + 4 * q));
        within |= static_cast<unsigned>(Bits4(dx * dx + dy * dy + dz * dz <= skip)) << (4 * q);
    }
    return within;
}
}  // namespace

void MeshDeformer::SplitIntoBricks(std::vector<int>& order, int begin, int end, const std::vector<Vector3>& vertices, int chunk,
    std::vector<Brick>& out, std::vector<BrickOwner>& owners) {
    if (end - begin <= BRICK_VERTICES) {
        // In memory order, so that a brick's vertices are written as they lie.
        std::sort(order.begin() + begin, order.begin() + end);
        Brick brick;
        for (int k = 0; k < BRICK_VERTICES; ++k) {
            const int index = order[static_cast<size_t>(begin + k < end ? begin + k : begin)];
            const Vector3& p = vertices[static_cast<size_t>(index)];
            brick.index[k] = index;
            brick.x[k] = p.x;
            brick.y[k] = p.y;
            brick.z[k] = p.z;
        }
        out.push_back(brick);
        owners.push_back({chunk, end - begin});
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
    SplitIntoBricks(order, begin, middle, vertices, chunk, out, owners);
    SplitIntoBricks(order, middle, end, vertices, chunk, out, owners);
}

MeshDeformer::BrickTree MeshDeformer::BuildBricks(const std::vector<DeformChunk>& chunks, const std::vector<Vector3>& vertices) {
    BrickTree tree;
    tree.vertexCount = vertices.size();
    std::vector<Brick> bricks;
    std::vector<BrickOwner> owners;
    std::vector<int> order;
    for (size_t c = 0; c < chunks.size(); ++c) {
        order.clear();
        for (int index : chunks[c].vertexIndexes)
            if (index >= 0 && static_cast<size_t>(index) < vertices.size()) order.push_back(index);
        if (order.empty()) continue;
        SplitIntoBricks(order, 0, static_cast<int>(order.size()), vertices, static_cast<int>(c), bricks, owners);
    }
    if (bricks.empty()) return tree;
    std::vector<int> ids(bricks.size());
    for (size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<int>(i);
    tree.nodes.reserve(bricks.size());
    tree.bricks.reserve(bricks.size());
    tree.owners.reserve(bricks.size());
    std::vector<Vector3> centres(bricks.size());
    for (size_t i = 0; i < bricks.size(); ++i) {
        Vector3 lo, hi;
        BrickSpan(bricks[i], lo, hi);
        centres[i] = (lo + hi) * 0.5f;
    }
    BuildNodes(ids, 0, static_cast<int>(ids.size()), bricks, centres, tree);
    LevelByLevel(tree.nodes);
    LinkParents(tree);
    tree.moved.resize(tree.bricks.size());
    NodeSpan(tree.nodes.front(), tree.lo, tree.hi);
    // The leaves noted the bricks they took: each one's owner, in leaf order.
    for (BrickOwner& owner : tree.owners) owner = owners[static_cast<size_t>(owner.chunk)];
    return tree;
}

void MeshDeformer::LinkParents(BrickTree& tree) {
    tree.brickParent.assign(tree.bricks.size(), -1);
    tree.nodeParent.assign(tree.nodes.size(), -1);
    tree.refit.assign(tree.nodes.size(), 0);
    for (size_t n = 0; n < tree.nodes.size(); ++n)
        for (int c = 0; c < TREE_WIDTH; ++c) {
            const int child = tree.nodes[n].child[c], place = static_cast<int>(n) * TREE_WIDTH + c;
            if (child >= 0)
                tree.nodeParent[static_cast<size_t>(child)] = place;
            else if (child != NO_CHILD)
                tree.brickParent[static_cast<size_t>(~child)] = place;
        }
}

void MeshDeformer::FitLooseBoxes() const {
    // The moved bricks' boxes, then every box above one that changed, from the last box back
    // (children come after their parents).
    size_t last = 0;
    auto fitInto = [&](int place, const Vector3& lo, const Vector3& hi) {
        const size_t parent = static_cast<size_t>(place / TREE_WIDTH);
        SetChildBox(_tree.nodes[parent], place % TREE_WIDTH, lo, hi);
        _tree.refit[parent] = 1;
        last = std::max(last, parent);
    };
    for (int id : std::span(_tree.moved.data(), _tree.movedCount)) {
        Vector3 lo, hi;
        BrickSpan(_tree.bricks[static_cast<size_t>(id)], lo, hi);
        fitInto(_tree.brickParent[static_cast<size_t>(id)], lo, hi);
    }
    for (size_t n = last + 1; n-- > 1;) {
        if (!_tree.refit[n]) continue;
        _tree.refit[n] = 0;
        Vector3 lo, hi;
        NodeSpan(_tree.nodes[n], lo, hi);
        fitInto(_tree.nodeParent[n], lo, hi);
    }
    _tree.refit[0] = 0;
    NodeSpan(_tree.nodes.front(), _tree.lo, _tree.hi);
    _tree.loose = false;
}

void MeshDeformer::LevelByLevel(std::vector<BrickNode>& nodes) {
    // Each box's place in the new order: the root, its children, theirs, and so on.
    std::vector<int> order{0}, placeOf(nodes.size());
    order.reserve(nodes.size());
    for (size_t k = 0; k < order.size(); ++k)
        for (int child : nodes[static_cast<size_t>(order[k])].child)
            if (child >= 0) order.push_back(child);
    for (size_t k = 0; k < order.size(); ++k) placeOf[static_cast<size_t>(order[k])] = static_cast<int>(k);
    std::vector<BrickNode> reordered;
    reordered.reserve(order.size());
    for (int old : order) {
        BrickNode node = nodes[static_cast<size_t>(old)];
        for (int& child : node.child)
            if (child >= 0) child = placeOf[static_cast<size_t>(child)];
        reordered.push_back(node);
    }
    nodes = std::move(reordered);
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
    // Halved, each half halved, and so on: TREE_WIDTH pieces of about equal size.
    const int count = end - begin;
    int cuts[TREE_WIDTH + 1];
    for (int c = 0; c <= TREE_WIDTH; ++c) cuts[c] = begin + count * c / TREE_WIDTH;
    if (count > TREE_WIDTH)
        for (int piece = TREE_WIDTH; piece > 1; piece /= 2)
            for (int first = 0; first < TREE_WIDTH; first += piece)
                SortAcrossLongestSide(ids, cuts[first], cuts[first + piece], cuts[first + piece / 2], centres);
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
        tree.owners.push_back({id, 0});  // the brick's place in `bricks` until the tree is done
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
    return SplitChunk(chunk, currentVertices(), maxVertsPerChunk, 0);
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
    // Once for the point and the push, and only when the object has moved since the last blow.
    const Matrix4x4& toWorld = space->localToWorldMatrix();
    if (!_toLocalKnown || std::memcmp(toWorld.m, _toWorld.m, sizeof toWorld.m) != 0) {
        _toWorld = toWorld;
        _toLocal = toWorld.inverse();
        _toLocalKnown = true;
    }
    const Matrix4x4& toLocal = _toLocal;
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
    blow.grows = !blow.clamped && !limit;
    blow.growLo = Vector3::Min(relativeVelocity, Vector3::zero());
    blow.growHi = Vector3::Max(relativeVelocity, Vector3::zero());
    const float at[3] = {deformPoint.x, deformPoint.y, deformPoint.z};
    const float push[3] = {relativeVelocity.x, relativeVelocity.y, relativeVelocity.z};
    blow.reach4 = Splat4(blow.reach);
    blow.one4 = Splat4(1.0f);
    for (int a = 0; a < 3; ++a) {
        blow.at[a] = Splat4(at[a]);
        blow.pushAt[a] = Splat4(push[a]);
    }
    return blow;
}

int MeshDeformer::VerticesWithinReach(const Vector3& localPoint, float reach) const {
    std::lock_guard<std::mutex> lock(_verticesMutex);
    if (TreeUsable() && !_bricksBehind) return CountNear(MakeBlow(localPoint, Vector3(reach, 0, 0), reach, false));
    int within = 0;
    for (const Vector3& p : _vertices) within += std::sqrt((localPoint - p).sqrMagnitude()) < reach ? 1 : 0;
    return within;
}

namespace {
// Asks for the cache lines of `size` bytes at `p` ahead of their use.
inline void Prefetch(const void* p, size_t size) {
    for (size_t offset = 0; offset < size; offset += 64) __builtin_prefetch(static_cast<const char*>(p) + offset);
}
}  // namespace

void MeshDeformer::GatherNear(const Blow& blow) const {
    // Each box and each brick is come to once at most: room for all of them, and no check on the way.
    if (_nodeVisits.size() < _tree.nodes.size()) _nodeVisits.resize(_tree.nodes.size());
    if (_brickVisits.size() < _tree.bricks.size()) _brickVisits.resize(_tree.bricks.size());
    NodeVisit* const nodes = _nodeVisits.data();
    BrickVisit* const bricks = _brickVisits.data();
    size_t nodeCount = 0, brickCount = 0;
    // The top levels lie together at the front, and nearly every blow passes through some of
    // their boxes: all fetched at once rather than a level at a time.
    Prefetch(_tree.nodes.data(), std::min(_tree.nodes.size(), TOP_NODES) * sizeof(BrickNode));
    nodes[nodeCount++] = {};
    for (size_t v = 0; v < nodeCount; ++v) {
        const BrickNode& box = _tree.nodes[static_cast<size_t>(nodes[v].node)];
        for (unsigned near = ChildrenWithin(box, blow.at, blow.skipBeyond); near; near &= near - 1) {
            const int lane = std::countr_zero(near);
            const int child = box.child[lane];
            if (child >= 0) {
                Prefetch(&_tree.nodes[static_cast<size_t>(child)], sizeof(BrickNode));
                nodes[nodeCount++] = {child, static_cast<int>(v), lane, false};
            } else if (child != NO_CHILD) {
                // The positions only: the indexes are read when the brick is written back.
                const Brick& brick = _tree.bricks[static_cast<size_t>(~child)];
                Prefetch(brick.x, sizeof brick.x);
                Prefetch(brick.y, sizeof brick.y);
                Prefetch(brick.z, sizeof brick.z);
                __builtin_prefetch(&_tree.owners[static_cast<size_t>(~child)]);
                bricks[brickCount++] = {~child, static_cast<int>(v), lane};
            }
        }
    }
    _nodesGathered = nodeCount;
    _bricksGathered = brickCount;
}

int MeshDeformer::CountNear(const Blow& blow) const {
    GatherNear(blow);
    int within = 0;
    for (const BrickVisit& visit : std::span(_brickVisits.data(), _bricksGathered)) {
        const unsigned used = LanesUsed(_tree.owners[static_cast<size_t>(visit.brick)].lanes);
        within += std::popcount(LanesWithin(_tree.bricks[static_cast<size_t>(visit.brick)], blow.at, blow.reach) & used);
    }
    return within;
}

void MeshDeformer::DoDeformationOnThread(
    const std::vector<int>& inRangeChunkIndexes, const Vector3& deformPoint, const Vector3& relativeVelocity) {
    const Blow blow = MakeBlow(deformPoint, relativeVelocity, deformationClampValue, limitDeformationToChunks);
    std::lock_guard<std::mutex> lock(_verticesMutex);
    WriteBackBricks();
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
    GatherNear(blow);
    if (!MoveGathered(blow)) return;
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

namespace {
// Grows the child box `lane` of the node by the blow's push (a plain blow, see Blow::grows).
template <class Node, class Blow>
void GrowChildBox(Node& node, int lane, const Blow& blow) {
    node.loX[lane] += blow.growLo.x;
    node.loY[lane] += blow.growLo.y;
    node.loZ[lane] += blow.growLo.z;
    node.hiX[lane] += blow.growHi.x;
    node.hiY[lane] += blow.growHi.y;
    node.hiZ[lane] += blow.growHi.z;
}

// The box kept at `lane` of `node` for what moved below it: grown by a plain blow's push, else set
// to what `span` gives, the part as it now stands (it may shrink as well as grow).
template <class Node, class Blow, class Span>
void UpdateChildBox(Node& node, int lane, const Blow& blow, Span&& span) {
    if (blow.grows) {
        GrowChildBox(node, lane, blow);
        return;
    }
    Vector3 lo, hi;
    span(lo, hi);
    SetChildBox(node, lane, lo, hi);
}
}  // namespace

bool MeshDeformer::MoveGathered(const Blow& blow) {
    bool moved = false;
    for (const BrickVisit& visit : std::span(_brickVisits.data(), _bricksGathered)) {
        if (!MoveBrick(visit.brick, blow)) continue;
        NodeVisit& parent = _nodeVisits[static_cast<size_t>(visit.parent)];
        UpdateChildBox(_tree.nodes[static_cast<size_t>(parent.node)], visit.lane, blow,
            [&](Vector3& lo, Vector3& hi) { BrickSpan(_tree.bricks[static_cast<size_t>(visit.brick)], lo, hi); });
        parent.moved = true;
        moved = true;
    }
    // Children were gathered after their parents: from the last back, each box is refitted (or
    // grown) after the boxes below it.
    for (size_t v = _nodesGathered; v-- > 1;) {
        const NodeVisit& visit = _nodeVisits[v];
        if (!visit.moved) continue;
        NodeVisit& parent = _nodeVisits[static_cast<size_t>(visit.parent)];
        UpdateChildBox(_tree.nodes[static_cast<size_t>(parent.node)], visit.lane, blow,
            [&](Vector3& lo, Vector3& hi) { NodeSpan(_tree.nodes[static_cast<size_t>(visit.node)], lo, hi); });
        parent.moved = true;
    }
    if (moved && blow.grows) _tree.loose = true;
    return moved;
}

namespace {
// Four lanes of a blow over the brick's vertices `x`, `y`, `z` at `d` from its point (their lanes
// in `in` within reach): the new positions, computed lane by lane exactly as Offset and a blow over
// every vertex compute them, and the old ones where a lane is out of reach.
struct QuadMove {
    Float4 x, y, z;
};
template <class Blow>
QuadMove MoveQuad(Float4 x, Float4 y, Float4 z, Float4 d, Mask4 in, const Blow& blow, const Float4 (*box)[3]) {
    const Float4 f = blow.one4 - d / blow.reach4;
    Float4 ox = blow.pushAt[0] * f, oy = blow.pushAt[1] * f, oz = blow.pushAt[2] * f;
    if (blow.clamped) {
        // Vector3::ClampMagnitude: longer than the limit, scaled down to it.
        const Float4 sqr = ox * ox + oy * oy + oz * oz, limit = Splat4(blow.clampValue);
        const Mask4 over = ~(sqr <= limit * limit);
        const Float4 length = Sqrt4(sqr);
        ox = Select4(over, ox / length * limit, ox);
        oy = Select4(over, oy / length * limit, oy);
        oz = Select4(over, oz / length * limit, oz);
    }
    if (box) {
        // Bounds::ClosestPoint of the moved point in the box box[0]..box[1], less the point.
        ox = Max4(box[0][0], Min4(box[1][0], x + ox)) - x;
        oy = Max4(box[0][1], Min4(box[1][1], y + oy)) - y;
        oz = Max4(box[0][2], Min4(box[1][2], z + oz)) - z;
    }
    // Out of reach, the offset is zero (and the position keeps its value).
    return {x + Masked4(in, ox), y + Masked4(in, oy), z + Masked4(in, oz)};
}
}  // namespace

bool MeshDeformer::MoveBrick(int id, const Blow& blow) {
    Brick& brick = _tree.bricks[static_cast<size_t>(id)];
    const Float4 reach = blow.reach4;
    Float4 d[BRICK_VERTICES / 4];
    unsigned within = 0;
    for (int q = 0; q < BRICK_VERTICES / 4; ++q) {
        d[q] = QuadDistances(brick, q, blow.at);
        within |= static_cast<unsigned>(Bits4(d[q] < reach)) << (4 * q);
    }
    if (!within) return false;
    BrickOwner& owner = _tree.owners[static_cast<size_t>(id)];
    // Held to the box of the chunk the brick's vertices belong to, when the blow is limited.
    Float4 box[2][3];
    const bool limited = blow.limit && static_cast<size_t>(owner.chunk) < deformChunks.size();
    if (limited) {
        const Bounds& chunkBox = deformChunks[static_cast<size_t>(owner.chunk)].chunkBounds;
        const Vector3 boxLo = chunkBox.min(), boxHi = chunkBox.max();
        for (int a = 0; a < 3; ++a) {
            box[0][a] = Splat4(boxLo[a]);
            box[1][a] = Splat4(boxHi[a]);
        }
    }
    for (int q = 0; q < BRICK_VERTICES / 4; ++q) {
        if (!((within >> (4 * q)) & 15u)) continue;
        const QuadMove to = MoveQuad(Load4(brick.x + 4 * q), Load4(brick.y + 4 * q), Load4(brick.z + 4 * q), d[q], d[q] < reach,
            blow, limited ? box : nullptr);
        Store4(brick.x + 4 * q, to.x);
        Store4(brick.y + 4 * q, to.y);
        Store4(brick.z + 4 * q, to.z);
    }
    if (!owner.moved) {
        owner.moved = true;
        _tree.moved[_tree.movedCount++] = id;
    }
    return true;
}

void MeshDeformer::MoveChunks(const std::vector<int>& chunkIndexes, const Blow& blow) {
    for (int chunkIndex : chunkIndexes) {
        if (chunkIndex < 0 || static_cast<size_t>(chunkIndex) >= deformChunks.size()) continue;
        const DeformChunk& chunk = deformChunks[static_cast<size_t>(chunkIndex)];
        for (int index : chunk.vertexIndexes) {
            if (index < 0 || static_cast<size_t>(index) >= _vertices.size()) continue;
            Vector3& vertex = _vertices[static_cast<size_t>(index)];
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
            const Vector3& p = _vertices[static_cast<size_t>(brick.index[k])];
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
