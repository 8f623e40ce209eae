#include "destruction/MeshDeformer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/debug/FrameProfiler.h"
#include "platform/debug/Log.h"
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
    _bricks.clear();
    _spans.clear();
}

void MeshDeformer::resetDeformation() {
    if (!baseMesh) return;
    WaitForJobs();
    deformChunks.clear();
    _bricks.clear();
    _spans.clear();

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
    std::vector<Span> spans;
    std::vector<ChunkBricks> bricks = BuildBricks(chunks, vertices, spans);
    std::lock_guard<std::mutex> lock(_verticesMutex);
    deformChunks = std::move(chunks);
    _bricks = std::move(bricks);
    _spans = std::move(spans);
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
}  // namespace

void MeshDeformer::SplitIntoBricks(
    std::vector<int>& order, int begin, int end, const std::vector<Vector3>& vertices, std::vector<Brick>& out) {
    Vector3 lo, hi;
    SpanOf(order, begin, end, vertices, lo, hi);
    if (static_cast<size_t>(end - begin) <= BRICK_VERTICES) {
        // In memory order, so that a brick's visit reads the vertices as they lie.
        std::sort(order.begin() + begin, order.begin() + end);
        out.push_back(Brick{lo, hi, begin, end});
        return;
    }
    const Vector3 size = hi - lo;
    int axis = 0;
    if (size.y > size[axis]) axis = 1;
    if (size.z > size[axis]) axis = 2;
    const int middle = begin + (end - begin) / 2;
    std::nth_element(order.begin() + begin, order.begin() + middle, order.begin() + end, [&](int a, int b) {
        const float pa = vertices[static_cast<size_t>(a)][axis], pb = vertices[static_cast<size_t>(b)][axis];
        return pa != pb ? pa < pb : a < b;
    });
    SplitIntoBricks(order, begin, middle, vertices, out);
    SplitIntoBricks(order, middle, end, vertices, out);
}

std::vector<MeshDeformer::ChunkBricks> MeshDeformer::BuildBricks(
    const std::vector<DeformChunk>& chunks, const std::vector<Vector3>& vertices, std::vector<Span>& spans) {
    std::vector<ChunkBricks> all(chunks.size());
    // A chunk without vertices spans nothing: no point is near it.
    const float far = std::numeric_limits<float>::max();
    spans.assign(chunks.size(), Span{Vector3(far, far, far), Vector3(-far, -far, -far)});
    for (size_t c = 0; c < chunks.size(); ++c) {
        ChunkBricks& bricks = all[c];
        bricks.count = chunks[c].vertexIndexes.size();
        for (int index : chunks[c].vertexIndexes)
            if (index >= 0 && static_cast<size_t>(index) < vertices.size()) bricks.order.push_back(index);
        if (bricks.order.empty()) continue;
        SplitIntoBricks(bricks.order, 0, static_cast<int>(bricks.order.size()), vertices, bricks.bricks);
        SpanOf(bricks.order, 0, static_cast<int>(bricks.order.size()), vertices, spans[c].lo, spans[c].hi);
    }
    return all;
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
    const Vector3 localVelocity = space->InverseTransformVector(v);
    const Vector3 localPoint = space->InverseTransformPoint(deformPoint);

    // One job at a time per deformer (and the last one's spans are read here).
    JoinThread();
    std::vector<int> inRange = ChunksWithinReach(localPoint, localVelocity.magnitude());
    if (inRange.empty()) return;
    // The job gets its settings here, so that the main thread may change them while it runs.
    const float clampValue = deformationClampValue;
    const bool limit = limitDeformationToChunks;
    if (UseRuntimeThreading) {
        thread = std::thread([this, chunks = std::move(inRange), localPoint, localVelocity, clampValue, limit] {
            Deform(chunks, localPoint, localVelocity, clampValue, limit);
        });
    } else {
        Deform(inRange, localPoint, localVelocity, clampValue, limit);
    }
}

