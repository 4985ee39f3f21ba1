/*
 * Opens and examines files named in UTF-8, with one implementation for Windows and one for POSIX
 * behind the same functions. Windows names are converted to UTF-16 for the wide calls; elsewhere
 * the bytes pass through unchanged. A file that cannot be opened gives a null stream, and a failed
 * status query puts its code in FileStatus::error. MessageFile collects what is written to its
 * stream, in a temporary file on Windows and in memory elsewhere, and text() can be called between
 * writes.
 */
#include "platform/file.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <sddl.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace halvora::platform {

#ifdef _WIN32

namespace {

std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    // The first call only measures, the second fills. MB_ERR_INVALID_CHARS makes malformed bytes
    // an error instead of replacing them, which could name a different file.
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) throw std::runtime_error("the file name is not valid UTF-8");
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

}  // namespace

std::filesystem::path native_path(std::string_view utf8) { return std::filesystem::path(wide(utf8)); }

std::string utf8_name(const std::filesystem::path& path) {
    const std::wstring& w = path.native();
    if (w.empty()) return {};
    // With no flags an unpaired surrogate becomes U+FFFD, so such a name does not convert back to
    // the same path.
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

FileStatus file_status(std::string_view utf8) {
    FileStatus status;
    struct _stat64 st {};
    std::wstring name;
    try {
        name = wide(utf8);
    } catch (const std::runtime_error&) {
        // A malformed name is reported like a failed stat, so callers have one error path.
        status.error = EINVAL;
        return status;
    }
    if (::_wstat64(name.c_str(), &st) != 0) {
        status.error = errno;
        return status;
    }
    status.directory = (st.st_mode & _S_IFMT) == _S_IFDIR;
    status.regular = (st.st_mode & _S_IFMT) == _S_IFREG;
    status.size = static_cast<std::uint64_t>(st.st_size);
    return status;
}

std::FILE* open_file(std::string_view utf8, const char* mode) {
    std::wstring wmode(mode, mode + std::char_traits<char>::length(mode));
    try {
        return ::_wfopen(wide(utf8).c_str(), wmode.c_str());
    } catch (const std::runtime_error&) {
        errno = EINVAL;
        return nullptr;
    }
}

std::FILE* open_private_file(std::string_view utf8) {
    PSECURITY_DESCRIPTOR owner_only = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)", SDDL_REVISION_1, &owner_only, nullptr))
        return nullptr;
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), owner_only, FALSE};
    HANDLE h = CreateFileW(wide(utf8).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &attributes,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    LocalFree(owner_only);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    // A failed query is treated like a link: the handle is closed and ELOOP reported.
    if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof(tag)) ||
        (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        CloseHandle(h);
        errno = ELOOP;
        return nullptr;
    }
    // From here the descriptor owns the handle, and closing the descriptor closes both.
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    return _fdopen(fd, "wb");
}

MessageFile::MessageFile() {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, folder);
    if (n == 0 || n > MAX_PATH || GetTempFileNameW(folder, L"hlv", 0, name) == 0) return;
    // T: kept in the cache where possible; D: deleted when closed.
    file_ = ::_wfopen(name, L"w+bTD");
    // GetTempFileNameW has already created the file, so it must go if no stream took it over.
    if (!file_) DeleteFileW(name);
}

std::string MessageFile::text() {
    std::string out;
    if (!file_) return out;
    std::fflush(file_);
    // A stream open for both needs repositioning between writing and reading; the seek at the end
    // lets later writes append.
    std::rewind(file_);
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file_)) > 0;) out.append(chunk, got);
    std::fseek(file_, 0, SEEK_END);
    return out;
}

#else

std::FILE* open_private_file(std::string_view utf8) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    int fd = ::open(std::string(utf8).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    // A file that was there already keeps its mode otherwise.
    if (::fchmod(fd, 0600) != 0) {
        // close may overwrite errno, and the caller should see why fchmod failed.
        int err = errno;
        ::close(fd);
        errno = err;
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "w");
    if (!f) ::close(fd);
    return f;
}

MessageFile::MessageFile() { file_ = ::open_memstream(&buffer_, &size_); }

std::string MessageFile::text() {
    // A memory stream brings buffer_ and size_ up to date only on a flush or close.
    if (file_) std::fflush(file_);
    return buffer_ ? std::string(buffer_, size_) : std::string();
}

std::filesystem::path native_path(std::string_view utf8) { return std::filesystem::path(std::string(utf8)); }

std::string utf8_name(const std::filesystem::path& path) { return path.native(); }

FileStatus file_status(std::string_view utf8) {
    FileStatus status;
    struct stat st {};
    // stat follows links, so a link to a directory counts as a directory.
    if (::stat(std::string(utf8).c_str(), &st) != 0) {
        status.error = errno;
        return status;
    }
    status.directory = S_ISDIR(st.st_mode);
    status.regular = S_ISREG(st.st_mode);
    status.size = static_cast<std::uint64_t>(st.st_size);
    return status;
}

std::FILE* open_file(std::string_view utf8, const char* mode) { return std::fopen(std::string(utf8).c_str(), mode); }

#endif

MessageFile::~MessageFile() {
    // Closing can still write to buffer_, so the buffer is freed only afterwards; open_memstream
    // leaves that to its caller.
    if (file_) std::fclose(file_);
    std::free(buffer_);
}

}  // namespace halvora::platform
