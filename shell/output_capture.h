// Takes over standard output and standard error (file descriptors 1 and 2) for
// the output pane: every thread's writes, printf, iostreams and stack traces
// alike, reach `sink` as whole lines in write order, on a reader thread.
#pragma once

#include <functional>
#include <string>
#include <thread>

namespace halvora::shell {

class OutputCapture {
public:
    using Sink = std::function<void(const std::string& line)>;
    // Throws std::runtime_error when the descriptors cannot be redirected.
    explicit OutputCapture(Sink sink);
    // Gives the descriptors back and delivers what is still in the pipe.
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

private:
    void read_loop(int fd);

    Sink sink_;
    int saved_out_ = -1;
    int saved_err_ = -1;
    std::thread reader_;
};

}  // namespace halvora::shell
