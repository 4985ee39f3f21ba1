/*
 * Drives the shell's event loop without a screen, from command-line options to a report.
 * parse_args turns the arguments and a password into Options, and run hands these to a
 * ScriptedWindow that plays the user: it supplies events and field contents and keeps what the
 * loop writes back. Each stage function is wrapped so that its time and outcome land in the
 * Report, while progress posts travel through a locked queue. Unusable options raise UsageError,
 * some while parsing and some only after the ETABS file has been scanned.
 */
#include "tools/convert-cli/convert_cli.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <set>

#include "shell/app.h"
#include "shell/stages.h"
#include "text/number.h"

namespace halvora::convert_cli {

namespace {

using shell::WindowRead;

// A stage named by its task name ("create_beams") or its checkbox key ("-CREATE_BEAMS-").
std::string checkbox_key_of(const std::string& name, const shell::CheckboxDict& boxes) {
    for (const auto& [task, key] : boxes)
        if (name == task || name == key) return key;
    std::string known;
    for (const auto& [task, key] : boxes) known += (known.empty() ? "" : ", ") + task;
    throw UsageError("unknown stage '" + name + "'; the stages are " + known);
}

// The window as the event loop and the runner see it. Idle reads hand out the
// scripted events (pick the ETABS file, press Convert, then Exit); reads with
// a timeout hand out only progress, as a real window would while a task runs.
class ScriptedWindow : public shell::AppWindow {
public:
    ScriptedWindow(const Options& options, const shell::CheckboxDict& boxes) : options_(options) {
        texts_["-PILE_LOC-"] = options.ground_file;
        texts_["-PASSWORD-"] = options.password;
        // With no stages named every box is ticked; otherwise all start unticked and the next line
        // ticks the chosen ones, so this loop must come first. Unknown names throw here too, for
        // Options not built by parse_args.
        for (const auto& [task, key] : boxes) checked_[key] = options.stages.empty();
        for (const auto& stage : options.stages) checked_[checkbox_key_of(stage, boxes)] = true;
        // Without an ETABS file there is no pick event, and the script begins with Convert.
        if (!options.etabs_file.empty()) script_.push_back("-ETABS-");
        script_.push_back("Convert");
        script_.push_back("Exit");
    }

    void post_event(std::string_view key, const ProgressUpdate& payload) override {
        // Written before the queue merges posts, so the log shows every post even when the reader
        // gets only the newest.
        if (options_.progress) {
            std::string line = "progress: " + payload.text + " (" + std::to_string(payload.value) + ")\n";
            std::fwrite(line.data(), 1, line.size(), stderr);
        }
        std::lock_guard lock(mutex_);
        // As the window does: of a run of posts only the newest waits, so a fast task never piles them up.
        if (!posted_.empty() && posted_.back().first == key) posted_.back().second = payload;
        else posted_.emplace_back(std::string(key), payload);
        wake_.notify_one();
    }

    WindowRead read(std::optional<std::chrono::milliseconds> timeout) override {
        WindowRead r;
        {
            std::unique_lock lock(mutex_);
            // The predicate returns at once when a post is already waiting and ignores spurious
            // wake-ups. An idle read does not wait at all.
            if (timeout) wake_.wait_for(lock, *timeout, [&] { return !posted_.empty(); });
            // Waiting posts go out before scripted events, in idle reads too.
            if (!posted_.empty()) {
                r.event = posted_.front().first;
                r.progress = posted_.front().second;
                posted_.pop_front();
                return with_values(std::move(r));
            }
        }
        // A timed read leaves the script untouched, so Exit cannot be handed out while the loop is
        // polling a task. Once the script is empty, each further idle read gives Exit again.
        if (timeout || script_.empty()) {
            r.event = timeout ? std::string(shell::kTimeout) : "Exit";
            return with_values(std::move(r));
        }
        r.event = script_.front();
        script_.pop_front();
        // The path enters the field only together with its event, as if just picked.
        if (r.event == "-ETABS-") texts_["-ETABS-"] = options_.etabs_file;
        if (r.event == "Convert") type_overrides();
        return with_values(std::move(r));
    }

    // Writes to the same map that read returns, so whatever the loop puts into a field comes back
    // as that field's content on the next read.
    void set_text(std::string_view key, std::string_view text) override { texts_[std::string(key)] = text; }
    void set_value(std::string_view, int) override {}
    void set_text_color(std::string_view key, std::string_view color) override {
        // Blue is the one colour recorded, and a key is not removed if its colour changes later.
        if (color == "blue") blue_.insert(std::string(key));
    }
    void close() override {}

