// The mesh task's readers on texts of the size the generated 100 MB model
// gives (about 1.5 million proximity rows, 170,000 cut objects), and the
// clean-up against the in-process stand-in over loopback.
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "feedback/feedback.h"
#include "staging/staging.h"
#include "standin/standin.h"
#include "tervano/tervano.h"

namespace {

using namespace halvora;

// Times the text readers of the mesh task on large synthetic reports, and the clean-up itself
// against a server in the same process. The two reader benchmarks build their text before the
// loop, so the loop covers parsing and what is done with the parsed rows. The clean-up benchmark
// instead builds a new server and project in each iteration, with the timer paused, because the
// task changes the project it works on.
std::string proximity_report(int rows) {
    std::string out = "Geometry check\nNr  Name  Near  Distance\n";
    // Two heading lines come first, then one row per pair of points: i = 0 gives number 1,
    // Point_2, Point_1 and distance 0.0.
    for (int i = 0; i < rows; ++i)
        out += std::to_string(i + 1) + "  Point_" + std::to_string(2 * i + 2) + "  Point_" + std::to_string(2 * i + 1) +
               "  0.0\n";
    return out;
}

std::string cut_dump(int cuts) {
    std::string out;
    for (int i = 0; i < cuts; ++i) {
        // The decimals are joined on as text, since std::to_string on a double would write six of
        // them. i = 850 gives x = 50.25 and y = 2.5.
        const std::string x = std::to_string(i % 400) + ".25", y = std::to_string(i / 400) + ".5";
        out += "Polygon_" + std::to_string(i) + "_1:\nCentroid = (" + x + "; " + y + "; -3.5) BB = (" + x + "; " + y +
               "; -14.7) -> (" + y + "; " + x + "; 0.0)\n";
    }
    return out;
}

void BM_ProximityRows(benchmark::State& state) {
    const std::string report = proximity_report(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto rows = staging::parse_proximity_report(report);
        double sum = 0;
        // Entries are numbered from 1, hence r + 1. Summing the distances makes the loop use every
        // entry.
        for (std::size_t r = 0; r < rows.size(); ++r) sum += staging::proximity_entry(rows[r], r + 1).distance;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(report.size()));
}
BENCHMARK(BM_ProximityRows)->Arg(1'500'000)->Unit(benchmark::kMillisecond);

void BM_CutDumpAndSelection(benchmark::State& state) {
    const std::string dump = cut_dump(static_cast<int>(state.range(0)));
    // Of the 170,000 centroids, 100 x 100 = 10,000 lie within this square: those with i % 400 and
    // i / 400 both below 100.
    const soil::PilecapBoundary outline{{{0, 0, -14.7}, {100, 0, -14.7}, {100, 100, -14.7}, {0, 100, -14.7}}};
    for (auto _ : state) {
        const auto cuts = staging::parse_cut_dump(dump);
        benchmark::DoNotOptimize(staging::select_excavation(cuts, outline));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(dump.size()));
}
BENCHMARK(BM_CutDumpAndSelection)->Arg(170'000)->Unit(benchmark::kMillisecond);

// Pairs of coincident points, merged by the clean-up: rows per second of the
// whole mesh task, its one-second pause included.
void BM_CleanUpAgainstTheStandIn(benchmark::State& state) {
    const int pairs = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        standin::StandIn server("bench");
        server.keep_call_log(false);
        auto [s_i, g] = tervano::new_server("127.0.0.1", server.port(), "bench");
        s_i.new_project();
        tervano::g_i = g;
        g.call("gotostructures");
        // Each line starts and ends at the same place, which gives the coincident pair, while
        // different i keep the pairs 1 apart.
        for (int i = 0; i < pairs; ++i)
            g.call("line", {tervano::Value::point(i, 0, 0), tervano::Value::point(i, 0, 0)});
        SilentWindow window;
        const soil::PilecapBoundary outline{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
        // Text still buffered must go out before descriptor 1 is redirected, or it would end up in
        // /dev/null.
        std::fflush(stdout);
        const int saved = dup(1);
        FILE* null = std::fopen("/dev/null", "w");
        dup2(fileno(null), 1);
        state.ResumeTiming();
        staging::geneate_mesh(outline, window);
        state.PauseTiming();
        // The same in reverse: the task's buffered lines are flushed while descriptor 1 still
        // points to /dev/null, then the real output is put back for the library's table.
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        std::fclose(null);
        // Replaces the global handle while the server still exists; the server is destroyed at the
        // end of this iteration.
        tervano::g_i = tervano::TervanoGlobal();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * pairs);
}
BENCHMARK(BM_CleanUpAgainstTheStandIn)->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
