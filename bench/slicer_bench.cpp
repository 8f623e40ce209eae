// Cutting an 8,000-vertex closed body panel in two (a curved slab, smooth-shaded, as a door or a
// wing is): the whole slice as the worker does it, with the caps and both pieces' 64-corner hulls,
// and the main thread's share of the asynchronous path (handing the mesh copy over, and the poll
// that delivers the result), each printed against the 33.3 ms frame budget.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/meshkit/MeshHull.h"
#include "platform/meshkit/MeshSlicer.h"
#include "platform/meshkit/SliceWorker.h"
#include "platform/render/Mesh.h"

namespace platform {
namespace {

constexpr double FRAME_BUDGET_MS = 1000.0 / 30.0;
constexpr int COLUMNS = 40, ROWS = 100;  // per face: 2 x 4,000 vertices, a 1 x 1.2 m panel
constexpr float THICKNESS = 0.02f;

// Outer and inner face over the same grid, bowed like a wing, joined round the rim.
std::shared_ptr<Mesh> Panel() {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "panel";
    for (int face = 0; face < 2; ++face)
        for (int j = 0; j < ROWS; ++j)
            for (int i = 0; i < COLUMNS; ++i) {
                float x = static_cast<float>(i) / (COLUMNS - 1) - 0.5f;
                float y = 1.2f * static_cast<float>(j) / (ROWS - 1) - 0.6f;
                float z = 0.15f * std::cos(2.5f * x) * std::cos(1.5f * y) - (face ? THICKNESS : 0.0f);
                mesh->vertices.emplace_back(x, y, z);
                mesh->uv.emplace_back(x + 0.5f, y / 1.2f + 0.5f);
            }
    auto at = [](int face, int i, int j) { return face * COLUMNS * ROWS + j * COLUMNS + i; };
    std::vector<int> skin, rim;
    for (int j = 0; j + 1 < ROWS; ++j)
        for (int i = 0; i + 1 < COLUMNS; ++i) {
            int a = at(0, i, j), b = at(0, i + 1, j), c = at(0, i, j + 1), d = at(0, i + 1, j + 1);
            skin.insert(skin.end(), {a, c, b, b, c, d});
            a = at(1, i, j), b = at(1, i + 1, j), c = at(1, i, j + 1), d = at(1, i + 1, j + 1);
            skin.insert(skin.end(), {a, b, c, b, d, c});
        }
    // The rim, walked round the grid's border; each step is a quad between the two faces.
    std::vector<std::pair<int, int>> border;
    for (int i = 0; i + 1 < COLUMNS; ++i) border.emplace_back(i, 0);
    for (int j = 0; j + 1 < ROWS; ++j) border.emplace_back(COLUMNS - 1, j);
    for (int i = COLUMNS - 1; i > 0; --i) border.emplace_back(i, ROWS - 1);
    for (int j = ROWS - 1; j > 0; --j) border.emplace_back(0, j);
    for (size_t k = 0; k < border.size(); ++k) {
        auto [i0, j0] = border[k];
        auto [i1, j1] = border[(k + 1) % border.size()];
        int a = at(0, i0, j0), b = at(0, i1, j1), c = at(1, i0, j0), d = at(1, i1, j1);
        rim.insert(rim.end(), {a, b, c, b, d, c});
    }
    mesh->SetTriangles(std::move(skin), 0);
    mesh->SetTriangles(std::move(rim), 1);
    mesh->RecalculateNormals();
    return mesh;
}

// A blade's cut: across the panel, a little off square.
Plane Cut() { return Plane(Vector3(1.0f, 0.15f, 0.05f), Vector3(0.03f, 0.0f, 0.0f)); }

SliceOptions Options() {
    SliceOptions options;
    options.hullCorners = MeshHull::MAX_CORNERS;
    return options;
}

}  // namespace

static void BM_Slice8000VertexPanel_Direct(benchmark::State& state) {
    const std::shared_ptr<Mesh> panel = Panel();
    MeshSliceResult last;
    double cutMs = 0, hullMs = 0;
    size_t hullCorners = 0;
    for (auto _ : state) {
        // The cut and caps, then the two hulls the worker adds when asked (hullCorners).
        auto begin = std::chrono::steady_clock::now();
        last = MeshSlicer::Slice(*panel, Cut());
        auto cut = std::chrono::steady_clock::now();
        auto negativeHull = MeshHull::Build(*last.negative), positiveHull = MeshHull::Build(*last.positive);
        auto end = std::chrono::steady_clock::now();
        cutMs += std::chrono::duration<double, std::milli>(cut - begin).count();
        hullMs += std::chrono::duration<double, std::milli>(end - cut).count();
        hullCorners = negativeHull ? static_cast<size_t>(negativeHull->vertexCount()) : 0;
    }
    if (!last.sliced()) state.SkipWithError("the panel was not cut in two");
    const double n = static_cast<double>(state.iterations());
    state.counters["vertices"] = panel->vertexCount();
    state.counters["negative_vertices"] = last.negative->vertexCount();
    state.counters["positive_vertices"] = last.positive->vertexCount();
    state.counters["cap_triangles"] = last.capTriangles;
    state.counters["hull_corners"] = static_cast<double>(hullCorners);
    state.counters["cut_ms"] = cutMs / n;
    state.counters["hulls_ms"] = hullMs / n;
    state.counters["slice_ms"] = (cutMs + hullMs) / n;
    state.counters["budget_ms"] = FRAME_BUDGET_MS;
    state.counters["share_of_budget"] = (cutMs + hullMs) / n / FRAME_BUDGET_MS;
}
BENCHMARK(BM_Slice8000VertexPanel_Direct)->Unit(benchmark::kMillisecond);

// The main thread's part: Start (the copy handed over, the worker started) and the Poll that
// delivers the result (the worker's join and the callback, here empty). The frames between, while
// the worker runs, cost the main thread a Poll that returns at once.
static void BM_Slice8000VertexPanel_AsyncMainThreadPart(benchmark::State& state) {
    const std::shared_ptr<Mesh> panel = Panel();
    SliceWorker worker;
    double startMs = 0, deliverMs = 0, workerMs = 0;
    int idlePolls = 0;
    bool sliced = true;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        worker.Start(*panel, Cut(), Options(), [&](MeshSliceResult& r) { sliced &= r.sliced(); });
        auto started = std::chrono::steady_clock::now();
        for (;;) {
            auto pollBegin = std::chrono::steady_clock::now();
            bool delivered = worker.Poll();
            auto pollEnd = std::chrono::steady_clock::now();
            if (delivered) {
                deliverMs += std::chrono::duration<double, std::milli>(pollEnd - pollBegin).count();
                workerMs += std::chrono::duration<double, std::milli>(pollEnd - begin).count();
                break;
            }
            ++idlePolls;
        }
        startMs += std::chrono::duration<double, std::milli>(started - begin).count();
    }
    if (!sliced) state.SkipWithError("the panel was not cut in two");
    const double n = static_cast<double>(state.iterations());
    state.counters["start_ms"] = startMs / n;
    state.counters["deliver_ms"] = deliverMs / n;
    state.counters["main_thread_ms"] = (startMs + deliverMs) / n;
    state.counters["start_to_result_ms"] = workerMs / n;
    state.counters["budget_ms"] = FRAME_BUDGET_MS;
    state.counters["main_thread_share_of_budget"] = (startMs + deliverMs) / n / FRAME_BUDGET_MS;
    benchmark::DoNotOptimize(idlePolls);
}
BENCHMARK(BM_Slice8000VertexPanel_AsyncMainThreadPart)->Unit(benchmark::kMillisecond);

}  // namespace platform
