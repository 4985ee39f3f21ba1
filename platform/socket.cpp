/*
 * Offers one set of stream socket calls over Winsock and POSIX sockets, with a socket held as an
 * int on both. Calls that fail with -1 leave their code for last_error, and interrupted,
 * would_block, connect_in_progress and out_of_resources sort that code without the caller knowing
 * the platform's numbers. On POSIX most functions are a single system call. The Windows half also
 * keeps a set of sockets shut for reading: shutdown_reading adds to it, close_socket removes from
 * it, and poll and recv_now consult it, under shut_mutex.
 */
#include "platform/socket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>

#ifdef _WIN32
#include <set>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace halvora::platform::net {

#ifdef _WIN32

namespace {

// Undoes the narrowing of a SOCKET to int. Going through unsigned keeps the 32 bits as they were:
// a handle with its top bit set would otherwise be sign-extended to 64 bits and name a different
// socket.
SOCKET handle(int s) { return static_cast<SOCKET>(static_cast<unsigned>(s)); }

// Winsock's shutdown of the reading side wakes no poll that waits on the
// socket: such sockets are noted here and poll reports them itself.
std::mutex shut_mutex;
// Holds the widened handles, the form in which WSAPOLLFD carries them, so that count_shut can look
// them up directly.
std::set<SOCKET> shut_for_reading;

int count_shut(WSAPOLLFD* fds, std::size_t count) {
    std::lock_guard lock(shut_mutex);
    if (shut_for_reading.empty()) return 0;
    int ready = 0;
    for (std::size_t i = 0; i < count; ++i)
        if ((fds[i].events & POLLIN) && shut_for_reading.count(fds[i].fd)) {
            // Reported as a hang-up, so the waiting caller wakes; its next recv_now then fails
            // with WSAESHUTDOWN.
            fds[i].revents = POLLHUP;
            ++ready;
        }
    return ready;
}

}  // namespace

void start() {
    static std::once_flag once;
    // When the start fails, the exception leaves the flag unset, so the next call tries again.
    std::call_once(once, [] {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("Winsock did not start");
    });
}

int open_stream(int family, int protocol, bool nonblocking) {
    start();
    // Child processes are started with handle inheritance on. The last flag keeps this socket out
    // of them, where a copy would hold the connection or port open after close_socket here.
    SOCKET s = WSASocketW(family, SOCK_STREAM, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return -1;
    u_long on = nonblocking ? 1 : 0;
    ioctlsocket(s, FIONBIO, &on);
    return static_cast<int>(s);
}

int accept_connection(int listener) {
    SOCKET s = ::accept(handle(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET) return -1;
    // accept has no flag for this, so inheritance is switched off afterwards.
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    // An accepted socket takes the listener's mode; answers are sent blocking.
    u_long off = 0;
    ioctlsocket(s, FIONBIO, &off);
    return static_cast<int>(s);
}

void close_socket(int s) {
    {
        // The entry goes before the socket is closed, because Winsock may give the same number to
        // a new socket. A leftover entry would make poll report that one as shut, and erasing
        // after the close could remove an entry that belongs to it.
        std::lock_guard lock(shut_mutex);
        shut_for_reading.erase(handle(s));
    }
    ::closesocket(handle(s));
}
void shutdown_both(int s) { ::shutdown(handle(s), SD_BOTH); }
void shutdown_reading(int s) {
    ::shutdown(handle(s), SD_RECEIVE);
    std::lock_guard lock(shut_mutex);
    // A poll already under way finds the entry when its current slice ends, at most about 160 ms
    // later.
    shut_for_reading.insert(handle(s));
}

int connect_socket(int s, const sockaddr* address, socklen_t length) { return ::connect(handle(s), address, length); }
int bind_socket(int s, const sockaddr* address, socklen_t length) { return ::bind(handle(s), address, length); }
int listen_socket(int s, int backlog) { return ::listen(handle(s), backlog); }
int local_address(int s, sockaddr* address, socklen_t* length) { return ::getsockname(handle(s), address, length); }

int poll(PollFd* fds, std::size_t count, int timeout_ms) {
    // In slices, so a socket shut for reading meanwhile is seen: short at
    // first, longer while nothing comes. Every wake-up costs a round trip to
    // the system (under wine, to the one wineserver every process shares), and
    // a server's idle connections wait for a minute.
    constexpr int kFirstSliceMs = 20;
    constexpr int kLongestSliceMs = 160;
    // The slices grow from 20 to 40, 80 and then 160 ms. With a timeout of 50 ms, the first lasts
    // 20 and the second is cut to the 30 that remain.
    int longest = kFirstSliceMs;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (int shut = count_shut(fds, count)) return shut;
        int slice = longest;
        // A negative timeout waits without limit: the deadline computed from it is not consulted
        // here or below.
        if (timeout_ms >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            slice = static_cast<int>(std::clamp<long long>(left.count(), 0, longest));
        }
        int n = ::WSAPoll(fds, static_cast<ULONG>(count), slice);
        // A ready socket or an error returns at once; 0 is returned only when the deadline has
        // passed.
        if (n != 0 || (timeout_ms >= 0 && std::chrono::steady_clock::now() >= deadline)) return n;
        longest = std::min(longest * 2, kLongestSliceMs);
    }
}

long send_some(int s, const char* data, std::size_t size) {
    // Winsock takes the length as an int, so one call handles at most 1 GiB. The result can be
    // less than size, and the caller sends the rest.
    int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 30));
    return ::send(handle(s), data, chunk, 0);
}

