// A fresh working directory for one test; the results stage writes relative names.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

class TempWorkingDir {
public:
    TempWorkingDir() {
        std::random_device rd;
        // The random number keeps test processes that run side by side out of each other's files.
        path_ = std::filesystem::temp_directory_path() / ("halvora-results-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TempWorkingDir() {
        // The directory is left before it is removed. The error_code overloads report failures
        // without throwing, as a destructor must not let an exception out.
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_, old_;
};
