/*
 * Holds the small helpers that the structure builders share for progress figures, number parsing,
 * quoting, object names and one-time warnings about missing sections.
 */
#include <cmath>
#include <stdexcept>

#include "feedback/feedback.h"
#include "structure/detail.h"
#include "structure/structure.h"
#include "text/number.h"

namespace halvora::structure {

namespace detail {

// Truncates after dividing first, so 29 of 100 at scale 100 gives 28, because 0.29 * 100 falls
// just under 29. n must not be zero: 0/0 is NaN, and converting that to int is undefined.
int progress_value(std::size_t i, std::size_t n, int scale) {
    const double quotient = static_cast<double>(i) / static_cast<double>(n);
    return static_cast<int>(std::trunc(quotient * scale));
}

double float_of(std::string_view text) {
    if (auto v = text::parse_number(text)) return *v;
    throw std::runtime_error("could not convert string to float: " + quoted(text));
}

std::string quoted(std::string_view key) { return "'" + std::string(key) + "'"; }

std::string replace_name_chars(std::string_view name, bool dots) {
    std::string out;
    // The extra 8 bytes leave room for spaces, the one character that grows.
    out.reserve(name.size() + 8);
    for (char c : name) {
        // With dots set, "W-1 2.5" becomes "Wd1__2p5"; without it the dot stays.
        if (c == ' ') out += "__";
        else if (c == '-') out += 'd';
        else if (c == '.' && dots) out += 'p';
        else out += c;
    }
    return out;
}

void MissingSections::skip(const std::string& section, const std::string& assign) {
    // insert reports true only for a new section, so later assigns with the same one are skipped
    // silently.
    if (reported_.insert(section).second)
        print_line(std::string("Warning: the model has no ") + property_ + " " + quoted(section) + "; its " +
                   assigns_ + " are skipped, the first is " + assign);
}

}  // namespace detail

// The three replacements touch disjoint characters and insert none of the
// others, so one pass gives the same text as three in a row.
std::string sanitize_object_name(std::string_view name) { return detail::replace_name_chars(name, true); }

}  // namespace halvora::structure
