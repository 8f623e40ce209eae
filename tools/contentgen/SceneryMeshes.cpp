/*
 * Builds a closed cylinder centred on the origin and writes it as a GLB file. Disc lays down the
 * side first and then the two caps, all in submesh 0, and GenerateSceneryMeshes encodes the
 * result.
 */
#include "SceneryMeshes.h"

#include <cmath>

#include "Geometry.h"
#include "Glb.h"

namespace contentgen {

namespace {
constexpr float PI = 3.14159265358979f;

// A closed cylinder around the Y axis: smooth side, flat caps, texture coordinates that wrap the
// side once and map each cap onto the unit square.
MeshData Disc(const std::string& name, float radius, float height, int segments) {
    MeshData m;
    m.name = name;
    auto& tris = m.Sub(0);
    const float top = height * 0.5f, bottom = -height * 0.5f;
    // One column more than there are segments: the last repeats the first position with u = 1, so
    // the texture does not run backwards across the seam.
    for (int i = 0; i <= segments; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(segments);
        float a = t * 2.0f * PI;
        V3 n(std::sin(a), 0, std::cos(a));
        m.Add(V3(n.x * radius, bottom, n.z * radius), n, t, 0);
        m.Add(V3(n.x * radius, top, n.z * radius), n, t, 1);
    }
    for (int i = 0; i < segments; ++i) {
        // Each column added bottom then top, so segment 0 uses vertices 0 to 3.
        uint32_t b0 = static_cast<uint32_t>(2 * i), t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        // Faces outwards (left-handed: cross(b - a, c - a) along the normal).
        tris.insert(tris.end(), {b0, t0, t1, b0, t1, b1});
    }
    // Caps have their own vertices because their normals point straight up or down.
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap == 0 ? top : bottom;
        V3 n(0, cap == 0 ? 1.0f : -1.0f, 0);
        uint32_t centre = m.Add(V3(0, y, 0), n, 0.5f, 0.5f);
        uint32_t first = static_cast<uint32_t>(m.vertices.size());
        for (int i = 0; i <= segments; ++i) {
            float a = static_cast<float>(i) / static_cast<float>(segments) * 2.0f * PI;
            float s = std::sin(a), c = std::cos(a);
            m.Add(V3(s * radius, y, c * radius), n, 0.5f + 0.5f * s, 0.5f + 0.5f * c);
        }
        // The bottom cap swaps a and b to face downwards.
        for (int i = 0; i < segments; ++i) {
            uint32_t a = first + static_cast<uint32_t>(i), b = a + 1;
            if (cap == 0)
                tris.insert(tris.end(), {centre, a, b});
            else
                tris.insert(tris.end(), {centre, b, a});
        }
    }
    return m;
}
}  // namespace

bool GenerateSceneryMeshes(const std::string& resourcesDir, std::string& error) {
    // Spans y from -0.15 to 0.15, with 198 vertices and 192 triangles.
    MeshData platform = Disc("Platform", 3.5f, 0.3f, 48);
    return WriteFile(resourcesDir + "/Background/Meshes/Platform.glb", EncodeGlb(platform), error);
}

}  // namespace contentgen