long recv_some(int s, char* buffer, std::size_t size) {
    int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 30));
    return ::recv(handle(s), buffer, chunk, 0);
}

long recv_now(int s, char* buffer, std::size_t size) {
    {
        std::lock_guard lock(shut_mutex);
        if (shut_for_reading.count(handle(s))) {
            // Set by hand because no Winsock call has failed here, yet the caller will ask
            // last_error for the reason.
            WSASetLastError(WSAESHUTDOWN);
            return -1;
        }
    }
    // Winsock has no per-call MSG_DONTWAIT: ask first, then read what is there.
    WSAPOLLFD p{handle(s), POLLRDNORM, 0};
    // A timeout of 0 asks without waiting. Nothing ready is turned into the code that a
    // nonblocking socket would give, so would_block recognises it.
    int n = ::WSAPoll(&p, 1, 0);
    if (n == 0) {
        WSASetLastError(WSAEWOULDBLOCK);
        return -1;
    }
    if (n < 0) return -1;
    return recv_some(s, buffer, size);
}

long send_now(int s, const char* data, std::size_t size) {
    // The same check as in recv_now, here for room to write.
    WSAPOLLFD p{handle(s), POLLWRNORM, 0};
    int n = ::WSAPoll(&p, 1, 0);
    if (n == 0) {
        WSASetLastError(WSAEWOULDBLOCK);
        return -1;
    }
    if (n < 0) return -1;
    return send_some(s, data, size);
}

void set_no_delay(int s) {
    BOOL one = TRUE;
    ::setsockopt(handle(s), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof(one));
}

void set_send_timeout(int s, int milliseconds) {
    // Winsock takes this limit as a number of milliseconds, not as a timeval.
    DWORD limit = static_cast<DWORD>(milliseconds);
    ::setsockopt(handle(s), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&limit), sizeof(limit));
}

// SO_REUSEADDR on Windows would let another program take over the port;
// exclusive use is the safe form, and Windows rebinds after TIME_WAIT anyway.
void set_exclusive_rebind(int s) {
    BOOL one = TRUE;
    ::setsockopt(handle(s), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one), sizeof(one));
}

int pending_error(int s) {
    // Reading SO_ERROR also clears it, so a caller that needs the value again must keep it. After
    // a nonblocking connect it tells how the attempt ended.
    int err = 0;
    int len = sizeof(err);
    ::getsockopt(handle(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len);
    return err;
}

int last_error() { return WSAGetLastError(); }

std::string error_text(int error) {
    char text[512];
    // Inserts are ignored because no arguments are passed for placeholders in the message. The
    // full stop and line break at the end are trimmed below, so the text can stand inside a longer
    // message.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(error), MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), text, sizeof text,
                             nullptr);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ' || text[n - 1] == '.')) --n;
    if (n == 0) return "socket error " + std::to_string(error);
    return std::string(text, n);
}

bool interrupted(int error) { return error == WSAEINTR; }
bool would_block(int error) { return error == WSAEWOULDBLOCK; }
// Winsock reports a nonblocking connect under way as WSAEWOULDBLOCK, the code that would_block
// also accepts, so after a connect this is the test to use.
bool connect_in_progress(int error) { return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS; }
bool out_of_resources(int error) { return error == WSAEMFILE || error == WSAENOBUFS; }

// -1 means that the owner is not known, which is the fixed answer on Windows.
long long peer_owner(int) { return -1; }

#else

void start() {}

int open_stream(int family, int protocol, bool nonblocking) {
    // Both flags take effect as the socket is created, leaving no moment in which a child started
    // by another thread could inherit it.
    return ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | (nonblocking ? SOCK_NONBLOCK : 0), protocol);
}

// On Linux the new socket does not take over the listener's nonblocking mode, so it starts out
// blocking, as the Windows version arranges by hand.
int accept_connection(int listener) { return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); }

