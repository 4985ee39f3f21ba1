#include "shell/app.h"

#include <cmath>
#include <exception>
#include <stdexcept>

#include "text/number.h"

namespace halvora::shell {

namespace {

constexpr std::size_t kFactorRows = 10;

std::string row_key(std::size_t n) { return "-" + std::to_string(n) + "-"; }

const TaskFunction& stage(const StageTable& stages, const std::string& task_name) {
    static std::map<std::string, TaskFunction> missing;
    if (auto it = stages.find(task_name); it != stages.end()) return it->second;
    auto [it, inserted] = missing.try_emplace(task_name);
    if (inserted) it->second = unavailable_stage(task_name);
    return it->second;
}

// A base level typed into "-BASE-"; nullopt unless it is a finite number.
std::optional<double> base_level(const std::string& text) {
    auto v = text::parse_number(text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

void print_bad_base(const std::string& text) {
    print_line("Bottom of Base (m) must be a number, not '" + text + "'.");
}

}  // namespace

TaskFunction unavailable_stage(const std::string& task_name) {
    return TaskFunction{task_name, [task_name](const std::vector<std::any>&, Window&) -> std::any {
                            throw std::runtime_error(task_name + " is not yet available in this build");
                        }};
}

void handle_file_pick(const std::string& path, AppWindow& window, MainState& state,
                      const ScanFunction& scan) {
    if (path.empty()) return;
    ScanResult result;
    try {
        result = scan(path);
    } catch (const std::exception& e) {
        // Typing a path raises one event per keystroke; say it once per path.
        if (state.failed_scan_paths.insert(path).second)
            print_line("Could not scan the ETABS file '" + path + "': " + e.what());
        return;
    } catch (...) {
        if (state.failed_scan_paths.insert(path).second)
            print_line("Could not scan the ETABS file '" + path + "'.");
        return;
    }
    state.failed_scan_paths.erase(path);

    window.set_text("-BASE-", result.base_text);
    std::size_t k = 0;
    for (const auto& [key, row] : result.data_layout) {
        if (k == kFactorRows) break;
        window.set_text(key + "text-", row.first + " Factor");
        window.set_text(key, row.second);
        ++k;
    }
    if (result.data_layout.size() > kFactorRows)
        print_line("Warning: the ETABS file has " + std::to_string(result.data_layout.size()) +
                   " load patterns in its TERVANO load case; the Load Factors tab shows the first " +
                   std::to_string(kFactorRows) + ", the others keep the factors read from the file.");
    for (std::size_t j = k + 1; j <= kFactorRows; ++j) {
        window.set_text(row_key(j) + "text-", "Dummy Factor");
        window.set_text(row_key(j), "0.0");
    }
    state.scan = std::move(result);
}

std::optional<ConvertPress> handle_convert(const WindowRead& values, MainState& state,
                                           const SharedData& shared_data, const ShellSeams& seams) {
    ConvertPress press;
    press.start_time = seams.runner.wall_clock();

    std::string password = values.text("-PASSWORD-");
    std::string setting;
    if (seams.scripting_password) {
        try {
            setting = seams.scripting_password();
        } catch (const std::exception&) {
            setting.clear();  // no store reachable: the typed password stands
        }
    }
    if (!setting.empty()) password = std::move(setting);
    if (password.empty()) {
        print_line("Please enter the TERVANO server password!");
        return std::nullopt;
    }

    // Rebuilt from the current rows, so patterns of an earlier file never keep a stale factor.
    state.LD_factors.clear();
    if (state.scan) {
        std::size_t i = 0;
        for (const auto& [key, row] : state.scan->data_layout) {
            // Rows past the tab's ten have no input: they keep the scanned factor.
            std::string factor = i < kFactorRows ? values.text(key) : row.second;
            state.LD_factors.insert_or_assign(row.first, std::move(factor));
            ++i;
        }
    }

    std::any bottom_etabs = state.scan ? state.scan->bottom_etabs : std::any();
    std::any bottom_bounds = state.scan ? state.scan->bottom_bounds : std::any();
    const StageTable& stages = seams.stages;
    auto& tasks = press.tasks;
    auto add = [&](const char* name, std::vector<std::any> args, std::set<std::string> prerequisites) {
        tasks.push_back(TaskEntry{name, stage(stages, name), std::move(args), std::move(prerequisites)});
    };
    auto shared = [&](const char* key) { return shared_data.at(key); };
    auto ticked = [&](const char* key) { return values.is_checked(key); };

    if (ticked("-PARSE_ETABS-")) {
        state.etabs_file = values.text("-ETABS-");
        if (state.etabs_file.empty()) {
            print_line("Please select an ETABS file.");
            return std::nullopt;
        }
        std::string base_text = values.text("-BASE-");
        auto base = base_level(base_text);
        if (!base) {
            print_bad_base(base_text);
            return std::nullopt;
        }
        state.base_bottom = *base;
        add("parse_etabs", {state.etabs_file, *base}, {});
        add("convert_to_tervano", {shared("etabs_model"), state.LD_factors}, {"parse_etabs"});
    }
    if (ticked("-READ_PILE_LOC-")) {
        state.pile_loc = values.text("-PILE_LOC-");
        if (state.pile_loc.empty()) {
            print_line("Please select an PILE LOCATIONS file.");
            return std::nullopt;
        }
        add("read_pile_data", {state.pile_loc}, {"convert_to_tervano"});
    }
    if (ticked("-SOIL_LAYERS-")) {
        add("initialize_tervano", {password}, {"convert_to_tervano"});
        add("initiate_tervano_model", {shared("tervano_model"), shared("soil_data")}, {"read_pile_data"});
    }
    if (ticked("-CREATE_RAFT_PILE-")) {
        std::optional<double> zdepth = state.base_bottom;
        if (!zdepth) {
            // No press has taken a base level yet: use the one in the field now.
            std::string base_text = values.text("-BASE-");
            zdepth = base_level(base_text);
            if (!zdepth) {
                print_bad_base(base_text);
                return std::nullopt;
            }
        }
        add("create_raft_pile", {shared("tervano_model"), shared("soil_data"), *zdepth},
            {"initiate_tervano_model"});
    }
    if (ticked("-CREATE_BEAMS-")) add("create_beams", {shared("tervano_model")}, {"initiate_tervano_model"});
    if (ticked("-CREATE_WALLS_FLOORS-"))
        add("create_walls_floors", {shared("tervano_model")}, {"create_beams"});
    if (ticked("-CREATE_BEAM_LOADS-"))
        add("create_beam_loads", {shared("tervano_model"), shared("lines_drawn")}, {"create_beams"});
    if (ticked("-CREATE_FLOOR_LOADS-"))
        add("create_floor_loads", {shared("tervano_model"), shared("areas_drawn")}, {"create_walls_floors"});
    if (ticked("-GENERATE_MESH-")) add("geneate_mesh", {shared("pilecap_boundary")}, {"create_floor_loads"});
    if (ticked("-ACTIVATE_WALLS_FLOORS-"))
        add("activate_beams_plates_interfaces", {shared("phase1_s")}, {"geneate_mesh"});
    if (ticked("-ACTIVATE_EMBEDDED_BEAMS-"))
        add("activate_embedded_beams", {shared("phase1_s")}, {"geneate_mesh"});
    if (ticked("-ACTIVATE_BEAMS_LOADS-")) add("activate_beams_loads", {shared("phase1_s")}, {"geneate_mesh"});
    if (ticked("-ACTIVATE_FLOOR_LOADS-")) add("activate_floor_loads", {shared("phase1_s")}, {"geneate_mesh"});
    if (ticked("-RUN_YOUR_MODEL-")) add("run_your_model", {shared("phase1_s")}, {"done"});
    if (ticked("-GET_YOUR_OUTPUT-"))
        add("get_your_output", {shared("phase1_s"), password, bottom_etabs, bottom_bounds}, {"done"});
    return press;
}

void run_main_loop(AppWindow& window, ModuleState& module, const ShellSeams& seams) {
    MainState state;
    for (;;) {
        WindowRead read = window.read(std::nullopt);
        if (read.event == kWindowClosed || read.event == "Exit") break;
        if (read.event == "-ETABS-") {
            handle_file_pick(read.text("-ETABS-"), window, state, seams.scan);
        } else if (read.event == kProgress) {
            window.set_text("-TEXT1-", read.progress.text);
            window.set_value("-PROGRESSBAR1-", read.progress.value);
        } else if (read.event == "Convert") {
            auto press = handle_convert(read, state, module.shared_data, seams);
            if (!press) continue;
            RunResult run = run_tasks(std::move(press->tasks), press->start_time, window,
                                      state.executed_functions, module.shared_data, module.checkbox_dict,
                                      seams.runner);
            if (run.window_closed) return;  // the run has closed the window
            if (run.etabs_changed) handle_file_pick(*run.etabs_changed, window, state, seams.scan);
        }
    }
    window.close();
}

}  // namespace halvora::shell
