/*
 * Writes Json values as text to the process's real standard output. to_json_text builds the whole
 * text in memory by recursion, and write_json sends it through a raw descriptor held in g_json_fd.
 * route_prints_to_stderr changes that descriptor, so it has to run before the libraries print
 * anything that must stay out of the JSON.
 */
#include "tools/etabs-dump/json_out.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "text/number.h"

namespace halvora::tools {
namespace {

#ifdef _WIN32
int os_dup(int fd) { return ::_dup(fd); }
int os_dup2(int from, int to) { return ::_dup2(from, to); }
long os_write(int fd, const char* p, std::size_t n) { return ::_write(fd, p, static_cast<unsigned>(n)); }
// The JSON goes out byte for byte: no CR before each LF.
void binary(int fd) { ::_setmode(fd, _O_BINARY); }
#else
int os_dup(int fd) { return ::dup(fd); }
int os_dup2(int from, int to) { return ::dup2(from, to); }
long os_write(int fd, const char* p, std::size_t n) { return static_cast<long>(::write(fd, p, n)); }
void binary(int) {}
#endif

// Stays 1 until the prints are routed away, then holds the duplicate of the original output. A
// value other than 1 also marks the routing as done.
int g_json_fd = 1;

void write_text(std::string& out, const Json& v) {
    switch (v.type()) {
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first) out += ", ";
                first = false;
                out += Json(it.key()).dump(-1, ' ', true);
                out += ": ";
                write_text(out, it.value());
            }
            out += '}';
            break;
        }
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& e : v) {
                if (!first) out += ", ";
                first = false;
                write_text(out, e);
            }
            out += ']';
            break;
        }
        case Json::value_t::number_float: {
            double d = v.get<double>();
            // dump would write non-finite numbers as null, so they are caught here first.
            if (std::isnan(d))
                out += "NaN";
            else if (std::isinf(d))
                out += d < 0 ? "-Infinity" : "Infinity";
            else
                out += text::format_number(d);
            break;
        }
        case Json::value_t::number_integer:
            out += text::format_number(v.get<std::int64_t>());
            break;
        default:
            // Strings, booleans and null are among the values that end here; the last argument
            // asks for ASCII output.
            out += v.dump(-1, ' ', true);
    }
}

}  // namespace

void route_prints_to_stderr() {
    if (g_json_fd != 1) return;
    // Text still in the stdio buffer belongs to the old target and would otherwise go to standard
    // error after the switch.
    std::fflush(stdout);
    // The copy must be made before dup2, which closes the old descriptor 1.
    int saved = os_dup(1);
    if (saved < 0 || os_dup2(2, 1) < 0) throw std::runtime_error("cannot redirect standard output");
    g_json_fd = saved;
}

std::string to_json_text(const Json& value) {
    std::string out;
    write_text(out, value);
    return out;
}

void write_json(const Json& value) {
    std::string text = to_json_text(value);
    text += '\n';
    // The raw writes below bypass stdio, so pending text has to go out first to keep its place.
    std::fflush(stdout);
    binary(g_json_fd);
    const char* p = text.data();
    std::size_t left = text.size();
    // One write may take only part of the text, so the loop continues from the first byte not yet
    // written.
    while (left > 0) {
        long n = os_write(g_json_fd, p, left);
        if (n < 0) throw std::runtime_error("cannot write the JSON output");
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace halvora::tools
