// One raw exchange with the in-process stand-in: the fuzz input goes out as
// bytes, exactly as a hostile local process could send them.
#pragma once

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "standin/standin.h"

namespace halvora::fuzz {

inline int connect_to(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// libFuzzer's timeout alarm interrupts the calls below every few seconds; a
// wait that gave up then would leave the server working on an input that
// already counts as done.
inline bool send_all(int fd, std::string_view bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Appends what arrives next; false on end of stream, error or 15 s of silence.
inline bool receive(int fd, std::string& into) {
    char chunk[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, 15000);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        into.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
}

// One answer on a kept-alive connection: its head and Content-Length bytes.
inline std::string read_answer(int fd) {
    std::string answer;
    for (;;) {
        auto head = answer.find("\r\n\r\n");
        if (head != std::string::npos) {
            auto at = answer.find("Content-Length: ");
            std::size_t length = at == std::string::npos ? 0 : std::stoul(answer.substr(at + 16));
            if (answer.size() >= head + 4 + length) return answer;
        }
        if (!receive(fd, answer)) return answer;
    }
}

// Sends `bytes`, closes the sending side and returns all the server answered,
// once the server's thread for the connection is gone: each input is judged
// whole, and no leak check runs while the server still holds its request.
inline std::string exchange(standin::StandIn& server, std::string_view bytes) {
    int fd = connect_to(server.port());
    std::string answer;
    if (fd >= 0) {
        send_all(fd, bytes);
        ::shutdown(fd, SHUT_WR);
        while (receive(fd, answer)) {
        }
        ::close(fd);
    }
    server.wait_until_idle();
    return answer;
}

// The server takes requests addressed to its own port only.
inline std::string post(std::uint16_t port, std::string_view path, std::string_view body, std::string_view headers = {},
                        bool keep_alive = false) {
    std::string r = "POST " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
    if (!keep_alive) r += "Connection: close\r\n";
    r += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    r += std::string(headers) + "\r\n";
    return r + std::string(body);
}

// Inputs name the server's port, which changes with every run, as @PORT@.
inline std::string with_port(std::string_view bytes, std::uint16_t port) {
    std::string out(bytes);
    for (std::size_t at; (at = out.find("@PORT@")) != std::string::npos;) out.replace(at, 6, std::to_string(port));
    return out;
}

inline std::string body_of(const std::string& answer) {
    auto at = answer.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

}  // namespace halvora::fuzz
