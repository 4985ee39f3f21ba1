// The window's behaviour without the toolkit: the file-pick handler, the
// Convert handler and the event loop of main, over the AppWindow interface.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ordered/ordered_map.h"
#include "shell/shell.h"

namespace halvora::shell {

// What the file-pick scan of an ETABS file yields, in the shell's terms.
struct ScanResult {
    std::string base_text;  // shown in "-BASE-"
    std::any bottom_etabs;  // as the scan gave it; passed to the results task
    // Row key ("-1-", ...) -> (load pattern name, factor digits), in file order.
    OrderedMap<std::string, std::pair<std::string, std::string>> data_layout;
    std::any bottom_bounds;  // [xmin, xmax, ymin, ymax] as the scan gave it
};
using ScanFunction = std::function<ScanResult(const std::string& path)>;

// Task name -> the function its entries run.
using StageTable = std::map<std::string, TaskFunction>;

// A stage whose subsystem is not in this build: its task fails with a message naming it.
TaskFunction unavailable_stage(const std::string& task_name);

struct ShellSeams {
    RunnerSeams runner;
    ScanFunction scan;
    // The stored password setting; empty when none is stored or no store is reachable.
    std::function<std::string()> scripting_password;
    StageTable stages;
};

// The shell's part of the module state, created once per process.
struct ModuleState {
    SharedData shared_data = make_shared_data();
    CheckboxDict checkbox_dict = make_checkbox_dict();
    OrderedMap<std::string, std::string> data_layout1 = make_data_layout1();
};

// What main holds for the life of one window.
struct MainState {
    std::set<std::string> executed_functions{"done"};
    OrderedMap<std::string, std::string> LD_factors;
    std::optional<ScanResult> scan;          // the last successful file-pick scan
    std::set<std::string> failed_scan_paths;  // each failing path is reported once
    std::string etabs_file;
    std::string pile_loc;
    std::optional<double> base_bottom;  // last base level taken at a press
};

// The "-ETABS-" handler. A path that cannot be scanned leaves every row and
// the kept results as they were.
void handle_file_pick(const std::string& path, AppWindow& window, MainState& state,
                      const ScanFunction& scan);

struct ConvertPress {
    std::vector<TaskEntry> tasks;
    double start_time = 0;
};

// The "Convert" handler: nullopt when the press ended with a message. Never throws
// on anything the window can hold.
std::optional<ConvertPress> handle_convert(const WindowRead& values, MainState& state,
                                           const SharedData& shared_data, const ShellSeams& seams);

// main's event loop on an open window; returns after closing it.
void run_main_loop(AppWindow& window, ModuleState& module, const ShellSeams& seams);

}  // namespace halvora::shell