std::vector<int> MeshDeformer::ChunksWithinReach(const Vector3& localPoint, float reach) const {
    std::vector<int> inRange;
    if (minChunksCubed <= 1) {
        if (!deformChunks.empty()) inRange.push_back(0);
        return inRange;
    }
    const float side = 2.1f * reach;
    const Bounds search(localPoint, Vector3(side, side, side));
    const float skipBeyond = reach * reach * 1.0001f;
    if (_spans.size() != deformChunks.size()) {
        // No spans to go by: the chunks' own boxes.
        for (size_t i = 0; i < deformChunks.size(); ++i)
            if (deformChunks[i].chunkBounds.Intersects(search)) inRange.push_back(static_cast<int>(i));
        return inRange;
    }
    for (size_t i = 0; i < _spans.size(); ++i)
        if (SqrDistanceToBox(localPoint, _spans[i].lo, _spans[i].hi) <= skipBeyond) inRange.push_back(static_cast<int>(i));
    return inRange;
}

void MeshDeformer::DoDeformationOnThread(
    const std::vector<int>& inRangeChunkIndexes, const Vector3& deformPoint, const Vector3& relativeVelocity) {
    Deform(inRangeChunkIndexes, deformPoint, relativeVelocity, deformationClampValue, limitDeformationToChunks);
}

void MeshDeformer::Deform(const std::vector<int>& inRangeChunkIndexes, const Vector3& deformPoint,
    const Vector3& relativeVelocity, float clampValue, bool limit) {
    const float r = relativeVelocity.magnitude();
    // A little over the reach, so that rounding never skips a vertex the exact test would move.
    const float skipBeyond = r * r * 1.0001f;
    // No vertex moves by more than the reach: below the limit nothing is clamped.
    const bool clamped = r >= clampValue * 0.9999f;
    auto move = [&](const DeformChunk& chunk, int index) -> const Vector3* {
        if (index < 0 || static_cast<size_t>(index) >= currentVertices.size()) return nullptr;
        Vector3& vertex = currentVertices[static_cast<size_t>(index)];
        const Vector3 p = vertex;
        const float squared = (deformPoint - p).sqrMagnitude();
        if (squared > skipBeyond) return nullptr;
        const float d = std::sqrt(squared);
        if (d >= r) return nullptr;
        Vector3 offset = relativeVelocity * (1.0f - d / r);
        if (clamped) offset = Vector3::ClampMagnitude(offset, clampValue);
        if (limit) offset = chunk.chunkBounds.ClosestPoint(p + offset) - p;
        vertex = p + offset;
        return &vertex;
    };
    std::lock_guard<std::mutex> lock(_verticesMutex);
    for (int chunkIndex : inRangeChunkIndexes) {
        if (chunkIndex < 0 || static_cast<size_t>(chunkIndex) >= deformChunks.size()) continue;
        const DeformChunk& chunk = deformChunks[static_cast<size_t>(chunkIndex)];
        if (static_cast<size_t>(chunkIndex) >= _bricks.size() || _spans.size() != _bricks.size() ||
            _bricks[static_cast<size_t>(chunkIndex)].count != chunk.vertexIndexes.size()) {
            for (int index : chunk.vertexIndexes) move(chunk, index);
            changedMesh.store(true);
            continue;
        }
        // Every vertex of a brick lies in its span (grown as they move): none is within reach when
        // the span is not.
        ChunkBricks& bricks = _bricks[static_cast<size_t>(chunkIndex)];
        Span& span = _spans[static_cast<size_t>(chunkIndex)];
        if (SqrDistanceToBox(deformPoint, span.lo, span.hi) > skipBeyond) continue;
        for (Brick& brick : bricks.bricks) {
            if (SqrDistanceToBox(deformPoint, brick.lo, brick.hi) > skipBeyond) continue;
            Vector3 lo = brick.lo, hi = brick.hi;
            for (int i = brick.begin; i < brick.end; ++i)
                if (const Vector3* moved = move(chunk, bricks.order[static_cast<size_t>(i)])) {
                    lo = Vector3::Min(lo, *moved);
                    hi = Vector3::Max(hi, *moved);
                }
            brick.lo = lo;
            brick.hi = hi;
            span.lo = Vector3::Min(span.lo, lo);
            span.hi = Vector3::Max(span.hi, hi);
        }
        changedMesh.store(true);
    }
}

}  // namespace Tavrin
