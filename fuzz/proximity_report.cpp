// The geometry proximity report on any text: rows, and each row's entry or an
// error naming the row.
#include <stdexcept>
#include <string_view>

#include "staging/staging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto rows = halvora::staging::parse_proximity_report({reinterpret_cast<const char*>(data), size});
    for (std::size_t i = 0; i < rows.size(); ++i) {
        try {
            halvora::staging::proximity_entry(rows[i], i + 1);
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}
