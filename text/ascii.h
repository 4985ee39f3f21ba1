// ASCII letter case, for keywords and names that compare in any letter case.
// Only A-Z and a-z change; other bytes, UTF-8 ones included, stay as they are,
// whatever the user's locale.
#pragma once

#include <string>
#include <string_view>

namespace halvora::text {

constexpr bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr char to_upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char to_lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string to_upper_ascii(std::string_view s);
std::string to_lower_ascii(std::string_view s);

// Equal once both are folded: "TERVANO" and "Tervano".
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace halvora::text
