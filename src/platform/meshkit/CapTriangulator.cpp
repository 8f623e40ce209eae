#include "platform/meshkit/CapTriangulator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {
namespace {

// Work in doubles: cut points are floats, and the tests on nearly collinear corners must not flip.
struct P2 {
    double x = 0, y = 0;
};

double Cross(const P2& a, const P2& b, const P2& c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

bool Same(const P2& a, const P2& b) { return a.x == b.x && a.y == b.y; }

// Inside or on the border of triangle abc (counter-clockwise), within `eps` of twice the area.
bool InTriangle(const P2& p, const P2& a, const P2& b, const P2& c, double eps) {
    return Cross(a, b, p) >= -eps && Cross(b, c, p) >= -eps && Cross(c, a, p) >= -eps;
}

// Even-odd test; points on the border count as neither (`onBorder` set).
bool InLoop(const P2& p, const std::vector<P2>& pts, const std::vector<int>& loop, double eps, bool& onBorder) {
    onBorder = false;
    bool inside = false;
    size_t n = loop.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const P2& a = pts[static_cast<size_t>(loop[i])];
        const P2& b = pts[static_cast<size_t>(loop[j])];
        double len = std::hypot(b.x - a.x, b.y - a.y);
        double c = Cross(a, b, p);
        if (std::fabs(c) <= eps * std::max(len, 1e-30) && p.x >= std::min(a.x, b.x) - eps && p.x <= std::max(a.x, b.x) + eps &&
            p.y >= std::min(a.y, b.y) - eps && p.y <= std::max(a.y, b.y) + eps) {
            onBorder = true;
            return false;
        }
        if ((a.y > p.y) != (b.y > p.y)) {
            double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x) inside = !inside;
        }
    }
    return inside;
}

class Triangulation {
public:
    Triangulation(const std::vector<Vector2>& points, std::vector<int>& out) : _out(out) {
        _pts.reserve(points.size());
        double lo = std::numeric_limits<double>::max(), hi = -lo;
        for (const Vector2& p : points) {
            _pts.push_back({p.x, p.y});
            lo = std::min({lo, static_cast<double>(p.x), static_cast<double>(p.y)});
            hi = std::max({hi, static_cast<double>(p.x), static_cast<double>(p.y)});
        }
        double extent = points.empty() ? 1.0 : std::max(hi - lo, 1e-9);
        _lengthEps = extent * 1e-9;
        _areaEps = extent * extent * 1e-12;
    }

    const std::vector<P2>& pts() const { return _pts; }
    double lengthEps() const { return _lengthEps; }

    // An outline (counter-clockwise) with its holes (clockwise), bridged into one polygon and clipped.
    void Fill(std::vector<int> outline, std::vector<std::vector<int>> holes) {
        std::sort(holes.begin(), holes.end(), [&](const auto& a, const auto& b) { return MaxX(a) > MaxX(b); });
        for (const auto& hole : holes) Bridge(outline, hole);
        Clip(outline);
    }

private:
    double MaxX(const std::vector<int>& loop) const {
        double m = -std::numeric_limits<double>::max();
        for (int i : loop) m = std::max(m, _pts[static_cast<size_t>(i)].x);
        return m;
    }

    // Joins `hole` into `polygon` by two coincident edges from the hole's rightmost point to a polygon
    // point it can see (the nearest edge crossed by a ray towards +x, then the reflex corner closest
    // to that ray inside the triangle so formed).
    void Bridge(std::vector<int>& polygon, const std::vector<int>& hole) {
        if (JoinAtSharedPoint(polygon, hole)) return;
        size_t mi = 0;
        for (size_t i = 1; i < hole.size(); ++i) {
            const P2& a = _pts[static_cast<size_t>(hole[i])];
            const P2& b = _pts[static_cast<size_t>(hole[mi])];
            if (a.x > b.x || (a.x == b.x && a.y < b.y)) mi = i;
        }
        const P2 m = _pts[static_cast<size_t>(hole[mi])];
        size_t n = polygon.size();
        double bestX = std::numeric_limits<double>::max();
        size_t target = n;  // polygon slot to bridge to
        for (size_t i = 0; i < n; ++i) {
            const P2& a = _pts[static_cast<size_t>(polygon[i])];
            const P2& b = _pts[static_cast<size_t>(polygon[(i + 1) % n])];
            if ((a.y > m.y) == (b.y > m.y) && a.y != m.y && b.y != m.y) continue;
            if (a.y == b.y) {
                if (a.y != m.y) continue;
                // Along the ray: its nearer end is the crossing.
                for (size_t k : {i, (i + 1) % n}) {
                    const P2& q = _pts[static_cast<size_t>(polygon[k])];
                    if (q.x >= m.x && q.x < bestX) bestX = q.x, target = k;
                }
                continue;
            }
            double x = a.x + (m.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x < m.x || x >= bestX) continue;
            bestX = x;
            if (x == a.x && a.y == m.y)
                target = i;
            else if (x == b.x && b.y == m.y)
                target = (i + 1) % n;
            else
                target = a.x > b.x ? i : (i + 1) % n;
        }
        if (target == n)
            target = Nearest(polygon, m);
        else
            target = ClosestReflexInside(polygon, m, P2{bestX, m.y}, target);
        target = SlotFacing(polygon, target, m);

        std::vector<int> joined;
        joined.reserve(polygon.size() + hole.size() + 2);
        joined.insert(joined.end(), polygon.begin(), polygon.begin() + static_cast<long>(target) + 1);
        for (size_t k = 0; k <= hole.size(); ++k) joined.push_back(hole[(mi + k) % hole.size()]);
        joined.insert(joined.end(), polygon.begin() + static_cast<long>(target), polygon.end());
        polygon = std::move(joined);
    }

