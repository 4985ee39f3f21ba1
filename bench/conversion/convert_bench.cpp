// Conversion of a large model against the parse of the same model.
// HALVORA_BENCH_E2K names the file (the large-model generator's output);
// without it a model of 30 storeys on a 60 x 60 grid is written to the
// temporary folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "conversion/conversion.h"
#include "etabs/etabs.h"
#include "feedback/feedback.h"

namespace {

// Times two steps on one building model: parsing its text file and converting the parsed result.
// The path is settled once, either from the environment or by writing a regular grid of beams and
// floors repeated on 30 storeys. The parse benchmark reads the file in every iteration, while the
// conversion benchmark parses before its loop and reuses that model with factors built from its
// loads. A default file already in the temporary folder is returned as it stands, so an edit to
// the text written here shows only once that file is removed.
std::string write_default_model() {
    auto path = std::filesystem::temp_directory_path() / "halvora-bench-conversion.e2k";
    if (std::filesystem::exists(path)) return path.string();
    std::ofstream out(path, std::ios::binary);
    const int n = 60, storeys = 30;
    out << "$ STORIES - IN SEQUENCE FROM TOP\n";
    for (int s = storeys; s >= 1; --s) out << "  STORY \"S" << s << "\"  HEIGHT 3.2\n";
    out << "  STORY \"BASE\"  ELEV 0\n";
    out << "  MATERIAL  \"C35\"    TYPE \"Concrete\"    WEIGHTPERVOLUME 25\n"
           "  MATERIAL  \"C35\"    SYMTYPE \"Isotropic\"  E 34000000  U 0.2  A 1E-05\n"
           "  MATERIAL  \"C70\"    TYPE \"Concrete\"    WEIGHTPERVOLUME 25\n"
           "  MATERIAL  \"C70\"    SYMTYPE \"Isotropic\"  E 41000000  U 0.2  A 1E-05\n"
           "  FRAMESECTION  \"B1\"  MATERIAL \"C35\"  SHAPE \"Concrete Rectangular\"  D 0.7 B 0.4 \n"
           "  SHELLPROP  \"F1\"  PROPTYPE  \"Slab\"  MATERIAL \"C35\"  MODELINGTYPE \"ShellThin\"  SLABTYPE \"Slab\"  "
           "SLABTHICKNESS 0.25\n";
    // Numbers the points row by row from 1: id(0, 0) is 1, id(1, 0) is 61 and id(59, 59) is 3600.
    // Lines and areas name their points through it too, so they match the POINT records.
    auto id = [n](int i, int j) { return i * n + j + 1; };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) out << "  POINT \"" << id(i, j) << "\"  " << j * 6 << " " << i * 6 << "\n";
    int line = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j + 1 < n; ++j)
            out << "  LINE  \"B" << ++line << "\"  BEAM  \"" << id(i, j) << "\"  \"" << id(i, j + 1) << "\"  0\n";
    int area = 0;
    // The corners go round the cell, not row by row: F1 is 1, 2, 62, 61.
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j)
            out << "  AREA \"F" << ++area << "\"  FLOOR  4  \"" << id(i, j) << "\"  \"" << id(i, j + 1) << "\"  \""
                << id(i + 1, j + 1) << "\"  \"" << id(i + 1, j) << "\"  0  0  0  0\n";
    // line and area now hold the last numbers given out, 60 x 59 = 3540 and 59 x 59 = 3481, so
    // they bound the loops that repeat each member on every storey.
    for (int s = 1; s <= storeys; ++s) {
        for (int l = 1; l <= line; ++l) {
            out << "  LINEASSIGN  \"B" << l << "\"  \"S" << s << "\"  SECTION \"B1\"\n";
            out << "  LINELOAD  \"B" << l << "\"  \"S" << s << "\"  TYPE \"UNIFF\"  DIR \"GRAV\"  LC \"SDL\"  FVAL 4.5\n";
        }
        for (int a = 1; a <= area; ++a) {
            out << "  AREAASSIGN  \"F" << a << "\"  \"S" << s << "\"  SECTION \"F1\"\n";
            out << "  AREALOAD  \"F" << a << "\"  \"S" << s << "\"  TYPE \"UNIFF\"  DIR \"GRAV\"  LC \"SDL\"  FVAL 1.5\n";
            out << "  AREALOAD  \"F" << a << "\"  \"S" << s << "\"  TYPE \"UNIFF\"  DIR \"GRAV\"  LC \"LIVE\"  FVAL 3\n";
        }
    }
    out << "  LOADPATTERN \"SDL\"  TYPE  \"Super Dead\"  SELFWEIGHT  0\n"
           "  LOADPATTERN \"LIVE\"  TYPE  \"Live\"  SELFWEIGHT  0\n";
    return path.string();
}

const std::string& model_path() {
    // The static is initialised on the first call, so later calls return the same path without
    // writing again. A variable that is set but empty counts as unset.
    static const std::string path = [] {
        const char* env = std::getenv("HALVORA_BENCH_E2K");
        return env && *env ? std::string(env) : write_default_model();
    }();
    return path;
}

halvora::conversion::LoadFactors factors_for(const halvora::etabs::ETABSModel& m) {
    halvora::conversion::LoadFactors f;
    // A load case that occurs in many loads is simply assigned again, which leaves one entry per
    // case. The default model yields two, SDL and LIVE.
    for (const auto* loads : {&m.line_loads, &m.area_loads})
        for (const auto& [key, list] : *loads)
            for (const auto& l : list) f.insert_or_assign(l.load_case, "1.25");
    return f;
}

void BM_ParseLargeModel(benchmark::State& state) {
    halvora::SilentWindow window;
    for (auto _ : state) {
        auto model = halvora::etabs::parse_etabs_file(model_path(), 0.0, window);
        benchmark::DoNotOptimize(model.points.size());
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(model_path()));
}

void BM_ConvertLargeModel(benchmark::State& state) {
    halvora::SilentWindow window;
    auto model = halvora::etabs::parse_etabs_file(model_path(), 0.0, window);
    auto factors = factors_for(model);
    std::size_t copies = 0;
    for (auto _ : state) {
        auto t = halvora::conversion::convert_to_tervano(model, factors, window);
        copies = t.geometry.points.size() + t.geometry.lines.size() + t.geometry.surfaces.size();
        benchmark::DoNotOptimize(copies);
    }
    state.counters["storey_copies"] = static_cast<double>(copies);
}

}  // namespace

BENCHMARK(BM_ParseLargeModel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConvertLargeModel)->Unit(benchmark::kMillisecond)->Iterations(3);
