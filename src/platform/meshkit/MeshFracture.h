#pragma once
// Splits a thin, flat mesh (a pane of glass) into pieces that fit back together exactly.
//
// The pane's plane is found from its triangles: the normal of its largest triangle, averaged over
// every triangle facing the same way (or the opposite way). Every vertex is projected into that
// plane; the pane's outline is the convex hull of the projections (the car panes are convex
// slabs) and its thickness the spread of the vertices along the normal.
//
// Seed points are scattered over the outline (pulled towards the impact point when there is one)
// and each piece is the seed's Voronoi cell: the outline clipped by the bisector of the seed and
// every other seed. The cells tile the outline with no gap and no overlap. Each cell is extruded
// through the pane's thickness: front and back faces in sub-mesh 0 (the pane's material), the cut
// faces in sub-mesh 1 (the inside material); a side lying on the outline is the pane's own edge
// and stays in sub-mesh 0. Texture coordinates come from the pane's own faces at the same place,
// so a picture (or paint marks) on the pane shows on its pieces where it was.
//
// Iterations are relaxation steps: each one moves every seed halfway to the centre of its cell,
// which evens out slivers while keeping the pattern's pull towards the impact.
#include <memory>
#include <string>
#include <vector>

#include "platform/math/RandomGenerator.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/render/Mesh.h"

namespace platform {

class MeshFracture {
public:
    // A pane thicker than this share of the square root of its outline's area is not flat.
    static constexpr float MAX_THICKNESS_RATIO = 0.25f;
    // Most pieces one fracture makes.
    static constexpr int MAX_PIECES = 256;

    // The pane in its plane. Plane coordinates (x, y) of a point p are its offsets from `origin`
    // along `axisX` and `axisY`; its depth is the offset along `normal`.
    struct Pane {
        Vector3 origin;
        Vector3 axisX;
        Vector3 axisY;
        Vector3 normal;
        float depthMin = 0.0f;
        float depthMax = 0.0f;
        // Convex, counter-clockwise in plane coordinates, without repeated points.
        std::vector<Vector2> outline;
        float area = 0.0f;

        Vector2 ToPlane(const Vector3& point) const;
        Vector3 FromPlane(const Vector2& point, float depth) const;
        float thickness() const { return depthMax - depthMin; }
    };

    struct Settings {
        int pieces = 8;
        int iterations = 2;
        // 0: seeds anywhere on the outline; above 0: seeds within this distance of the impact point
        // (the mesh's units), so the pane cracks around the blow and keeps large pieces elsewhere.
        float radius = 0.0f;
    };

    struct Piece {
        // Vertices relative to `center`, in the mesh's space; sub-mesh 0 the faces, 1 the cut sides.
        std::shared_ptr<Mesh> mesh;
        // Middle of the piece (its cell's centroid, halfway through the thickness), in the mesh's space.
        Vector3 center;
        // The cell in the pane's plane coordinates, counter-clockwise.
        std::vector<Vector2> cell;
        float area = 0.0f;
    };

    // Finds the pane's plane, outline and thickness. False with the reason when the mesh has no
    // triangles, no area, non-finite vertices, or is not thin and flat.
    static bool FindPane(const Mesh& mesh, Pane& pane, std::string& error);

    // Splits `mesh` into pieces. `impact` (the mesh's space) pulls the crack pattern towards it; null
    // spreads the seeds evenly. Draws from `random`. False with the reason (FindPane's) on bad input;
    // `pieces` is then empty.
    static bool Split(const Mesh& mesh, const Settings& settings, const Vector3* impact, RandomGenerator& random,
        std::vector<Piece>& pieces, std::string& error);

    // The building blocks, in plane coordinates.
    static std::vector<Vector2> ConvexHull(std::vector<Vector2> points);
    // Signed area: positive for a counter-clockwise polygon.
    static float PolygonArea(const std::vector<Vector2>& polygon);
    static Vector2 PolygonCentroid(const std::vector<Vector2>& polygon);
    // True when `point` is inside the convex counter-clockwise `polygon` or within `tolerance` of it.
    static bool ConvexContains(const std::vector<Vector2>& polygon, const Vector2& point, float tolerance);
    // The Voronoi cell of every seed inside the convex `outline`, in seed order (a cell may be empty
    // when its seed repeats another).
    static std::vector<std::vector<Vector2>> VoronoiCells(const std::vector<Vector2>& outline, const std::vector<Vector2>& seeds);
    // Seeds for `count` pieces on `pane`'s outline (see Settings and Split).
    static std::vector<Vector2> PlaceSeeds(
        const Pane& pane, int count, const Vector2* impact, float radius, RandomGenerator& random);
};

}  // namespace platform
