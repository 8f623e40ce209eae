#include "platform/meshkit/MeshHull.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/physics/BulletShapes.h"

namespace platform {
namespace {

// At most `count` of the points' hull corners, chosen greedily: the extremes along 26 directions first,
// then, round after round, for every face of the hull of those chosen the corner farthest outside
// it, farthest first, until the budget is spent or nothing is left outside. The result lies inside
// the full hull and follows it where it stands out most.
std::vector<Vector3> FewerCorners(const std::vector<Vector3>& corners, int count) {
    std::vector<char> chosen(corners.size(), 0);
    std::vector<Vector3> points;
    auto choose = [&](size_t i) {
        if (chosen[i] || points.size() >= static_cast<size_t>(count)) return;
        chosen[i] = 1;
        points.push_back(corners[i]);
    };
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            for (int z = -1; z <= 1; ++z) {
                if (x == 0 && y == 0 && z == 0) continue;
                Vector3 d(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
                size_t best = 0;
                for (size_t i = 1; i < corners.size(); ++i)
                    if (Vector3::Dot(corners[i], d) > Vector3::Dot(corners[best], d)) best = i;
                choose(best);
            }
    float extent = 0;
    for (const Vector3& p : corners) extent = std::max(extent, (p - corners[0]).magnitude());
    const float outside = extent * 1e-5f;
    std::vector<size_t> candidates(corners.size());
    for (size_t i = 0; i < candidates.size(); ++i) candidates[i] = i;
    while (points.size() < static_cast<size_t>(count)) {
        std::vector<Vector3> hull;
        std::vector<int> triangles;
        if (!BulletShapes::ConvexHull(points, hull, triangles)) break;
        size_t faces = triangles.size() / 3;
        std::vector<Vector3> normal(faces);
        std::vector<float> offset(faces);
        for (size_t f = 0; f < faces; ++f) {
            const Vector3& a = hull[static_cast<size_t>(triangles[3 * f])];
            normal[f] = Vector3::Cross(
                hull[static_cast<size_t>(triangles[3 * f + 1])] - a, hull[static_cast<size_t>(triangles[3 * f + 2])] - a)
                            .normalized();
            offset[f] = Vector3::Dot(a, normal[f]);
        }
        std::vector<float> farthest(faces, outside);
        std::vector<size_t> farthestCorner(faces, corners.size());
        // A point inside the hull stays inside as it grows: it is dropped for the next rounds.
        size_t kept = 0;
        for (size_t i : candidates) {
            if (chosen[i]) continue;
            bool out = false;
            for (size_t f = 0; f < faces; ++f) {
                float d = Vector3::Dot(corners[i], normal[f]) - offset[f];
                if (d <= outside) continue;
                out = true;
                if (d > farthest[f]) farthest[f] = d, farthestCorner[f] = i;
            }
            if (out) candidates[kept++] = i;
        }
        candidates.resize(kept);
        std::vector<size_t> round;
        for (size_t f = 0; f < faces; ++f)
            if (farthestCorner[f] < corners.size()) round.push_back(f);
        if (round.empty()) break;
        std::sort(round.begin(), round.end(), [&](size_t a, size_t b) { return farthest[a] > farthest[b]; });
        for (size_t f : round) choose(farthestCorner[f]);
    }
    return points;
}

}  // namespace

std::shared_ptr<Mesh> MeshHull::Build(const Mesh& mesh, int maxCorners) {
    std::vector<Vector3> used;
    std::vector<char> seen(mesh.vertices.size(), 0);
    for (int s = 0; s < mesh.subMeshCount(); ++s)
        for (int i : mesh.GetTriangles(s)) {
            if (i < 0 || static_cast<size_t>(i) >= mesh.vertices.size() || seen[static_cast<size_t>(i)]) continue;
            seen[static_cast<size_t>(i)] = 1;
            const Vector3& p = mesh.vertices[static_cast<size_t>(i)];
            if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) used.push_back(p);
        }
    // Many points: choose the few corners first, then the hull of those (much cheaper than the
    // full hull of every point, which a curved panel has thousands of corners on).
    if (maxCorners >= 4 && used.size() > static_cast<size_t>(maxCorners)) used = FewerCorners(used, maxCorners);
    std::vector<Vector3> corners;
    std::vector<int> triangles;
    if (!BulletShapes::ConvexHull(used, corners, triangles)) return nullptr;
    auto hull = std::make_shared<Mesh>();
    hull->name = mesh.name + " hull";
    hull->vertices = std::move(corners);
    hull->SetTriangles(std::move(triangles), 0);
    hull->RecalculateNormals();
    return hull;
}

}  // namespace platform
