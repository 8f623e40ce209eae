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

void MeshData::Append(const MeshData& other) {
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    for (size_t s = 0; s < other.subMeshes.size(); ++s)
        for (uint32_t i : other.subMeshes[s]) Sub(static_cast<int>(s)).push_back(base + i);
    for (Chart c : other.charts) {
        c.first += base;
        charts.push_back(c);
    }
}

void MeshData::EndChart(uint32_t first, float scale) {
    const uint32_t end = static_cast<uint32_t>(vertices.size());
    if (end > first) charts.push_back(Chart{first, end - first, scale});
}

namespace {

using QuadUv = float[4][2];

// Adds a flat quad a b c d (in order around it), facing away from `inside`, with the given chart
// coordinates at its corners.
void Quad(MeshData& m, int slot, const V3& a, const V3& b, const V3& c, const V3& d, const V3& inside, const QuadUv& uv) {
    V3 n = Cross(b - a, c - a) + Cross(c - a, d - a);
    V3 mid = (a + b + c + d) * 0.25f;
    bool flip = Dot(n, mid - inside) < 0;
    n = Normalize(flip ? -n : n);
    uint32_t i0 = m.Add(a, n, uv[0][0], uv[0][1]), i1 = m.Add(b, n, uv[1][0], uv[1][1]);
    uint32_t i2 = m.Add(c, n, uv[2][0], uv[2][1]), i3 = m.Add(d, n, uv[3][0], uv[3][1]);
    auto& t = m.Sub(slot);
    if (flip)
        t.insert(t.end(), {i0, i2, i1, i0, i3, i2});
    else
        t.insert(t.end(), {i0, i1, i2, i0, i2, i3});
}

// A quad that is a chart of its own, laid flat in its plane.
void FlatQuad(MeshData& m, int slot, const V3& a, const V3& b, const V3& c, const V3& d, const V3& inside, float scale) {
    V3 n = Normalize(Cross(b - a, c - a) + Cross(c - a, d - a));
    V3 e1 = b - a;
    if (Length(e1) < 1e-9f) e1 = c - a;
    e1 = Normalize(e1 - n * Dot(e1, n));
    V3 e2 = Normalize(Cross(n, e1));
    const V3 corners[4] = {a, b, c, d};
    QuadUv uv;
    for (int k = 0; k < 4; ++k) {
        uv[k][0] = Dot(corners[k] - a, e1);
        uv[k][1] = Dot(corners[k] - a, e2);
    }
    uint32_t first = static_cast<uint32_t>(m.vertices.size());
    Quad(m, slot, a, b, c, d, inside, uv);
    m.EndChart(first, scale);
}

// Chart coordinates of an nu x nv grid of points (point (i, j) at i * nv + j), from distances along
// its lines. One direction is kept exact line by line: each line's running length, shifted to line
// up with its neighbour; across, the lines stand at their mean distance apart. Lines that stand
// apart and rise along their length cannot cross, so no two cells overlap. The direction whose
// lines differ more in length (a side cut by a wheel arch) is the exact one.
void GridLayout(const std::vector<V3>& p, size_t nu, size_t nv, std::vector<float>& gu, std::vector<float>& gv) {
    auto lineSpread = [&](bool alongV) {
        float lo = 1e30f, hi = 0.0f;
        for (size_t a = 0; a < (alongV ? nu : nv); ++a) {
            float len = 0.0f;
            for (size_t b = 1; b < (alongV ? nv : nu); ++b)
                len += alongV ? Length(p[a * nv + b] - p[a * nv + b - 1]) : Length(p[b * nv + a] - p[(b - 1) * nv + a]);
            lo = std::min(lo, len);
            hi = std::max(hi, len);
        }
        return hi / std::max(lo, 1e-6f);
    };
    const bool alongV = lineSpread(true) >= lineSpread(false);
    // Lines are numbered by `a`, the points along a line by `b`.
    const size_t na = alongV ? nu : nv, nb = alongV ? nv : nu;
    auto idx = [&](size_t a, size_t b) { return alongV ? a * nv + b : b * nv + a; };
    std::vector<float> along(nu * nv, 0.0f), across(nu * nv, 0.0f);
    for (size_t a = 0; a < na; ++a)
        for (size_t b = 1; b < nb; ++b) along[idx(a, b)] = along[idx(a, b - 1)] + Length(p[idx(a, b)] - p[idx(a, b - 1)]);
    // The way along line a at point b, from its neighbours.
    auto dirAt = [&](size_t a, size_t b) {
        size_t b0 = b > 0 ? b - 1 : 0, b1 = std::min(b + 1, nb - 1);
        return p[idx(a, b1)] - p[idx(a, b0)];
    };
    // Across: the step between neighbouring lines square to them (the offsets below take the rest).
    for (size_t b = 0; b < nb; ++b)
        for (size_t a = 1; a < na; ++a) {
            V3 step = p[idx(a, b)] - p[idx(a - 1, b)];
            V3 dir = Normalize(dirAt(a, b) + dirAt(a - 1, b));
            across[idx(a, b)] = across[idx(a - 1, b)] + Length(step - dir * Dot(step, dir));
        }
    gu.assign(nu * nv, 0.0f);
    gv.assign(nu * nv, 0.0f);
    std::vector<float>& gAcross = alongV ? gu : gv;
    std::vector<float>& gAlong = alongV ? gv : gu;
    float offset = 0.0f;
    for (size_t a = 0; a < na; ++a) {
        float mean = 0.0f;
        for (size_t b = 0; b < nb; ++b) mean += across[idx(a, b)];
        mean /= static_cast<float>(nb);
        if (a > 0) {
            // The shift that best matches the step from the previous line, along the lines.
            float shift = 0.0f;
            for (size_t b = 0; b < nb; ++b) {
                V3 dir = Normalize(dirAt(a, b) + dirAt(a - 1, b));
                shift += Dot(p[idx(a, b)] - p[idx(a - 1, b)], dir) - (along[idx(a, b)] - along[idx(a - 1, b)]);
            }
            offset += shift / static_cast<float>(nb);
        }
        for (size_t b = 0; b < nb; ++b) {
            gAcross[idx(a, b)] = mean;
            gAlong[idx(a, b)] = along[idx(a, b)] + offset;
        }
    }
}

// Chart coordinates of a grid that lies nearly flat: its points projected onto its mean plane,
// true to every shape in it (wheel arches, steps in a side's top line). False, leaving gu and gv
// alone, when the projection folds a cell over or shrinks one by much.
bool ProjectGrid(const std::vector<V3>& p, size_t nu, size_t nv, std::vector<float>& gu, std::vector<float>& gv) {
    V3 sum(0, 0, 0);
    auto cellTris = [&](size_t i, size_t j, auto&& use) {
        size_t a = i * nv + j, b = a + nv, c = b + 1, d = a + 1;
        use(a, b, c);
        use(a, c, d);
    };
    for (size_t i = 0; i + 1 < nu; ++i)
        for (size_t j = 0; j + 1 < nv; ++j)
            cellTris(i, j, [&](size_t a, size_t b, size_t c) { sum = sum + Cross(p[b] - p[a], p[c] - p[a]); });
    if (Length(sum) < 1e-9f) return false;
    const V3 n = Normalize(sum);
    V3 e1 = p[(nu - 1) * nv + nv / 2] - p[nv / 2];
    e1 = e1 - n * Dot(e1, n);
    if (Length(e1) < 1e-6f) return false;
    e1 = Normalize(e1);
    const V3 e2 = Normalize(Cross(n, e1));
    std::vector<float> u(nu * nv), v(nu * nv);
    for (size_t k = 0; k < nu * nv; ++k) {
        u[k] = Dot(p[k], e1);
        v[k] = Dot(p[k], e2);
    }
    // Projected, a triangle keeps its area times the cosine between its normal and the plane's,
    // with its sign: a fold turns it round. Slivers (where a side's top line steps) have no
    // normal to speak of; they only must not turn round.
    bool fine = true;
    for (size_t i = 0; i + 1 < nu; ++i)
        for (size_t j = 0; j + 1 < nv; ++j)
            cellTris(i, j, [&](size_t a, size_t b, size_t c) {
                V3 cr = Cross(p[b] - p[a], p[c] - p[a]);
                float area = Length(cr), flat = Dot(cr, n);
                float edge = std::max({Length(p[b] - p[a]), Length(p[c] - p[b]), Length(p[a] - p[c])});
                bool sliver = area < 0.05f * edge * edge;
                if (area > 1e-9f && (flat <= 0.0f || (!sliver && flat < 0.6f * area))) fine = false;
            });
    if (!fine) return false;
    gu = std::move(u);
    gv = std::move(v);
    return true;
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
    std::vector<float> gu, gv;
    if (!ProjectGrid(p, nu, nv, gu, gv)) GridLayout(p, nu, nv, gu, gv);
    auto& t = m.Sub(slot);
    auto layer = [&](float offset, bool back) {
        uint32_t base = static_cast<uint32_t>(m.vertices.size());
        for (size_t i = 0; i < nu; ++i)
            for (size_t j = 0; j < nv; ++j) {
                V3 normal = n[i * nv + j];
                m.Add(p[i * nv + j] - normal * offset, back ? -normal : normal, gu[i * nv + j], gv[i * nv + j]);
            }
        for (size_t i = 0; i + 1 < nu; ++i)
            for (size_t j = 0; j + 1 < nv; ++j) {
                uint32_t a = base + static_cast<uint32_t>(i * nv + j), b = a + static_cast<uint32_t>(nv), c = b + 1, d = a + 1;
                if (flip != back)
                    t.insert(t.end(), {a, c, b, a, d, c});
                else
                    t.insert(t.end(), {a, b, c, a, c, d});
            }
        m.EndChart(base, back ? HIDDEN_FACE_SCALE : 1.0f);
    };
    layer(0.0f, false);
    if (thickness <= 0) return;
    layer(thickness, true);
    // Borders: strips between the front and back rims, facing away from the panel's middle; each
    // side is one chart, unrolled along its rim.
    const V3 centre = mid - n[(nu / 2) * nv + nv / 2] * (thickness * 0.5f);
    auto border = [&](size_t i0, size_t j0, size_t di, size_t dj, size_t steps) {
        uint32_t first = static_cast<uint32_t>(m.vertices.size());
        float run = 0.0f;
        for (size_t s = 0; s < steps; ++s) {
            size_t ia = (i0 + di * s) * nv + j0 + dj * s, ib = ia + di * nv + dj;
            V3 a = p[ia], b = p[ib];
            V3 c = b - n[ib] * thickness, d = a - n[ia] * thickness;
            // Halfway to the panel's middle: strips face outward even on curved panels.
            V3 edgeMid = (a + b) * 0.5f;
            float next = run + Length(b - a);
            const QuadUv uv = {{run, 0.0f}, {next, 0.0f}, {next, thickness}, {run, thickness}};
            Quad(m, slot, a, b, c, d, Lerp(centre, edgeMid, 0.5f), uv);
            run = next;
        }
        m.EndChart(first, HIDDEN_FACE_SCALE);
    };
    border(0, 0, 1, 0, nu - 1);
    border(0, nv - 1, 1, 0, nu - 1);
    border(0, 0, 0, 1, nv - 1);
    border(nu - 1, 0, 0, 1, nv - 1);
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
        if (want <= l + 1e-6f || i + 2 == points.size())
            return Lerp(points[i], points[i + 1], l > 0 ? std::min(1.0f, want / l) : 0.0f);
        want -= l;
    }
    return points.back();
}

