// The Convert task list without a window: the same event loop, Convert
// handler, runner and stage table as the window, driven by a scripted window
// that picks the files, fills the fields, ticks the stages and presses Convert.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace halvora::convert_cli {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Options {
    std::string etabs_file;  // "ETABS File"; picking it runs the file-pick scan
    std::string ground_file;  // "Pile Locations"
    // Typed into "Bottom of Base (m)" after the scan; nullopt keeps the scanned level.
    std::optional<std::string> base;
    // Load pattern name -> factor text, typed into that pattern's row after the scan.
    std::vector<std::pair<std::string, std::string>> factors;
    // The ticked stages by task name or checkbox key; empty ticks all fifteen, as the window opens.
    std::vector<std::string> stages;
    std::uint16_t port = 10000;  // Input's scripting server on the local machine
    // How long one call may wait for its answer; nullopt keeps the client's default (3 hours).
    std::optional<std::chrono::milliseconds> read_timeout;
    std::string password;
    bool pause = true;      // the runner's two seconds after each success
    bool progress = false;  // progress posts to standard error
};

// Reads the arguments; the password comes from --password-file or the
// environment variable TERVANO_PASSWORD, never from the command line.
// Throws UsageError with the reason.
Options parse_args(const std::vector<std::string>& args);
// The same, with the environment's password already taken (empty: none).
Options parse_args(const std::vector<std::string>& args, const std::string& environment_password);
std::string usage();

struct StageTiming {
    std::string task;
    double seconds = 0;
    bool succeeded = false;
};

struct Report {
    // Every task of the list ran and succeeded (no failure, nothing left unready).
    bool succeeded = false;
    std::vector<StageTiming> stages;  // in the order they ran
};

// Called on the worker thread around each task, for benchmarks.
using TaskHook = std::function<void(const std::string& task, bool starting)>;

// Runs one Convert press; the pane's lines go to standard output as the
// window's pane would show them. Throws UsageError for a factor whose load
// pattern the ETABS file's TERVANO load case does not have.
Report run(const Options& options, const TaskHook& hook = {});

}  // namespace halvora::convert_cli
