// The generated car meshes' texture layouts: every part's faces lie apart in the unit square, so
// a mark painted where a shot lands shows there only, at about the same size on every face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Mesh.h"
#include "platform/resources/Resources.h"

namespace Tavrin {
using namespace platform;

namespace {

constexpr int RASTER = 512;

struct Layout {
    int outside = 0;  // texture coordinates outside [0,1]
    int overlapping = 0;  // raster cells covered by more than one triangle
    double textureArea = 0.0;  // of the unit square
    // Share of the surface whose texture density (texture length per metre) is below a quarter of
    // the main faces' (those of the densest tenth of the surface).
    double squeezed = 0.0;
};

float Cross2(const Vector2& a, const Vector2& b, const Vector2& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Rasterises every triangle at cell centres (a cell centre on a shared edge belongs to neither
// side) and compares each triangle's texture area with its area in space.
Layout Measure(const Mesh& mesh) {
    Layout out;
    for (const Vector2& t : mesh.uv)
        if (!(t.x >= 0.0f && t.x <= 1.0f && t.y >= 0.0f && t.y <= 1.0f)) ++out.outside;
    std::vector<uint8_t> cover(static_cast<size_t>(RASTER) * RASTER, 0);
    struct Sample {
        float density, area;
    };
    std::vector<Sample> samples;
    double spaceArea = 0.0;
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        const std::vector<int>& tris = mesh.GetTriangles(s);
        for (size_t k = 0; k + 2 < tris.size(); k += 3) {
            const size_t i[3] = {
                static_cast<size_t>(tris[k]), static_cast<size_t>(tris[k + 1]), static_cast<size_t>(tris[k + 2])};
            Vector2 a = mesh.uv[i[0]] * static_cast<float>(RASTER), b = mesh.uv[i[1]] * static_cast<float>(RASTER);
            Vector2 c = mesh.uv[i[2]] * static_cast<float>(RASTER);
            float area2 = Cross2(a, b, c);
            if (area2 < 0) {
                std::swap(b, c);
                area2 = -area2;
            }
            const float uvArea = 0.5f * area2 / static_cast<float>(RASTER * RASTER);
            const float space = 0.5f *
                Vector3::Cross(mesh.vertices[i[1]] - mesh.vertices[i[0]], mesh.vertices[i[2]] - mesh.vertices[i[0]]).magnitude();
            out.textureArea += uvArea;
            spaceArea += space;
            // Slivers a millimetre across carry no mark.
            if (space > 1e-6f) samples.push_back({std::sqrt(uvArea / space), space});
            if (area2 < 1e-9f) continue;
            // Strictly inside, by a hundredth of a cell along each edge.
            const float eps = 0.01f;
            auto edgeOk = [&](const Vector2& p, const Vector2& q, const Vector2& r) {
                return Cross2(p, q, r) > eps * (q - p).magnitude();
            };
            int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
            int x1 = std::min(RASTER - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
            int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
            int y1 = std::min(RASTER - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    Vector2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                    if (!edgeOk(a, b, p) || !edgeOk(b, c, p) || !edgeOk(c, a, p)) continue;
                    uint8_t& cell = cover[static_cast<size_t>(y) * RASTER + static_cast<size_t>(x)];
                    if (cell == 1) ++out.overlapping;
                    cell = static_cast<uint8_t>(std::min(2, cell + 1));
                }
        }
    }
    if (samples.empty()) return out;
    std::sort(samples.begin(), samples.end(), [](const Sample& l, const Sample& r) { return l.density > r.density; });
    double run = 0.0;
    float main = samples.front().density;
    for (const Sample& sample : samples) {
        run += sample.area;
        if (run >= 0.1 * spaceArea) {
            main = sample.density;
            break;
        }
    }
    for (const Sample& sample : samples)
        if (sample.density < 0.25f * main) out.squeezed += sample.area / spaceArea;
    return out;
}

}  // namespace

TEST(CarTextureLayout, EveryPartLaysItsFacesApartInTheSquare) {
    Resources::SetRoot(WY_TEST_RESOURCES);
    Resources::ClearCache();
    int cars = 0, meshes = 0;
    for (;; ++cars) {
        const std::string folder = "Vehicules/Cars/Meshes/Car" + std::to_string(cars);
        std::vector<std::string> errors;
        auto parts = Resources::LoadFolder<Mesh>(folder, &errors);
        for (const std::string& e : errors) ADD_FAILURE() << e;
        if (parts.empty()) break;
        for (const auto& [name, mesh] : parts) {
            SCOPED_TRACE(folder + "/" + name);
            ASSERT_NE(mesh, nullptr);
            ASSERT_EQ(mesh->uv.size(), mesh->vertices.size());
            ++meshes;
            Layout layout = Measure(*mesh);
            EXPECT_EQ(layout.outside, 0);
            EXPECT_EQ(layout.overlapping, 0);
            // Most of the square carries texture, and no face is squeezed far below the others.
            EXPECT_GT(layout.textureArea, 0.3);
            EXPECT_LE(layout.textureArea, 1.0);
            EXPECT_LT(layout.squeezed, 0.02);
        }
    }
    EXPECT_GE(cars, 18);
    EXPECT_GT(meshes, cars * 20);
    Resources::ClearCache();
}

}  // namespace Tavrin
