// The program the process seam's tests start.
//   child echo ARG...  each argument on a line, then HALVORA_CHILD_VALUE; exits 3
//   child serve        "waiting", then "stopped" once a stop request came; exits 0
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/process.h"

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "echo") {
        for (int i = 2; i < argc; ++i) std::cout << '[' << argv[i] << "]\n";
        const char* value = std::getenv("HALVORA_CHILD_VALUE");
        std::cout << (value ? value : "(unset)") << std::endl;
        return 3;
    }
    if (mode == "serve") {
        halvora::platform::StopRequests stop;
        std::cout << "waiting" << std::endl;
        stop.wait();
        std::cout << "stopped" << std::endl;
        return 0;
    }
    return 2;
}
