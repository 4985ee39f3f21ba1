// A loopback port that is bound but not listening, held for the test's life:
// connecting is refused, and no other test can take the port meanwhile.
#pragma once

#include <cstdint>

#include "platform/socket.h"

class SilentPort {
public:
    SilentPort() {
        namespace net = halvora::platform::net;
        fd_ = net::open_stream(AF_INET, 0, false);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        net::bind_socket(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        socklen_t len = sizeof(a);
        net::local_address(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~SilentPort() { halvora::platform::net::close_socket(fd_); }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    std::uint16_t port() const { return port_; }

private:
    int fd_;
    std::uint16_t port_;
};
