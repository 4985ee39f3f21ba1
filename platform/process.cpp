/*
 * Starts child programs with their output captured through a pipe, stops and reaps them, and lets
 * a program wait for a request to stop, with separate Windows and POSIX versions of the parts that
 * meet the system. A reader thread started by the ChildProcess constructor moves the pipe's bytes
 * into buffer_, and read_line and read_rest take them out under mutex_, woken through arrived_.
 * The exit status is fetched once under wait_mutex_ and kept in status_. On Windows, terminate in
 * the parent and StopRequests in the child meet at an event named after the child's process id.
 */
#include "platform/process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <stdexcept>

#include "platform/file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable.
extern char** environ;
#endif

namespace halvora::platform {

#ifdef _WIN32

namespace {

// Windows has no signal a process can send another: the stop request of a
// child this seam started is a named event, one per process id.
std::wstring stop_event_name(DWORD process_id) { return L"Local\\halvora-stop-" + std::to_wstring(process_id); }

// Kept at file scope because the console handler receives nothing but the event code.
HANDLE stop_event = nullptr;

// Runs on a thread of its own that Windows starts for the event.
BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            // Setting the event releases StopRequests::wait. Returning TRUE keeps Ctrl-C and
            // Ctrl-Break from reaching the default handler, which would end the process.
            SetEvent(stop_event);
            return TRUE;
        default:
            return FALSE;
    }
}

std::wstring wide(const std::string& utf8) { return native_path(utf8).native(); }

// The quoting CommandLineToArgvW and the C runtime undo: backslashes double
// only where a quote follows them.
void append_quoted(std::wstring& line, const std::wstring& arg) {
    if (!line.empty()) line += L' ';
    // An empty argument takes the quoted path too: without its quotes it would vanish from the
    // child's argument list.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Two backslashes before a quote become five, the last of which escapes the quote; before
        // a letter the two stay two.
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    // Backslashes at the end stand before the closing quote, so they double; a single one would
    // escape that quote and draw the next argument into this one.
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

// Applies the changes in order to a copy of this process's environment, so the last mention of a
// name decides. The result is the layout CreateProcessW expects: entries that each end in a null
// character, then one more null.
std::wstring environment_block(const ChildProcess::Environment& changes) {
    std::vector<std::wstring> entries;
    if (wchar_t* all = GetEnvironmentStringsW()) {
        // The system's block has the same layout, so an empty entry marks its end.
        for (const wchar_t* e = all; *e; e += std::wcslen(e) + 1) entries.emplace_back(e);
        FreeEnvironmentStringsW(all);
    }
    for (const auto& [name, value] : changes) {
        std::wstring key = wide(name) + L"=";
        // Names are case-insensitive; "=C:" entries start with '=' and never match.
        std::erase_if(entries, [&](const std::wstring& e) {
            return e.size() >= key.size() && _wcsnicmp(e.c_str(), key.c_str(), key.size()) == 0;
        });
        if (value) entries.push_back(key + wide(*value));
    }
    std::wstring block;
    for (const auto& e : entries) block += e + L'\0';
    block += L'\0';
    return block;
}

// Inheritable handles reach every child started while they are open: one
// start at a time, so a child holds only its own pipe.
std::mutex start_mutex;

}  // namespace

