#pragma once
// Triangulates the flat cap of a cut: a set of closed loops in the plane, some of them outlines and
// some holes, in any order and either winding. Loops are sorted by nesting (a loop inside an even
// number of others is an outline, inside an odd number a hole of the smallest outline around it),
// each hole is joined to its outline by a bridge to a visible vertex, and the joined polygon is cut
// into triangles by ear clipping. Collinear points, repeated points and nearly flat loops are
// tolerated: every loop point is kept (the cap must share the pieces' vertices), and when no clean
// ear is left the least bad one is clipped, so it always ends.
//
// Output triangles index the input points and turn counter-clockwise (positive area) in the plane's
// 2D coordinates. Thread-safe (no state).
#include <vector>

#include "platform/math/Vector2.h"

namespace platform {

class CapTriangulator {
public:
    struct Result {
        std::vector<int> triangles;  // three point indices each, counter-clockwise
        int outlines = 0;
        int holes = 0;
    };

    // `loops`: closed loops as indices into `points` (the last point joins the first; loops of
    // fewer than three points are skipped).
    static Result Triangulate(const std::vector<Vector2>& points, const std::vector<std::vector<int>>& loops);

    // Twice the signed area of a loop: positive when counter-clockwise.
    static double SignedArea2(const std::vector<Vector2>& points, const std::vector<int>& loop);
};

}  // namespace platform
