// tervano-standin --port N [--password-file FILE] [--call-log FILE]
// The password comes from TERVANO_STANDIN_PASSWORD or the file, never from the
// command line, where every user of the machine could read it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/process.h"
#include "standin/standin.h"

namespace {

int usage(const std::string& problem) {
    std::cerr << "tervano-standin: " << problem << "\n"
              << "usage: tervano-standin --port N [--password-file FILE] [--call-log FILE]\n"
              << "  the password is read from the environment variable TERVANO_STANDIN_PASSWORD\n"
              << "  or from FILE (its first line)\n"
              << "  --call-log writes every call served to FILE, one JSON line each\n";
    return 2;
}

std::string first_line_of(const std::string& path) {
    std::ifstream in(halvora::platform::native_path(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the password file " + path);
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    // Taken and wiped first, whichever source is used: unsetenv alone leaves
    // the bytes where /proc/<pid>/environ shows them.
    std::string from_environment = halvora::platform::take_environment_secret("TERVANO_STANDIN_PASSWORD");
    int port = -1;
    std::string password_file;
    std::string call_log;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            std::string text = argv[++i];
            char* end = nullptr;
            long n = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || n < 0 || n > 65535) return usage("bad port " + text);
            port = static_cast<int>(n);
        } else if (arg == "--password-file" && i + 1 < argc) {
            password_file = argv[++i];
        } else if (arg == "--call-log" && i + 1 < argc) {
            call_log = argv[++i];
        } else if (arg == "--password" || arg.rfind("--password=", 0) == 0) {
            return usage("the password is not taken on the command line");
        } else if (arg == "--port" || arg == "--password-file" || arg == "--call-log") {
            return usage(std::string(arg) + " needs a value");
        } else if (arg.rfind("--", 0) == 0) {
            // Named without its value: a mistyped option may carry the password.
            return usage("unknown option " + std::string(arg.substr(0, arg.find('='))));
        } else {
            return usage("unexpected argument (not shown, in case it is the password)");
        }
    }
    if (port < 0) return usage("--port is required");

    std::string password;
    try {
        password = password_file.empty() ? from_environment : first_line_of(password_file);
    } catch (const std::exception& e) {
        return usage(e.what());
    }
    if (password.empty()) return usage("no password: set TERVANO_STANDIN_PASSWORD or pass --password-file");

    // Before any thread starts, so that only the wait below sees them.
    halvora::platform::StopRequests stop_requests;

    try {
        halvora::standin::StandIn server(std::move(password), static_cast<std::uint16_t>(port));
        // Nobody reads the in-memory log of a separate process; a long run must not grow with it.
        server.keep_call_log(false);
        if (!call_log.empty()) server.write_call_log(call_log);
        std::cout << "tervano-standin listening on 127.0.0.1:" << server.port() << std::endl;
        stop_requests.wait();
        server.stop();
    } catch (const std::exception& e) {
        std::cerr << "tervano-standin: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
