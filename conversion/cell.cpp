/*
 * Compares workbook cells and turns them into text: equality sends the two mixed pairings of whole
 * and real number to an exact comparison and leaves the rest to the variant, while the text form
 * is chosen by the kind the cell holds.
 */
#include <cmath>

#include "conversion/conversion.h"
#include "text/number.h"

namespace halvora::conversion {

double CellValue::as_number() const {
    if (const auto* i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
    return std::get<double>(v_);
}

namespace {

// Exact comparison of a whole number with a double: converting the integer
// would round above 2^53 and call unequal values equal.
bool same_value(std::int64_t i, double d) {
    // NaN, the infinities and fractions such as 20.5 equal no whole number; 20.0 passes on.
    if (!std::isfinite(d) || d != std::trunc(d)) return false;
    // The cast below is defined only in this range: -2^63 fits an int64 but 2^63 does not, hence <
    // and >=.
    if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) return false;
    return static_cast<std::int64_t>(d) == i;
}

}  // namespace

bool operator==(const CellValue& a, const CellValue& b) {
    const auto& x = a.v_;
    const auto& y = b.v_;
    if (const auto* i = std::get_if<std::int64_t>(&x)) {
        if (const auto* d = std::get_if<double>(&y)) return same_value(*i, *d);
    }
    if (const auto* d = std::get_if<double>(&x)) {
        if (const auto* i = std::get_if<std::int64_t>(&y)) return same_value(*i, *d);
    }
    // The variant compares kinds first, so the text "20" differs from 20, and true from 1.
    return x == y;
}

std::string cell_text(const CellValue& v) {
    const auto& s = v.storage();
    if (std::holds_alternative<std::monostate>(s)) return "None";
    if (const auto* b = std::get_if<bool>(&s)) return *b ? "TRUE" : "FALSE";
    if (const auto* i = std::get_if<std::int64_t>(&s)) return text::format_number(*i);
    if (const auto* d = std::get_if<double>(&s)) return text::format_number(*d);
    return std::get<std::string>(s);
}

}  // namespace halvora::conversion