void close_socket(int s) { ::close(s); }
void shutdown_both(int s) { ::shutdown(s, SHUT_RDWR); }
void shutdown_reading(int s) { ::shutdown(s, SHUT_RD); }

int connect_socket(int s, const sockaddr* address, socklen_t length) { return ::connect(s, address, length); }
int bind_socket(int s, const sockaddr* address, socklen_t length) { return ::bind(s, address, length); }
int listen_socket(int s, int backlog) { return ::listen(s, backlog); }
int local_address(int s, sockaddr* address, socklen_t* length) { return ::getsockname(s, address, length); }

int poll(PollFd* fds, std::size_t count, int timeout_ms) { return ::poll(fds, count, timeout_ms); }

// Without MSG_NOSIGNAL, sending to a peer that has closed would raise SIGPIPE, which ends the
// process by default; with it the call fails with EPIPE.
long send_some(int s, const char* data, std::size_t size) { return ::send(s, data, size, MSG_NOSIGNAL); }
long recv_some(int s, char* buffer, std::size_t size) { return ::recv(s, buffer, size, 0); }
// MSG_DONTWAIT applies to this one call; the socket's own mode stays as it is.
long recv_now(int s, char* buffer, std::size_t size) { return ::recv(s, buffer, size, MSG_DONTWAIT); }
long send_now(int s, const char* data, std::size_t size) {
    return ::send(s, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void set_no_delay(int s) {
    int one = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

void set_send_timeout(int s, int milliseconds) {
    // 1500 ms becomes 1 s and 500000 microseconds; 0 means no limit.
    timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
}

// Only against TIME_WAIT leftovers; without SO_REUSEPORT a busy port still fails.
void set_exclusive_rebind(int s) {
    int yes = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

int pending_error(int s) {
    int err = 0;
    socklen_t len = sizeof(err);
    ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len);
    return err;
}

int last_error() { return errno; }
std::string error_text(int error) { return std::strerror(error); }
bool interrupted(int error) { return error == EINTR; }
// POSIX allows these two to be different numbers, so both are tested.
bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }
bool connect_in_progress(int error) { return error == EINPROGRESS; }
// EMFILE is the process's own limit on descriptors and ENFILE the whole system's.
bool out_of_resources(int error) { return error == EMFILE || error == ENFILE || error == ENOMEM || error == ENOBUFS; }

// Gives the user id that owns the other end of an IPv4 connection within this machine, by finding
// the peer's own entry in the kernel's socket table. The result is -1 when no entry matches, as
// with a peer on another machine.
long long peer_owner(int s) {
#ifdef __linux__
    sockaddr_in ours{}, theirs{};
    socklen_t len = sizeof(ours);
    // An IPv6 address does not fit in ours and is cut short, but its family still arrives and is
    // turned away here.
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&ours), &len) != 0 || ours.sin_family != AF_INET) return -1;
    len = sizeof(theirs);
    if (::getpeername(s, reinterpret_cast<sockaddr*>(&theirs), &len) != 0) return -1;
    // The peer's socket is the line whose local address is our remote one and
    // the other way round, both as the kernel prints them.
    char want_local[16], want_remote[16];
    std::snprintf(want_local, sizeof(want_local), "%08X:%04X", theirs.sin_addr.s_addr, ntohs(theirs.sin_port));
    std::snprintf(want_remote, sizeof(want_remote), "%08X:%04X", ours.sin_addr.s_addr, ntohs(ours.sin_port));
    std::FILE* f = std::fopen("/proc/net/tcp", "re");
    if (!f) return -1;
    long long owner = -1;
    char line[512];
    // The table's heading has no number in front, so sscanf matches nothing there and the line is
    // passed over.
    while (owner < 0 && std::fgets(line, sizeof(line), f)) {
        // One byte more than the 63 characters that sscanf may store in each.
        char local[64], remote[64];
        unsigned state = 0;
        long long uid = -1;
        // sl local rem st tx:rx tr:when retrnsmt uid
        // Open sockets only (established, or closed by the peer's side): a
        // connection left in TIME_WAIT by the same pair of ports shows no owner.
        if (std::sscanf(line, " %*[0-9]: %63s %63s %x %*s %*s %*s %lld", local, remote, &state, &uid) == 4 &&
            (state == 0x01 || state == 0x08) && std::strcmp(local, want_local) == 0 &&
            std::strcmp(remote, want_remote) == 0)
            owner = uid;
    }
    std::fclose(f);
    return owner;
#else
    (void)s;
    return -1;
#endif
}

#endif

}  // namespace halvora::platform::net
