// The contour step for one column of the raft table (81 points): the grid
// interpolation and the image apart, then draw_contours as a whole. Goal: the
// whole step under 50 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "results/contour.h"
#include "results/interpolate.h"
#include "results/results.h"
#include "results/workbook.h"

namespace {

using namespace halvora::results;

// Times the steps from scattered settlement values to a contour picture, first apart and then
// together. Each benchmark starts from the same synthetic lattice: one interpolates it to a grid,
// one draws an already interpolated grid, and the last puts the lattice into a sheet and runs the
// whole step on it.
struct Lattice {
    std::vector<double> x, y, v;
};

// The raft lattice over 36 x 24 m with a settlement-like bowl.
Lattice lattice() {
    Lattice l;
    // Indices 1 to 9 of 10 divisions leave out the edges: x runs from 3.6 to 32.4 and y from 2.4
    // to 21.6. The middle point (18, 12) is the deepest, at -0.035.
    for (int ix = 1; ix <= 9; ++ix)
        for (int iy = 1; iy <= 9; ++iy) {
            double x = ix * 36.0 / 10, y = iy * 24.0 / 10;
            l.x.push_back(x);
            l.y.push_back(y);
            l.v.push_back(-0.02 - 0.015 * std::cos((x - 18) / 12) * std::cos((y - 12) / 9));
        }
    return l;
}

void BM_InterpolateGrid(benchmark::State& state) {
    Lattice l = lattice();
    for (auto _ : state) benchmark::DoNotOptimize(interpolate_grid(l.x, l.y, l.v));
}
BENCHMARK(BM_InterpolateGrid)->Unit(benchmark::kMillisecond);

void BM_PlotImage(benchmark::State& state) {
    Lattice l = lattice();
    Grid g = interpolate_grid(l.x, l.y, l.v);
    double lo = INFINITY, hi = -INFINITY;
    // The running value stands first in both calls, so a NaN in the grid compares false and is
    // passed over.
    for (double z : g.z) lo = std::min(lo, z), hi = std::max(hi, z);
    auto levels = contour_levels(lo, hi);
    const std::string path = (std::filesystem::temp_directory_path() / "halvora_bench_contour.png").string();
    for (auto _ : state)
        benchmark::DoNotOptimize(plot_contours(g, levels, {"Contour Plot of Uz Values", "X", "Y", "Uz Value"}, path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_PlotImage)->Unit(benchmark::kMillisecond);

void BM_DrawContours(benchmark::State& state) {
    Lattice l = lattice();
    // The picture is removed below by a relative name, so the working folder may be restored only
    // after that.
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    for (auto _ : state) {
        state.PauseTiming();
        Workbook wb;
        Sheet& s = wb.add_sheet("raft");
        s.write(1, 4, "Uz");
        // Row 1 holds the heading, so the 81 points fill rows 2 to 82, with x, y and value in
        // columns 2, 3 and 4. The 4 passed to draw_contours is that value column.
        for (std::size_t k = 0; k < l.x.size(); ++k) {
            s.write(k + 2, 2, l.x[k]);
            s.write(k + 2, 3, l.y[k]);
            s.write(k + 2, 4, l.v[k]);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(draw_contours(wb, s, 4));
    }
    std::filesystem::remove("contour_plot_Uz.png");
    std::filesystem::current_path(old);
}
BENCHMARK(BM_DrawContours)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
