/*
 * Strips the double quotes from names and joins object and storey into one key, reserving the
 * space up front so that neither string regrows.
 */
#include "etabs/names.h"

namespace halvora::etabs {

std::string unquote(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '"') out.push_back(c);
    return out;
}

std::string assignment_key(std::string_view object, std::string_view storey) {
    std::string key;
    key.reserve(object.size() + 1 + storey.size());
    key.append(object).append("_").append(storey);
    return key;
}

}  // namespace halvora::etabs
