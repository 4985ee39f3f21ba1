// The cut-object dump TERVANO sends before meshing, on any text: a cut map
// or an error naming the line, and the excavation choice on what was read.
#include <stdexcept>
#include <string_view>

#include "staging/staging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto cuts = halvora::staging::parse_cut_dump({reinterpret_cast<const char*>(data), size});
        halvora::soil::PilecapBoundary outline{{{0, 0, -14.7}, {16, 0, -14.7}, {16, 16, -14.7}, {0, 16, -14.7}}};
        halvora::staging::select_excavation(cuts, outline);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
