#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define HALVORA_HAVE_CXXABI 1
#endif

#include <chrono>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <typeinfo>

#include "shell/shell.h"
#include "shell/stages.h"
#include <fmt/core.h>

namespace halvora::shell {

namespace {

// MSVC's type names are readable already and it has no C++ ABI library.
#ifdef HALVORA_HAVE_CXXABI
std::string demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                               std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

const std::type_info* current_exception_type() { return abi::__cxa_current_exception_type(); }
#else
std::string demangle(const char* name) { return name; }

const std::type_info* current_exception_type() { return nullptr; }
#endif

// C++ exceptions carry no throw-site stack, so the trace is the exception's
// dynamic type and message, then each exception nested inside it.
void print_trace(const std::exception_ptr& error) {
    print_line("Traceback (outermost first):");
    std::exception_ptr current = error;
    for (int depth = 0; current && depth < 16; ++depth) {
        std::exception_ptr inner;
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            print_line("  " + demangle(typeid(e).name()) + ": " + e.what());
            if (auto* nested = dynamic_cast<const std::nested_exception*>(&e)) inner = nested->nested_ptr();
        } catch (...) {
            const std::type_info* type = current_exception_type();
            print_line("  " + (type ? demangle(type->name()) : std::string("unknown exception")));
        }
        current = inner;
    }
}

std::string message_of(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        const std::type_info* type = current_exception_type();
        return type ? demangle(type->name()) : std::string("unknown exception");
    }
}

// What a worker holds of the window: posts pass on until the run lets go of
// the window (closed during the task); after that they go nowhere.
class WindowGate : public Window {
public:
    explicit WindowGate(Window& target) : target_(&target) {}
    void post_event(std::string_view key, const ProgressUpdate& payload) override {
        std::lock_guard lock(mutex_);
        if (target_) target_->post_event(key, payload);
    }
    void detach() {
        std::lock_guard lock(mutex_);
        target_ = nullptr;
    }

private:
    std::mutex mutex_;
    Window* target_;
};

// Everything one worker uses, owned jointly by the run and the thread so a
// detached worker never sees it destroyed.
struct Job {
    TaskFunction func;
    std::vector<std::any> args;
    TaskOutcome outcome;
    WindowGate gate;
    std::shared_ptr<std::atomic<bool>> muted = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> finished{false};

    Job(TaskFunction f, std::vector<std::any> a, Window& w)
        : func(std::move(f)), args(std::move(a)), gate(w) {}
};

using RefreshTable = std::map<std::string, std::vector<std::pair<std::size_t, std::string>>>;

// Positions of the argument tuple that are refreshed from shared_data before a
// task: its inputs taken from shared_data.
const RefreshTable& refresh_table() {
    static const RefreshTable table = [] {
        RefreshTable t;
        for (const StageRow& row : stage_rows())
            for (std::size_t pos = 0; pos < row.inputs.size(); ++pos)
                if (row.inputs[pos].source == StageInput::Source::shared)
                    t[row.task_name].emplace_back(pos, row.inputs[pos].key);
        return t;
    }();
    return table;
}

// Task name -> the shared_data key its result is stored under.
const std::map<std::string, std::string>& storage_table() {
    static const std::map<std::string, std::string> table = [] {
        std::map<std::string, std::string> t;
        for (const StageRow& row : stage_rows())
            if (!row.result_key.empty()) t.emplace(row.task_name, row.result_key);
        return t;
    }();
    return table;
}

}  // namespace

void thread_function(const TaskFunction& func, const std::vector<std::any>& args,
                     TaskOutcome& return_dict, Window& window) {
    try {
        return_dict.result = func.call(args, window);
        return_dict.status = "success";
    } catch (...) {
        std::exception_ptr error = std::current_exception();
        return_dict.error = message_of(error);
        return_dict.status = "error";
        try {
            print_line("Error in " + func.name + ": " + return_dict.error);
            print_trace(error);
        } catch (...) {
            // A failing print must not take the worker's outcome with it.
        }
    }
}

