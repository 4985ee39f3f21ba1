/*
 * Passes stream output and direct writes to one Console without buffering, and can hide the
 * foreground window on Windows.
 */
#include "shell/console.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace halvora::shell {

// The setter is called through basic_ios because ostringstream's own rdbuf() hides it. The
// stream's built-in buffer is bypassed from here on, so str() does not collect the text.
ThreadSafeConsole::ThreadSafeConsole(Console& console) : console_(console), forward_(console) {
    // Stream insertions (operator<<) take the same road as write().
    std::basic_ios<char>::rdbuf(&forward_);
}

void ThreadSafeConsole::write(std::string_view text) { console_.write(text); }

void ThreadSafeConsole::flush() { console_.flush(); }

std::streamsize ThreadSafeConsole::Forward::xsputn(const char* s, std::streamsize n) {
    console_.write(std::string_view(s, static_cast<std::size_t>(n)));
    return n;
}

ThreadSafeConsole::Forward::int_type ThreadSafeConsole::Forward::overflow(int_type ch) {
    // An eof carries no character to write; not_eof reports success, since returning eof would
    // signal failure.
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    char c = traits_type::to_char_type(ch);
    console_.write(std::string_view(&c, 1));
    return ch;
}

int ThreadSafeConsole::Forward::sync() {
    console_.flush();
    return 0;
}

void close_console() {
#ifdef _WIN32
    HWND hwnd = GetForegroundWindow();
    ShowWindow(hwnd, SW_HIDE);
#endif
}

}  // namespace halvora::shell
