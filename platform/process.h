// What a server program needs of its process: waiting for a stop request and
// dropping a secret from its environment.
#pragma once

#include <string>

namespace halvora::platform {

// Create before any thread starts. From then on the stop requests (SIGINT,
// SIGTERM and SIGHUP; on Windows Ctrl-C, Ctrl-Break and closing the console)
// no longer end the process, and wait() returns once one has arrived.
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

}  // namespace halvora::platform
