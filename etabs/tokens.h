// Splitting record texts into tokens, the way the record passes read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvora::etabs::detail {

// Cuts at runs of white space, except inside a "..." run: a quoted name with
// blanks stays one token, quotes included. An unclosed quote runs to the end.
std::vector<std::string_view> split_tokens(std::string_view text);

// Optional sign and decimal digits, nothing else (leading zeros allowed).
std::optional<std::int64_t> parse_whole(std::string_view text);

}  // namespace halvora::etabs::detail
