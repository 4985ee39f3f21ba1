// The shell's task runner, toolkit-free: the window as the runner sees it, the
// task records and the run itself. The Qt window and the module entry build on this.
#pragma once

#include <any>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ordered/ordered_map.h"
#include "feedback/feedback.h"

namespace halvora::shell {

// Event keys that are not element keys.
inline constexpr std::string_view kWindowClosed = "-WINDOW CLOSED-";
inline constexpr std::string_view kTimeout = "-TIMEOUT-";
inline constexpr std::string_view kProgress = "-PROGRESS-";

// One read of the window: the event and the elements' values at that moment.
struct WindowRead {
    std::string event;
    std::map<std::string, std::string> texts;  // input key -> text as typed
    std::map<std::string, bool> checked;       // checkbox key -> ticked
    ProgressUpdate progress;                   // payload when event is "-PROGRESS-"

    std::string text(const std::string& key) const {
        auto it = texts.find(key);
        return it == texts.end() ? std::string() : it->second;
    }
    bool is_checked(const std::string& key) const {
        auto it = checked.find(key);
        return it != checked.end() && it->second;
    }
};

// The main window as the GUI thread drives it. Only post_event may be called
// from other threads.
class AppWindow : public Window {
public:
    // nullopt waits without limit; a timeout yields the event kTimeout.
    virtual WindowRead read(std::optional<std::chrono::milliseconds> timeout) = 0;
    // An input's text or a label's text.
    virtual void set_text(std::string_view key, std::string_view text) = 0;
    // A progress bar's current value.
    virtual void set_value(std::string_view key, int value) = 0;
    virtual void set_text_color(std::string_view key, std::string_view color) = 0;
    // Idempotent.
    virtual void close() = 0;
};

// A task's work: data arguments in order, the window last; an empty any for
// "returns nothing". `name` is the function's own name for the worker's error line.
struct TaskFunction {
    std::string name;
    std::function<std::any(const std::vector<std::any>& args, Window& window)> call;
};

struct TaskEntry {
    std::string task_name;
    TaskFunction func;
    std::vector<std::any> args;
    std::set<std::string> prerequisites;
};

// Filled by the worker; read by the GUI thread only after the join.
struct TaskOutcome {
    std::string status;  // "success" or "error"
    std::any result;
    std::string error;
};

using SharedData = OrderedMap<std::string, std::any>;
using CheckboxDict = OrderedMap<std::string, std::string>;

// Worker body: calls func(args..., window) and records how it ended. Never throws.
void thread_function(const TaskFunction& func, const std::vector<std::any>& args,
                     TaskOutcome& return_dict, Window& window);

// Time and the pause after each success, replaceable so tests run fast.
struct RunnerSeams {
    std::function<double()> wall_clock;  // seconds
    std::function<void(std::chrono::milliseconds)> pause;
};
RunnerSeams real_runner_seams();

struct RunResult {
    bool window_closed = false;
    // Text of "-ETABS-" when it changed during the run (its events were dropped).
    std::optional<std::string> etabs_changed;
};

// Runs `tasks` in prerequisite order, one worker at a time, and prints the
// runner's lines. Returns early, without the closing lines, when the window is
// closed or "Exit" is pressed during a task; that worker runs on detached and
// its later posts and prints are dropped.
RunResult run_tasks(std::vector<TaskEntry> tasks, double start_time, AppWindow& window,
                    std::set<std::string>& executed_functions, SharedData& shared_data,
                    const CheckboxDict& checkbox_dict, const RunnerSeams& seams);

// The seven result keys, all empty.
SharedData make_shared_data();
// Task name -> stage checkbox key, for the fifteen tasks that have one.
CheckboxDict make_checkbox_dict();
// The ten load-factor row keys "-1-" .. "-10-", each with an empty text.
OrderedMap<std::string, std::string> make_data_layout1();

}  // namespace halvora::shell
