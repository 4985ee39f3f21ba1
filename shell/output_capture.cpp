#include "shell/output_capture.h"

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace halvora::shell {

namespace {

// The C runtime's descriptor calls: POSIX here, the CRT's own names on Windows.
#ifdef _WIN32
int os_pipe(int fds[2]) { return ::_pipe(fds, 65536, _O_BINARY | _O_NOINHERIT); }
int os_dup(int fd) { return ::_dup(fd); }
int os_dup2(int from, int to) { return ::_dup2(from, to); }
int os_close(int fd) { return ::_close(fd); }
long os_read(int fd, char* buffer, unsigned size) { return ::_read(fd, buffer, size); }
// -2 is what a program without a console has on 1 and 2.
bool is_open(int fd) {
    intptr_t handle = ::_get_osfhandle(fd);
    return handle != -1 && handle != -2;
}
int open_null() { return ::_open("NUL", _O_WRONLY | _O_BINARY); }
// Windows has no line buffering (_IOLBF means full buffering there).
constexpr int kStdoutBuffering = _IONBF;
#else
int os_pipe(int fds[2]) { return ::pipe(fds); }
int os_dup(int fd) { return ::dup(fd); }
int os_dup2(int from, int to) { return ::dup2(from, to); }
int os_close(int fd) { return ::close(fd); }
long os_read(int fd, char* buffer, unsigned size) { return static_cast<long>(::read(fd, buffer, size)); }
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }
int open_null() { return ::open("/dev/null", O_WRONLY); }
constexpr int kStdoutBuffering = _IOLBF;
#endif

// A program started with descriptor 1 or 2 closed (on Windows: any program
// without a console) would get the pipe itself there, and nothing would read
// it; the null device stands in for the missing one.
void ensure_open(int fd) {
    if (is_open(fd)) return;
    int null = open_null();
    if (null < 0 || null == fd) return;
    os_dup2(null, fd);
    os_close(null);
}

}  // namespace

OutputCapture::OutputCapture(Sink sink) : sink_(std::move(sink)) {
    ensure_open(1);
    ensure_open(2);
    int fds[2];
    if (os_pipe(fds) != 0)
        throw std::runtime_error(std::string("Cannot create the output pane's pipe: ") + std::strerror(errno));
    std::fflush(stdout);
    std::fflush(stderr);
    saved_out_ = os_dup(1);
    saved_err_ = os_dup(2);
    if (saved_out_ < 0 || saved_err_ < 0 || os_dup2(fds[1], 1) < 0 || os_dup2(fds[1], 2) < 0) {
        int err = errno;
        if (saved_out_ >= 0) os_dup2(saved_out_, 1), os_close(saved_out_);
        if (saved_err_ >= 0) os_dup2(saved_err_, 2), os_close(saved_err_);
        os_close(fds[0]);
        os_close(fds[1]);
        throw std::runtime_error(std::string("Cannot redirect output to the output pane: ") + std::strerror(err));
    }
    // Only 1 and 2 keep the pipe open for writing, so restoring them ends the reader.
    os_close(fds[1]);
    // A pipe would make stdout fully buffered; keep lines moving as they are written.
    std::setvbuf(stdout, nullptr, kStdoutBuffering, 0);
    reader_ = std::thread([this, fd = fds[0]] { read_loop(fd); });
}

OutputCapture::~OutputCapture() {
    std::fflush(stdout);
    std::fflush(stderr);
    os_dup2(saved_out_, 1);
    os_dup2(saved_err_, 2);
    os_close(saved_out_);
    os_close(saved_err_);
    reader_.join();
}

void OutputCapture::read_loop(int fd) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        long n = os_read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1)
            sink_(pending.substr(start, nl - start));
        pending.erase(0, start);
    }
    if (!pending.empty()) sink_(pending);
    os_close(fd);
}

}  // namespace halvora::shell
