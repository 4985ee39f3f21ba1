// The four structure stages on the generated large model against the
// stand-in over loopback: calls per second end to end, and the stand-in's
// memory per object it holds. HALVORA_BENCH_E2K names the model; without it
// the generator's default (about 100 MB) is written to the temporary folder.
// The tasks' one-second pauses are left out.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>

#include "conversion/conversion.h"
#include "etabs/etabs.h"
#include "feedback/feedback.h"
#include "standin/standin.h"
#include "structure/structure.h"
#include "tervano/tervano.h"
#include "tools/gen-e2k/generate.h"

namespace {

namespace structure = halvora::structure;

const std::string& model_path() {
    static const std::string path = [] {
        if (const char* env = std::getenv("HALVORA_BENCH_E2K"); env && *env) return std::string(env);
        auto p = (std::filesystem::temp_directory_path() / "halvora-bench-structure.e2k").string();
        if (!std::filesystem::exists(p)) halvora::gen_e2k::write_model(p);
        return p;
    }();
    return path;
}

const halvora::conversion::TervanoModel& model() {
    static const halvora::conversion::TervanoModel m = [] {
        halvora::SilentWindow window;
        auto etabs_model = halvora::etabs::parse_etabs_file(model_path(), 0.0, window);
        halvora::conversion::LoadFactors factors;
        for (const auto* loads : {&etabs_model.line_loads, &etabs_model.area_loads})
            for (const auto& [key, list] : *loads)
                for (const auto& l : list) factors.insert_or_assign(l.load_case, "1.2");
        return halvora::conversion::convert_to_tervano(etabs_model, factors, window);
    }();
    return m;
}

// Bytes the allocator hands out now; the stand-in runs in this process.
double heap_in_use() { return static_cast<double>(mallinfo2().uordblks); }

void BM_StructureStages(benchmark::State& state) {
    const auto& m = model();
    halvora::SilentWindow window;
    const structure::Pause no_pause = [](std::chrono::milliseconds) {};
    double calls = 0, objects = 0, bytes_per_object = 0;
    for (auto _ : state) {
        state.PauseTiming();
        halvora::standin::StandIn server("bench");
        server.keep_call_log(false);
        {
            auto [s_i, g] = halvora::tervano::new_server("127.0.0.1", server.port(), "bench");
            s_i.new_project();
            g.call("gotostructures");
            halvora::tervano::g_i = g;
        }
        const double calls_before = static_cast<double>(server.calls_served());
        state.ResumeTiming();

        auto lines_drawn = structure::create_beams(m, window, no_pause);
        auto areas_drawn = structure::create_walls_floors(m, window, no_pause);
        structure::create_beam_loads(m, lines_drawn, window, no_pause);
        structure::create_floor_loads(m, areas_drawn, window, no_pause);

        state.PauseTiming();
        calls += static_cast<double>(server.calls_served()) - calls_before;
        objects = static_cast<double>(server.object_count());
        // What the project holds: the heap before and after a new project.
        lines_drawn = {};
        areas_drawn = {};
        const double full = heap_in_use();
        server.clear_project();
        bytes_per_object = (full - heap_in_use()) / objects;
        halvora::tervano::g_i = halvora::tervano::TervanoGlobal();
        state.ResumeTiming();
    }
    state.counters["calls/s"] = benchmark::Counter(calls, benchmark::Counter::kIsRate);
    state.counters["calls"] = calls / static_cast<double>(state.iterations());
    state.counters["objects"] = objects;
    state.counters["standin_bytes/object"] = bytes_per_object;
}

}  // namespace

BENCHMARK(BM_StructureStages)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_MAIN();