std::vector<float> Even(int n) {
    std::vector<float> out;
    for (int i = 0; i <= n; ++i) out.push_back(static_cast<float>(i) / static_cast<float>(n));
    return out;
}

void Block(MeshData& m, int slot, const V3 (&c)[8], float textureScale) {
    V3 centre;
    for (const V3& v : c) centre = centre + v * 0.125f;
    FlatQuad(m, slot, c[0], c[1], c[2], c[3], centre, textureScale);
    FlatQuad(m, slot, c[4], c[5], c[6], c[7], centre, textureScale);
    for (int i = 0; i < 4; ++i) {
        int j = (i + 1) % 4;
        FlatQuad(m, slot, c[i], c[j], c[j + 4], c[i + 4], centre, textureScale);
    }
}

void Box(MeshData& m, int slot, const V3& o, const V3& h, float textureScale) {
    const V3 c[8] = {{o.x - h.x, o.y - h.y, o.z - h.z}, {o.x + h.x, o.y - h.y, o.z - h.z}, {o.x + h.x, o.y - h.y, o.z + h.z},
        {o.x - h.x, o.y - h.y, o.z + h.z}, {o.x - h.x, o.y + h.y, o.z - h.z}, {o.x + h.x, o.y + h.y, o.z - h.z},
        {o.x + h.x, o.y + h.y, o.z + h.z}, {o.x - h.x, o.y + h.y, o.z + h.z}};
    Block(m, slot, c, textureScale);
}

