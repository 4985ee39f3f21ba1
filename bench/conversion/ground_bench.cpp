// Reading a ground workbook of 10,000 pile rows with three layers.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "conversion/conversion.h"
#include "feedback/feedback.h"
#include "tests/conversion/workbook_writer.h"

namespace {

// Times reading a spreadsheet of piles, soil layers and soil parameters that the benchmark first
// writes itself. The three sheets are built as rows of cells in memory and saved to the temporary
// folder, and the loop then reads that file again and again into the same pair of tables.
std::string write_workbook() {
    using halvora::testing::Cell;
    using S = std::string;
    auto path = std::filesystem::temp_directory_path() / "halvora-bench-ground.xlsx";
    halvora::testing::SheetRows piles = {{S("name"), S("group"), S("x1")}};
    for (int i = 0; i < 10000; ++i) {
        // The integer division starts a new row after every 100 piles: i = 250 gives x = 75 and y
        // = 3.
        double x = (i % 100) * 1.5, y = (i / 100) * 1.5;
        piles.push_back({S("P") + std::to_string(i + 1), S("G"), x, y, -14.7, x, y, -34.7, 0.8, 3.0e7, 25.0,
                         S("bored"), halvora::testing::Skip{}, 4500.0});
    }
    halvora::testing::SheetRows layers = {{S("top")}, {S("m")}};
    halvora::testing::SheetRows soils = {{S("model")}, {S("-")}};
    const char* models[][2] = {{"MC", "Fill"}, {"HS", "Clay"}, {"HS Small", "Sand"}};
    double top = 0.0;
    // Each layer is 10 deep and starts where the one above ends: 0 to -10, -10 to -20, -20 to -30.
    // The soil row repeats the layer's model and name.
    for (auto& m : models) {
        layers.push_back({top, top - 10.0, S(m[1]), S(m[0]), S(m[1]), -2.0});
        std::vector<Cell> row = {S(m[0]), S(m[1])};
        for (int k = 2; k < 20; ++k) row.emplace_back(std::in_place_type<double>, k * 1.5);
        soils.push_back(row);
        top -= 10.0;
    }
    halvora::testing::write_workbook(path, {{"embedded piles", piles}, {"layer data", layers}, {"soil parameters", soils}});
    return path.string();
}

void BM_ReadGroundWorkbook10kPiles(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count; the
    // static keeps the workbook from being written again.
    static const std::string path = write_workbook();
    halvora::SilentWindow window;
    halvora::conversion::LayerTable layers = halvora::conversion::make_layer_table();
    halvora::conversion::PileTable piles = halvora::conversion::make_pile_table();
    for (auto _ : state) {
        auto data = halvora::conversion::read_pile_data(path, layers, piles, window);
        benchmark::DoNotOptimize(data.pile_data->at("x1").size());
    }
    state.counters["piles"] = static_cast<double>(piles.at("x1").size());
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

}  // namespace

BENCHMARK(BM_ReadGroundWorkbook10kPiles)->Unit(benchmark::kMillisecond);