RunnerSeams real_runner_seams() {
    return RunnerSeams{
        [] {
            using namespace std::chrono;
            return duration<double>(system_clock::now().time_since_epoch()).count();
        },
        [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); },
    };
}

RunResult run_tasks(std::vector<TaskEntry> tasks, double start_time, AppWindow& window,
                    std::set<std::string>& executed_functions, SharedData& shared_data,
                    const CheckboxDict& checkbox_dict, const RunnerSeams& seams) {
    RunResult run;
    while (!tasks.empty()) {
        std::size_t i = 0;
        for (; i < tasks.size(); ++i) {
            bool ready = true;
            for (const auto& name : tasks[i].prerequisites)
                if (!executed_functions.count(name)) ready = false;
            if (ready) break;
        }
        if (i == tasks.size()) {
            print_line("Error: Circular dependency or missing prerequisite detected.");
            break;
        }
        const TaskEntry& entry = tasks[i];
        print_line("Starting " + entry.task_name + "...");

        std::vector<std::any> args_list = entry.args;
        if (auto r = refresh_table().find(entry.task_name); r != refresh_table().end()) {
            for (const auto& [pos, key] : r->second) {
                if (pos >= args_list.size()) args_list.resize(pos + 1);
                args_list[pos] = shared_data.at(key);
            }
        }

        auto job = std::make_shared<Job>(entry.func, std::move(args_list), window);
        std::thread thread([job] {
            MutedPrints muted(job->muted);
            thread_function(job->func, job->args, job->outcome, job->gate);
            job->finished = true;
        });

        while (!job->finished) {
            WindowRead read = window.read(std::chrono::milliseconds(100));
            if (read.event == kWindowClosed || read.event == "Exit") {
                job->gate.detach();
                *job->muted = true;
                thread.detach();
                window.close();
                run.window_closed = true;
                return run;
            }
            if (read.event == kProgress) {
                window.set_text("-TEXT1-", read.progress.text);
                window.set_value("-PROGRESSBAR1-", read.progress.value);
            } else if (read.event == "-ETABS-") {
                run.etabs_changed = read.text("-ETABS-");
            }
        }
        thread.join();

        const TaskOutcome& outcome = job->outcome;
        if (outcome.status == "success") {
            print_line(entry.task_name + " completed successfully!");
            executed_functions.insert(entry.task_name);
            auto box = checkbox_dict.find(entry.task_name);
            std::string key_text = box == checkbox_dict.end() ? "None" : box->second;
            print_line("task_name= " + entry.task_name + " " + key_text);
            if (box != checkbox_dict.end()) window.set_text_color(box->second, "blue");
            if (auto s = storage_table().find(entry.task_name); s != storage_table().end())
                shared_data.insert_or_assign(s->second, outcome.result);
            seams.pause(std::chrono::seconds(2));
            tasks.erase(tasks.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            print_line("Error in " + entry.task_name + ": " + outcome.error);
            tasks.clear();
        }
    }
    print_line("Conversion process completed!");
    double duration = seams.wall_clock() - start_time;
    // Two blanks after "spent", as users know the line.
    print_line("Time spent  " + fmt::format("{:.2f}", duration) + " seconds");
    return run;
}

SharedData make_shared_data() {
    SharedData data;
    for (const std::string& key : shared_data_key_order()) data.insert_or_assign(key, std::any());
    for (const StageRow& row : stage_rows())
        if (!row.result_key.empty() && !data.contains(row.result_key)) data.insert_or_assign(row.result_key, std::any());
    return data;
}

CheckboxDict make_checkbox_dict() {
    CheckboxDict boxes;
    for (const StageRow& row : stage_rows())
        if (!row.checkbox_label.empty()) boxes.insert_or_assign(row.task_name, row.checkbox_key);
    return boxes;
}

OrderedMap<std::string, std::string> make_data_layout1() {
    OrderedMap<std::string, std::string> rows;
    for (int n = 1; n <= 10; ++n) rows.insert_or_assign("-" + std::to_string(n) + "-", std::string());
    return rows;
}

}  // namespace halvora::shell
