#pragma once
// Triangle mesh data: vertices with normals, texture coordinates and colours, and sub-meshes of
// triangles (one material each). Shared by renderers, colliders, deformation and slicing.
// Whoever changes the data calls MarkModified(), which bumps `version()` so that GPU buffers and
// collision shapes built from the mesh know to rebuild.
//
// A mesh may carry simpler versions of itself for when it is drawn small (levels of detail): each
// is drawn instead of the mesh while the mesh's bounds cover at most so many pixels across on the
// screen. Small objects drawn by the dozen (stuck weapons, debris) then cost the rasteriser a few
// dozen triangles each rather than hundreds it cannot show.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Bounds.h"
#include "platform/math/Color.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/resources/Asset.h"

namespace platform {

struct MeshSkin;

class Mesh : public Asset {
public:
    // Loaded from glTF 2.0 (.glb, or .gltf with its buffers beside it): every primitive of the file's
    // first mesh becomes a sub-mesh, in order.
    static std::vector<std::string> Extensions() { return {".glb", ".gltf"}; }
    // Templates keep a mesh's path and their copies load it: a catalogue names hundreds of meshes
    // and a level draws a few dozen of them.
    static constexpr bool LOADED_WHEN_NEEDED = true;
    static std::shared_ptr<Mesh> LoadFile(const std::string& file, const std::string& resourcePath, std::string& error);

    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;  // empty or one per vertex
    std::vector<Vector2> uv;  // empty or one per vertex
    std::vector<Color> colors;  // empty or one per vertex
    // Joints, weights and blend shapes when the file has them (MeshSkin.h); shared by copies.
    std::shared_ptr<const MeshSkin> skin;

    int vertexCount() const { return static_cast<int>(vertices.size()); }
    int subMeshCount() const { return static_cast<int>(_subMeshes.size()); }
    void SetSubMeshCount(int count);
    // Triangles of one sub-mesh: three vertex indices each.
    const std::vector<int>& GetTriangles(int subMesh) const;
    void SetTriangles(std::vector<int> triangles, int subMesh);
    // Every sub-mesh's triangles, in order.
    std::vector<int> triangles() const;
    int triangleCount() const;

    const Bounds& bounds() const { return _bounds; }
    void RecalculateBounds();
    // Smooth normals from the triangles (area-weighted); vertices that are not shared stay flat.
    void RecalculateNormals();
    // Checks indices and array sizes; false with the reason when the data is inconsistent.
    bool Validate(std::string& error) const;
    void Clear();

    // A deep copy (a renderer's private copy of a shared mesh).
    std::shared_ptr<Mesh> Clone() const;

    uint64_t version() const { return _version; }
    // Also drops the simpler versions: they were made from the data as it was.
    void MarkModified();

    // A simpler version, drawn while the mesh's bounds span at most `maxPixels` on the screen. It
    // must have as many sub-meshes as this mesh (each keeps its material) and the same vertex
    // attributes; false with the reason otherwise. A copy (Clone) carries no simpler versions, since
    // whoever copies a mesh means to change it.
    bool AddDetailLevel(std::shared_ptr<const Mesh> simpler, float maxPixels, std::string& error);
    struct DetailLevel {
        std::shared_ptr<const Mesh> mesh;
        float maxPixels = 0.0f;
    };
    // Simplest first (smallest `maxPixels`): the version to draw is the first whose limit holds,
    // else this mesh.
    const std::vector<DetailLevel>& detailLevels() const { return _detailLevels; }

private:
    std::vector<std::vector<int>> _subMeshes;
    std::vector<DetailLevel> _detailLevels;
    Bounds _bounds;
    uint64_t _version = 1;
};

}  // namespace platform
