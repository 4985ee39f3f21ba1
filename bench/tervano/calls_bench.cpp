// Sequential calls over loopback against the in-process stand-in: calls per
// second, and the latency distribution of one call. Goal: 10,000 calls/s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "standin/standin.h"
#include "tervano/tervano.h"

namespace {

using halvora::tervano::Value;
const std::string kPassword = "bench-password";

struct Session {
    halvora::standin::StandIn server{kPassword};
    halvora::tervano::TervanoGlobal g = halvora::tervano::new_server("127.0.0.1", server.port(), kPassword).second;
};

void BM_AttributeRead(benchmark::State& state) {
    Session s;
    for (auto _ : state) benchmark::DoNotOptimize(s.g.attr("_trv_type"));
    state.counters["calls/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AttributeRead)->UseRealTime();

void BM_SetProperties(benchmark::State& state) {
    Session s;
    for (auto _ : state) s.g.call("setproperties", {"Title", "ETABS to TERVANO 3D Conversion"});
    state.counters["calls/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SetProperties)->UseRealTime();

// What a large building sends most: lines between two new points; the model grows.
void BM_Line(benchmark::State& state) {
    Session s;
    s.g.call("gotostructures");
    double x = 0;
    for (auto _ : state) {
        x += 1;
        benchmark::DoNotOptimize(s.g.call("line", {Value::point(x, 0, 0), Value::point(x, 0, -10)}));
    }
    state.counters["calls/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Line)->UseRealTime();

// Latency of single calls in microseconds: median, 90th and 99th percentiles, worst.
void BM_Latency(benchmark::State& state) {
    Session s;
    std::vector<double> us;
    us.reserve(200000);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        s.g.call("setproperties", {"Title", "x"});
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<std::size_t>(q * us.size()))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p90_us"] = at(0.90);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = us.back();
}
BENCHMARK(BM_Latency)->UseRealTime()->Iterations(20000);

}  // namespace

BENCHMARK_MAIN();
