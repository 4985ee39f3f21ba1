// The whole task list through the command-line runner against the in-process
// stand-in over loopback: calls per second end to end and time per stage, on
// the examples, the largest real export and the generated 100 MB model.
// HALVORA_BENCH_MODEL=PATH takes that ETABS file instead of generating one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include "standin/standin.h"
#include "tools/convert-cli/convert_cli.h"
#include "tools/gen-e2k/generate.h"

namespace {

namespace fs = std::filesystem;
const std::string kExamples = HALVORA_SOURCE_DIR "/examples/";
const std::string kFixtures = HALVORA_SOURCE_DIR "/../shared/fixtures/e2k/";

// None of the real exports defines the material the openings' plates need.
const char* const kC70 =
    "\n  MATERIAL  \"C70\"    TYPE \"Concrete\"    WEIGHTPERVOLUME 25\n"
    "  MATERIAL  \"C70\"    SYMTYPE \"Isotropic\"  E 41000000  U 0.2  A 1E-05\n";

std::string temp_path(const std::string& name) {
    return (fs::temp_directory_path() / ("halvora-bench-" + std::to_string(getpid()) + "-" + name)).string();
}

std::string with_c70(const std::string& source) {
    std::string path = temp_path(fs::path(source).filename().string());
    std::ifstream in(source, std::ios::binary);
    std::ofstream out(path, std::ios::binary);
    out << in.rdbuf() << kC70;
    return path;
}

const std::string& generated_model() {
    static const std::string path = [] {
        if (const char* given = std::getenv("HALVORA_BENCH_MODEL")) return std::string(given);
        std::string p = temp_path("generated.e2k");
        halvora::gen_e2k::write_model(p);
        return p;
    }();
    return path;
}

// Silences standard output (the pane's lines) for the length of a run.
class Quiet {
public:
    Quiet() : saved_(dup(1)) {
        std::fflush(stdout);
        FILE* null = std::fopen("/dev/null", "w");
        dup2(fileno(null), 1);
        std::fclose(null);
    }
    ~Quiet() {
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
    }

private:
    int saved_;
};

// The results task writes "output.xlsx" into the working folder: a folder of the run's own.
class InTempFolder {
public:
    InTempFolder() : old_(fs::current_path()), dir_(temp_path("run")) {
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    ~InTempFolder() {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }

private:
    fs::path old_, dir_;
};

void run_task_list(benchmark::State& state, const std::string& etabs_file) {
    InTempFolder folder;
    halvora::standin::StandIn server("bench");
    server.keep_call_log(false);
    halvora::convert_cli::Options o;
    o.etabs_file = etabs_file;
    o.ground_file = kExamples + "ground.xlsx";
    o.port = server.port();
    o.password = "bench";
    o.pause = false;

    std::map<std::string, std::uint64_t> calls;  // per task
    std::uint64_t at_start = 0;
    std::mutex m;
    auto hook = [&](const std::string& task, bool starting) {
        std::lock_guard lock(m);
        if (starting) at_start = server.calls_served();
        else calls[task] += server.calls_served() - at_start;
    };
    halvora::convert_cli::Report report;
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        {
            Quiet quiet;
            report = halvora::convert_cli::run(o, hook);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::uint64_t total = 0;
    for (const auto& [task, n] : calls) total += n;
    // Over the time inside the tasks: the runner's 100 ms reads between tasks are the window's, not the calls'.
    double in_tasks = 0;
    for (const auto& s : report.stages) in_tasks += s.seconds;
    state.counters["calls"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
    state.counters["calls_per_s"] = in_tasks > 0 ? static_cast<double>(total) / in_tasks : 0;
    state.counters["s_run"] = seconds / static_cast<double>(state.iterations());
    state.counters["MB"] = static_cast<double>(fs::file_size(etabs_file)) / 1e6;
    for (const auto& s : report.stages) {
        state.counters["s_" + s.task] = s.seconds;
        if (calls[s.task]) state.counters["n_" + s.task] = benchmark::Counter(
            static_cast<double>(calls[s.task]), benchmark::Counter::kAvgIterations);
    }
    state.SetLabel(report.succeeded ? "all tasks succeeded" : "a task failed or was not built");
}

void BM_TaskList_Examples(benchmark::State& state) { run_task_list(state, kExamples + "tower.e2k"); }

void BM_TaskList_LargestRealExport(benchmark::State& state) {
    // The largest of the real exports in the shared fixtures.
    std::string largest;
    std::uintmax_t size = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(kFixtures, ec))
        if (e.path().extension() != ".md" && e.file_size() > size) size = e.file_size(), largest = e.path().string();
    if (largest.empty()) return state.SkipWithError(("no real exports in " + kFixtures).c_str());
    std::string path = with_c70(largest);
    run_task_list(state, path);
    std::remove(path.c_str());
}

void BM_TaskList_Generated100MB(benchmark::State& state) { run_task_list(state, generated_model()); }

BENCHMARK(BM_TaskList_Examples)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TaskList_LargestRealExport)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TaskList_Generated100MB)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
