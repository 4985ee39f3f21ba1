// UTF-8, the encoding of every text inside the converter.
#pragma once

#include <string>
#include <string_view>

namespace halvora::text {

// Appends the code point's UTF-8 bytes. A surrogate or a value past U+10FFFF
// has no UTF-8 form and becomes U+FFFD, so the result is always valid.
void append_utf8(std::string& out, char32_t cp);

// Well-formed UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

}  // namespace halvora::text
