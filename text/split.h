#pragma once

#include <string_view>
#include <vector>

namespace halvora::text {

// Splits at runs of white space (blank, tab, line ends); no empty pieces.
std::vector<std::string_view> split_whitespace(std::string_view s);

}  // namespace halvora::text
