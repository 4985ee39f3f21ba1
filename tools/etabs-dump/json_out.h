// JSON output of the dump tools: standard output carries only the JSON, and
// numbers are written the way the reader prints them (whole numbers as
// integers, floats in shortest round-trip form with ".0" on whole values).
#pragma once

#include <nlohmann/json.hpp>

namespace halvora::tools {

using Json = nlohmann::ordered_json;

// Points file descriptor 1 at standard error, so lines the libraries print
// there cannot mix with the JSON; write_json keeps writing to the real output.
void route_prints_to_stderr();

// Compact, ", " and ": " between items, texts in ASCII with \u escapes;
// non-finite floats as NaN, Infinity and -Infinity (not strict JSON, but what
// readers of such dumps accept).
std::string to_json_text(const Json& value);

// One JSON document and a line end on the real standard output.
void write_json(const Json& value);

}  // namespace halvora::tools
