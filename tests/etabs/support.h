// Helpers for the reader tests: a recording window, files with given bytes,
// and a parse or scan of inline text that captures the printed lines.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "etabs/etabs.h"
#include "feedback/feedback.h"

namespace halvora::etabs::testing {

using halvora::RecordingWindow;

// Owns a file on disk for as long as the object lives. Copying is deleted because the first copy
// destroyed would remove the file under the other.
class TempFile {
public:
    explicit TempFile(const std::string& bytes) {
        static std::atomic<int> counter{0};
        // The process id keeps test processes running side by side apart, and the counter
        // separates files within one process.
        path_ = (std::filesystem::temp_directory_path() /
                 ("halvora-etabs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".e2k"))
                    .string();
        // Binary mode keeps \r\n and odd bytes as given. The stream closes when the constructor
        // ends, so the content is written out before a reader opens the path.
        std::ofstream out(path_, std::ios::binary);
        out << bytes;
    }
    ~TempFile() { std::filesystem::remove(path_); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A final line end adds no empty entry, and empty text gives an empty list, so tests can compare
// sizes directly.
inline std::vector<std::string> split_lines(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

struct Parsed {
    ETABSModel model;
    std::vector<std::string> printed;
    RecordingWindow window;
};

// Writes the text to a temporary file, parses it and returns model, output and window together.
// The file is gone once this returns.
inline Parsed parse_text(const std::string& text, double base_bottom = 0.0) {
    TempFile file(text);
    Parsed out;
    ::testing::internal::CaptureStdout();
    try {
        out.model.parse_etabs_file(file.path(), base_bottom, out.window);
    } catch (...) {
        ::testing::internal::GetCapturedStdout();
        // Rethrows the same exception after ending the capture, so that the test sees the reader's
        // own error and the next capture can start.
        throw;
    }
    out.printed = split_lines(::testing::internal::GetCapturedStdout());
    return out;
}

struct Scanned {
    PreScan scan;
    std::vector<std::string> printed;
};

// Works like parse_text for the pre-scan, which takes neither a base level nor a window.
inline Scanned scan_text(const std::string& text) {
    TempFile file(text);
    Scanned out;
    ::testing::internal::CaptureStdout();
    try {
        out.scan = read_bottom_of_etabs(file.path());
    } catch (...) {
        ::testing::internal::GetCapturedStdout();
        throw;
    }
    out.printed = split_lines(::testing::internal::GetCapturedStdout());
    return out;
}

// The printed lines that are not the fixed pass messages.
inline std::vector<std::string> warnings(const std::vector<std::string>& printed) {
    std::vector<std::string> out;
    for (const auto& line : printed)
        if (line.rfind("Warning:", 0) == 0) out.push_back(line);
    return out;
}

// Lists the names in the map's iteration order, which the tests compare as part of the result.
template <class V>
std::vector<std::string> keys(const NameMap<V>& map) {
    std::vector<std::string> out;
    for (const auto& [k, v] : map) out.push_back(k);
    return out;
}

}  // namespace halvora::etabs::testing
