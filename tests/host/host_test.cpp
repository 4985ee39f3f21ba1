// The module as the host sees it: loaded at run time, one entry, main reached through it.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/loader.h"
#include "platform/library.h"
#include "platform/process.h"
#include "tests/support/run_tool.h"

namespace {

using ::testing::HasSubstr;

std::string module_path() { return HALVORA_MODULE_PATH; }

TEST(Host, LoadsTheModuleThroughItsOneEntryAndPrintsNothing) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    halvora::host::LoadedModule first = halvora::host::load_module(module_path());
    halvora::host::LoadedModule again = halvora::host::load_module(module_path());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(first.module, nullptr);
    EXPECT_EQ(first.module->abi, unsigned{HALVORA_MODULE_ABI});
    // The state is created once per process: the same module record both times.
    EXPECT_EQ(first.module, again.module);
    // Internals stay hidden behind the entry.
    EXPECT_EQ(halvora::platform::find_symbol(first.handle, "_ZN7halvora5shell12module_stateEv"), nullptr);
    EXPECT_EQ(halvora::platform::find_symbol(first.handle, "main"), nullptr);
}

TEST(Host, MissingModuleIsReportedWithItsPath) {
    try {
        halvora::host::load_module("/nonexistent/halvora13_GUI.so");
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("/nonexistent/halvora13_GUI.so"));
    }
}

TEST(Host, MainOpensTheWindowAndReturnsWhenItIsClosed) {
    halvora::host::LoadedModule loaded = halvora::host::load_module(module_path());
    int argc = 1;
    char name[] = "host_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);  // shared with the module: one per process
    QString title;
    QTimer::singleShot(200, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) {
                title = w->windowTitle();
                w->close();
            }
    });
    loaded.module->main();
    EXPECT_EQ(title, QStringLiteral("ETABS to TERVANO Converter"));
    // Standard output is the console's again.
    ::testing::internal::CaptureStdout();
    std::printf("back\n");
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "back\n");
}

TEST(Host, ProgramReportsAModuleItCannotLoad) {
    halvora::testing::ToolRun run = halvora::testing::run_tool(HALVORA_HOST_PATH, "/nonexistent/module.so 2>&1");
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.out, HasSubstr("halvora13: Cannot load the module /nonexistent/module.so"));
}

#if defined(__linux__) && defined(__x86_64__)
// Started as a program, the module creates itself and runs main, as a host
// would: a platform plugin that does not exist fails inside main's window set-up.
TEST(ModuleProgram, RunsMainWhenTheModuleFileIsStarted) {
    setenv("QT_QPA_PLATFORM", "halvora-none", 1);
    halvora::testing::ToolRun run = halvora::testing::run_tool(module_path(), "2>&1");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EXPECT_THAT(run.out, HasSubstr("Could not find the Qt platform plugin \"halvora-none\""));
    EXPECT_NE(run.status, 0);
}

// With a display the window stays open until it is closed; a stop ends it.
TEST(ModuleProgram, KeepsItsWindowOpenUntilStopped) {
    std::string command = "QT_QPA_PLATFORM=offscreen timeout -s TERM 2 " + module_path() + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 124);  // timeout's code: still running when stopped
}
#endif

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
#ifdef _WIN32
    if (!std::getenv("QT_QPA_PLATFORM")) _putenv_s("QT_QPA_PLATFORM", "offscreen");
#else
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        auto dir = std::filesystem::temp_directory_path() /
                   ("halvora-xdg-" + std::to_string(halvora::platform::current_process_id()));
        std::filesystem::create_directories(dir);
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
#endif
    return RUN_ALL_TESTS();
}
