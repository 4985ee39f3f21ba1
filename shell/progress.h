// What every task needs of the window: progress posts and whole printed lines.
// Only the standard library, so subsystem libraries stay free of the toolkit.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace halvora {

// Payload of the window event "-PROGRESS-".
struct ProgressUpdate {
    std::string text;
    int value = 0;  // 0..100, the bar's range
};

// The main window as a task sees it. The shell implements post_event with the
// toolkit's thread-safe posting; tests pass a recording fake.
class Window {
public:
    virtual ~Window() = default;
    // Thread-safe; returns without waiting for the window to show it.
    virtual void post_event(std::string_view key, const ProgressUpdate& payload) = 0;
};

// Posts "-PROGRESS-" {text, value}; a failing post throws to the caller.
void update_progress(Window& window, std::string_view text, int value);

// Writes one line to standard output in one piece, so lines of different threads
// never interleave inside a line.
void print_line(std::string_view line);

// From now on, print_line on the calling thread drops its lines while *muted is
// true: a worker that outlived its window prints nowhere.
void mute_prints_on_this_thread(std::shared_ptr<const std::atomic<bool>> muted);

}  // namespace halvora
