// The program OutputCapture's closed-descriptor test starts: closes the
// descriptors named by its arguments, then captures more lines than a pipe
// holds. Exit 0 when all arrived, 2 when some were lost, 3 when it hung.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "feedback/feedback.h"
#include "shell/output_capture.h"

int main(int argc, char** argv) {
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        std::_Exit(3);
    }).detach();
    for (int i = 1; i < argc; ++i) {
#ifdef _WIN32
        ::_close(std::atoi(argv[i]));
#else
        ::close(std::atoi(argv[i]));
#endif
    }
    std::size_t got = 0;
    {
        halvora::shell::OutputCapture capture([&](const std::string& line) { got += line == std::string(99, 'x'); });
        for (int i = 0; i < 2000; ++i) halvora::print_line(std::string(99, 'x'));
    }
    std::_Exit(got == 2000 ? 0 : 2);
}
