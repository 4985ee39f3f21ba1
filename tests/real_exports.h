// The real ETABS exports in ../shared/fixtures/e2k. A plain clone has no such
// folder: the tests that read it are skipped with a message naming it, unless
// HALVORA_REQUIRE_FIXTURES is set (.ci/run sets it), when they fail instead.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <gtest/gtest.h>

namespace halvora::testing {

inline std::filesystem::path real_exports_dir() { return std::filesystem::path(HALVORA_FIXTURES_DIR) / "e2k"; }

inline bool real_exports_required() {
    const char* value = std::getenv("HALVORA_REQUIRE_FIXTURES");
    return value && *value && std::string_view(value) != "0";
}

}  // namespace halvora::testing

// First statement of a test that reads the real exports.
#define HALVORA_NEEDS_REAL_EXPORTS()                                                                      \
    do {                                                                                                  \
        const auto halvora_dir = ::halvora::testing::real_exports_dir();                                  \
        if (!std::filesystem::is_directory(halvora_dir)) {                                                \
            if (::halvora::testing::real_exports_required())                                              \
                FAIL() << "the real exports folder " << halvora_dir << " is absent";                      \
            GTEST_SKIP() << "the real exports folder " << halvora_dir                                     \
                         << " is absent (set HALVORA_REQUIRE_FIXTURES=1 to fail instead)";                \
        }                                                                                                 \
    } while (0)
