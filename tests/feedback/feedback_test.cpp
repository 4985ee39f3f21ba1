/*
 * Exercises a window that records progress posts and printed lines while it is alive. Lines come
 * through print_line, which is handed no window, and reach both the live window and standard
 * output; posts come through update_progress, which is given its window. A MutedPrints keeps its
 * thread's lines out of both places while its shared flag is true. Several tests capture standard
 * output so that they can compare the two destinations.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "feedback/feedback.h"

namespace halvora {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

TEST(RecordingWindow, KeepsPostsAndTheLinesOfEveryThreadWhileItLives) {
    print_line("before");
    ::testing::internal::CaptureStdout();
    std::vector<std::string> expected;
    {
        RecordingWindow window;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&window, t] {
                for (int i = 0; i < 50; ++i) {
                    print_line("line " + std::to_string(t) + "." + std::to_string(i));
                    update_progress(window, "step", i);
                }
            });
            // Filled by the test's own thread, so the workers share only the window. Their lines
            // may interleave in any order, which is why the comparison below ignores order.
            for (int i = 0; i < 50; ++i) expected.push_back("line " + std::to_string(t) + "." + std::to_string(i));
        }
        for (auto& thread : threads) thread.join();
        EXPECT_THAT(window.lines(), UnorderedElementsAreArray(expected));
        EXPECT_EQ(window.posts().size(), 200u);
        EXPECT_EQ(window.events().front().first, "-PROGRESS-");
    }
    print_line("after");
    // The lines still reach standard output, whole.
    std::string out = ::testing::internal::GetCapturedStdout();
    // Four threads of 50 lines give 200 newlines and "after" adds one; "before" was printed ahead
    // of the capture and does not count.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 201);
}

TEST(RecordingWindow, AMutedThreadRecordsNothing) {
    RecordingWindow window;
    ::testing::internal::CaptureStdout();
    std::thread([] {
        auto muted = std::make_shared<std::atomic<bool>>(false);
        MutedPrints mute(muted);
        print_line("heard");
        *muted = true;
        // Flipping the shared flag after the MutedPrints was built must already affect this next
        // line.
        print_line("dropped");
    }).join();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "heard\n");
    EXPECT_THAT(window.lines(), ElementsAre("heard"));
}

// Workers mute themselves and end while another thread reuses freed blocks of
// the muted flag's size: a thread's own storage must outlive whatever it
// releases as it ends (with mingw-w64's emulated thread-local storage it did
// not, and the release wrote through freed memory).
TEST(RecordingWindow, MutedWorkersEndWhileOthersAllocate) {
    std::atomic<bool> stop{false};
    std::thread churn([&stop] {
        while (!stop) {
            std::vector<std::unique_ptr<char[]>> blocks;
            for (int i = 0; i < 64; ++i) {
                blocks.emplace_back(new char[24]);
                std::fill_n(blocks.back().get(), 24, '\x5a');
            }
        }
    });
    std::atomic<int> heard{0};
    for (int round = 0; round < 100; ++round) {
        std::vector<std::thread> workers;
        for (int t = 0; t < 8; ++t)
            workers.emplace_back([&heard] {
                // The test keeps no reference to the flag, so its release falls to the worker's
                // side as the thread ends.
                MutedPrints mute(std::make_shared<std::atomic<bool>>(true));
                print_line("dropped");
                ++heard;
            });
        for (auto& worker : workers) worker.join();
    }
    stop = true;
    churn.join();
    // 100 rounds of 8 workers, each counted only after its muted print has returned.
    EXPECT_EQ(heard, 800);
}

TEST(RecordingWindow, ACopyKeepsWhatWasRecordedAndRecordsOnItsOwn) {
    auto original = std::make_unique<RecordingWindow>();
    update_progress(*original, "one", 10);
    RecordingWindow copy(*original);
    // The copy must go on recording once the window it was made from is gone.
    original.reset();
    ::testing::internal::CaptureStdout();
    print_line("later");
    ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(copy.posts(), ElementsAre(std::pair<std::string, int>{"one", 10}));
    EXPECT_THAT(copy.lines(), ElementsAre("later"));
}

TEST(RecordingWindow, AFailingWindowThrowsToTheTask) {
    RecordingWindow window;
    window.fail_posts("window gone");
    EXPECT_THROW(
        {
            try {
                update_progress(window, "x", 0);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "window gone");
                // Rethrown so that EXPECT_THROW still sees the exception after its message was
                // checked.
                throw;
            }
        },
        std::runtime_error);
    EXPECT_TRUE(window.events().empty());
}

}  // namespace
}  // namespace halvora