void Slab(MeshData& m, int slot, const std::vector<V3>& poly, const V3& inside, float thickness) {
    V3 centre;
    for (const V3& v : poly) centre = centre + v * (1.0f / static_cast<float>(poly.size()));
    V3 n(0, 0, 0);
    for (size_t i = 0; i < poly.size(); ++i) n = n + Cross(poly[i] - centre, poly[(i + 1) % poly.size()] - centre);
    if (Dot(n, centre - inside) < 0) n = -n;
    n = Normalize(n);
    // Both faces are laid flat in the polygon's plane, the longest edge along u.
    V3 e1 = poly[0] - centre;
    float longest = 0.0f;
    for (size_t i = 0; i < poly.size(); ++i) {
        V3 edge = poly[(i + 1) % poly.size()] - poly[i];
        if (Length(edge) > longest) {
            longest = Length(edge);
            e1 = edge;
        }
    }
    e1 = Normalize(e1 - n * Dot(e1, n));
    V3 e2 = Normalize(Cross(n, e1));
    // The fan from the centre, triangle i between corners i and i + 1. A polygon that folds over
    // itself as seen from the centre (an edge turned round) has fan triangles lying on each other:
    // the fan then is cut into runs that turn one way and less than once round, a chart each.
    const size_t count = poly.size();
    std::vector<size_t> runStarts{0};
    float swept = 0.0f;
    bool forward = true;
    for (size_t i = 0; i < count; ++i) {
        V3 a = poly[i] - centre, b = poly[(i + 1) % count] - centre;
        V3 cr = Cross(a, b);
        float angle = std::atan2(Length(cr), Dot(a, b));
        bool turn = Dot(cr, n) > 0.0f;
        if (i == 0)
            forward = turn;
        else if (turn != forward || swept + angle > 6.2831853f + 1e-3f) {
            runStarts.push_back(i);
            swept = 0.0f;
            forward = turn;
        }
        swept += angle;
    }
    runStarts.push_back(count);
    auto face = [&](float offset, bool back) {
        V3 normal = back ? -n : n;
        auto add = [&](const V3& v) { return m.Add(v - n * offset, normal, Dot(v - centre, e1), Dot(v - centre, e2)); };
        auto& t = m.Sub(slot);
        for (size_t r = 0; r + 1 < runStarts.size(); ++r) {
            uint32_t first = static_cast<uint32_t>(m.vertices.size());
            uint32_t c = add(centre);
            // Corners of the run; a whole ring shares its first corner with its last triangle.
            const bool whole = runStarts.size() == 2;
            std::vector<uint32_t> ring;
            for (size_t i = runStarts[r]; i < runStarts[r + 1] + (whole ? 0 : 1); ++i) ring.push_back(add(poly[i % count]));
            for (size_t k = 0; k + (whole ? 0 : 1) < ring.size(); ++k) {
                uint32_t a = ring[k], b = ring[(k + 1) % ring.size()];
                V3 cr = Cross(m.vertices[a].p - m.vertices[c].p, m.vertices[b].p - m.vertices[c].p);
                if ((Dot(cr, normal) > 0))
                    t.insert(t.end(), {c, a, b});
                else
                    t.insert(t.end(), {c, b, a});
            }
            m.EndChart(first, back ? HIDDEN_FACE_SCALE : 1.0f);
        }
    };
    face(0.0f, false);
    face(thickness, true);
    V3 mid = centre - n * (thickness * 0.5f);
    for (size_t i = 0; i < poly.size(); ++i) {
        const V3& a = poly[i];
        const V3& b = poly[(i + 1) % poly.size()];
        FlatQuad(m, slot, a, b, b - n * thickness, a - n * thickness, mid, HIDDEN_FACE_SCALE);
    }
}

