// One binding per task. A stage that lands in a later build replaces its
// unavailable_stage line here.
#include "shell/stages.h"

#include <memory>
#include <optional>
#include <utility>
#include <stdexcept>
#include <typeinfo>

#include "conversion/conversion.h"
#include "etabs/etabs.h"
#include "results/results.h"
#include "soil/soil.h"
#include "staging/staging.h"
#include "structure/structure.h"
#include "tervano/tervano.h"

namespace halvora::shell {

namespace {

using Args = std::vector<std::any>;

// The building model and the FE model can be hundreds of megabytes; the runner
// copies arguments and results, so they travel behind shared pointers.
template <class T>
std::any shared_result(T&& value) {
    return std::any(std::make_shared<const std::decay_t<T>>(std::forward<T>(value)));
}

// An argument of the kind the function takes. An empty value is a result whose
// task has not succeeded yet (or a slot the table left empty).
template <class T>
const T& arg(const Args& args, std::size_t i, const std::string& task, const char* what) {
    if (i >= args.size() || !args[i].has_value())
        throw std::runtime_error(task + " needs " + what + ", which no task has produced yet");
    if (const T* value = std::any_cast<T>(&args[i])) return *value;
    if (const auto* shared = std::any_cast<std::shared_ptr<const T>>(&args[i]); shared && *shared) return **shared;
    throw std::runtime_error(task + " got " + what + " of the wrong kind (" + args[i].type().name() + ")");
}

template <class F>
TaskFunction bind(std::string task, std::string function_name, F body) {
    return TaskFunction{std::move(function_name),
                        [task = std::move(task), body = std::move(body)](const Args& args, Window& window) {
                            return body(task, args, window);
                        }};
}

template <class F>
TaskFunction bind(const std::string& task, F body) {
    return bind(task, task, std::move(body));
}

}  // namespace

StageTable make_stage_table(std::uint16_t input_port) {
    tervano::InputEndpoint input;
    input.port = input_port;
    StageTable t;
    t["parse_etabs"] = bind("parse_etabs", "parse_etabs_file", [](auto& task, const Args& a, Window& w) {
        return shared_result(etabs::parse_etabs_file(arg<std::string>(a, 0, task, "the ETABS file path"),
                                                     arg<double>(a, 1, task, "the base level"), w));
    });
    t["convert_to_tervano"] = bind("convert_to_tervano", [](auto& task, const Args& a, Window& w) {
        return shared_result(conversion::convert_to_tervano(arg<etabs::ETABSModel>(a, 0, task, "etabs_model"),
                                                            arg<conversion::LoadFactors>(a, 1, task, "LD_factors"),
                                                            w));
    });
    t["read_pile_data"] = bind("read_pile_data", [](auto& task, const Args& a, Window& w) {
        return std::any(conversion::read_pile_data(arg<std::string>(a, 0, task, "the pile locations file"), w));
    });
    t["initialize_tervano"] = bind("initialize_tervano", [input](auto& task, const Args& a, Window& w) {
        return std::any(tervano::initialize_tervano(input, arg<std::string>(a, 0, task, "the password"), w));
    });
    t["initiate_tervano_model"] = bind("initiate_tervano_model", [](auto& task, const Args& a, Window& w) {
        soil::initiate_tervano_model(arg<conversion::TervanoModel>(a, 0, task, "tervano_model"),
                                     arg<conversion::SoilData>(a, 1, task, "soil_data"), w);
        return std::any();
    });
    t["create_raft_pile"] = bind("create_raft_pile", [](auto& task, const Args& a, Window& w) {
        return std::any(soil::create_raft_pile(arg<conversion::TervanoModel>(a, 0, task, "tervano_model"),
                                               arg<conversion::SoilData>(a, 1, task, "soil_data"),
                                               arg<double>(a, 2, task, "the base level"), w));
    });
    t["create_beams"] = bind("create_beams", [](auto& task, const Args& a, Window& w) {
        return shared_result(structure::create_beams(arg<conversion::TervanoModel>(a, 0, task, "tervano_model"), w));
    });
    t["create_walls_floors"] = bind("create_walls_floors", [](auto& task, const Args& a, Window& w) {
        return shared_result(
            structure::create_walls_floors(arg<conversion::TervanoModel>(a, 0, task, "tervano_model"), w));
    });
    t["create_beam_loads"] = bind("create_beam_loads", [](auto& task, const Args& a, Window& w) {
        structure::create_beam_loads(arg<conversion::TervanoModel>(a, 0, task, "tervano_model"),
                                     arg<structure::LinesDrawn>(a, 1, task, "lines_drawn"), w);
        return std::any();
    });
    t["create_floor_loads"] = bind("create_floor_loads", [](auto& task, const Args& a, Window& w) {
        structure::create_floor_loads(arg<conversion::TervanoModel>(a, 0, task, "tervano_model"),
                                      arg<structure::AreasDrawn>(a, 1, task, "areas_drawn"), w);
        return std::any();
    });
    t["geneate_mesh"] = bind("geneate_mesh", [](auto& task, const Args& a, Window& w) {
        // Without a stored outline the task itself says which stage is missing.
        std::optional<soil::PilecapBoundary> outline;
        if (!a.empty() && a[0].has_value()) outline = arg<soil::PilecapBoundary>(a, 0, task, "pilecap_boundary");
        return std::any(staging::geneate_mesh(outline, w));
    });
    using Activation = void (*)(const tervano::TervanoObject&, Window&);
    const std::pair<const char*, Activation> activations[] = {
        {"activate_beams_plates_interfaces", staging::activate_beams_plates_interfaces},
        {"activate_embedded_beams", staging::activate_embedded_beams},
        {"activate_beams_loads", staging::activate_beams_loads},
        {"activate_floor_loads", staging::activate_floor_loads},
    };
    for (const auto& [name, function] : activations)
        t[name] = bind(name, [function](auto& task, const Args& a, Window& w) {
            function(arg<tervano::TervanoObject>(a, 0, task, "phase1_s"), w);
            return std::any();
        });
    t["run_your_model"] = bind("run_your_model", [](auto& task, const Args& a, Window& w) {
        // It runs without the mesh task too, and takes the last phase itself.
        tervano::TervanoObject phase1_s;
        if (!a.empty() && a[0].has_value()) phase1_s = arg<tervano::TervanoObject>(a, 0, task, "phase1_s");
        staging::run_your_model(phase1_s, w);
        return std::any();
    });
    t["get_your_output"] = bind("get_your_output", [input](auto& task, const Args& a, Window& w) {
        const auto& password = arg<std::string>(a, 1, task, "the password");
        const auto& bottom_etabs = arg<etabs::BottomLevel>(a, 2, task, "the base level of the ETABS file");
        const auto& bottom_bounds = arg<etabs::PlanBounds>(a, 3, task, "the plan bounds of the ETABS file");
        results::get_your_output(input, a.empty() ? std::any() : a[0], password, bottom_etabs, bottom_bounds, w);
        return std::any();
    });
    return t;
}

ScanResult scan_etabs_file(const std::string& path) {
    etabs::PreScan scan = etabs::read_bottom_of_etabs(path);
    ScanResult result;
    if (const auto* text = std::get_if<std::string>(&scan.bottom_etabs)) result.base_text = *text;
    else result.base_text = std::to_string(std::get<std::int64_t>(scan.bottom_etabs));
    result.bottom_etabs = scan.bottom_etabs;
    for (const auto& [key, row] : scan.data_layout)
        result.data_layout.insert_or_assign(key, std::make_pair(row.load_pattern, row.factor));
    result.bottom_bounds = scan.bottom_bounds;
    return result;
}

}  // namespace halvora::shell
