// What a server program needs of its process: waiting for a stop request and
// dropping a secret from its environment.
#pragma once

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

}  // namespace halvora::platform