    // A hole that touches the polygon at a point needs no bridge: the polygon goes round the hole
    // from that point and comes back to it.
    bool JoinAtSharedPoint(std::vector<int>& polygon, const std::vector<int>& hole) {
        for (size_t k = 0; k < hole.size(); ++k) {
            auto it = std::find(polygon.begin(), polygon.end(), hole[k]);
            if (it == polygon.end()) continue;
            const P2& inside = _pts[static_cast<size_t>(hole[(k + 1) % hole.size()])];
            size_t slot = SlotFacing(polygon, static_cast<size_t>(it - polygon.begin()), inside);
            std::vector<int> joined(polygon.begin(), polygon.begin() + static_cast<long>(slot) + 1);
            for (size_t j = 1; j <= hole.size(); ++j) joined.push_back(hole[(k + j) % hole.size()]);
            joined.insert(joined.end(), polygon.begin() + static_cast<long>(slot) + 1, polygon.end());
            polygon = std::move(joined);
            return true;
        }
        return false;
    }

    size_t Nearest(const std::vector<int>& polygon, const P2& m) const {
        size_t best = 0;
        double bestD = std::numeric_limits<double>::max();
        for (size_t i = 0; i < polygon.size(); ++i) {
            const P2& q = _pts[static_cast<size_t>(polygon[i])];
            double d = (q.x - m.x) * (q.x - m.x) + (q.y - m.y) * (q.y - m.y);
            if (d < bestD) bestD = d, best = i;
        }
        return best;
    }

    // A reflex corner inside the triangle (m, hit, candidate) would hide the candidate: take the one
    // at the smallest angle from the ray instead (then the nearest).
    size_t ClosestReflexInside(const std::vector<int>& polygon, const P2& m, const P2& hit, size_t candidate) const {
        const P2 c = _pts[static_cast<size_t>(polygon[candidate])];
        if (Same(c, hit)) return candidate;
        P2 a = m, b = hit, d = c;
        if (Cross(a, b, d) < 0) std::swap(b, d);
        size_t n = polygon.size(), best = candidate;
        double bestTan = std::numeric_limits<double>::max(), bestDist = bestTan;
        for (size_t i = 0; i < n; ++i) {
            if (i == candidate) continue;
            const P2& q = _pts[static_cast<size_t>(polygon[i])];
            const P2& prev = _pts[static_cast<size_t>(polygon[(i + n - 1) % n])];
            const P2& next = _pts[static_cast<size_t>(polygon[(i + 1) % n])];
            if (Cross(prev, q, next) > _areaEps) continue;  // convex corners cannot hide
            if (q.x < m.x || !InTriangle(q, a, b, d, _areaEps)) continue;
            double dx = q.x - m.x, dy = std::fabs(q.y - m.y);
            double tan = dx > 0 ? dy / dx : std::numeric_limits<double>::max();
            double dist = dx * dx + dy * dy;
            if (tan < bestTan || (tan == bestTan && dist < bestDist)) bestTan = tan, bestDist = dist, best = i;
        }
        return best;
    }

    // A point may sit in the polygon more than once (an earlier bridge ends there): bridge from the
    // occurrence whose corner opens towards m, or the bridge would cross the earlier one.
    size_t SlotFacing(const std::vector<int>& polygon, size_t slot, const P2& m) const {
        int index = polygon[slot];
        size_t n = polygon.size();
        for (size_t i = 0; i < n; ++i) {
            if (polygon[i] != index) continue;
            const P2& prev = _pts[static_cast<size_t>(polygon[(i + n - 1) % n])];
            const P2& q = _pts[static_cast<size_t>(index)];
            const P2& next = _pts[static_cast<size_t>(polygon[(i + 1) % n])];
            bool convex = Cross(prev, q, next) >= 0;
            bool left = Cross(prev, q, m) >= 0, right = Cross(q, next, m) >= 0;
            if (convex ? (left && right) : (left || right)) return i;
        }
        return slot;
    }

