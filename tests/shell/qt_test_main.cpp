// Qt tests run headless: the offscreen platform unless told otherwise.
#include <QApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/process.h"

// GoogleTest takes its own flags out of argv before Qt sees the rest. The environment has to be
// set before QApplication is constructed, because the constructor picks the platform.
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
    QApplication app(argc, argv);
    // Comes after QApplication, which on Unix sets the locale from the environment; numbers keep
    // the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
