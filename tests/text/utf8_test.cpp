/*
 * Checks the UTF-8 encoder and validator against each other and against fixed bytes: whatever
 * append_utf8 writes, is_valid_utf8 must accept, and malformed sequences it must refuse.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>
#include <string>

namespace halvora::text {
namespace {

TEST(Utf8, EncodesEveryCodePointValidlyAndReplacesWhatHasNoForm) {
    struct Case {
        char32_t cp;
        std::string bytes;
    };
    // One code point for each length from one to four bytes, then a surrogate and a value past
    // U+10FFFF, which both become U+FFFD.
    const Case cases[] = {
        {U'A', "A"},
        {0xE9, "\xC3\xA9"},
        {0x20AC, "\xE2\x82\xAC"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0xD800, "\xEF\xBF\xBD"},  // surrogate
        {0x110000, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        // Starts non-empty to show that the bytes are appended and the text before them is kept.
        std::string out = "x";
        append_utf8(out, c.cp);
        EXPECT_EQ(out, "x" + c.bytes) << std::hex << static_cast<unsigned long>(c.cp);
        EXPECT_TRUE(is_valid_utf8(out)) << std::hex << static_cast<unsigned long>(c.cp);
    }
}

TEST(Utf8, RefusesMalformedSequences) {
    const char* bad[] = {
        "\xC0\x80",          // overlong
        "\xE0\x80\x80",      // overlong
        "\xED\xA0\x80",      // surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "ab\xC3",            // cut short
        "\x80",              // stray continuation
        "12345678\xFF",      // after an ASCII run
    };
    for (const char* b : bad) EXPECT_FALSE(is_valid_utf8(b)) << b;
    EXPECT_TRUE(is_valid_utf8("plain ascii, longer than eight"));
    EXPECT_TRUE(is_valid_utf8(""));
}

}  // namespace
}  // namespace halvora::text
