#include "Geometry.h"

#include <algorithm>

namespace contentgen {

std::vector<uint32_t>& MeshData::Sub(int slot) {
    if (subMeshes.size() <= static_cast<size_t>(slot)) subMeshes.resize(static_cast<size_t>(slot) + 1);
    return subMeshes[static_cast<size_t>(slot)];
}

uint32_t MeshData::Add(const V3& p, const V3& n, float u, float v) {
    vertices.push_back(Vertex{p, n, u, v});
    return static_cast<uint32_t>(vertices.size() - 1);
}

void MeshData::Bounds(V3& lo, V3& hi) const {
    lo = hi = vertices.empty() ? V3() : vertices[0].p;
    for (const Vertex& v : vertices) {
        lo = {std::min(lo.x, v.p.x), std::min(lo.y, v.p.y), std::min(lo.z, v.p.z)};
        hi = {std::max(hi.x, v.p.x), std::max(hi.y, v.p.y), std::max(hi.z, v.p.z)};
    }
}

void MeshData::Translate(const V3& offset) {
    for (Vertex& v : vertices) v.p = v.p + offset;
}

namespace {

// Adds a flat quad a b c d (in order around it), facing away from `inside`.
void Quad(MeshData& m, int slot, const V3& a, const V3& b, const V3& c, const V3& d, const V3& inside) {
    V3 n = Cross(b - a, c - a) + Cross(c - a, d - a);
    V3 mid = (a + b + c + d) * 0.25f;
    bool flip = Dot(n, mid - inside) < 0;
    n = Normalize(flip ? -n : n);
    uint32_t i0 = m.Add(a, n, 0, 0), i1 = m.Add(b, n, 1, 0), i2 = m.Add(c, n, 1, 1), i3 = m.Add(d, n, 0, 1);
    auto& t = m.Sub(slot);
    if (flip) t.insert(t.end(), {i0, i2, i1, i0, i3, i2});
    else t.insert(t.end(), {i0, i1, i2, i0, i2, i3});
}

}  // namespace

void Grid(MeshData& m, int slot, const std::vector<float>& us, const std::vector<float>& vs,
          const std::function<V3(float, float)>& f, const V3& inside, float thickness) {
    const size_t nu = us.size(), nv = vs.size();
    std::vector<V3> p(nu * nv), n(nu * nv);
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j) p[i * nv + j] = f(us[i], vs[j]);
    for (size_t i = 0; i < nu; ++i)
        for (size_t j = 0; j < nv; ++j) {
            V3 du = p[std::min(i + 1, nu - 1) * nv + j] - p[(i > 0 ? i - 1 : 0) * nv + j];
            V3 dv = p[i * nv + std::min(j + 1, nv - 1)] - p[i * nv + (j > 0 ? j - 1 : 0)];
            n[i * nv + j] = Cross(du, dv);
        }
    // One orientation for the whole panel, from its middle.
    V3 mid = p[(nu / 2) * nv + nv / 2];
    bool flip = Dot(n[(nu / 2) * nv + nv / 2], mid - inside) < 0;
    for (V3& v : n) v = Normalize(flip ? -v : v);
    auto& t = m.Sub(slot);
    auto layer = [&](float offset, bool back) {
        uint32_t base = static_cast<uint32_t>(m.vertices.size());
        for (size_t i = 0; i < nu; ++i)
            for (size_t j = 0; j < nv; ++j) {
                V3 normal = n[i * nv + j];
                m.Add(p[i * nv + j] - normal * offset, back ? -normal : normal, us[i], vs[j]);
            }
        for (size_t i = 0; i + 1 < nu; ++i)
            for (size_t j = 0; j + 1 < nv; ++j) {
                uint32_t a = base + static_cast<uint32_t>(i * nv + j), b = a + static_cast<uint32_t>(nv), c = b + 1, d = a + 1;
                if (flip != back) t.insert(t.end(), {a, c, b, a, d, c});
                else t.insert(t.end(), {a, b, c, a, c, d});
            }
    };
    layer(0.0f, false);
    if (thickness <= 0) return;
    layer(thickness, true);
    // Borders: strips between the front and back rims, facing away from the panel's middle.
    auto edge = [&](size_t i0, size_t j0, size_t i1, size_t j1) {
        V3 a = p[i0 * nv + j0], b = p[i1 * nv + j1];
        V3 na = n[i0 * nv + j0], nb = n[i1 * nv + j1];
        V3 c = b - nb * thickness, d = a - na * thickness;
        V3 centre = mid - n[(nu / 2) * nv + nv / 2] * (thickness * 0.5f);
        // Halfway to the panel's middle: strips face outward even on curved panels.
        V3 edgeMid = (a + b) * 0.5f;
        Quad(m, slot, a, b, c, d, Lerp(centre, edgeMid, 0.5f));
    };
    for (size_t i = 0; i + 1 < nu; ++i) {
        edge(i, 0, i + 1, 0);
        edge(i, nv - 1, i + 1, nv - 1);
    }
    for (size_t j = 0; j + 1 < nv; ++j) {
        edge(0, j, 0, j + 1);
        edge(nu - 1, j, nu - 1, j + 1);
    }
}

std::vector<float> PolyParams(const std::vector<V3>& points, int n) {
    std::vector<float> lengths;
    float total = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        lengths.push_back(Length(points[i + 1] - points[i]));
        total += lengths.back();
    }
    std::vector<float> out{0.0f};
    float run = 0;
    for (float l : lengths) {
        int steps = std::max(1, static_cast<int>(std::lround(static_cast<float>(n) * l / total)));
        for (int s = 1; s <= steps; ++s) out.push_back((run + l * static_cast<float>(s) / static_cast<float>(steps)) / total);
        run += l;
    }
    out.back() = 1.0f;
    return out;
}

