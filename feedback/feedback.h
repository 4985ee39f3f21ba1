// What every task needs of the window: progress posts and whole printed lines.
// Only the standard library, so every subsystem can link it without a toolkit.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvora {

// Payload of the window event "-PROGRESS-".
struct ProgressUpdate {
    std::string text;
    int value = 0;  // 0..100, the bar's range
};

// The main window as a task sees it. The shell implements post_event with the
// toolkit's thread-safe posting; tools and tests use the windows below.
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

// While it lives, print_line on the thread that made it drops its lines while
// *muted is true: a worker that outlived its window prints nowhere. Made and
// destroyed on one thread, within the thread's function.
class MutedPrints {
public:
    explicit MutedPrints(std::shared_ptr<const std::atomic<bool>> muted);
    ~MutedPrints();
    MutedPrints(const MutedPrints&) = delete;
    MutedPrints& operator=(const MutedPrints&) = delete;

private:
    std::shared_ptr<const std::atomic<bool>> muted_;
    const std::atomic<bool>* outer_;
};

// For tools and benchmarks: progress goes nowhere.
class SilentWindow : public Window {
public:
    void post_event(std::string_view, const ProgressUpdate&) override {}
};

// Keeps every post and, while it lives, every line print_line writes on any
// thread (the lines still reach standard output). Thread-safe.
class RecordingWindow : public Window {
public:
    RecordingWindow();
    ~RecordingWindow() override;
    // A copy holds what the original has recorded so far and records on its own.
    RecordingWindow(const RecordingWindow& other);
    RecordingWindow& operator=(const RecordingWindow& other);

    void post_event(std::string_view key, const ProgressUpdate& payload) override;

    // Every post in order: event key and payload.
    std::vector<std::pair<std::string, ProgressUpdate>> events() const;
    // The "-PROGRESS-" posts as (text, value).
    std::vector<std::pair<std::string, int>> posts() const;
    // Lines printed since construction, without their line ends.
    std::vector<std::string> lines() const;

    // Later posts throw std::runtime_error(message) instead of being kept, as
    // a window that has gone away would.
    void fail_posts(std::string message);

private:
    friend void print_line(std::string_view line);
    void record_line(std::string_view line);

    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, ProgressUpdate>> events_;
    std::vector<std::string> lines_;
    bool failing_ = false;
    std::string failure_;
};

}  // namespace halvora
