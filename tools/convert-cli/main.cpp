// convert-cli: one Convert press without a window (see convert_cli.h).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tools/convert-cli/convert_cli.h"

int main(int argc, char** argv) {
    using namespace halvora::convert_cli;
    try {
        // Taken and wiped before anything else, so /proc/<pid>/environ never shows it.
        const std::string from_environment = halvora::platform::take_environment_secret("TERVANO_PASSWORD");
        // The first element of argv is the program name, so the arguments start one further on.
        Options options = parse_args(std::vector<std::string>(argv + 1, argv + argc), from_environment);
        Report report = run(options);
        // Pushes out buffered pane lines so that they come before the stage lines when both
        // streams share a terminal.
        std::fflush(stdout);
        for (const auto& s : report.stages)
            std::fprintf(stderr, "stage %s %.3f s %s\n", s.task.c_str(), s.seconds, s.succeeded ? "ok" : "failed");
        return report.succeeded ? 0 : 1;
    } catch (const UsageError& e) {
        // UsageError is itself a std::exception, so this handler has to stand first to give status
        // 2 and the usage text.
        std::cerr << "convert-cli: " << e.what() << "\n" << usage();
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "convert-cli: " << e.what() << "\n";
        return 1;
    }
}
