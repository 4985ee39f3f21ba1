#include "platform/process.h"

#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include <condition_variable>
#include <mutex>
#else
#include <pthread.h>
#include <signal.h>
#endif

namespace halvora::platform {

#ifdef _WIN32

namespace {

std::mutex stop_mutex;
std::condition_variable stop_arrived;
bool stop_requested = false;

// Runs on a thread of its own that Windows starts for the event.
BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_SHUTDOWN_EVENT: {
            std::lock_guard lock(stop_mutex);
            stop_requested = true;
            stop_arrived.notify_all();
            return TRUE;
        }
        default:
            return FALSE;
    }
}

}  // namespace

StopRequests::StopRequests() { SetConsoleCtrlHandler(on_console_event, TRUE); }

void StopRequests::wait() {
    std::unique_lock lock(stop_mutex);
    stop_arrived.wait(lock, [] { return stop_requested; });
}

void unset_environment(const char* name) { _putenv_s(name, ""); }

#else

namespace {

sigset_t stop_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

// Blocked in this thread, and so in every thread it starts later: only
// sigwait sees the signals.
StopRequests::StopRequests() {
    sigset_t set = stop_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void StopRequests::wait() {
    sigset_t set = stop_signals();
    int sig = 0;
    sigwait(&set, &sig);
}

void unset_environment(const char* name) { ::unsetenv(name); }

#endif

std::string take_environment_secret(const char* name) {
    std::string value;
    if (char* env = std::getenv(name)) {
        value = env;
        std::memset(env, 0, value.size());
        unset_environment(name);
    }
    return value;
}

}  // namespace halvora::platform
