// The reader on a large generated model (about 100 MB): the file-pick scan and
// the full parse against the floor of reading the file into memory, and the
// parse's peak heap against the file's size.
//
// The model is written once per run to HALVORA_BENCH_E2K, or to the temporary
// folder. Goals: scan within 4x and parse within 15x the read floor
// (read_text_file), parse peak heap under 4x the file size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "etabs/etabs.h"
#include "feedback/feedback.h"
#include "text/decode.h"
#include "tools/gen-e2k/generate.h"

namespace {

// Heap accounting: current and peak bytes handed out by operator new.
std::atomic<std::size_t> g_current{0};
std::atomic<std::size_t> g_peak{0};

void note_alloc(std::size_t n) {
    std::size_t now = g_current.fetch_add(n) + n;
    std::size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

}  // namespace

// Sized allocations carry their size in a header so delete can account for it.
// GCC cannot see that the pointer free() gets is the one malloc() returned.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    auto* p = static_cast<std::size_t*>(std::malloc(n + 16));
    if (!p) throw std::bad_alloc();
    *p = n;
    note_alloc(n);
    return reinterpret_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    auto* base = reinterpret_cast<std::size_t*>(static_cast<char*>(p) - 16);
    g_current.fetch_sub(*base);
    std::free(base);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

const std::string& model_path() {
    static const std::string path = [] {
        const char* env = std::getenv("HALVORA_BENCH_E2K");
        std::string p = env ? env : (std::filesystem::temp_directory_path() / "halvora-bench-model.e2k").string();
        halvora::gen_e2k::write_model(p);
        return p;
    }();
    return path;
}

std::int64_t model_size() { return static_cast<std::int64_t>(std::filesystem::file_size(model_path())); }

// The reader prints a few lines per call; keep them out of the table.
class Quiet {
public:
    Quiet() {
        std::fflush(stdout);
        saved_ = ::dup(1);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    ~Quiet() {
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
    }

private:
    int saved_;
};

void BM_ReadBytes(benchmark::State& state) {
    const std::string& path = model_path();
    std::string bytes(static_cast<std::size_t>(model_size()), '\0');
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(state.iterations() * model_size());
}

void BM_ReadFloor(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(halvora::text::read_text_file(model_path()));
    state.SetBytesProcessed(state.iterations() * model_size());
}

void BM_PreScan(benchmark::State& state) {
    const std::string& path = model_path();
    Quiet quiet;
    for (auto _ : state) benchmark::DoNotOptimize(halvora::etabs::read_bottom_of_etabs(path));
    state.SetBytesProcessed(state.iterations() * model_size());
}

void BM_Parse(benchmark::State& state) {
    const std::string& path = model_path();
    halvora::SilentWindow window;
    std::size_t peak = 0;
    {
        Quiet quiet;
        for (auto _ : state) {
            std::size_t base = g_current.load();
            g_peak.store(base);
            {
                auto model = halvora::etabs::parse_etabs_file(path, 0.0, window);
                benchmark::DoNotOptimize(model);
            }
            peak = std::max(peak, g_peak.load() - base);
        }
    }
    state.SetBytesProcessed(state.iterations() * model_size());
    state.counters["file_MB"] = static_cast<double>(model_size()) / 1e6;
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_per_file"] = static_cast<double>(peak) / static_cast<double>(model_size());
}

BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
