// The output pane's descriptor capture, and the console helpers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>

#include "platform/process.h"
#include "shell/console.h"
#include "shell/output_capture.h"
#include "feedback/feedback.h"

namespace halvora::shell {
namespace {

using ::testing::ElementsAre;

TEST(OutputCapture, LinesOfEveryThreadAndStreamArriveWholeAndInOrder) {
    std::mutex mutex;
    std::vector<std::string> lines;
    {
        OutputCapture capture([&](const std::string& line) {
            std::lock_guard lock(mutex);
            lines.push_back(line);
        });
        print_line("from the GUI thread");
        std::thread([] { print_line("from a worker"); }).join();
        std::fprintf(stderr, "to stderr\n");
        std::cerr << "Traceback line one\n  line two" << std::endl;
        std::printf("partial ");
        std::printf("line\n");
        std::printf("no newline at the end");
    }
    EXPECT_THAT(lines, ElementsAre("from the GUI thread", "from a worker", "to stderr", "Traceback line one",
                                   "  line two", "partial line", "no newline at the end"));
}

TEST(OutputCapture, ManyThreadsNeverInterleaveInsideALine) {
    std::vector<std::string> lines;
    {
        OutputCapture capture([&](const std::string& line) { lines.push_back(line); });
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < 200; ++i) print_line(std::string(50, static_cast<char>('a' + t)));
            });
        for (auto& th : threads) th.join();
    }
    ASSERT_EQ(lines.size(), 1600u);
    for (const auto& line : lines) EXPECT_EQ(line, std::string(50, line[0]));
}

TEST(OutputCapture, GivesTheDescriptorsBack) {
    { OutputCapture capture([](const std::string&) {}); }
    ::testing::internal::CaptureStdout();
    std::printf("after\n");
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "after\n");
}

// A program started with its standard output or error closed (on Windows:
// any program without a console): the pipe must not land on descriptor 1 or
// 2 itself. The child reports through its exit code.
TEST(OutputCapture, WorksWhenStartedWithClosedDescriptors) {
    for (std::vector<std::string> closed : {std::vector<std::string>{"1"}, std::vector<std::string>{"2"},
                                            std::vector<std::string>{"1", "2"}}) {
        platform::ChildProcess child(CAPTURE_CHILD, closed);
        child.read_rest();
        EXPECT_EQ(child.wait(), 0) << "closed " << ::testing::PrintToString(closed) << " (2: lines lost, 3: hung)";
    }
}

struct RecordingConsole : Console {
    std::vector<std::string> calls;
    void write(std::string_view text) override { calls.push_back("write:" + std::string(text)); }
    void flush() override { calls.push_back("flush"); }
};

TEST(ThreadSafeConsole, PassesWritesAndFlushesOnUnchanged) {
    RecordingConsole target;
    ThreadSafeConsole console(target);
    console.write("");
    console.write("abc");
    console.flush();
    console << "x" << std::flush;
    EXPECT_THAT(target.calls, ElementsAre("write:", "write:abc", "flush", "write:x", "flush"));
    EXPECT_TRUE(console.str().empty());  // nothing stays in the stream itself
}

#ifndef _WIN32
// Not on Windows: there it hides whatever window is in front of the desktop.
TEST(CloseConsole, DoesNothingOffWindows) { EXPECT_NO_THROW(close_console()); }
#endif

}  // namespace
}  // namespace halvora::shell