    // Ear clipping over a ring of slots. A corner is an ear when it turns left and no other corner
    // that does not (only those can be inside) lies in its triangle. With none left, the corner that
    // turns left most is clipped anyway, or the least reflex one: the loop always ends.
    void Clip(const std::vector<int>& polygon) {
        size_t n = polygon.size();
        if (n < 3) return;
        std::vector<size_t> prev(n), next(n);
        for (size_t i = 0; i < n; ++i) prev[i] = (i + n - 1) % n, next[i] = (i + 1) % n;
        auto at = [&](size_t slot) -> const P2& { return _pts[static_cast<size_t>(polygon[slot])]; };
        auto turn = [&](size_t slot) { return Cross(at(prev[slot]), at(slot), at(next[slot])); };
        auto isEar = [&](size_t slot) {
            if (turn(slot) <= _areaEps) return false;
            const P2 &a = at(prev[slot]), &b = at(slot), &c = at(next[slot]);
            int ia = polygon[prev[slot]], ib = polygon[slot], ic = polygon[next[slot]];
            for (size_t k = next[next[slot]]; k != prev[slot]; k = next[k]) {
                int ik = polygon[k];
                if (ik == ia || ik == ib || ik == ic) continue;
                const P2& q = at(k);
                if (Same(q, a) || Same(q, b) || Same(q, c)) continue;
                if (turn(k) > _areaEps) continue;
                if (InTriangle(q, a, b, c, _areaEps)) return false;
            }
            return true;
        };
        size_t slot = 0, remaining = n;
        while (remaining > 3) {
            size_t chosen = n;
            size_t s = slot;
            for (size_t tried = 0; tried < remaining; ++tried, s = next[s])
                if (isEar(s)) {
                    chosen = s;
                    break;
                }
            if (chosen == n) chosen = LeastBad(slot, remaining, next, turn);
            Emit(polygon[prev[chosen]], polygon[chosen], polygon[next[chosen]]);
            next[prev[chosen]] = next[chosen];
            prev[next[chosen]] = prev[chosen];
            slot = next[chosen];
            --remaining;
        }
        Emit(polygon[prev[slot]], polygon[slot], polygon[next[slot]]);
    }

    template <class Turn>
    size_t LeastBad(size_t start, size_t remaining, const std::vector<size_t>& next, Turn turn) const {
        size_t best = start;
        double bestTurn = -std::numeric_limits<double>::max();
        size_t s = start;
        for (size_t tried = 0; tried < remaining; ++tried, s = next[s]) {
            double t = turn(s);
            if (t > bestTurn) bestTurn = t, best = s;
        }
        return best;
    }

    void Emit(int a, int b, int c) { _out.insert(_out.end(), {a, b, c}); }

    std::vector<P2> _pts;
    std::vector<int>& _out;
    double _lengthEps = 0, _areaEps = 0;
};

}  // namespace

double CapTriangulator::SignedArea2(const std::vector<Vector2>& points, const std::vector<int>& loop) {
    double sum = 0;
    size_t n = loop.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vector2& a = points[static_cast<size_t>(loop[j])];
        const Vector2& b = points[static_cast<size_t>(loop[i])];
        sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return sum;
}

CapTriangulator::Result CapTriangulator::Triangulate(
    const std::vector<Vector2>& points, const std::vector<std::vector<int>>& loops) {
    Result result;
    std::vector<std::vector<int>> kept;
    for (const auto& loop : loops) {
        if (loop.size() < 3) continue;
        bool valid =
            std::all_of(loop.begin(), loop.end(), [&](int i) { return i >= 0 && static_cast<size_t>(i) < points.size(); });
        if (valid) kept.push_back(loop);
    }
    if (kept.empty()) return result;
    Triangulation work(points, result.triangles);
    const auto& pts = work.pts();

    // Nesting depth: how many larger loops hold a point of this one (a point on no other's border).
    size_t n = kept.size();
    std::vector<double> area(n);
    for (size_t i = 0; i < n; ++i) area[i] = SignedArea2(points, kept[i]);
    std::vector<int> depth(n, 0);
    std::vector<int> parent(n, -1);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            if (i == j || std::fabs(area[j]) <= std::fabs(area[i])) continue;
            bool inside = false;
            for (int v : kept[i]) {
                bool onBorder = false;
                inside = InLoop(pts[static_cast<size_t>(v)], pts, kept[j], work.lengthEps(), onBorder);
                if (!onBorder) break;
            }
            if (!inside) continue;
            ++depth[i];
            if (parent[i] < 0 || std::fabs(area[j]) < std::fabs(area[static_cast<size_t>(parent[i])]))
                parent[i] = static_cast<int>(j);
        }

    // Outlines counter-clockwise, holes clockwise; each hole goes to the outline just around it.
    std::vector<std::vector<std::vector<int>>> holesOf(n);
    for (size_t i = 0; i < n; ++i) {
        bool hole = depth[i] % 2 == 1 && parent[i] >= 0;
        if ((area[i] < 0) != hole) std::reverse(kept[i].begin(), kept[i].end());
        if (hole) {
            // The parent of a hole is the smallest loop around it, which is its outline.
            holesOf[static_cast<size_t>(parent[i])].push_back(kept[i]);
            ++result.holes;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        if (depth[i] % 2 == 1 && parent[i] >= 0) continue;
        ++result.outlines;
        work.Fill(kept[i], holesOf[i]);
    }
    return result;
}

}  // namespace platform