V3 PolyAt(const std::vector<V3>& points, float t) {
    float total = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i) total += Length(points[i + 1] - points[i]);
    float want = t * total;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        float l = Length(points[i + 1] - points[i]);
        if (want <= l + 1e-6f || i + 2 == points.size()) return Lerp(points[i], points[i + 1], l > 0 ? std::min(1.0f, want / l) : 0.0f);
        want -= l;
    }
    return points.back();
}

std::vector<float> Even(int n) {
    std::vector<float> out;
    for (int i = 0; i <= n; ++i) out.push_back(static_cast<float>(i) / static_cast<float>(n));
    return out;
}

void Block(MeshData& m, int slot, const V3 (&c)[8]) {
    V3 centre;
    for (const V3& v : c) centre = centre + v * 0.125f;
    Quad(m, slot, c[0], c[1], c[2], c[3], centre);
    Quad(m, slot, c[4], c[5], c[6], c[7], centre);
    for (int i = 0; i < 4; ++i) {
        int j = (i + 1) % 4;
        Quad(m, slot, c[i], c[j], c[j + 4], c[i + 4], centre);
    }
}

void Box(MeshData& m, int slot, const V3& o, const V3& h) {
    const V3 c[8] = {{o.x - h.x, o.y - h.y, o.z - h.z}, {o.x + h.x, o.y - h.y, o.z - h.z}, {o.x + h.x, o.y - h.y, o.z + h.z},
                     {o.x - h.x, o.y - h.y, o.z + h.z}, {o.x - h.x, o.y + h.y, o.z - h.z}, {o.x + h.x, o.y + h.y, o.z - h.z},
                     {o.x + h.x, o.y + h.y, o.z + h.z}, {o.x - h.x, o.y + h.y, o.z + h.z}};
    Block(m, slot, c);
}

void Slab(MeshData& m, int slot, const std::vector<V3>& poly, const V3& inside, float thickness) {
    V3 centre;
    for (const V3& v : poly) centre = centre + v * (1.0f / static_cast<float>(poly.size()));
    V3 n(0, 0, 0);
    for (size_t i = 0; i < poly.size(); ++i) n = n + Cross(poly[i] - centre, poly[(i + 1) % poly.size()] - centre);
    if (Dot(n, centre - inside) < 0) n = -n;
    n = Normalize(n);
    V3 lo = poly[0], hi = poly[0];
    for (const V3& v : poly) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    // Texture coordinates from the polygon's two widest axes.
    V3 size = hi - lo;
    auto uvOf = [&](const V3& v, float& u, float& w) {
        float ax[3] = {size.x > 1e-4f ? (v.x - lo.x) / size.x : 0.0f, size.y > 1e-4f ? (v.y - lo.y) / size.y : 0.0f,
                       size.z > 1e-4f ? (v.z - lo.z) / size.z : 0.0f};
        int smallest = size.x <= size.y && size.x <= size.z ? 0 : (size.y <= size.z ? 1 : 2);
        int a = smallest == 0 ? 2 : 0, b = smallest == 1 ? 2 : 1;
        u = ax[a];
        w = ax[b];
    };
    auto face = [&](float offset, bool back) {
        V3 normal = back ? -n : n;
        float u, w;
        uvOf(centre, u, w);
        uint32_t c = m.Add(centre - n * offset, normal, u, w);
        std::vector<uint32_t> ring;
        for (const V3& v : poly) {
            uvOf(v, u, w);
            ring.push_back(m.Add(v - n * offset, normal, u, w));
        }
        auto& t = m.Sub(slot);
        for (size_t i = 0; i < ring.size(); ++i) {
            uint32_t a = ring[i], b = ring[(i + 1) % ring.size()];
            V3 cr = Cross(m.vertices[a].p - m.vertices[c].p, m.vertices[b].p - m.vertices[c].p);
            if ((Dot(cr, normal) > 0)) t.insert(t.end(), {c, a, b});
            else t.insert(t.end(), {c, b, a});
        }
    };
    face(0.0f, false);
    face(thickness, true);
    V3 mid = centre - n * (thickness * 0.5f);
    for (size_t i = 0; i < poly.size(); ++i) {
        const V3& a = poly[i];
        const V3& b = poly[(i + 1) % poly.size()];
        Quad(m, slot, a, b, b - n * thickness, a - n * thickness, mid);
    }
}

void Revolve(MeshData& m, int slot, const V3& centre, const std::vector<std::pair<float, float>>& profile, int segments,
             float awayX, float awayR, float phase) {
    const float tau = 6.2831853f;
    auto at = [&](float x, float r, float angle) { return centre + V3(x, r * std::cos(angle), r * std::sin(angle)); };
    for (int s = 0; s < segments; ++s) {
        float a0 = phase + tau * static_cast<float>(s) / static_cast<float>(segments);
        float a1 = phase + tau * static_cast<float>(s + 1) / static_cast<float>(segments);
        float am = 0.5f * (a0 + a1);
        for (size_t i = 0; i + 1 < profile.size(); ++i) {
            auto [x0, r0] = profile[i];
            auto [x1, r1] = profile[i + 1];
            V3 away = at(awayX, awayR, am);
            Quad(m, slot, at(x0, r0, a0), at(x1, r1, a0), at(x1, r1, a1), at(x0, r0, a1), away);
        }
    }
}

}  // namespace contentgen
