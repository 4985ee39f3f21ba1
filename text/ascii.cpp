/*
 * Folds strings byte by byte through the header's one-character functions, so lengths never
 * change; the comparison folds both sides as it goes and stops at the first difference without
 * building copies.
 */
#include "text/ascii.h"

namespace halvora::text {

std::string to_upper_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = to_upper_ascii(c);
    return out;
}

std::string to_lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = to_lower_ascii(c);
    return out;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (to_lower_ascii(a[i]) != to_lower_ascii(b[i])) return false;
    return true;
}

}  // namespace halvora::text
