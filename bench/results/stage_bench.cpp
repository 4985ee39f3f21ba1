// The whole results stage on the example building, through the command-line
// runner against the in-process stand-in: the conversion runs once, then each
// iteration presses Convert with only "Get your output" ticked and times that
// task (Output connection, nine piles' queries, table, seven contour sheets,
// the save).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "standin/standin.h"
#include "tools/convert-cli/convert_cli.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kPassword = "bench results stage";
const std::string kExamples = HALVORA_SOURCE_DIR "/examples/";

void BM_ResultsStageOnExample(benchmark::State& state) {
    fs::path dir = fs::temp_directory_path() / "halvora_results_stage_bench";
    fs::create_directories(dir);
    auto old = fs::current_path();
    fs::current_path(dir);
    halvora::standin::StandIn server(kPassword);
    server.keep_call_log(false);
    halvora::convert_cli::Options o;
    o.etabs_file = kExamples + "tower.e2k";
    o.ground_file = kExamples + "ground.xlsx";
    o.port = server.port();
    o.password = kPassword;
    o.pause = false;
    if (!halvora::convert_cli::run(o).succeeded) state.SkipWithError("the example does not convert");
    o.stages = {"get_your_output"};
    Clock::time_point start;
    double seconds = 0;
    auto hook = [&](const std::string& task, bool starting) {
        if (task != "get_your_output") return;
        if (starting) start = Clock::now();
        else seconds = std::chrono::duration<double>(Clock::now() - start).count();
    };
    for (auto _ : state) {
        if (!halvora::convert_cli::run(o, hook).succeeded) {
            state.SkipWithError("the results stage failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    fs::current_path(old);
    fs::remove_all(dir);
}
BENCHMARK(BM_ResultsStageOnExample)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
