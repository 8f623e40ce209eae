#include "Brushes.h"

#include "Png.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace contentgen {
namespace {

double SmoothStep(double edge0, double edge1, double x) {
    double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Smooth periodic noise around a circle: a few sine waves with fixed phases, so the rim of a mark
// is ragged but the same at every run.
double Ragged(double angle, const double (&phases)[4]) {
    return 0.5 * std::sin(3.0 * angle + phases[0]) + 0.3 * std::sin(7.0 * angle + phases[1]) +
        0.2 * std::sin(13.0 * angle + phases[2]) + 0.1 * std::sin(23.0 * angle + phases[3]);
}

// Value noise on a lattice from an integer hash: deterministic, no generator state.
double Lattice(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<double>((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}
double ValueNoise(double x, double y) {
    int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    double fx = x - ix, fy = y - iy;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    double a = Lattice(ix, iy), b = Lattice(ix + 1, iy), c = Lattice(ix, iy + 1), d = Lattice(ix + 1, iy + 1);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

struct Picture {
    int size;
    std::vector<uint8_t> rgba;
    explicit Picture(int s) : size(s), rgba(static_cast<size_t>(s) * static_cast<size_t>(s) * 4, 0) {}
    void Set(int x, int y, double shade, double alpha) {
        uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4];
        auto byte = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
        p[0] = p[1] = p[2] = byte(shade);
        p[3] = byte(alpha);
    }
};

// A punched hole: an opaque black core, a torn dark rim, and a thin soot halo fading out.
Picture BulletHole() {
    constexpr int S = 64;
    const double phases[4] = {0.4, 2.1, 4.0, 5.3};
    Picture p(S);
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            double dx = (x + 0.5) / S * 2 - 1, dy = (y + 0.5) / S * 2 - 1;
            double r = std::hypot(dx, dy), angle = std::atan2(dy, dx);
            double rim = 0.52 + 0.08 * Ragged(angle, phases);
            double core = 0.26 + 0.03 * Ragged(angle * 2 + 1, phases);
            double halo = 0.95;
            double alpha = r < rim ? 0.92 : 0.45 * (1.0 - SmoothStep(rim, halo, r));
            alpha = std::max(alpha, 1.0 - SmoothStep(core - 0.03, core + 0.03, r));
            // Black in the hole, the brush colour on the rim, a little lighter in the soot.
            double shade = SmoothStep(core - 0.02, core + 0.1, r) * (r < rim ? 0.85 : 1.0);
            p.Set(x, y, shade, r >= 1.0 ? 0.0 : alpha);
        }
    return p;
}

// A burn: a soft, irregular blotch, darkest and densest in the middle, its edge broken by noise.
Picture Scorch() {
    constexpr int S = 128;
    const double phases[4] = {1.3, 0.2, 3.7, 2.9};
    Picture p(S);
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            double dx = (x + 0.5) / S * 2 - 1, dy = (y + 0.5) / S * 2 - 1;
            double r = std::hypot(dx, dy), angle = std::atan2(dy, dx);
            double noise = 0.6 * ValueNoise(x / 10.0, y / 10.0) + 0.4 * ValueNoise(x / 4.0 + 31, y / 4.0 + 17);
            double edge = 0.72 + 0.12 * Ragged(angle, phases) + 0.12 * (noise - 0.5);
            double alpha = (1.0 - SmoothStep(edge * 0.35, edge, r)) * (0.75 + 0.25 * noise);
            double shade = 0.35 + 0.65 * SmoothStep(0.0, edge, r);
            p.Set(x, y, shade, r >= 1.0 ? 0.0 : alpha);
        }
    return p;
}

bool Write(const std::filesystem::path& path, const Picture& picture, std::string& error) {
    std::vector<uint8_t> bytes = png::Encode(picture.size, picture.size, picture.rgba);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return error = "cannot create the folder of " + path.string() + ": " + ec.message(), false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) return error = "cannot write " + path.string(), false;
    return true;
}

}  // namespace

bool GenerateBrushes(const std::string& resourcesDir, std::string& error) {
    const std::filesystem::path dir = std::filesystem::path(resourcesDir) / "Weapons" / "Brushes";
    return Write(dir / "BulletHole.png", BulletHole(), error) && Write(dir / "Scorch.png", Scorch(), error);
}

}  // namespace contentgen
