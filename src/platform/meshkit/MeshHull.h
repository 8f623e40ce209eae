#pragma once
// A small convex hull of a mesh, for the collider of a cut piece: a flying piece needs a convex
// collider, and a hull of a few dozen corners keeps its contacts cheap. The hull is a Mesh (one
// sub-mesh, outward-facing triangles, flat normals) to put in MeshCollider::sharedMesh with
// convex = true; the collider then uses these corners as they are.
#include <cstddef>
#include <memory>

#include "platform/render/Mesh.h"

namespace platform {

class MeshHull {
public:
    static constexpr int MAX_CORNERS = 64;

    // The hull of the vertices the mesh's triangles use, with at most `maxCorners` corners (the ones
    // that stand out most); null when the mesh spans no volume (flat, a line, fewer than four points).
    static std::shared_ptr<Mesh> Build(const Mesh& mesh, int maxCorners = MAX_CORNERS);
};

}  // namespace platform
