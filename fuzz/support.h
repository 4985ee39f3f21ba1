// What the fuzz targets share: the input as a file (the readers take paths),
// a window that drops every post, and a quiet standard output.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "feedback/feedback.h"

namespace halvora::fuzz {

using halvora::SilentWindow;

// One file per process, rewritten for each input.
inline const std::string& input_file(const uint8_t* data, size_t size, const char* suffix) {
    static const std::string path = "/tmp/halvora-fuzz-" + std::to_string(getpid()) + suffix;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

// The readers print their progress lines; millions of runs need none of them.
inline void quiet_stdout() {
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 1);
}

}  // namespace halvora::fuzz
