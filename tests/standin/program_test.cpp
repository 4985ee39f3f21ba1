// The tervano-standin program: where it takes the password from, its one
// "listening" line, and a clean stop on a stop request.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/socket.h"
#include "tervano/tervano.h"

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#endif

namespace {

using halvora::platform::ChildProcess;

// Runs the tervano-standin program as a child process and judges it from outside: by its output,
// its exit code, its call log and what the system reports about the process. A good start prints
// one line with the port, which a test must read before it connects; the test then asks for a stop
// and expects exit code 0. A refused start ends by itself, so its whole output is read and then
// its exit code: 2 for a missing password or bad options, 1 for a port or call log it cannot use.
// Several tests also search for this password where it must not appear.
const std::string kPassword = "pw program 9";

// The stand-in with the password variable set as given (removed when empty).
std::unique_ptr<ChildProcess> start(const std::vector<std::string>& args, const std::string& env_password) {
    // No value removes the variable from the child's environment, so one set in the shell that
    // runs the tests cannot supply a password where a test expects none.
    std::optional<std::string> value;
    if (!env_password.empty()) value = env_password;
    return std::make_unique<ChildProcess>(STANDIN_PROGRAM, args,
                                          ChildProcess::Environment{{"TERVANO_STANDIN_PASSWORD", value}});
}

std::uint16_t listened_port(const std::optional<std::string>& read) {
    std::string line = read.value_or("(no line)");
    const std::string prefix = "tervano-standin listening on 127.0.0.1:";
    EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
    return static_cast<std::uint16_t>(std::stoi(line.substr(prefix.size())));
}

TEST(Program, TakesThePasswordFromTheEnvironmentAndStopsOnRequest) {
    // Port 0 lets the system pick a free port, so runs side by side do not collide; the real
    // number is known only from the line read next.
    auto run = start({"--port", "0"}, kPassword);
    std::uint16_t port = listened_port(run->read_line());
    {
        auto [s, g] = halvora::tervano::new_server("127.0.0.1", port, kPassword);
        g.call("setproperties", {"Title", "x"});
    }  // an idle connection would hold the stop for up to 2 s
    run->terminate();
    // read_line already took the first line, so this holds what was printed after it, up to the
    // end of the output.
    std::string rest = run->read_rest();
    EXPECT_EQ(run->wait(), 0);
    EXPECT_EQ(rest.find(kPassword), std::string::npos);
}

TEST(Program, TakesThePasswordFromAFile) {
    std::string path = testing::TempDir() + "standin_password.txt";
    // Binary mode keeps "\r\n" as written on every platform. The login below uses the password
    // without it, so it succeeds only if the program drops the line ending.
    std::ofstream(path, std::ios::binary) << kPassword << "\r\n";  // as a Windows editor writes it
    auto run = start({"--port", "0", "--password-file", path}, "");
    std::uint16_t port = listened_port(run->read_line());
    halvora::SilentWindow window;
    halvora::tervano::InputEndpoint endpoint{"127.0.0.1", port, {}};
    // Keeps what initialize_tervano prints out of the test's own output; the captured text is
    // dropped.
    testing::internal::CaptureStdout();
    bool ok = halvora::tervano::initialize_tervano(endpoint, kPassword, window);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ok);
    // g_i is global and outlives the test, so no closing scope ends it as in the other tests; it
    // is reset before the stop is requested.
    halvora::tervano::g_i = {};
    run->terminate();
    EXPECT_EQ(run->wait(), 0);
    std::remove(path.c_str());
}