StopRequests::StopRequests() {
    // Made before the handler is installed, because the handler sets it. It resets only by hand,
    // so a request that comes before wait() is not lost. If the parent has already created the
    // event under this name, this call opens that one and leaves it set.
    stop_event = CreateEventW(nullptr, TRUE, FALSE, stop_event_name(GetCurrentProcessId()).c_str());
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

void StopRequests::wait() { WaitForSingleObject(stop_event, INFINITE); }

// An empty value makes _putenv_s remove the variable.
void unset_environment(const char* name) { _putenv_s(name, ""); }

long current_process_id() { return static_cast<long>(GetCurrentProcessId()); }

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const Environment& changes) {
    std::wstring application = wide(program);
    std::wstring line;
    // By convention the first word of the command line is the program itself.
    append_quoted(line, application);
    for (const auto& a : arguments) append_quoted(line, wide(a));
    std::wstring environment = environment_block(changes);

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    std::lock_guard lock(start_mutex);
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0))
        throw std::runtime_error("cannot make a pipe: error " + std::to_string(GetLastError()));
    // The pipe is created with both ends inheritable; the reading end must stay out of the child.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write to the command line, so it gets a writable buffer. TRUE hands the
    // inheritable handles to the child, and the flag marks the environment block as wide text.
    BOOL started = CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                                  CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup, &info);
    // Saved before the CloseHandle calls can replace it.
    DWORD error = GetLastError();
    // While this copy of the writing end stayed open, ReadFile would never report the end of the
    // child's output.
    CloseHandle(write_end);
    if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
    if (!started) {
        CloseHandle(read_end);
        throw std::runtime_error("cannot start " + program + ": error " + std::to_string(error));
    }
    CloseHandle(info.hThread);
    process_ = reinterpret_cast<std::intptr_t>(info.hProcess);
    id_ = static_cast<long>(info.dwProcessId);
    output_ = reinterpret_cast<std::intptr_t>(read_end);
    // Started last, once output_ is set. mutex_, arrived_ and buffer_ are declared after reader_,
    // so starting the thread in an initialiser would let it run before they exist.
    reader_ = std::thread([this] { read_output(); });
}

void ChildProcess::read_output() {
    HANDLE pipe = reinterpret_cast<HANDLE>(output_);
    char chunk[4096];
    DWORD got = 0;
    // The loop ends when the last writing end closes and ReadFile fails. The read itself runs
    // without mutex_, so a silent child does not hold up read_line's time limit.
    while (ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        std::lock_guard lock(mutex_);
        buffer_.append(chunk, got);
        arrived_.notify_all();
    }
    std::lock_guard lock(mutex_);
    output_ended_ = true;
    arrived_.notify_all();
}

void ChildProcess::terminate() {
    // Created here when the child has not made it yet; it finds it set.
    if (!stop_event_)
        stop_event_ = reinterpret_cast<std::intptr_t>(
            CreateEventW(nullptr, TRUE, FALSE, stop_event_name(static_cast<DWORD>(id_)).c_str()));
    // The handle stays open until the destructor: an event disappears with its last handle, and
    // the child may not have opened it yet.
    SetEvent(reinterpret_cast<HANDLE>(stop_event_));
}

void ChildProcess::kill() {
    // TerminateProcess returns before the child is gone, so wait() follows. On a child that has
    // already ended it changes nothing, and wait() gives the child's own exit code.
    TerminateProcess(reinterpret_cast<HANDLE>(process_), 137);
    wait();
}

int ChildProcess::wait() {
    std::lock_guard lock(wait_mutex_);
    if (!status_) {
        HANDLE process = reinterpret_cast<HANDLE>(process_);
        WaitForSingleObject(process, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process, &code);
        status_ = static_cast<int>(code);
    }
    return *status_;
}

// The child has to end before the join, since the reader runs until the pipe's writing end closes.
// output_ is closed only after the join because the reader still uses it.
ChildProcess::~ChildProcess() {
    if (!status_) kill();
    if (reader_.joinable()) reader_.join();
    CloseHandle(reinterpret_cast<HANDLE>(output_));
    CloseHandle(reinterpret_cast<HANDLE>(process_));
    if (stop_event_) CloseHandle(reinterpret_cast<HANDLE>(stop_event_));
}

#else

