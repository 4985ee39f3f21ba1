// File names travel through the program as UTF-8; they meet the operating
// system only here, as wide names on Windows and as the bytes themselves
// elsewhere.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace halvora::platform {

// Throws std::runtime_error on Windows when `utf8` is not UTF-8.
std::filesystem::path native_path(std::string_view utf8);

// The name as UTF-8, for messages and for handing on.
std::string utf8_name(const std::filesystem::path& path);

struct FileStatus {
    int error = 0;  // an errno value; the other fields hold only when it is 0
    bool directory = false;
    bool regular = false;
    std::uint64_t size = 0;
};

FileStatus file_status(std::string_view utf8);

// fopen for a UTF-8 name; nullptr with errno set on failure.
std::FILE* open_file(std::string_view utf8, const char* mode);

// A file created, or emptied, for writing by its owner only, never through a
// symbolic link or reparse point planted at its name; nullptr with errno set.
std::FILE* open_private_file(std::string_view utf8);

// A stream for a C library to write its messages to, read back by text(). In
// memory on POSIX; Windows has no memory stream, so there it is a temporary
// file that the system keeps in its cache and deletes on close.
class MessageFile {
public:
    MessageFile();
    ~MessageFile();
    MessageFile(const MessageFile&) = delete;
    MessageFile& operator=(const MessageFile&) = delete;
    std::FILE* get() const { return file_; }  // nullptr when none could be made
    std::string text();

private:
    std::FILE* file_ = nullptr;
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace halvora::platform
