/*
 * Checks that the case helpers change ASCII letters and leave all other bytes alone, and that the
 * comparison ignores case in the same narrow sense.
 */
#include "text/ascii.h"

#include <gtest/gtest.h>
#include <string>

namespace halvora::text {
namespace {

TEST(AsciiCase, FoldsOnlyAsciiLettersWhateverTheLocale) {
    EXPECT_EQ(to_upper_ascii("Tervano 3d_x"), "TERVANO 3D_X");
    EXPECT_EQ(to_lower_ascii("TERVANO [Z]@"), "tervano [z]@");
    // UTF-8 bytes stay; a locale's toupper could map them (é is C3 A9).
    EXPECT_EQ(to_upper_ascii("caf\xC3\xA9"), "CAF\xC3\xA9");
    EXPECT_EQ(to_lower_ascii("\xC3\x89"), "\xC3\x89");
}

TEST(AsciiCase, EqualIgnoringCase) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // '[' and '{' differ by 0x20, just as 'A' and 'a' do, so folding by that bit alone would
    // wrongly match the last pair.
    const Case cases[] = {
        {"TERVANO", "tervano", true}, {"Tervano", "TERVANo", true}, {"", "", true},
        {"TERVANO", "TERVANO ", false}, {"inf", "infinity", false}, {"a[", "A{", false},
    };
    for (const auto& c : cases) EXPECT_EQ(equal_ignoring_ascii_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace halvora::text