    // Catches ticked stages that never ran, which leave no entry in the report. With nothing
    // ticked it is true, so run also asks for at least one recorded stage.
    bool all_ticked_blue() const {
        for (const auto& [key, ticked] : checked_)
            if (ticked && !blue_.count(key)) return false;
        return true;
    }

private:
    WindowRead with_values(WindowRead r) const {
        r.texts = texts_;
        r.checked = checked_;
        return r;
    }

    // What a user types after the scan has filled the fields.
    void type_overrides() {
        if (options_.base) texts_["-BASE-"] = *options_.base;
        for (const auto& [pattern, factor] : options_.factors) {
            bool found = false;
            // Row n keeps its label under "-n-text-" and its value under "-n-". For DEAD=1.35, if
            // "-2-text-" holds "DEAD Factor", then "-2-" becomes 1.35. The first matching row
            // wins.
            for (int n = 1; n <= 10 && !found; ++n) {
                std::string key = "-" + std::to_string(n) + "-";
                if (texts_[key + "text-"] == pattern + " Factor") {
                    texts_[key] = factor;
                    found = true;
                }
            }
            // Thrown from inside read, so it travels up through the event loop to run's caller.
            if (!found)
                throw UsageError("the ETABS file has no load pattern '" + pattern +
                                 "' in its TERVANO load case (or it is past the tenth row)");
        }
    }

