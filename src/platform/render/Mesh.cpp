/*
 * Keeps a mesh's bounds, version and simpler versions in step with its data. The vertex arrays are
 * public, so direct edits need a MarkModified call, while the methods here that change triangles
 * or normals make it themselves. That call also drops the simpler versions, so AddDetailLevel
 * belongs after the last change. Indices are stored unchecked; Validate is what tests them against
 * the vertex count.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <atomic>

namespace platform {
namespace {
// One counter serves all meshes, so each modification takes a fresh number, even across threads.
// The first one handed out is 2, since an unmodified mesh starts at 1.
std::atomic<uint64_t> g_meshVersion{1};
}

void Mesh::SetSubMeshCount(int count) {
    _subMeshes.resize(static_cast<size_t>(std::max(0, count)));
    MarkModified();
}

const std::vector<int>& Mesh::GetTriangles(int subMesh) const {
    // A bad index gets a reference to this shared empty list, so callers can loop over the result
    // without a check.
    static const std::vector<int> none;
    if (subMesh < 0 || subMesh >= subMeshCount()) return none;
    return _subMeshes[static_cast<size_t>(subMesh)];
}

void Mesh::SetTriangles(std::vector<int> triangles, int subMesh) {
    if (subMesh < 0) return;
    // Skipped indices become empty sub-meshes: setting sub-mesh 2 of an empty mesh makes three,
    // with 0 and 1 empty.
    if (subMesh >= subMeshCount()) _subMeshes.resize(static_cast<size_t>(subMesh) + 1);
    _subMeshes[static_cast<size_t>(subMesh)] = std::move(triangles);
    MarkModified();
}

std::vector<int> Mesh::triangles() const {
    std::vector<int> all;
    for (const auto& s : _subMeshes) all.insert(all.end(), s.begin(), s.end());
    return all;
}

int Mesh::triangleCount() const {
    size_t n = 0;
    for (const auto& s : _subMeshes) n += s.size() / 3;
    return static_cast<int>(n);
}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        _bounds = Bounds(Vector3::zero(), Vector3::zero());
        return;
    }
    Vector3 lo = vertices[0], hi = vertices[0];
    for (const Vector3& v : vertices) {
        lo = Vector3::Min(lo, v);
        hi = Vector3::Max(hi, v);
    }
    _bounds.SetMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), Vector3::zero());
    for (const auto& s : _subMeshes)
        for (size_t i = 0; i + 2 < s.size(); i += 3) {
            int a = s[i], b = s[i + 1], c = s[i + 2];
            if (a < 0 || b < 0 || c < 0 || a >= vertexCount() || b >= vertexCount() || c >= vertexCount()) continue;
            // Left-handed: clockwise triangles seen from the front face the viewer.
            Vector3 n = Vector3::Cross(vertices[static_cast<size_t>(b)] - vertices[static_cast<size_t>(a)],
                vertices[static_cast<size_t>(c)] - vertices[static_cast<size_t>(a)]);
            // The cross product's length is twice the triangle's area, so adding it unnormalised
            // gives larger faces more weight: a right triangle with legs 2 and 3 adds a vector of
            // length 6.
            normals[static_cast<size_t>(a)] += n;
            normals[static_cast<size_t>(b)] += n;
            normals[static_cast<size_t>(c)] += n;
        }
    // Vertices in no valid triangle, or whose faces cancel out, have no direction to normalise and
    // point up instead.
    for (Vector3& n : normals) n = n.sqrMagnitude() > 0 ? n.normalized() : Vector3::up();
    MarkModified();
}

bool Mesh::Validate(std::string& error) const {
    size_t n = vertices.size();
    if (!normals.empty() && normals.size() != n) return error = "normals do not match the vertices", false;
    if (!uv.empty() && uv.size() != n) return error = "texture coordinates do not match the vertices", false;
    if (!colors.empty() && colors.size() != n) return error = "colours do not match the vertices", false;
    for (size_t s = 0; s < _subMeshes.size(); ++s) {
        if (_subMeshes[s].size() % 3 != 0) return error = "sub-mesh " + std::to_string(s) + " is not made of triangles", false;
        for (int i : _subMeshes[s])
            if (i < 0 || static_cast<size_t>(i) >= n)
                return error = "sub-mesh " + std::to_string(s) + " uses vertex " + std::to_string(i) + " of " + std::to_string(n),
                       false;
    }
    return true;
}

void Mesh::Clear() {
    vertices.clear();
    normals.clear();
    uv.clear();
    colors.clear();
    _subMeshes.clear();
    MarkModified();
}

std::shared_ptr<Mesh> Mesh::Clone() const {
    auto copy = std::make_shared<Mesh>(*this);
    copy->resourcePath.clear();
    // Without this the copy would keep the original's version, and anything cached by that number
    // could mistake one for the other.
    copy->MarkModified();
    return copy;
}

void Mesh::MarkModified() {
    _version = ++g_meshVersion;
    _detailLevels.clear();
    RecalculateBounds();
}

bool Mesh::AddDetailLevel(std::shared_ptr<const Mesh> simpler, float maxPixels, std::string& error) {
    const std::string what = "mesh \"" + (name.empty() ? resourcePath : name) + "\": a simpler version ";
    if (!simpler || simpler.get() == this) return error = what + "is missing", false;
    // The negated test refuses NaN along with zero and negative sizes.
    if (!(maxPixels > 0.0f)) return error = what + "needs a positive screen size", false;
    if (simpler->subMeshCount() != subMeshCount())
        return error =
                   what + "has " + std::to_string(simpler->subMeshCount()) + " sub-meshes, not " + std::to_string(subMeshCount()),
               false;
    // The same attributes draw with the same shader variants: a level switch never waits for one.
    if (simpler->normals.empty() != normals.empty() || simpler->uv.empty() != uv.empty() ||
        simpler->colors.empty() != colors.empty() || static_cast<bool>(simpler->skin) != static_cast<bool>(skin))
        return error = what + "has other vertex attributes", false;
    if (!simpler->Validate(error)) return error = what + "is broken: " + error, false;
    // Inserting before the first larger limit keeps the list ascending: with 20 and 80 present, 40
    // goes between them. An equal limit lands after the existing one.
    auto at = std::find_if(
        _detailLevels.begin(), _detailLevels.end(), [&](const DetailLevel& level) { return level.maxPixels > maxPixels; });
    _detailLevels.insert(at, DetailLevel{std::move(simpler), maxPixels});
    return true;
}

}  // namespace platform