void Revolve(MeshData& m, int slot, const V3& centre, const std::vector<std::pair<float, float>>& profile, int segments,
    float awayX, float awayR, float phase) {
    const float tau = 6.2831853f;
    auto at = [&](float x, float r, float angle) { return centre + V3(x, r * std::cos(angle), r * std::sin(angle)); };
    // A segment mostly across the axis is flat: a ring, charted as it lies. Runs of flat segments
    // all going outwards (or all inwards) share a chart; so do runs of the others whose radii stay
    // close, unrolled around the axis at their mean radius.
    auto flat = [&](size_t i) {
        return std::fabs(profile[i + 1].first - profile[i].first) <= 0.5f * std::fabs(profile[i + 1].second - profile[i].second);
    };
    auto outwards = [&](size_t i) { return profile[i + 1].second > profile[i].second; };
    const size_t count = profile.size() < 2 ? 0 : profile.size() - 1;
    for (size_t start = 0; start < count;) {
        const bool isFlat = flat(start);
        float rLo = std::min(profile[start].second, profile[start + 1].second);
        float rHi = std::max(profile[start].second, profile[start + 1].second);
        size_t end = start + 1;
        for (; end < count && flat(end) == isFlat; ++end) {
            float lo = std::min({rLo, profile[end].second, profile[end + 1].second});
            float hi = std::max({rHi, profile[end].second, profile[end + 1].second});
            if (isFlat ? outwards(end) != outwards(start) : lo < 0.75f * hi) break;
            rLo = lo;
            rHi = hi;
        }
        // Distances along the profile, and the facets' width at the run's mean radius.
        std::vector<float> along{0.0f};
        float weighted = 0.0f;
        for (size_t i = start; i < end; ++i) {
            float len = std::hypot(profile[i + 1].first - profile[i].first, profile[i + 1].second - profile[i].second);
            weighted += len * 0.5f * (profile[i].second + profile[i + 1].second);
            along.push_back(along.back() + len);
        }
        const float meanR = along.back() > 1e-9f ? weighted / along.back() : 0.5f * (rLo + rHi);
        const float step = 2.0f * meanR * std::sin(0.5f * tau / static_cast<float>(segments));
        uint32_t first = static_cast<uint32_t>(m.vertices.size());
        for (int s = 0; s < segments; ++s) {
            float a0 = phase + tau * static_cast<float>(s) / static_cast<float>(segments);
            float a1 = phase + tau * static_cast<float>(s + 1) / static_cast<float>(segments);
            float am = 0.5f * (a0 + a1);
            for (size_t i = start; i < end; ++i) {
                auto [x0, r0] = profile[i];
                auto [x1, r1] = profile[i + 1];
                QuadUv uv;
                if (isFlat) {
                    const float corner[4][2] = {{r0, a0}, {r1, a0}, {r1, a1}, {r0, a1}};
                    for (int k = 0; k < 4; ++k) {
                        uv[k][0] = corner[k][0] * std::cos(corner[k][1]);
                        uv[k][1] = corner[k][0] * std::sin(corner[k][1]);
                    }
                } else {
                    float u0 = step * static_cast<float>(s), u1 = step * static_cast<float>(s + 1);
                    float t0 = along[i - start], t1 = along[i + 1 - start];
                    const float band[4][2] = {{u0, t0}, {u0, t1}, {u1, t1}, {u1, t0}};
                    for (int k = 0; k < 4; ++k) {
                        uv[k][0] = band[k][0];
                        uv[k][1] = band[k][1];
                    }
                }
                V3 away = at(awayX, awayR, am);
                Quad(m, slot, at(x0, r0, a0), at(x1, r1, a0), at(x1, r1, a1), at(x0, r0, a1), away, uv);
            }
        }
        m.EndChart(first, 1.0f);
        start = end;
    }
}

