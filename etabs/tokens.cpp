/*
 * Cuts text into tokens and reads one token as an integer, without copying or throwing. The views
 * from split_tokens point into the caller's text, which must outlive them.
 */
#include "etabs/tokens.h"

namespace halvora::etabs::detail {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::vector<std::string_view> split_tokens(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && is_blank(text[i])) ++i;
        if (i == n) break;
        std::size_t start = i;
        bool quoted = false;
        // A quote switches the state wherever it stands, so a"b c"d is one token.
        while (i < n && (quoted || !is_blank(text[i]))) {
            if (text[i] == '"') quoted = !quoted;
            ++i;
        }
        out.push_back(text.substr(start, i - start));
    }
    return out;
}

std::optional<std::int64_t> parse_whole(std::string_view text) {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    // Accumulate as negative so that the most negative value fits too.
    std::int64_t value = 0;
    for (char c : text) {
        int d = c - '0';
        // Tests before multiplying. With d = 8 the bound is -922337203685477580, which still
        // passes and gives INT64_MIN; with d = 9 it is one higher, so the same value is refused.
        if (value < (INT64_MIN + d) / 10) return std::nullopt;
        value = value * 10 - d;
    }
    if (!negative) {
        if (value == INT64_MIN) return std::nullopt;
        value = -value;
    }
    return value;
}

}  // namespace halvora::etabs::detail
