#include "shell/output_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace halvora::shell {

namespace {

// A program started with descriptor 1 or 2 closed would get the pipe itself
// there, and nothing would read it; /dev/null stands in for the missing one.
void ensure_open(int fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return;
    int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || null == fd) return;
    ::dup2(null, fd);
    ::close(null);
}

}  // namespace

OutputCapture::OutputCapture(Sink sink) : sink_(std::move(sink)) {
    ensure_open(1);
    ensure_open(2);
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error(std::string("Cannot create the output pane's pipe: ") + std::strerror(errno));
    std::fflush(stdout);
    std::fflush(stderr);
    saved_out_ = ::dup(1);
    saved_err_ = ::dup(2);
    if (saved_out_ < 0 || saved_err_ < 0 || ::dup2(fds[1], 1) < 0 || ::dup2(fds[1], 2) < 0) {
        int err = errno;
        if (saved_out_ >= 0) ::dup2(saved_out_, 1), ::close(saved_out_);
        if (saved_err_ >= 0) ::dup2(saved_err_, 2), ::close(saved_err_);
        ::close(fds[0]);
        ::close(fds[1]);
        throw std::runtime_error(std::string("Cannot redirect output to the output pane: ") + std::strerror(err));
    }
    // Only 1 and 2 keep the pipe open for writing, so restoring them ends the reader.
    ::close(fds[1]);
    // A pipe would make stdout fully buffered; keep lines moving as they are written.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    reader_ = std::thread([this, fd = fds[0]] { read_loop(fd); });
}

OutputCapture::~OutputCapture() {
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(saved_out_, 1);
    ::dup2(saved_err_, 2);
    ::close(saved_out_);
    ::close(saved_err_);
    reader_.join();
}

void OutputCapture::read_loop(int fd) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1)
            sink_(pending.substr(start, nl - start));
        pending.erase(0, start);
    }
    if (!pending.empty()) sink_(pending);
    ::close(fd);
}

}  // namespace halvora::shell