namespace {

// Turns a chart in its own plane to the way round its bounding box is smallest (one side of
// that box lies along an edge of the chart's convex hull), unless it is nearly so already.
void TurnToSmallestBox(MeshData& m, const Chart& chart) {
    std::vector<std::pair<float, float>> pts;
    for (uint32_t k = chart.first; k < chart.first + chart.count; ++k) pts.emplace_back(m.vertices[k].u, m.vertices[k].v);
    std::sort(pts.begin(), pts.end());
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    if (pts.size() < 3) return;
    auto turn = [](const std::pair<float, float>& o, const std::pair<float, float>& a, const std::pair<float, float>& b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    // Monotone chain.
    std::vector<std::pair<float, float>> hull(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    for (size_t i = pts.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
        hull[k++] = pts[i - 1];
    }
    hull.resize(k - 1);
    auto boxArea = [&](float c, float s) {
        float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        for (const auto& [u, v] : hull) {
            float x = c * u + s * v, y = c * v - s * u;
            lo[0] = std::min(lo[0], x);
            hi[0] = std::max(hi[0], x);
            lo[1] = std::min(lo[1], y);
            hi[1] = std::max(hi[1], y);
        }
        return (hi[0] - lo[0]) * (hi[1] - lo[1]);
    };
    const float asIs = boxArea(1.0f, 0.0f);
    float best = asIs, bc = 1.0f, bs = 0.0f;
    for (size_t i = 0; i < hull.size(); ++i) {
        const auto& a = hull[i];
        const auto& b = hull[(i + 1) % hull.size()];
        float du = b.first - a.first, dv = b.second - a.second, len = std::hypot(du, dv);
        if (len < 1e-9f) continue;
        float area = boxArea(du / len, dv / len);
        if (area < best) {
            best = area;
            bc = du / len;
            bs = dv / len;
        }
    }
    if (best >= 0.97f * asIs) return;
    for (uint32_t i = chart.first; i < chart.first + chart.count; ++i) {
        Vertex& v = m.vertices[i];
        float x = bc * v.u + bs * v.v, y = bc * v.v - bs * v.u;
        v.u = x;
        v.v = y;
    }
}

}  // namespace

void PackCharts(MeshData& m, float padding) {
    for (const Chart& chart : m.charts) TurnToSmallestBox(m, chart);
    struct Piece {
        float u0, v0;  // the chart's lowest own coordinates
        float w, h;  // its size at density 1, once turned
        bool turned;  // laid with its own v along u
    };
    std::vector<Piece> pieces;
    for (const Chart& chart : m.charts) {
        float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        for (uint32_t k = chart.first; k < chart.first + chart.count; ++k) {
            const Vertex& v = m.vertices[k];
            lo[0] = std::min(lo[0], v.u);
            lo[1] = std::min(lo[1], v.v);
            hi[0] = std::max(hi[0], v.u);
            hi[1] = std::max(hi[1], v.v);
        }
        float w = (hi[0] - lo[0]) * chart.scale, h = (hi[1] - lo[1]) * chart.scale;
        // Long sides along u, so that shelves stay low.
        bool turned = h > w;
        pieces.push_back({lo[0], lo[1], turned ? h : w, turned ? w : h, turned});
    }
    if (pieces.empty()) return;
    // Tallest first, then widest; the chart's place in the mesh settles ties.
    std::vector<size_t> order(pieces.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (pieces[a].h != pieces[b].h) return pieces[a].h > pieces[b].h;
        if (pieces[a].w != pieces[b].w) return pieces[a].w > pieces[b].w;
        return a < b;
    });
    double total = 0.0;
    float longest = 0.0f, tallest = 0.0f;
    for (const Piece& p : pieces) {
        total += static_cast<double>(p.w) * static_cast<double>(p.h);
        longest = std::max(longest, p.w);
        tallest = std::max(tallest, p.h);
    }
    // Shelves across a `width` x 1 box at `density`; false when they do not fit.
    std::vector<std::pair<float, float>> places(pieces.size());
    auto shelve = [&](float density, float width, float pad) {
        const float padU = pad * width;
        float x = padU, y = pad, shelf = 0.0f;
        for (size_t i : order) {
            float w = pieces[i].w * density, h = pieces[i].h * density;
            if (x + w + padU > width && x > padU) {
                y += shelf + pad;
                x = padU;
                shelf = 0.0f;
            }
            if (x + w + padU > width) return false;
            places[i] = {x, y};
            x += w + padU;
            shelf = std::max(shelf, h);
        }
        return y + shelf + pad <= 1.0f;
    };
    // The largest density that fits a box of the given width; negative when not even the
    // padding does.
    auto densest = [&](float width, float pad) {
        if (!shelve(0.0f, width, pad)) return -1.0f;
        float lo = 0.0f, hi = static_cast<float>(std::sqrt(static_cast<double>(width) / std::max(total, 1e-12)));
        if (longest > 0.0f) hi = std::min(hi, width / longest);
        if (tallest > 0.0f) hi = std::min(hi, 1.0f / tallest);
        for (int step = 0; step < 40; ++step) {
            float mid = 0.5f * (lo + hi);
            if (shelve(mid, width, pad))
                lo = mid;
            else
                hi = mid;
        }
        return lo;
    };
    // More charts than the padding leaves room for: less of it.
    float pad = padding;
    while (densest(1.0f, pad) < 0.0f) pad *= 0.5f;
    // Long charts: a wider box, squeezed back into the square along u, when it holds clearly more.
    float bestWidth = 1.0f, bestDensity = densest(1.0f, pad);
    double bestArea = total * static_cast<double>(bestDensity) * static_cast<double>(bestDensity);
    for (float width : {1.25f, 1.5f, 2.0f, 2.5f, 3.0f}) {
        float density = densest(width, pad);
        double area = total * static_cast<double>(density) * static_cast<double>(density) / static_cast<double>(width);
        if (area > bestArea * 1.1) {
            bestWidth = width;
            bestDensity = density;
            bestArea = area;
        }
    }
    shelve(bestDensity, bestWidth, pad);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        const Chart& chart = m.charts[i];
        const float s = chart.scale * bestDensity;
        for (uint32_t k = chart.first; k < chart.first + chart.count; ++k) {
            Vertex& v = m.vertices[k];
            float lu = (v.u - p.u0) * s, lv = (v.v - p.v0) * s;
            // A quarter turn: own v along u, own u down v.
            float u = p.turned ? lv : lu, w = p.turned ? p.h * bestDensity - lu : lv;
            v.u = std::clamp((places[i].first + u) / bestWidth, 0.0f, 1.0f);
            v.v = std::clamp(places[i].second + w, 0.0f, 1.0f);
        }
    }
}

}  // namespace contentgen
