// Malformed input must end in a model or a clean error, never a crash or hang.
#include <cstdint>

#include "tests/etabs/support.h"

namespace halvora::etabs::testing {
namespace {

// Reserves the full length first, so the large inputs below are built without repeated
// reallocation.
std::string repeat(const std::string& s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// A linear congruential generator with a fixed seed, so each run gets the same bytes. The unsigned
// arithmetic wraps by definition, and the top byte is used because the low bits of such a
// generator repeat after short periods.
std::string noise(std::size_t n) {
    std::string out(n, '\0');
    std::uint32_t x = 12345;
    for (char& c : out) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return out;
}

// The name becomes part of the test name, so it must be unique and made of characters that gtest
// accepts there.
struct BadInput {
    std::string name;
    std::string text;
};

class BadInputs : public ::testing::TestWithParam<BadInput> {};

// Pass 0 parses and pass 1 scans. Returning normally and throwing a std::runtime_error with a
// message both count as a clean end; another exception type is not caught here and fails the test.
TEST_P(BadInputs, ParseAndScanEndCleanly) {
    const std::string& text = GetParam().text;
    for (int scan = 0; scan < 2; ++scan) {
        try {
            if (scan)
                scan_text(text);
            else
                parse_text(text);
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()), "");
        }
    }
}

// NulBytes passes its length, 36, because a string built from a bare literal would stop at the
// first zero byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputs,
    ::testing::Values(
        BadInput{"UnclosedQuote", "STORY \"" + repeat("a b ", 50000) + "\nPOINT \"" + repeat("x ", 50000) + "\n"},
        BadInput{"LongPointLine", "POINT \"1\" " + repeat("1 ", 100000) + "\n"},
        BadInput{"LongGridLine", "GRID \"" + repeat("\" LABEL \" DIR \" COORD ", 5000) + "\n"},
        BadInput{"LongDimensionRun", "FRAMESECTION \"a\" MATERIAL \"b\" SHAPE \"Rectangular\" " +
                                         repeat("A 1 ", 100000) + "\n"},
        BadInput{"LongSlabPairs", "SHELLPROP \"s\" PROPTYPE \"Slab\" MATERIAL \"m\" MODELINGTYPE \"t\"" +
                                      repeat(" K \"v\"", 50000) + " SLABTYPE \"x\"\n"},
        BadInput{"ManyBlankLines", repeat("\n", 200000) + "POINT \"1\" 1 1\n" + repeat(" \t\n", 100000)},
        BadInput{"UnbalancedLineQuotes", "LINE \"B1 BEAM \"1 2 0\nLINE \"\n"},
        BadInput{"NulBytes", std::string("STORY \"a\0b\" HEIGHT 3\0\nPOINT \"\0\" \0 \0\n", 36)},
        BadInput{"BinaryNoise", noise(200000)},
        BadInput{"PointAtEndOfText", "POINT \"1\" 5 \t"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace halvora::etabs::testing
