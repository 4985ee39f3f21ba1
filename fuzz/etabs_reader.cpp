// The ETABS reader on any bytes: a clear error or a model, never a crash.
#include <stdexcept>

#include "etabs/etabs.h"
#include "fuzz/support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { halvora::fuzz::quiet_stdout(); return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    halvora::fuzz::SilentWindow window;
    try {
        halvora::etabs::parse_etabs_file(halvora::fuzz::input_file(data, size, ".e2k"), -14.7, window);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
