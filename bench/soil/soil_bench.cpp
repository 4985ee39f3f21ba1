// The soil and pile tasks against the in-process stand-in over loopback: how
// long a large ground model takes to build, calls included.
#include <string>

#include <benchmark/benchmark.h>

#include "conversion/conversion.h"
#include "feedback/feedback.h"
#include "soil/soil.h"
#include "standin/standin.h"
#include "tervano/tervano.h"

namespace {

using halvora::conversion::CellValue;

// Times building the ground model and the raft piles through a server that runs in the same
// process. Synthetic tables of layers or piles are made once per benchmark, and each task gets
// both tables, with the one it is not measured on left empty. Before every iteration the timer is
// paused while connect opens a new project and stores its handle in the global g_i, which must be
// in place before the task starts.
halvora::conversion::LayerTable layers(int n) {
    auto t = halvora::conversion::make_layer_table();
    const char* types[] = {"MC", "HS", "HS Small"};
    for (int i = 0; i < n; ++i) {
        // One call appends one value to one column. Each pass does this once for every column
        // named below, so index i means the same layer in all of them.
        const auto push = [&](const char* key, CellValue v) { t.at(key).push_back(std::move(v)); };
        // Layers are 2 thick and touch: i = 2 runs from -4 to -6, and i = 3 starts at -6.
        push("top", -2.0 * i);
        push("bottom", -2.0 * (i + 1));
        push("layer_names", "L" + std::to_string(i));
        push("layer_model", types[i % 3]);
        push("layer_model_name", "S");
        push("GWT", -1.5);
        push("model_type", types[i % 3]);
        push("model_name", "S");
        for (const char* key : {"power_m", "gamma_0.7", "nu", "Rinter", "K0_value"}) push(key, 0.5);
        for (const char* key : {"Pref", "G0_ref", "gamma_unsat", "gamma_sat", "phi", "psi", "C", "E50", "Eoed", "Eur"})
            push(key, 20);
        push("drainage", "Drained");
        push("inter_type", "Manual");
        push("K0", "Manual");
    }
    return t;
}

halvora::conversion::PileTable piles(int n) {
    auto t = halvora::conversion::make_pile_table();
    for (int i = 0; i < n; ++i) {
        // Forty piles to a row: i = 85 gives x = 7.5 and y = 3. The 1000 piles of the larger run
        // reach x = 58.5 and y = 36, inside the 60 x 40 bounds set in model.
        const double x = 1.5 * (i % 40), y = 1.5 * (i / 40);
        const CellValue row[] = {"P" + std::to_string(i), x, y, 0, x, y, 20, 0.8, 30000000, 25, 1500};
        int k = 0;
        // Values are matched by position, not by key. The table's iteration order must therefore
        // agree with row, and it may have no more than the 11 columns listed there, or the index
        // runs past the array.
        for (auto& [key, list] : t) list.push_back(row[k++]);
    }
    return t;
}

halvora::conversion::TervanoModel model() {
    halvora::conversion::TervanoModel m;
    halvora::etabs::PlanBounds b;
    b.xmin = 0;
    b.xmax = 60;
    b.ymin = 0;
    b.ymax = 40;
    m.bounds.push_back(b);
    return m;
}

void connect(halvora::standin::StandIn& server) {
    auto [s_i, g] = halvora::tervano::new_server("127.0.0.1", server.port(), "bench");
    s_i.new_project();
    halvora::tervano::g_i = g;
}

// One soil model of `layers` layers per iteration, each in a fresh project.
void BM_SoilModel(benchmark::State& state) {
    halvora::standin::StandIn server("bench");
    auto table = layers(static_cast<int>(state.range(0)));
    auto no_piles = halvora::conversion::make_pile_table();
    const auto m = model();
    halvora::SilentWindow window;
    for (auto _ : state) {
        state.PauseTiming();
        connect(server);
        // Comes after connect, so the calls that set up the project are behind it when timing
        // resumes.
        server.clear_log();
        state.ResumeTiming();
        halvora::soil::initiate_tervano_model(m, {&table, &no_piles}, window);
    }
    // Layers per iteration times iterations, which the library divides by the measured time.
    state.counters["layers/s"] = benchmark::Counter(static_cast<double>(state.range(0)) * state.iterations(),
                                                    benchmark::Counter::kIsRate);
}

void BM_Piles(benchmark::State& state) {
    halvora::standin::StandIn server("bench");
    auto no_layers = halvora::conversion::make_layer_table();
    auto table = piles(static_cast<int>(state.range(0)));
    const auto m = model();
    halvora::SilentWindow window;
    for (auto _ : state) {
        state.PauseTiming();
        connect(server);
        // Sent through the global handle, so it has to follow connect, and it is issued while the
        // timer is still paused.
        halvora::tervano::g_i.call("gotostructures");
        server.clear_log();
        state.ResumeTiming();
        benchmark::DoNotOptimize(halvora::soil::create_raft_pile(m, {&no_layers, &table}, -14.7, window));
    }
    state.counters["piles/s"] = benchmark::Counter(static_cast<double>(state.range(0)) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_SoilModel)->Arg(12)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Piles)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
