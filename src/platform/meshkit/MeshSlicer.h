#pragma once
// Cuts a mesh in two along a plane and closes each cut with a cap, so that a closed solid comes out
// as two closed solids whose volumes add up to the original.
//
// The plane is in the mesh's own (local) space; LocalPlane turns a world plane into it. Triangles
// that cross the plane are split, the new vertices interpolating position, normal, texture
// coordinate and colour along the crossed edge. Triangles lying in the plane go to the piece they
// face away from (a face looking along +normal closes the negative piece). Both pieces keep every
// sub-mesh of the input, in order and with the same index (empty where a piece has none of it), and
// get one more sub-mesh at the end, numbered `capSubMesh` (= the input's sub-mesh count), holding
// the caps: the caller gives that sub-mesh the cut material. Cap vertices have their own normal
// (+normal on the negative piece, -normal on the positive one), planar texture coordinates (metres
// along two axes of the plane times `capUvScale`) and, when the mesh has colours, white.
//
// Caps: the piece's open edges in the plane are chained into loops (cut points welded by position
// within `weldTolerance`), loops are sorted into outlines and holes by how deeply they nest, and
// each outline is triangulated with its holes (CapTriangulator). Concave sections and sections with
// openings (a door with its window) are handled, and so are sections that touch themselves (an
// opening's corner on the plane): where the mesh only touches the plane along an edge, a piece can
// come out as two solids meeting at that edge, still closed.
//
// Bad input never crashes or hangs: the result says what is wrong (`error`, and `message` naming the
// mesh and the vertex or value), and the pieces are empty unless documented otherwise below.
//
// Thread-safe: Slice reads only its arguments and writes only its result, so it may run on any
// thread (SliceWorker runs it on a worker).
#include <memory>
#include <string>

#include "platform/math/Matrix4x4.h"
#include "platform/math/Plane.h"
#include "platform/render/Mesh.h"

namespace platform {

enum class SliceError {
    None,  // sliced: both pieces have triangles
    EmptyMesh,  // the mesh has no triangles
    InvalidMesh,  // array sizes or indices are inconsistent (Mesh::Validate's reason)
    NonFiniteVertex,  // a vertex a triangle uses is NaN or infinite
    InvalidPlane,  // the plane's normal or distance is NaN or infinite, or the normal is zero
    PlaneMissesMesh,  // the whole mesh lies on one side (touching the plane counts as one side):
    // that piece is a copy of the mesh (with an empty cap sub-mesh), the other is empty
    OpenSection,  // the cut does not close into loops (the mesh is open where it is cut); see
    // OpenSections for what happens then
};

// What to do when some cut edges do not chain into closed loops (an open mesh cut across its hole).
enum class OpenSections {
    Refuse,  // no slice: error OpenSection, both pieces empty (the default: a part that is not a
    // closed solid gives pieces that are not either)
    SliceUncapped  // slice anyway, capping the loops that close; error OpenSection is then a warning
    // beside two valid pieces, and `openChains` says how many chains were left open
};

struct SliceOptions {
    float weldTolerance = 1e-4f;  // mesh-local distance under which cut points are one point
    float capUvScale = 1.0f;  // cap texture coordinates per mesh-local unit
    OpenSections openSections = OpenSections::Refuse;
    // When above 3, each piece also gets a convex hull of at most this many corners (MeshHull) for
    // its collider; 0 builds none. Done here so the worker pays for it, not the frame.
    int hullCorners = 0;
};

struct MeshSliceResult {
    SliceError error = SliceError::None;
    std::string message;  // empty when error is None; else what and where

    // Never null. The piece on the plane's negative side (normal · p + distance < 0) and the one on
    // its positive side. Both empty when refused; one empty when the plane misses the mesh.
    std::shared_ptr<Mesh> negative;
    std::shared_ptr<Mesh> positive;
    // Convex hulls of the pieces, with at most SliceOptions::hullCorners corners; null when not asked
    // for or when the piece spans no volume. Meant as MeshCollider::sharedMesh with convex = true.
    std::shared_ptr<Mesh> negativeHull;
    std::shared_ptr<Mesh> positiveHull;

    int capSubMesh = -1;  // index of the cap sub-mesh in both pieces (the input's sub-mesh count)
    int capTriangles = 0;  // cap triangles of the negative piece (the positive one's cap covers the
        // same section; its count differs only where the mesh touches the plane)
    int capLoops = 0;  // closed loops of the section (outlines and holes)
    int capHoles = 0;  // of which holes
    int openChains = 0;  // cut edge chains that did not close

    // Both pieces have triangles (error is None, or OpenSection under SliceUncapped).
    bool sliced() const;
};

class MeshSlicer {
public:
    static MeshSliceResult Slice(const Mesh& mesh, const Plane& plane, const SliceOptions& options = {});

    // A world-space plane in the space of an object whose local-to-world matrix is `localToWorld`
    // (any scale, also non-uniform). The result's normal is unit length.
    static Plane LocalPlane(const Plane& worldPlane, const Matrix4x4& localToWorld);

    // Short names for the errors, for logs and traces: "none", "empty_mesh", ...
    static const char* ErrorName(SliceError error);
};

}  // namespace platform
