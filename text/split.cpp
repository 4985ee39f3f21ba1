/*
 * Walks the text once, skipping blanks and cutting out each word; the pieces are views into the
 * caller's characters, which must outlive them, and all-blank input gives an empty vector.
 */
#include "text/split.h"

namespace halvora::text {

std::vector<std::string_view> split_whitespace(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && blank(s[i])) ++i;
        std::size_t start = i;
        while (i < s.size() && !blank(s[i])) ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

}  // namespace halvora::text
