// Two console helpers kept for scripts and debugging; the window does not use
// them (its output pane takes over the descriptors directly).
#pragma once

#include <ostream>
#include <sstream>
#include <string_view>

namespace halvora::shell {

// Anything with a write of text and a flush.
class Console {
public:
    virtual ~Console() = default;
    virtual void write(std::string_view text) = 0;
    virtual void flush() = 0;
};

// An in-memory text stream whose writes and flushes go straight on to
// `console`, on the caller's thread: exactly as thread-safe as `console`.
class ThreadSafeConsole : public std::ostringstream {
public:
    explicit ThreadSafeConsole(Console& console);
    void write(std::string_view text);
    void flush();

private:
    class Forward : public std::stringbuf {
    public:
        explicit Forward(Console& c) : console_(c) {}

    protected:
        std::streamsize xsputn(const char* s, std::streamsize n) override;
        int_type overflow(int_type ch) override;
        int sync() override;

    private:
        Console& console_;
    };

    Console& console_;
    Forward forward_;
};

// Hides the foreground window on Windows; does nothing elsewhere.
void close_console();

}  // namespace halvora::shell
