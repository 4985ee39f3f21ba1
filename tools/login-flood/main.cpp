// login-flood --port N [--seconds S] [--per-second R] [--hold-ms H] [--user UID] [--invalid-shares THREADS]
// Churn: R new connections a second to 127.0.0.1:N, each asking for a login
// challenge with a valid share and never logging in, each held H ms. With
// --invalid-shares, THREADS send shares that are not points of the curve, each
// on a fresh connection, as fast as the server answers. --user drops to that
// user id first (when started as root), so the flood comes from another peer.
#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "tervano/wire.h"

namespace {

using Clock = std::chrono::steady_clock;

int connect_to(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string challenge(std::uint16_t port, const std::string& share) {
    std::string body = "{\"share\":\"" + share + "\"}";
    return "POST /auth/challenge HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Reads one answer's worth of bytes, or until the server goes quiet.
bool answered(int fd) {
    char buf[4096];
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return false;
    return ::recv(fd, buf, sizeof(buf), 0) > 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint16_t port = 0;
    double seconds = 10, per_second = 100;
    int hold_ms = 3000, invalid_threads = 0;
    long user = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i];
        const char* v = argv[i + 1];
        if (k == "--port") port = static_cast<std::uint16_t>(std::atoi(v));
        else if (k == "--seconds") seconds = std::atof(v);
        else if (k == "--per-second") per_second = std::atof(v);
        else if (k == "--hold-ms") hold_ms = std::atoi(v);
        else if (k == "--user") user = std::atol(v);
        else if (k == "--invalid-shares") invalid_threads = std::atoi(v);
        else {
            std::fprintf(stderr, "login-flood: unknown option %s\n", k.c_str());
            return 2;
        }
    }
    if (port == 0) {
        std::fprintf(stderr, "usage: login-flood --port N [--seconds S] [--per-second R] [--hold-ms H] [--user UID] "
                             "[--invalid-shares THREADS]\n");
        return 2;
    }
    if (user >= 0 && ::geteuid() == 0) {
        const auto id = static_cast<uid_t>(user);
        if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) {
            std::perror("login-flood: cannot become the given user");
            return 1;
        }
    }
    const std::string share = halvora::tervano::wire::Spake2(halvora::tervano::wire::Spake2::Side::client, "flood").share();
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::atomic<long> sent{0};

    std::vector<std::thread> invalid;
    for (int t = 0; t < invalid_threads; ++t) {
        invalid.emplace_back([&, t] {
            // A point's length, not a point of the curve.
            std::string bad = "04" + std::string(128, static_cast<char>('a' + t % 6));
            const std::string request = challenge(port, bad);
            int fd = -1;
            while (Clock::now() < until) {
                if (fd < 0) fd = connect_to(port);
                if (fd < 0) continue;
                const bool ok = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) > 0 && answered(fd);
                // A fresh connection each time: no connection's back-off slows it.
                ::close(fd);
                fd = -1;
                if (ok) ++sent;
            }
            if (fd >= 0) ::close(fd);
        });
    }

    std::printf("login-flood: flooding 127.0.0.1:%u\n", port);
    std::fflush(stdout);
    std::deque<std::pair<int, Clock::time_point>> held;
    if (per_second > 0) {
        const auto every = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / per_second));
        auto next = Clock::now();
        const std::string request = challenge(port, share);
        while (Clock::now() < until) {
            std::this_thread::sleep_until(next);
            next += every;
            while (!held.empty() && Clock::now() - held.front().second > std::chrono::milliseconds(hold_ms)) {
                ::close(held.front().first);
                held.pop_front();
            }
            int fd = connect_to(port);
            if (fd < 0) continue;
            if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) > 0) ++sent;
            held.emplace_back(fd, Clock::now());
        }
    } else {
        std::this_thread::sleep_until(until);
    }
    for (auto& [fd, at] : held) ::close(fd);
    for (auto& t : invalid) t.join();
    std::printf("login-flood: %ld challenges sent\n", sent.load());
    return 0;
}
