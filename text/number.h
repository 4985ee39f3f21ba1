// The number rules every subsystem shares: reading a decimal number from text,
// writing one in its shortest round-trip form, and rounding to two decimals.
// None of them depends on the C locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvora::text {

// Blanks around it, optional sign, digits with an optional point (at least one
// digit), optional exponent, single underscores between digits; or inf, infinity,
// nan in any case with an optional sign. No hex, no decimal comma.
std::optional<double> parse_number(std::string_view s);

// Shortest digits that read back to the same double, written as "100000.0",
// "2.2", "1e-05", "1.5e+16", "-0.0", "inf", "nan".
std::string format_number(double v);
std::string format_number(std::int64_t v);

// The double nearest to the two-decimal number nearest to the exact value of v;
// exact halves go to the even digit (0.125 -> 0.12, 0.375 -> 0.38, 2.675 -> 2.67).
double round2(double v);

}  // namespace halvora::text
