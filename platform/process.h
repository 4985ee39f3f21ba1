// What a program needs of processes: a server waiting for a stop request and
// dropping a secret from its environment, and starting, stopping and waiting
// for another program.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace halvora::platform {

// Create before any thread starts. From then on the stop requests (SIGINT,
// SIGTERM and SIGHUP; on Windows Ctrl-C, Ctrl-Break, closing the console and
// ChildProcess::terminate) no longer end the process, and wait() returns once
// one has arrived.
class StopRequests {
public:
    StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;
    void wait();
};

void unset_environment(const char* name);

// The variable's value (empty when unset), its bytes overwritten in place and
// the variable removed: unsetenv alone leaves them where /proc/<pid>/environ
// shows them. Call before any thread starts.
std::string take_environment_secret(const char* name);

long current_process_id();

// A program started by this one. Its standard input is empty; its standard
// output and error arrive together through one pipe, read as it writes them.
class ChildProcess {
public:
    // Changes to this process's environment: a value sets the variable,
    // nullopt removes it.
    using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

    // Throws std::runtime_error when the program cannot be started.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const Environment& changes = {});
    ~ChildProcess();  // kills the program if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    long id() const { return id_; }

    // The next line of its output without its line end; nullopt once its
    // output has ended, or when no whole line came within `limit`.
    std::optional<std::string> read_line(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // What it writes until it closes its output, or what came within `limit`.
    std::string read_rest(std::chrono::milliseconds limit = std::chrono::seconds(30));

    // A stop request it can answer: SIGTERM; on Windows the event that its
    // StopRequests waits on.
    void terminate();
    // Ends it at once and returns once it is gone (sockets closed).
    void kill();
    // Its exit status once it has ended; 128 + the signal when a signal ended
    // it, and 137 on Windows after kill().
    int wait();

private:
    void read_output();

    long id_ = 0;
    std::intptr_t process_ = 0;     // Windows: the process handle
    std::intptr_t output_ = -1;     // the pipe's read end: a descriptor, or a Windows handle
    std::intptr_t stop_event_ = 0;  // Windows: held until the child has seen it
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::string buffer_;
    bool output_ended_ = false;
    std::mutex wait_mutex_;
    std::optional<int> status_;
};

}  // namespace halvora::platform
