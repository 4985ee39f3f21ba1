#include "shell/progress.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace halvora {

namespace {
thread_local std::shared_ptr<const std::atomic<bool>> t_muted;
}

void mute_prints_on_this_thread(std::shared_ptr<const std::atomic<bool>> muted) {
    t_muted = std::move(muted);
}

void update_progress(Window& window, std::string_view text, int value) {
    window.post_event("-PROGRESS-", ProgressUpdate{std::string(text), value});
}

void print_line(std::string_view line) {
    if (t_muted && t_muted->load()) return;
    static std::mutex mutex;
    std::string whole;
    whole.reserve(line.size() + 1);
    whole.append(line);
    whole.push_back('\n');
    std::lock_guard lock(mutex);
    std::fwrite(whole.data(), 1, whole.size(), stdout);
    std::fflush(stdout);
}

}  // namespace halvora
