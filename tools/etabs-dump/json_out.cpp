#include "tools/etabs-dump/json_out.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "text/number.h"

namespace halvora::tools {
namespace {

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
            out += v.dump(-1, ' ', true);
    }
}

}  // namespace

void route_prints_to_stderr() {
    if (g_json_fd != 1) return;
    std::fflush(stdout);
    int saved = ::dup(1);
    if (saved < 0 || ::dup2(2, 1) < 0) throw std::runtime_error("cannot redirect standard output");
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
    std::fflush(stdout);
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(g_json_fd, p, left);
        if (n < 0) throw std::runtime_error("cannot write the JSON output");
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace halvora::tools