TEST(Program, WritesTheCallLogItWasGiven) {
    // The process id keeps test processes that share a temporary directory from writing to the
    // same log.
    std::string path = testing::TempDir() + "standin_program_calls_" +
                       std::to_string(halvora::platform::current_process_id()) + ".jsonl";
    auto run = start({"--port", "0", "--call-log", path}, kPassword);
    std::uint16_t port = listened_port(run->read_line());
    {
        auto [s, g] = halvora::tervano::new_server("127.0.0.1", port, kPassword);
        g.call("setproperties", {"Title", "x"});
        EXPECT_THROW(g.call("nosuchcommand"), halvora::tervano::TervanoError);
    }
    // Lines are flushed as they are written, before the server stops.
    std::ifstream in(path);
    std::string first, second;
    // The first line is already setproperties: logging in leaves no entry ahead of it. The refused
    // command follows as the second, with its error.
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_NE(first.find(R"("name":"setproperties")"), std::string::npos) << first;
    EXPECT_NE(second.find(R"("error":"TERVANO Input has no command 'nosuchcommand'")"), std::string::npos) << second;
    run->terminate();
    EXPECT_EQ(run->wait(), 0);
    std::remove(path.c_str());

    // The password is good here, so only the log path can stop the start. The program ends by
    // itself and needs no terminate.
    auto bad = start({"--port", "0", "--call-log", "/nonexistent/dir/calls.jsonl"}, kPassword);
    std::string out = bad->read_rest();
    EXPECT_EQ(bad->wait(), 1);
    EXPECT_NE(out.find("cannot write the call log /nonexistent/dir/calls.jsonl"), std::string::npos) << out;
}

TEST(Program, RefusesToStartWithoutAPasswordOrWithOneOnTheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Where an argument may hold a password, the message must not repeat it: a misspelt option is
    // named only up to its "=", and a stray argument is not quoted. No case has a password in the
    // environment, so "bad port 70000" (the highest port is 65535) also shows that the port is
    // reported ahead of the missing password.
    const Case cases[] = {
        {{"--port", "0"}, "no password"},
        {{"--port", "0", "--password", kPassword}, "not taken on the command line"},
        {{"--port", "0", "--password=" + kPassword}, "not taken on the command line"},
        {{"--password-file", "/nonexistent/pw"}, "--port is required"},
        {{"--port", "0", "--password-file", "/nonexistent/pw"}, "cannot read the password file /nonexistent/pw"},
        {{"--port", "70000"}, "bad port 70000"},
        {{"--port", "0", "--pasword=" + kPassword}, "unknown option --pasword"},
        {{"--port", "0", kPassword}, "unexpected argument"},
        {{"--port", "0", "--password-file"}, "--password-file needs a value"},
    };
    for (const auto& c : cases) {
        auto run = start(c.args, "");
        // Reading to the end before waiting keeps the child from blocking on a full pipe.
        std::string out = run->read_rest();
        EXPECT_EQ(run->wait(), 2) << c.message;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(out.find(kPassword), std::string::npos) << out;
    }
}

TEST(Program, APortInUseIsAnError) {
    auto first = start({"--port", "0"}, kPassword);
    // Once this line is read the first program holds the port, so the second is sure to find it
    // taken.
    std::uint16_t port = listened_port(first->read_line());
    auto second = start({"--port", std::to_string(port)}, kPassword);
    std::string out = second->read_rest();
    EXPECT_EQ(second->wait(), 1);
    EXPECT_NE(out.find("could not bind 127.0.0.1:" + std::to_string(port)), std::string::npos) << out;
    first->terminate();
    EXPECT_EQ(first->wait(), 0);
}

