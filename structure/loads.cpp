#include <stdexcept>

#include "shell/progress.h"
#include "structure/detail.h"
#include "structure/structure.h"

namespace halvora::structure {

using tervano::g_i;
using tervano::Value;
using namespace detail;

namespace {

const Value& drawn_at(const OrderedMap<std::string, Value>& drawn, const std::string& key) {
    auto it = drawn.find(key);
    if (it == drawn.end()) throw std::runtime_error(quoted(key));
    return it->second;
}

}  // namespace

void create_beam_loads(const conversion::TervanoModel& tervano_model, const LinesDrawn& lines_drawn,
                       Window& window, const Pause& pause) {
    print_line("Creating beam/line loads...");
    update_progress(window, "Importing Beam/Line loads to TERVANO...", 0);
    const auto& line_loads = tervano_model.loads.line_loads;
    std::size_t i = 0;
    const std::size_t total_length = line_loads.size();
    for (const auto& [line_load_loc, line_load] : line_loads) {
        double value = 0.0;
        std::string load_cases;
        Value line_g;
        try {
            value = line_load.value;
            load_cases = line_load.load_case;
            line_g = drawn_at(lines_drawn, line_load_loc)[2];
        } catch (const std::exception& e) {
            print_line(std::string("Line load error :  ") + e.what());
            continue;
        }
        const Value lineload_g = g_i.call("lineload", {line_g, "qz_start", -value});
        // Line-load names keep their dots.
        lineload_g.rename(replace_name_chars(line_load_loc, false) + "_" + load_cases);
        update_progress(window, "Importing Beam/Line loads to TERVANO...", progress_value(i, total_length, 100));
        ++i;
    }
    update_progress(window, "Importing Beam/Line loads to TERVANO...is Done!", 100);
    pause(std::chrono::seconds(1));
}

void create_floor_loads(const conversion::TervanoModel& tervano_model, const AreasDrawn& areas_drawn,
                        Window& window, const Pause& pause) {
    print_line("Creating floor loads...");
    update_progress(window, "Importing floor loads to TERVANO...", 0);
    const auto& surface_loads = tervano_model.loads.surface_loads;
    std::size_t i = 0;
    const std::size_t total_length = surface_loads.size();
    for (const auto& [surface_load_loc, surface_load] : surface_loads) {
        Value surface_g;
        double value = 0.0;
        std::string load_cases;
        try {
            surface_g = drawn_at(areas_drawn, surface_load_loc);
            value = surface_load.value;
            load_cases = surface_load.load_case;
        } catch (const std::exception& e) {
            print_line(std::string("Floor load error :  ") + e.what());
            continue;
        }
        const Value surfaceload_g = g_i.call("surfload", {surface_g, "sigz", -value});
        surfaceload_g.rename(sanitize_object_name(surface_load_loc) + "_" + load_cases);
        update_progress(window, "Importing floor loads to TERVANO...", progress_value(i, total_length, 100));
        ++i;
    }
    update_progress(window, "Importing floor loads to TERVANO...is Done!", 100);
    pause(std::chrono::seconds(1));
}

}  // namespace halvora::structure
