/*
 * Turns the model's factored line and surface loads into TERVANO loads on objects that were drawn
 * earlier. Both public functions hand create_loads a table of texts and command names, a lookup
 * that finds the drawn object, and a naming function. The drawn maps must therefore be filled
 * first, under the same location keys that the loads use. A failed lookup costs one load, while an
 * exception from creating or renaming a load ends the whole run.
 */
#include <stdexcept>

#include "feedback/feedback.h"
#include "structure/detail.h"
#include "structure/structure.h"

namespace halvora::structure {

using tervano::g_i;
using tervano::Value;
using namespace detail;

namespace {

// The exception text is just the quoted key; create_loads puts the task's error label in front of
// it.
const Value& drawn_at(const OrderedMap<std::string, Value>& drawn, const std::string& key) {
    auto it = drawn.find(key);
    if (it == drawn.end()) throw std::runtime_error(quoted(key));
    return it->second;
}

// What the two load tasks differ in, besides their lookups.
struct LoadTask {
    const char* start_line;
    const char* loop_text;
    const char* done_text;
    const char* error_label;
    // Command passed to g_i.call, and below it the name of the load component that receives the
    // negated value.
    const char* operation;
    const char* component;
};

// What a lookup hands back: the object to load, the value with the model's sign, and the load case
// text that ends the load's name.
struct Target {
    Value object;
    double value = 0.0;
    std::string load_cases;
};

// lookup(key, record) -> Target, the guarded part; name(key) -> the name before "_" + load cases.
template <class LoadMap, class Lookup, class Name>
void create_loads(const LoadTask& task, const LoadMap& loads, Lookup lookup, Name name, Window& window,
                  const Pause& pause) {
    print_line(task.start_line);
    update_progress(window, task.loop_text, 0);
    std::size_t i = 0;
    const std::size_t total_length = loads.size();
    for (const auto& [location, record] : loads) {
        Target target;
        // Only the lookup is guarded. A skipped record does not advance i, so the progress counts
        // loads created against all records.
        try {
            target = lookup(location, record);
        } catch (const std::exception& e) {
            print_line(std::string(task.error_label) + " " + e.what());
            continue;
        }
        // The sign flips here for both tasks: a model value of 5 is sent as -5.
        const Value load = g_i.call(task.operation, {target.object, task.component, -target.value});
        load.rename(name(location) + "_" + target.load_cases);
        update_progress(window, task.loop_text, progress_value(i, total_length, 100));
        ++i;
    }
    update_progress(window, task.done_text, 100);
    pause(std::chrono::seconds(1));
}

}  // namespace

void create_beam_loads(const conversion::TervanoModel& tervano_model, const LinesDrawn& lines_drawn,
                       Window& window, const Pause& pause) {
    static const LoadTask task{"Creating beam/line loads...", "Importing Beam/Line loads to TERVANO...",
                               "Importing Beam/Line loads to TERVANO...is Done!", "Line load error : ", "lineload",
                               "qz_start"};
    create_loads(
        task, tervano_model.loads.line_loads,
        [&](const std::string& location, const conversion::FactoredLineLoad& load) {
            Target t;
            t.value = load.value;
            t.load_cases = load.load_case;
            // Index 2 is the line itself, after its start and end points. The access runs inside
            // the guarded lookup, so a std::exception from it also skips just this load.
            t.object = drawn_at(lines_drawn, location)[2];
            return t;
        },
        // Line-load names keep their dots.
        [](const std::string& location) { return replace_name_chars(location, false); }, window, pause);
}

void create_floor_loads(const conversion::TervanoModel& tervano_model, const AreasDrawn& areas_drawn,
                        Window& window, const Pause& pause) {
    static const LoadTask task{"Creating floor loads...", "Importing floor loads to TERVANO...",
                               "Importing floor loads to TERVANO...is Done!", "Floor load error : ", "surfload",
                               "sigz"};
    create_loads(
        task, tervano_model.loads.surface_loads,
        [&](const std::string& location, const conversion::FactoredSurfaceLoad& load) {
            Target t;
            t.object = drawn_at(areas_drawn, location);
            t.value = load.value;
            t.load_cases = load.load_case;
            return t;
        },
        [](const std::string& location) { return sanitize_object_name(location); }, window, pause);
}

}  // namespace halvora::structure
