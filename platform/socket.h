// TCP sockets for the client and the stand-in: BSD sockets here, Winsock on
// Windows. Sockets are ints on both, as OpenSSL keeps them: a Winsock handle
// fits, and an invalid one is -1 either way.
#pragma once

#include <cstddef>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#endif

namespace halvora::platform::net {

#ifdef _WIN32
using PollFd = WSAPOLLFD;
#else
using PollFd = pollfd;
#endif

// Before the first call of the socket interface, name look-ups included
// (Winsock must be started); once per process, any number of calls.
void start();

// A stream socket that no child process inherits; -1 on failure.
int open_stream(int family, int protocol, bool nonblocking);
// The next connection on a listening socket, not inherited either; -1 on failure.
int accept_connection(int listener);
void close_socket(int s);
void shutdown_both(int s);
void shutdown_reading(int s);

int connect_socket(int s, const sockaddr* address, socklen_t length);
int bind_socket(int s, const sockaddr* address, socklen_t length);
int listen_socket(int s, int backlog);
int local_address(int s, sockaddr* address, socklen_t* length);

int poll(PollFd* fds, std::size_t count, int timeout_ms);
// No signal when the peer has gone; -1 with last_error() on failure.
long send_some(int s, const char* data, std::size_t size);
long recv_some(int s, char* buffer, std::size_t size);
// As recv_some and send_some, but fail with a would-block error instead of waiting.
long recv_now(int s, char* buffer, std::size_t size);
long send_now(int s, const char* data, std::size_t size);

void set_no_delay(int s);
void set_send_timeout(int s, int milliseconds);
// Lets a server bind again at once after a restart, and never share its port.
void set_exclusive_rebind(int s);
// The outcome of a non-blocking connect.
int pending_error(int s);

// The user id that owns the other end of a loopback TCP connection, where the
// system tells it (Linux: /proc/net/tcp); -1 where it does not.
long long peer_owner(int s);

// The last socket error of this thread and its text.
int last_error();
std::string error_text(int error);
bool interrupted(int error);
bool would_block(int error);
bool connect_in_progress(int error);
bool out_of_resources(int error);

}  // namespace halvora::platform::net
