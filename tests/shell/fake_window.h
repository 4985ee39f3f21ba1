// A scripted AppWindow: reads come from a queue that the test and posting
// threads fill; element changes are recorded in order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace halvora::shell::testing {

class FakeWindow : public AppWindow {
public:
    // Values every read reports, as the window's elements hold them.
    std::map<std::string, std::string> texts;
    std::map<std::string, bool> checked;

    // Element changes in call order: "text -TEXT1- = caption", "value ... = 50", "color ... = blue".
    std::vector<std::string> changes;
    std::map<std::string, std::string> shown;  // key -> last text set
    int reads = 0;
    std::function<void()> on_change;  // called on the reading thread after each change
    bool closed = false;

    void push(std::string event, std::map<std::string, std::string> extra_texts = {}) {
        std::lock_guard lock(mutex_);
        WindowRead r;
        r.event = std::move(event);
        r.texts = std::move(extra_texts);
        queue_.push_back(std::move(r));
        cv_.notify_all();
    }

    // An event that only an idle read (no timeout) takes: it arrives after a run.
    void push_idle(std::string event) {
        std::lock_guard lock(mutex_);
        WindowRead r;
        r.event = std::move(event);
        idle_.push_back(std::move(r));
    }

    void post_event(std::string_view key, const ProgressUpdate& payload) override {
        std::lock_guard lock(mutex_);
        WindowRead r;
        r.event = std::string(key);
        r.progress = payload;
        queue_.push_back(std::move(r));
        cv_.notify_all();
    }

    WindowRead read(std::optional<std::chrono::milliseconds> timeout) override {
        std::unique_lock lock(mutex_);
        ++reads;
        // Waits briefly, not the full timeout, so tests stay fast.
        if (queue_.empty() && !timeout && !idle_.empty()) {
            queue_.push_back(std::move(idle_.front()));
            idle_.pop_front();
        }
        if (queue_.empty()) {
            if (!timeout) throw std::runtime_error("idle read with nothing queued: the test forgot to close");
            cv_.wait_for(lock, std::min(*timeout, std::chrono::milliseconds(2)));
        }
        WindowRead r;
        if (queue_.empty()) {
            r.event = std::string(kTimeout);
        } else {
            r = std::move(queue_.front());
            queue_.pop_front();
        }
        for (const auto& [k, v] : texts) r.texts.try_emplace(k, v);
        for (const auto& [k, v] : checked) r.checked.try_emplace(k, v);
        return r;
    }

    void set_text(std::string_view key, std::string_view text) override {
        changes.push_back("text " + std::string(key) + " = " + std::string(text));
        shown[std::string(key)] = std::string(text);
        if (on_change) on_change();
    }
    void set_value(std::string_view key, int value) override {
        changes.push_back("value " + std::string(key) + " = " + std::to_string(value));
        if (on_change) on_change();
    }
    void set_text_color(std::string_view key, std::string_view color) override {
        changes.push_back("color " + std::string(key) + " = " + std::string(color));
    }
    void close() override { closed = true; }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<WindowRead> queue_;
    std::deque<WindowRead> idle_;
};

// A clock that only the pause moves, so "Time spent" is exact.
struct FakeClock {
    double now = 1000.0;
    std::vector<std::chrono::milliseconds> pauses;
    RunnerSeams seams() {
        return RunnerSeams{[this] { return now; },
                           [this](std::chrono::milliseconds d) {
                               pauses.push_back(d);
                               now += std::chrono::duration<double>(d).count();
                           }};
    }
};

// Lines printed to standard output while `body` runs.
template <class F>
std::vector<std::string> printed_lines(F&& body);

}  // namespace halvora::shell::testing

#include <gtest/gtest.h>
#include <sstream>

template <class F>
std::vector<std::string> halvora::shell::testing::printed_lines(F&& body) {
    ::testing::internal::CaptureStdout();
    body();
    std::string out = ::testing::internal::GetCapturedStdout();
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
