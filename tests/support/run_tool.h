// Runs one of the project's programs through the system's shell and collects
// its standard output and exit status; the same on Linux and on Windows.
#pragma once

#include <cstdio>
#include <string>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace halvora::testing {

struct ToolRun {
    int status = -1;  // the exit code; -1 when the program did not exit normally
    std::string out;
};

// `rest` holds the arguments and any redirections, in the shell's syntax.
inline ToolRun run_tool(std::string program, const std::string& rest) {
#ifdef _WIN32
    // cmd.exe reads "/" as the start of a switch: hand it the native separators.
    for (char& c : program)
        if (c == '/') c = '\\';
    std::FILE* pipe = ::_popen(("\"" + program + "\" " + rest).c_str(), "rb");
#else
    std::FILE* pipe = ::popen(("'" + program + "' " + rest).c_str(), "r");
#endif
    ToolRun run;
    if (!pipe) return run;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) run.out.append(buf, n);
#ifdef _WIN32
    run.status = ::_pclose(pipe);
#else
    int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return run;
}

}  // namespace halvora::testing
