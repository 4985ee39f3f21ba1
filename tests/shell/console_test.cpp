// The output pane's descriptor capture, and the console helpers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>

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

// A program started with its standard output or error closed: the pipe must
// not land on descriptor 1 or 2 itself. Run in a child, which reports through
// its exit code: 0 all lines arrived, 2 some were lost, 3 it hung.
TEST(OutputCapture, WorksWhenStartedWithClosedDescriptors) {
    for (std::vector<int> closed : {std::vector<int>{1}, std::vector<int>{2}, std::vector<int>{1, 2}}) {
        SCOPED_TRACE(::testing::PrintToString(closed));
        std::fflush(stdout);
        std::fflush(stderr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(20);
            signal(SIGALRM, [](int) { _exit(3); });
            for (int fd : closed) close(fd);
            std::size_t got = 0;
            {
                OutputCapture capture([&](const std::string& line) { got += line == std::string(99, 'x'); });
                // More than a pipe holds, so a pipe nobody reads would block.
                for (int i = 0; i < 2000; ++i) print_line(std::string(99, 'x'));
            }
            _exit(got == 2000 ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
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

TEST(CloseConsole, DoesNothingOffWindows) { EXPECT_NO_THROW(close_console()); }

}  // namespace
}  // namespace halvora::shell