namespace {

// Shared by the constructor and wait(), since sigwait needs the signals it waits for to be
// blocked.
sigset_t stop_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

// Blocked in this thread, and so in every thread it starts later: only
// sigwait sees the signals.
StopRequests::StopRequests() {
    sigset_t set = stop_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void StopRequests::wait() {
    sigset_t set = stop_signals();
    int sig = 0;
    // A blocked signal stays pending, so a request that came before this call ends it at once.
    sigwait(&set, &sig);
}

void unset_environment(const char* name) { ::unsetenv(name); }

long current_process_id() { return static_cast<long>(::getpid()); }

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const Environment& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool changed = false;
        // The '=' makes the match cover the whole name: a change to PATH drops "PATH=/bin" but
        // keeps "PATHEXT=x".
        for (const auto& change : changes) changed = changed || entry.rfind(change.first + "=", 0) == 0;
        if (!changed) env.push_back(std::move(entry));
    }
    for (const auto& [name, value] : changes)
        if (value) env.push_back(name + "=" + *value);
    std::vector<std::string> args = arguments;
    args.insert(args.begin(), program);
    // These point into args and env, which must not change until posix_spawn has returned.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int fds[2];
    // Close-on-exec, so that no other child holds this pipe open.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe: " + std::string(std::strerror(errno)));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copies made by dup2 do not carry the close-on-exec flag, so they stay open in the new
    // program while the originals close.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    pid_t pid = -1;
    // The error comes back as the result, not in errno. The program is taken as a path; PATH is
    // not searched.
    int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (error != 0) {
        ::close(fds[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
    }
    id_ = pid;
    output_ = fds[0];
    reader_ = std::thread([this] { read_output(); });
}

void ChildProcess::read_output() {
    char chunk[4096];
    for (;;) {
        ssize_t got = ::read(static_cast<int>(output_), chunk, sizeof chunk);
        // A signal only interrupted the read, so it is repeated; 0 bytes or another error ends the
        // output.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        std::lock_guard lock(mutex_);
        buffer_.append(chunk, static_cast<std::size_t>(got));
        arrived_.notify_all();
    }
    std::lock_guard lock(mutex_);
    output_ended_ = true;
    arrived_.notify_all();
}

void ChildProcess::terminate() { ::kill(static_cast<pid_t>(id_), SIGTERM); }

void ChildProcess::kill() {
    // Held while signalling, so that wait() cannot reap the child in between and free its id for
    // another process.
    std::lock_guard lock(wait_mutex_);
    if (!status_) ::kill(static_cast<pid_t>(id_), SIGKILL);
    // Reaped by wait(); here only until it is gone.
    siginfo_t info{};
    // WNOWAIT leaves the ended child in place for wait() to collect its status.
    if (!status_) waitid(P_PID, static_cast<id_t>(id_), &info, WEXITED | WNOWAIT);
}

int ChildProcess::wait() {
    std::lock_guard lock(wait_mutex_);
    if (!status_) {
        int status = 0;
        while (waitpid(static_cast<pid_t>(id_), &status, 0) < 0 && errno == EINTR) {
        }
        // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return *status_;
}

ChildProcess::~ChildProcess() {
    if (!status_) {
        // On this side kill() does not reap, so wait() must follow or the ended child would remain
        // as a zombie.
        kill();
        wait();
    }
    if (reader_.joinable()) reader_.join();
    ::close(static_cast<int>(output_));
}

#endif

std::optional<std::string> ChildProcess::read_line(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping, so a line already in the buffer returns without
    // delay.
    arrived_.wait_for(lock, limit, [&] { return output_ended_ || buffer_.find('\n') != std::string::npos; });
    std::size_t end = buffer_.find('\n');
    if (end == std::string::npos) {
        // Part of a line stays in the buffer for the next call while more may still come.
        if (!output_ended_ || buffer_.empty()) return std::nullopt;
        end = buffer_.size();  // a last line without its line end
    }
    std::string line = buffer_.substr(0, end);
    // Takes the line end as well. For a last line without one, the count runs one past the end and
    // erase stops there.
    buffer_.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string ChildProcess::read_rest(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, limit, [&] { return output_ended_; });
    // Leaves buffer_ empty, so the same output is not handed out twice; what arrives later waits
    // for the next call.
    return std::exchange(buffer_, {});
}

std::string take_environment_secret(const char* name) {
    std::string value;
    if (char* env = std::getenv(name)) {
        // Copied first, because env points at the environment's own bytes, which the next step
        // clears.
        value = env;
        std::memset(env, 0, value.size());
        unset_environment(name);
    }
    return value;
}

}  // namespace halvora::platform
