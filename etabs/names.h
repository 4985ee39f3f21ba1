// How the ETABS text model names things, for the reader and for what is built
// from its model.
#pragma once

#include <string>
#include <string_view>

namespace halvora::etabs {

// The name without its double quotes: "B12" -> B12. Every quote goes, not
// only a surrounding pair.
std::string unquote(std::string_view text);

// The assignment key: object name, "_", storey name ("B12_L3"). It names every
// storey copy of a point, line and area and keys their assignments and loads.
std::string assignment_key(std::string_view object, std::string_view storey);

}  // namespace halvora::etabs