#ifndef _WIN32
// Reads to the end of the stream, since files under /proc report no useful size. The result may
// contain zero bytes, as environ separates its entries with them, and is empty if the file cannot
// be opened.
std::string proc_file(long pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Linux only: Windows offers no other process's environment to read, and under
// wine its loader keeps a Unix copy that the program cannot reach.
// unsetenv only unlinks the variable: its bytes stayed where anyone allowed
// to read the process's environment could see them.
TEST(Program, ThePasswordIsGoneFromTheProcessEnvironment) {
    std::string path = testing::TempDir() + "standin_environ_password.txt";
    std::ofstream(path) << "from the file\n";
    // Also when the file is the password used and the variable is set as well.
    for (const auto& args : {std::vector<std::string>{"--port", "0"},
                             std::vector<std::string>{"--port", "0", "--password-file", path}}) {
        auto run = start(args, kPassword);
        // Waits until the server listens; the password must be gone from the environment by then.
        listened_port(run->read_line());
        std::string environment = proc_file(run->id(), "environ");
        // Without this, an unreadable file would pass the search below, as nothing is found in an
        // empty string.
        EXPECT_FALSE(environment.empty());
        EXPECT_EQ(environment.find(kPassword), std::string::npos) << args.size();
        run->terminate();
        EXPECT_EQ(run->wait(), 0);
    }
    std::remove(path.c_str());
}
#endif

// Peak resident memory of a process in KiB.
long peak_kib(long pid) {
#ifdef _WIN32
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    PROCESS_MEMORY_COUNTERS counters{};
    // The call needs the structure's size set beforehand.
    counters.cb = sizeof counters;
    BOOL ok = process && GetProcessMemoryInfo(process, &counters, sizeof counters);
    if (process) CloseHandle(process);
    return ok ? static_cast<long>(counters.PeakWorkingSetSize / 1024) : -1;
#else
    std::string status = proc_file(pid, "status");
    auto at = status.find("VmHWM:");
    // Skips the six characters of "VmHWM:"; stol passes over the blanks and stops at the unit, so
    // "VmHWM:   5120 kB" gives 5120.
    return at == std::string::npos ? -1 : std::stol(status.substr(at + 6));
#endif
}

// Parallel 256 MiB bodies from peers that have not logged in: refused from
// their heads, so the server neither holds their bytes nor ends.
TEST(Program, LargeBodiesFromStrangersAreRefusedUnread) {
    namespace net = halvora::platform::net;
    auto run = start({"--port", "0"}, kPassword);
    std::uint16_t port = listened_port(run->read_line());
    // A peak never falls, so a body held even briefly during the test still shows in the later
    // reading.
    long before = peak_kib(run->id());
    const std::size_t body = std::size_t{256} << 20;
    const char* paths[] = {"/call", "/auth/login", "/auth/challenge", "/elsewhere"};
    net::start();
    std::vector<std::thread> senders;
    for (int i = 0; i < 8; ++i) {
        // i is captured by value because the loop changes it while the threads run. Eight senders
        // over four paths give each path two.
        senders.emplace_back([&, i] {
            int fd = net::open_stream(AF_INET, 0, false);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(port);
            if (net::connect_socket(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) {
                std::string head = std::string("POST ") + paths[i % 4] + " HTTP/1.1\r\nContent-Length: " +
                                   std::to_string(body) + "\r\n\r\n";
                net::send_some(fd, head.data(), head.size());
                std::string chunk(1 << 20, '[');
                // Up to 256 chunks of 1 MiB. A failed send ends the loop without failing the test,
                // as the server may close the connection before the body is out.
                for (std::size_t sent = 0; sent < body; sent += chunk.size())
                    if (net::send_some(fd, chunk.data(), chunk.size()) <= 0) break;
            }
            net::close_socket(fd);
        });
    }
    for (auto& t : senders) t.join();
    long peak = peak_kib(run->id());
    // peak_kib gives -1 when it cannot read the process, which would make the difference below
    // meaningless.
    EXPECT_GT(before, 0);
    // The senders offer 8 * 256 MiB = 2 GiB in all, while the peak may grow by less than 64 MiB,
    // so holding even one body would break the limit.
    EXPECT_LT(peak - before, 64 * 1024) << "peak " << peak << " KiB";
    {
        // A fresh login and call show that the server still serves after the flood.
        auto [s, g] = halvora::tervano::new_server("127.0.0.1", port, kPassword);
        EXPECT_NO_THROW(g.call("setproperties", {"Title", "still up"}));
    }
    run->terminate();
    EXPECT_EQ(run->wait(), 0);
}

}  // namespace
