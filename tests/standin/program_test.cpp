// The tervano-standin program: where it takes the password from, its one
// "listening" line, and a clean stop on SIGTERM.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tervano/tervano.h"

extern char** environ;

namespace {

const std::string kPassword = "pw program 9";

struct Child {
    pid_t pid = -1;
    int out = -1;  // stdout and stderr together

    // Reads until a line ends, EOF or the deadline.
    std::string read_line(std::chrono::seconds limit = std::chrono::seconds(20)) {
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{out, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char c;
            if (read(out, &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        return line;
    }
    std::string read_rest() {
        std::string all, line;
        while (!(line = read_line(std::chrono::seconds(5))).empty()) all += line + "\n";
        return all;
    }
    int wait_exit() {
        int status = 0;
        waitpid(pid, &status, 0);
        close(out);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

Child start(std::vector<std::string> args, const std::string& env_password) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("TERVANO_STANDIN_PASSWORD=", 0) != 0) env.emplace_back(*e);
    if (!env_password.empty()) env.push_back("TERVANO_STANDIN_PASSWORD=" + env_password);
    args.insert(args.begin(), STANDIN_PROGRAM);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    Child run;
    EXPECT_EQ(posix_spawn(&run.pid, STANDIN_PROGRAM, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    run.out = fds[0];
    return run;
}

std::uint16_t listened_port(const std::string& line) {
    const std::string prefix = "tervano-standin listening on 127.0.0.1:";
    EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
    return static_cast<std::uint16_t>(std::stoi(line.substr(prefix.size())));
}

TEST(Program, TakesThePasswordFromTheEnvironmentAndStopsOnSigterm) {
    Child run = start({"--port", "0"}, kPassword);
    std::uint16_t port = listened_port(run.read_line());
    {
        auto [s, g] = halvora::tervano::new_server("127.0.0.1", port, kPassword);
        g.call("setproperties", {"Title", "x"});
    }  // an idle connection would hold the stop for up to 2 s
    kill(run.pid, SIGTERM);
    std::string rest = run.read_rest();
    EXPECT_EQ(run.wait_exit(), 0);
    EXPECT_EQ(rest.find(kPassword), std::string::npos);
}

TEST(Program, TakesThePasswordFromAFile) {
    std::string path = testing::TempDir() + "standin_password.txt";
    std::ofstream(path) << kPassword << "\r\n";
    Child run = start({"--port", "0", "--password-file", path}, "");
    std::uint16_t port = listened_port(run.read_line());
    halvora::SilentWindow window;
    halvora::tervano::InputEndpoint endpoint{"127.0.0.1", port, {}};
    testing::internal::CaptureStdout();
    bool ok = halvora::tervano::initialize_tervano(endpoint, kPassword, window);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ok);
    halvora::tervano::g_i = {};
    kill(run.pid, SIGTERM);
    EXPECT_EQ(run.wait_exit(), 0);
    std::remove(path.c_str());
}

TEST(Program, WritesTheCallLogItWasGiven) {
    std::string path = testing::TempDir() + "standin_program_calls_" + std::to_string(getpid()) + ".jsonl";
    Child run = start({"--port", "0", "--call-log", path}, kPassword);
    std::uint16_t port = listened_port(run.read_line());
    {
        auto [s, g] = halvora::tervano::new_server("127.0.0.1", port, kPassword);
        g.call("setproperties", {"Title", "x"});
        EXPECT_THROW(g.call("nosuchcommand"), halvora::tervano::TervanoError);
    }
    // Lines are flushed as they are written, before the server stops.
    std::ifstream in(path);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_NE(first.find(R"("name":"setproperties")"), std::string::npos) << first;
    EXPECT_NE(second.find(R"("error":"TERVANO Input has no command 'nosuchcommand'")"), std::string::npos) << second;
    kill(run.pid, SIGTERM);
    EXPECT_EQ(run.wait_exit(), 0);
    std::remove(path.c_str());

    Child bad = start({"--port", "0", "--call-log", "/nonexistent/dir/calls.jsonl"}, kPassword);
    std::string out = bad.read_rest();
    EXPECT_EQ(bad.wait_exit(), 1);
    EXPECT_NE(out.find("cannot write the call log /nonexistent/dir/calls.jsonl"), std::string::npos) << out;
}

TEST(Program, RefusesToStartWithoutAPasswordOrWithOneOnTheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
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
        Child run = start(c.args, "");
        std::string out = run.read_rest();
        EXPECT_EQ(run.wait_exit(), 2) << c.message;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(out.find(kPassword), std::string::npos) << out;
    }
}

TEST(Program, APortInUseIsAnError) {
    Child first = start({"--port", "0"}, kPassword);
    std::uint16_t port = listened_port(first.read_line());
    Child second = start({"--port", std::to_string(port)}, kPassword);
    std::string out = second.read_rest();
    EXPECT_EQ(second.wait_exit(), 1);
    EXPECT_NE(out.find("could not bind 127.0.0.1:" + std::to_string(port)), std::string::npos) << out;
    kill(first.pid, SIGTERM);
    EXPECT_EQ(first.wait_exit(), 0);
}

std::string proc_file(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// unsetenv only unlinks the variable: its bytes stayed where anyone allowed
// to read the process's environment could see them.
TEST(Program, ThePasswordIsGoneFromTheProcessEnvironment) {
    std::string path = testing::TempDir() + "standin_environ_password.txt";
    std::ofstream(path) << "from the file\n";
    // Also when the file is the password used and the variable is set as well.
    for (const auto& args : {std::vector<std::string>{"--port", "0"},
                             std::vector<std::string>{"--port", "0", "--password-file", path}}) {
        Child run = start(args, kPassword);
        listened_port(run.read_line());
        std::string environment = proc_file(run.pid, "environ");
        EXPECT_FALSE(environment.empty());
        EXPECT_EQ(environment.find(kPassword), std::string::npos) << args.size();
        kill(run.pid, SIGTERM);
        EXPECT_EQ(run.wait_exit(), 0);
    }
    std::remove(path.c_str());
}

// Peak resident memory of a process in KiB.
long peak_kib(pid_t pid) {
    std::string status = proc_file(pid, "status");
    auto at = status.find("VmHWM:");
    return at == std::string::npos ? -1 : std::stol(status.substr(at + 6));
}

// Parallel 256 MiB bodies from peers that have not logged in: refused from
// their heads, so the server neither holds their bytes nor ends.
TEST(Program, LargeBodiesFromStrangersAreRefusedUnread) {
    Child run = start({"--port", "0"}, kPassword);
    std::uint16_t port = listened_port(run.read_line());
    long before = peak_kib(run.pid);
    const std::size_t body = std::size_t{256} << 20;
    const char* paths[] = {"/call", "/auth/login", "/auth/challenge", "/elsewhere"};
    std::vector<std::thread> senders;
    for (int i = 0; i < 8; ++i) {
        senders.emplace_back([&, i] {
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(port);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) {
                std::string head = std::string("POST ") + paths[i % 4] + " HTTP/1.1\r\nContent-Length: " +
                                   std::to_string(body) + "\r\n\r\n";
                ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
                std::string chunk(1 << 20, '[');
                for (std::size_t sent = 0; sent < body; sent += chunk.size())
                    if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0) break;
            }
            ::close(fd);
        });
    }
    for (auto& t : senders) t.join();
    long peak = peak_kib(run.pid);
    EXPECT_GT(before, 0);
    EXPECT_LT(peak - before, 64 * 1024) << "peak " << peak << " KiB";
    {
        auto [s, g] = halvora::tervano::new_server("127.0.0.1", port, kPassword);
        EXPECT_NO_THROW(g.call("setproperties", {"Title", "still up"}));
    }
    kill(run.pid, SIGTERM);
    EXPECT_EQ(run.wait_exit(), 0);
}

}  // namespace
