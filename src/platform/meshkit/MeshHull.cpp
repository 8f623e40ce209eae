#include "platform/meshkit/MeshHull.h"

#include <cmath>
#include <unordered_set>
#include <vector>

#include "platform/physics/BulletShapes.h"

namespace platform {
namespace {

// `count` unit directions spread evenly over the sphere (a golden-angle spiral).
std::vector<Vector3> Directions(int count) {
    std::vector<Vector3> dirs;
    dirs.reserve(static_cast<size_t>(count));
    const float golden = 3.14159265f * (3.0f - std::sqrt(5.0f));
    for (int i = 0; i < count; ++i) {
        float y = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
        float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
        float a = golden * static_cast<float>(i);
        dirs.emplace_back(r * std::cos(a), y, r * std::sin(a));
    }
    return dirs;
}

// The corner farthest along each direction (one per direction at most, so never more than count).
std::vector<Vector3> SupportPoints(const std::vector<Vector3>& corners, int count) {
    std::unordered_set<size_t> chosen;
    std::vector<Vector3> points;
    for (const Vector3& d : Directions(count)) {
        size_t best = 0;
        float bestDot = Vector3::Dot(corners[0], d);
        for (size_t i = 1; i < corners.size(); ++i) {
            float dot = Vector3::Dot(corners[i], d);
            if (dot > bestDot) bestDot = dot, best = i;
        }
        if (chosen.insert(best).second) points.push_back(corners[best]);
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
    std::vector<Vector3> corners;
    std::vector<int> triangles;
    if (!BulletShapes::ConvexHull(used, corners, triangles)) return nullptr;
    if (maxCorners >= 4 && corners.size() > static_cast<size_t>(maxCorners)) {
        std::vector<Vector3> fewer = SupportPoints(corners, maxCorners);
        std::vector<Vector3> fewerCorners;
        std::vector<int> fewerTriangles;
        if (BulletShapes::ConvexHull(fewer, fewerCorners, fewerTriangles)) {
            corners = std::move(fewerCorners);
            triangles = std::move(fewerTriangles);
        }
    }
    auto hull = std::make_shared<Mesh>();
    hull->name = mesh.name + " hull";
    hull->vertices = std::move(corners);
    hull->SetTriangles(std::move(triangles), 0);
    hull->RecalculateNormals();
    return hull;
}

}  // namespace platform
