#include "text/decode.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/file.h"
#include "text/utf8.h"

namespace halvora::text {
namespace {

// Windows-1252 0x80..0x9F; 0 marks the undefined bytes, which map to U+0080+n.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void append_normalised(std::string& out, std::string_view s) {
    // Whole runs between carriage returns at once: files are large and mostly
    // have none.
    std::size_t i = 0;
    while (i < s.size()) {
        const void* cr = std::memchr(s.data() + i, '\r', s.size() - i);
        std::size_t end = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - s.data()) : s.size();
        out.append(s.data() + i, end - i);
        if (!cr) break;
        out.push_back('\n');
        i = end + 1;
        if (i < s.size() && s[i] == '\n') ++i;
    }
}

}  // namespace

std::string decode_text(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 64);
    if (is_valid_utf8(bytes)) {
        append_normalised(out, bytes);
        return out;
    }
    std::string utf8;
    utf8.reserve(bytes.size() + bytes.size() / 16);
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            utf8.push_back(static_cast<char>(c));
        } else if (c < 0xA0) {
            char16_t m = kCp1252High[c - 0x80];
            append_utf8(utf8, m ? m : c);
        } else {
            append_utf8(utf8, c);
        }
    }
    append_normalised(out, utf8);
    return out;
}

std::string read_text_file(const std::string& path) {
    const platform::FileStatus st = platform::file_status(path);
    if (st.error != 0) throw std::runtime_error("cannot open '" + path + "': " + std::strerror(st.error));
    if (st.directory) throw std::runtime_error("cannot open '" + path + "': it is a folder");
    // A device or pipe (say /dev/zero typed into a path field) could be read forever.
    if (!st.regular) throw std::runtime_error("cannot open '" + path + "': not a regular file");
    std::FILE* f = platform::open_file(path, "rb");
    if (!f) throw std::runtime_error("cannot open '" + path + "': " + std::strerror(errno));
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(st.size));
    std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    // The size can change while we read (a file being written); read whatever is there.
    bytes.resize(got);
    char chunk[65536];
    while (!std::ferror(f) && !std::feof(f)) {
        std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
        bytes.append(chunk, n);
    }
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) throw std::runtime_error("cannot read '" + path + "'");
    return decode_text(bytes);
}

}  // namespace halvora::text
