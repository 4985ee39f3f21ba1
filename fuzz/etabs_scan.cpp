// The file-pick scan on any bytes: it runs on the window's thread at every
// change of the path, so it must never crash.
#include <stdexcept>

#include "etabs/etabs.h"
#include "fuzz/support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { halvora::fuzz::quiet_stdout(); return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        halvora::etabs::read_bottom_of_etabs(halvora::fuzz::input_file(data, size, ".e2k"));
    } catch (const std::runtime_error&) {
    }
    return 0;
}
