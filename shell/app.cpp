#include "shell/app.h"

#include <cmath>
#include <exception>
#include <stdexcept>

#include "shell/stages.h"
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

// The base level in "-BASE-"; prints why when it is none.
std::optional<double> base_in_field(const WindowRead& values) {
    std::string text = values.text("-BASE-");
    auto base = base_level(text);
    if (!base) print_line("Bottom of Base (m) must be a number, not '" + text + "'.");
    return base;
}

// A path that must be filled in; kept in `kept` for the life of the window.
std::optional<std::any> path_field(const WindowRead& values, const char* field, std::string& kept,
                                   const char* message) {
    kept = values.text(field);
    if (kept.empty()) {
        print_line(message);
        return std::nullopt;
    }
    return kept;
}

// A task argument that the press takes from the window, by the name the stage
// table gives it; nullopt when the field fails its check (the message is printed).
std::optional<std::any> window_value(const std::string& key, const WindowRead& values, MainState& state,
                                     const std::string& password) {
    if (key == "etabs_file") return path_field(values, "-ETABS-", state.etabs_file, "Please select an ETABS file.");
    if (key == "base_bottom") {
        auto base = base_in_field(values);
        if (!base) return std::nullopt;
        state.base_bottom = *base;
        return *base;
    }
    if (key == "Zdepth") {
        if (state.base_bottom) return *state.base_bottom;
        // No press has taken a base level yet: use the one in the field now.
        auto base = base_in_field(values);
        if (!base) return std::nullopt;
        return *base;
    }
    // "an PILE" is kept as users know it; do not correct it.
    if (key == "pile_loc")
        return path_field(values, "-PILE_LOC-", state.pile_loc, "Please select an PILE LOCATIONS file.");
    if (key == "password") return password;
    if (key == "LD_factors") return state.LD_factors;
    if (key == "bottom_etabs") return state.scan ? state.scan->bottom_etabs : std::any();
    if (key == "bottom_bounds") return state.scan ? state.scan->bottom_bounds : std::any();
    throw std::logic_error("the stage table names an unknown window value '" + key + "'");
}

// Whether a ticked stage hands the load factors to its task.
bool takes_load_factors(const WindowRead& values) {
    for (const StageRow& row : stage_rows()) {
        if (!values.is_checked(row.checkbox_key)) continue;
        for (const StageInput& input : row.inputs)
            if (input.source == StageInput::Source::window && input.key == "LD_factors") return true;
    }
    return false;
}

// Prints one line for each factor that does not read as a number.
bool all_numbers(const OrderedMap<std::string, std::string>& factors) {
    bool all = true;
    for (const auto& [pattern, factor] : factors) {
        if (text::parse_number(factor)) continue;
        print_line("The " + pattern + " factor must be a number, not '" + factor + "'.");
        all = false;
    }
    return all;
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
    OrderedMap<std::string, std::string> factors;
    if (state.scan) {
        std::size_t i = 0;
        for (const auto& [key, row] : state.scan->data_layout) {
            // Rows past the tab's ten have no input: they keep the scanned factor.
            std::string factor = i < kFactorRows ? values.text(key) : row.second;
            factors.insert_or_assign(row.first, std::move(factor));
            ++i;
        }
    }
    // The conversion leaves out every load it cannot factor and still succeeds,
    // so a factor that is no number is refused before anything runs.
    if (takes_load_factors(values) && !all_numbers(factors)) return std::nullopt;
    state.LD_factors = std::move(factors);

    const StageTable& stages = seams.stages;
    for (const StageRow& row : stage_rows()) {
        if (!values.is_checked(row.checkbox_key)) continue;
        std::vector<std::any> args;
        for (const StageInput& input : row.inputs) {
            if (input.source == StageInput::Source::shared) {
                args.push_back(shared_data.at(input.key));
                continue;
            }
            std::optional<std::any> value = window_value(input.key, values, state, password);
            if (!value) return std::nullopt;
            args.push_back(std::move(*value));
        }
        std::set<std::string> prerequisites;
        if (!row.waits_for.empty()) prerequisites.insert(row.waits_for);
        press.tasks.push_back(TaskEntry{row.task_name, stage(stages, row.task_name), std::move(args),
                                        std::move(prerequisites)});
    }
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
