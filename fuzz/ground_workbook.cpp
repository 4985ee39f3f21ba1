// The ground-workbook reader (piles, layers, soil parameters) on any bytes.
#include <stdexcept>

#include "conversion/conversion.h"
#include "fuzz/support.h"

using namespace halvora::conversion;

extern "C" int LLVMFuzzerInitialize(int*, char***) { halvora::fuzz::quiet_stdout(); return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    halvora::fuzz::SilentWindow window;
    // New tables for each input, so no rows carry over from the one before.
    LayerTable layers = make_layer_table();
    PileTable piles = make_pile_table();
    // Only std::runtime_error counts as a refusal; another exception type escapes and ends the run
    // as a finding.
    try {
        read_pile_data(halvora::fuzz::input_file(data, size, ".xlsx"), layers, piles, window);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
