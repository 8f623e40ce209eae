#pragma once
// A small convex hull of a mesh, for the collider of a cut piece: a flying piece needs a convex
// collider, and a hull of a few dozen corners keeps its contacts cheap. The hull is a Mesh (one
// sub-mesh of outward-facing triangles over the corners) to put in MeshCollider::sharedMesh with
// convex = true. A hull with too many corners keeps some of them, chosen greedily (each round adds
// the corner farthest outside each face of the hull chosen so far), so the small hull lies inside
// the full one and follows it where it stands out most.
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
