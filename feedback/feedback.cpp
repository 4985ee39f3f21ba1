#include "feedback/feedback.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace halvora {

namespace {

// A plain pointer, owned by a MutedPrints on the thread's stack: mingw-w64
// frees a thread's emulated thread-local storage before it runs the
// thread_local destructors, so a thread_local that needs one (a shared_ptr)
// writes through freed memory as its thread ends.
thread_local const std::atomic<bool>* t_muted = nullptr;

// One lock for standard output and the recorders, so a recorder sees lines in
// the order they were written and never after it has gone.
std::mutex& print_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<RecordingWindow*>& recorders() {
    static std::vector<RecordingWindow*> list;
    return list;
}

}  // namespace

MutedPrints::MutedPrints(std::shared_ptr<const std::atomic<bool>> muted) : muted_(std::move(muted)), outer_(t_muted) {
    t_muted = muted_.get();
}

MutedPrints::~MutedPrints() { t_muted = outer_; }

void update_progress(Window& window, std::string_view text, int value) {
    window.post_event("-PROGRESS-", ProgressUpdate{std::string(text), value});
}

void print_line(std::string_view line) {
    if (t_muted && t_muted->load()) return;
    std::string whole;
    whole.reserve(line.size() + 1);
    whole.append(line);
    whole.push_back('\n');
    std::lock_guard lock(print_mutex());
    std::fwrite(whole.data(), 1, whole.size(), stdout);
    std::fflush(stdout);
    for (RecordingWindow* recorder : recorders()) recorder->record_line(line);
}

RecordingWindow::RecordingWindow() {
    std::lock_guard lock(print_mutex());
    recorders().push_back(this);
}

RecordingWindow::RecordingWindow(const RecordingWindow& other) {
    {
        std::lock_guard lock(other.mutex_);
        events_ = other.events_;
        lines_ = other.lines_;
        failing_ = other.failing_;
        failure_ = other.failure_;
    }
    std::lock_guard lock(print_mutex());
    recorders().push_back(this);
}

RecordingWindow& RecordingWindow::operator=(const RecordingWindow& other) {
    if (this == &other) return *this;
    std::scoped_lock lock(mutex_, other.mutex_);
    events_ = other.events_;
    lines_ = other.lines_;
    failing_ = other.failing_;
    failure_ = other.failure_;
    return *this;
}

RecordingWindow::~RecordingWindow() {
    std::lock_guard lock(print_mutex());
    auto& list = recorders();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void RecordingWindow::post_event(std::string_view key, const ProgressUpdate& payload) {
    std::lock_guard lock(mutex_);
    if (failing_) throw std::runtime_error(failure_);
    events_.emplace_back(std::string(key), payload);
}

std::vector<std::pair<std::string, ProgressUpdate>> RecordingWindow::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<std::pair<std::string, int>> RecordingWindow::posts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::string, int>> out;
    for (const auto& [key, payload] : events_)
        if (key == "-PROGRESS-") out.emplace_back(payload.text, payload.value);
    return out;
}

std::vector<std::string> RecordingWindow::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

void RecordingWindow::fail_posts(std::string message) {
    std::lock_guard lock(mutex_);
    failing_ = true;
    failure_ = std::move(message);
}

void RecordingWindow::record_line(std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
}

}  // namespace halvora
