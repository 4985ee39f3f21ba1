// The operating-system seams, the same on Linux and (under wine) on Windows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#ifndef _WIN32
#include <csignal>
#endif

#include "platform/file.h"
#include "platform/library.h"
#include "platform/process.h"
#include "text/decode.h"

namespace {

namespace fs = std::filesystem;
using halvora::platform::native_path;
using halvora::platform::utf8_name;
using ::testing::EndsWith;
using ::testing::HasSubstr;

// Returned as UTF-8, so tests can append UTF-8 bytes and hand the result straight to the platform
// functions.
std::string temp_folder() { return utf8_name(fs::temp_directory_path()); }

// A name typed or picked in the window reaches the readers as UTF-8; on
// Windows it must open as the wide name, not as the bytes in the ANSI code page.
TEST(FileNames, NonAsciiNamesOpenReadAndListAsTheSameUtf8) {
    // Escaped bytes keep these names UTF-8 whatever encoding the compiler assumes for the source.
    const std::string folder = temp_folder() + "/halvora-\xc3\xa9tage-\xe6\x9d\xb1\xe4\xba\xac";
    const std::string name = "Geb\xc3\xa4ude \xce\xa3 \xe2\x82\xac.e2k";
    const std::string path = folder + "/" + name;
    fs::create_directories(native_path(folder));
    // Binary mode keeps the \r\n as written on either system: 10 characters and 2 line-end bytes
    // make the size of 12 checked below, while read_text_file gives the line end back as a single
    // \n.
    std::ofstream(native_path(path), std::ios::binary) << "STORY \"B1\"\r\n";

    EXPECT_EQ(halvora::text::read_text_file(path), "STORY \"B1\"\n");
    halvora::platform::FileStatus file = halvora::platform::file_status(path);
    EXPECT_EQ(file.error, 0);
    EXPECT_TRUE(file.regular);
    EXPECT_EQ(file.size, 12u);
    EXPECT_TRUE(halvora::platform::file_status(folder).directory);

    std::FILE* f = halvora::platform::open_file(path, "rb");
    ASSERT_NE(f, nullptr);
    // Windows refuses to delete a file that is still open this way, so it is closed before the
    // folder is removed.
    std::fclose(f);

    // The operating system holds the name itself, not a mangled copy of it.
    std::vector<std::string> listed;
    for (const auto& entry : fs::directory_iterator(native_path(folder)))
        listed.push_back(utf8_name(entry.path().filename()));
    EXPECT_THAT(listed, ::testing::ElementsAre(name));
    fs::remove_all(native_path(folder));
}

TEST(FileNames, MissingFileIsAnErrorAndNotADirectory) {
    halvora::platform::FileStatus missing = halvora::platform::file_status(temp_folder() + "/halvora-\xc3\xa9-missing");
    EXPECT_NE(missing.error, 0);
    EXPECT_EQ(halvora::platform::open_file(temp_folder() + "/halvora-\xc3\xa9-missing", "rb"), nullptr);
}

TEST(Libraries, LoadsASystemLibraryAndFindsItsExports) {
#ifdef _WIN32
    const char* library = "kernel32.dll";
    const char* symbol = "GetCurrentProcessId";
#else
    // The versioned name is the loadable library; with glibc, a plain libc.so is usually a linker
    // script that the loader rejects.
    const char* library = "libc.so.6";
    const char* symbol = "getpid";
#endif
    void* handle = halvora::platform::load_library(library);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(halvora::platform::find_symbol(handle, symbol), nullptr);
    EXPECT_EQ(halvora::platform::find_symbol(handle, "halvora_no_such_symbol"), nullptr);
}

TEST(Libraries, AMissingLibraryIsAnErrorWithTheLoadersReason) {
    try {
        halvora::platform::load_library(temp_folder() + "/halvora-\xc3\xa9-missing.module");
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        // Only the presence of a reason is checked, since its wording belongs to each system's
        // loader.
        EXPECT_STRNE(e.what(), "");
    }
}

TEST(Libraries, ProgramPathNamesThisTestProgram) {
    std::string self = halvora::platform::program_path();
#ifdef _WIN32
    EXPECT_THAT(self, EndsWith("platform_test.exe"));
#else
    EXPECT_THAT(self, EndsWith("/platform_test"));
#endif
    EXPECT_TRUE(fs::exists(native_path(self)));
}

TEST(Environment, UnsetRemovesTheVariable) {
#ifdef _WIN32
    _putenv_s("HALVORA_PLATFORM_TEST", "secret");
#else
    setenv("HALVORA_PLATFORM_TEST", "secret", 1);
#endif
    // Without this check the last expectation could pass on a variable that was never set.
    ASSERT_NE(std::getenv("HALVORA_PLATFORM_TEST"), nullptr);
    halvora::platform::unset_environment("HALVORA_PLATFORM_TEST");
    EXPECT_EQ(std::getenv("HALVORA_PLATFORM_TEST"), nullptr);
}

TEST(MessageFile, GivesBackAllThatWasWrittenSoFar) {
    halvora::platform::MessageFile messages;
    ASSERT_NE(messages.get(), nullptr);
    EXPECT_EQ(messages.text(), "");
    std::fprintf(messages.get(), "QH6154 %s\n", "flat");
    // Nothing was flushed by the test, so text() has to include what the stream still buffers. The
    // write after it must land at the end, which shows that reading does not disturb the write
    // position.
    EXPECT_EQ(messages.text(), "QH6154 flat\n");
    std::fputs("second", messages.get());
    EXPECT_EQ(messages.text(), "QH6154 flat\nsecond");
}

TEST(Libraries, OwnFolderIsTheFolderOfThisTestProgram) {
    EXPECT_EQ(fs::path(halvora::platform::own_folder_for_fopen()),
              fs::path(native_path(halvora::platform::program_path())).parent_path());
}

using halvora::platform::ChildProcess;

// Arguments reach the child as they were given, through the system's quoting.
TEST(ChildProcess, ArgumentsEnvironmentOutputAndExitStatusArriveAsGiven) {
    // Each entry strains quoting in its own way: spaces, an inner quote, a backslash at the end or
    // before a quote, an empty argument, a tab. On Windows they travel in one command line, where
    // a backslash before a quote acts as an escape. The child prints brackets around each
    // argument, so the empty one still shows, as "[]".
    const std::vector<std::string> args = {"plain", "two words", "quote\"inside", "trailing\\", "back\\\"slash",
                                           "", "tab\there"};
    struct Case {
        ChildProcess::Environment changes;
        const char* value;
    };
    // A value sets the variable for the child and nullopt removes it. The parent holds "inherited"
    // meanwhile, so a change that was not applied would show up as that text.
    const Case cases[] = {{{{"HALVORA_CHILD_VALUE", "set here"}}, "set here"},
                          {{{"HALVORA_CHILD_VALUE", std::nullopt}}, "(unset)"}};
#ifdef _WIN32
    _putenv_s("HALVORA_CHILD_VALUE", "inherited");
#else
    setenv("HALVORA_CHILD_VALUE", "inherited", 1);
#endif
    for (const auto& c : cases) {
        std::vector<std::string> argv = {"echo"};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess child(CHILD_PROGRAM, argv, c.changes);
        for (const auto& a : args) EXPECT_EQ(child.read_line(), "[" + a + "]");
        EXPECT_EQ(child.read_line(), c.value);
        // After the last line, nullopt marks the end of the output, as distinct from an empty
        // line.
        EXPECT_EQ(child.read_line(), std::nullopt);
        EXPECT_EQ(child.wait(), 3);
    }
    halvora::platform::unset_environment("HALVORA_CHILD_VALUE");
}

TEST(ChildProcess, TerminateIsAStopRequestAndKillEndsItAtOnce) {
    {
        ChildProcess child(CHILD_PROGRAM, {"serve"});
        // The child prints this only after its StopRequests exists, so waiting for the line
        // ensures that the stop request finds it ready.
        EXPECT_EQ(child.read_line(), "waiting");
        child.terminate();
        EXPECT_EQ(child.read_line(), "stopped");
        // Status 0 shows that the child left through its own return and was not ended from
        // outside.
        EXPECT_EQ(child.wait(), 0);
    }
    {
        ChildProcess child(CHILD_PROGRAM, {"serve"});
        EXPECT_EQ(child.read_line(), "waiting");
        child.kill();
        // 137 is 128 + 9, the shell's convention for a process ended by SIGKILL; the same number
        // is expected on Windows.
        EXPECT_EQ(child.wait(), 137);
        // "waiting" was already read, and a killed child never gets to print "stopped".
        EXPECT_EQ(child.read_rest(), "");
    }
    // Left running: the destructor ends it.
    ChildProcess child(CHILD_PROGRAM, {"serve"});
    EXPECT_EQ(child.read_line(), "waiting");
}

TEST(ChildProcess, AMissingProgramIsAnError) {
    EXPECT_THROW(ChildProcess(temp_folder() + "/halvora-no-such-program", {}), std::runtime_error);
}

#ifndef _WIN32
// A stop signal sent to the process, from any thread, ends the wait instead of the process.
TEST(StopRequests, ASignalEndsTheWaitInsteadOfTheProcess) {
    // The block runs in a process of its own. Code 7 is reached only if wait() returns; a SIGTERM
    // with its default effect would end that process by signal instead. StopRequests is built
    // before the sender starts, so the signal cannot come too early.
    EXPECT_EXIT(
        {
            halvora::platform::StopRequests stop;
            std::thread sender([] { ::kill(::getpid(), SIGTERM); });
            stop.wait();
            sender.join();
            std::exit(7);
        },
        ::testing::ExitedWithCode(7), "");
}
#endif

}  // namespace

#ifndef _WIN32
// A secret handed in through the environment must not stay readable in the
// process's environment block once it is taken.
TEST(Environment, ASecretIsTakenWipedInPlaceAndRemoved) {
    // putenv puts this very array into the environment without copying it, so the test can inspect
    // the memory afterwards. It is static because the environment may refer to it beyond this
    // function.
    static char entry[] = "HALVORA_TEST_SECRET=hunter2";
    ASSERT_EQ(::putenv(entry), 0);
    EXPECT_EQ(halvora::platform::take_environment_secret("HALVORA_TEST_SECRET"), "hunter2");
    EXPECT_EQ(std::getenv("HALVORA_TEST_SECRET"), nullptr);
    // The length is passed explicitly, leaving out only the terminator, so the search covers the
    // whole array even if wiping left zero bytes in it.
    EXPECT_EQ(std::string(entry, sizeof entry - 1).find("hunter2"), std::string::npos);
    // Taking a secret that is already gone yields an empty string, not an error.
    EXPECT_EQ(halvora::platform::take_environment_secret("HALVORA_TEST_SECRET"), "");
}
#endif