    const Options& options_;
    std::map<std::string, std::string> texts_;
    std::map<std::string, bool> checked_;
    std::set<std::string> blue_;
    std::deque<std::string> script_;
    // Guards posted_ alone. The field maps and script_ have no lock, so read, set_text and
    // set_text_color must all be called from one thread.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<std::string, ProgressUpdate>> posted_;
};

std::string first_line_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UsageError("cannot read the password file " + path);
    std::string line;
    std::getline(in, line);
    // Binary mode keeps the carriage return of a "\r\n" file, which would otherwise become part of
    // the password. Other blanks are kept, and an empty file gives an empty string.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

// Written by hand: a new option, default or stage count has to be changed here as well as in the
// code.
std::string usage() {
    return "usage: convert-cli --etabs FILE --ground FILE [--base LEVEL] [--factor PATTERN=VALUE]...\n"
           "                   [--stages STAGE,STAGE,...] [--port N] [--read-timeout SECONDS]\n"
           "                   [--password-file FILE]\n"
           "                   [--no-pause] [--progress]\n"
           "  runs one Convert press without a window and prints the output pane's lines\n"
           "  --base       typed into \"Bottom of Base (m)\" after the ETABS file's scan\n"
           "  --factor     typed into the load pattern's row of \"Load Factors\"\n"
           "  --stages     the ticked stages, by task name (create_beams) or checkbox key;\n"
           "               all fifteen when not given\n"
           "  --port       Input's scripting server on 127.0.0.1 (10000)\n"
           "  --read-timeout  how long one call may wait for its answer (3 hours)\n"
           "  the password is the first line of --password-file FILE, or the environment\n"
           "  variable TERVANO_PASSWORD; it is never taken on the command line\n"
           "  --no-pause   skips the two-second pause after each finished task\n"
           "  --progress   writes every progress post to standard error\n"
           "  exit status: 0 when every task ran and succeeded, 1 otherwise, 2 for bad usage\n";
}

Options parse_args(const std::vector<std::string>& args) {
    // getenv gives null for an unset variable, which must not reach a std::string. The other
    // overload never reads the environment.
    const char* env = std::getenv("TERVANO_PASSWORD");
    return parse_args(args, env ? env : "");
}

Options parse_args(const std::vector<std::string>& args, const std::string& environment_password) {
    Options o;
    std::string password_file;
    shell::CheckboxDict boxes = shell::make_checkbox_dict();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i past the value, so the main loop does not read it as an option. The next
        // argument is taken whatever it looks like, even with leading dashes.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
            return args[++i];
        };
        if (a == "--etabs") {
            o.etabs_file = value();
        } else if (a == "--ground") {
            o.ground_file = value();
        } else if (a == "--base") {
            o.base = value();
        } else if (a == "--factor") {
            const std::string& v = value();
            // The last '=' splits, so a pattern name may contain one. An empty name is refused,
            // but an empty value is let through.
            auto eq = v.rfind('=');
            if (eq == std::string::npos || eq == 0) throw UsageError("--factor needs PATTERN=VALUE, got " + v);
            o.factors.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (a == "--stages") {
            const std::string& v = value();
            std::size_t start = 0;
            // Empty pieces are skipped, so "a,,b" and a trailing comma are fine. Repeated --stages
            // options add up. Names are stored as checkbox keys, which the window's constructor
            // accepts again.
            while (start <= v.size()) {
                std::size_t comma = v.find(',', start);
                std::string name = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (!name.empty()) o.stages.push_back(checkbox_key_of(name, boxes));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            if (o.stages.empty()) throw UsageError("--stages names no stage");
        } else if (a == "--port") {
            const std::string& v = value();
            auto n = text::parse_number(v);
            if (!n || *n != static_cast<double>(static_cast<long>(*n)) || *n < 1 || *n > 65535)
                throw UsageError("bad port " + v);
            o.port = static_cast<std::uint16_t>(*n);
        } else if (a == "--read-timeout") {
            const std::string& v = value();
            auto n = text::parse_number(v);
            // Written as !(n > 0) so that nan is refused too. The upper limit keeps the conversion
            // to whole milliseconds well inside 64 bits.
            if (!n || !(*n > 0) || *n > 1e9) throw UsageError("bad read timeout " + v + " (seconds, more than 0)");
            o.read_timeout = std::chrono::milliseconds(static_cast<std::int64_t>(*n * 1000.0 + 0.5));
        } else if (a == "--password-file") {
            password_file = value();
        } else if (a == "--password" || a.rfind("--password=", 0) == 0) {
            throw UsageError("the password is not taken on the command line");
        } else if (a == "--no-pause") {
            o.pause = false;
        } else if (a == "--progress") {
            o.progress = true;
        } else {
            // Named without its value: a mistyped option may carry the password.
            throw UsageError("unknown argument " + a.substr(0, a.find('=')));
        }
    }
    // Done after all arguments, so a bad one is reported before the file is opened. A named file
    // wins over the environment even when its first line is empty.
    if (!password_file.empty()) {
        o.password = first_line_of(password_file);
    } else if (!environment_password.empty()) {
        o.password = environment_password;
    }
    return o;
}

Report run(const Options& options, const TaskHook& hook) {
    shell::ModuleState module;
    ScriptedWindow window(options, module.checkbox_dict);

    Report report;
    // The stage wrappers below hold references to this mutex, report and failed, so none of them
    // may run after this function returns.
    std::mutex report_mutex;
    bool failed = false;
    shell::ShellSeams seams;
    seams.runner = shell::real_runner_seams();
    if (!options.pause) seams.runner.pause = [](std::chrono::milliseconds) {};
    seams.scan = shell::scan_etabs_file;
    seams.stages = options.read_timeout ? shell::make_stage_table(options.port, *options.read_timeout)
                                        : shell::make_stage_table(options.port);
    // The same functions, timed: a task's outcome and time as the runner saw them.
    for (auto& [task, function] : seams.stages) {
        // inner copies the original function before the assignment replaces it; otherwise the
        // wrapper would call itself.
        function.call = [task, inner = function.call, hook, &report, &report_mutex, &failed](
                            const std::vector<std::any>& args, Window& w) {
            if (hook) hook(task, true);
            auto start = std::chrono::steady_clock::now();
            auto record = [&](bool ok) {
                // Taken before the hook and the lock, so neither counts towards the stage's time.
                double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                if (hook) hook(task, false);
                std::lock_guard lock(report_mutex);
                report.stages.push_back({task, seconds, ok});
                failed = failed || !ok;
            };
            try {
                std::any result = inner(args, w);
                record(true);
                return result;
            } catch (...) {
                // Records the failure and passes the same exception on, so the runner still
                // handles it as it would without the wrapper.
                record(false);
                throw;
            }
        };
    }
    shell::run_main_loop(window, module, seams);
    // Three conditions: no stage threw, at least one was called, and every ticked box turned blue.
    // A run refused before its first stage leaves the list empty and so counts as failed.
    report.succeeded = !failed && !report.stages.empty() && window.all_ticked_blue();
    return report;
}

}  // namespace halvora::convert_cli
