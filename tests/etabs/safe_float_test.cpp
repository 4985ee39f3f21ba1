/*
 * Checks how safe_float turns text into a double, and what it prints when it cannot. A table
 * drives most cases: each entry is converted with stdout captured, then both the value and the
 * presence of a single warning line are compared. Separate tests cover infinity and NaN, a default
 * given by the caller, and numbers passed in directly.
 */
#include <cmath>
#include <limits>

#include "tests/etabs/support.h"

namespace halvora::etabs::testing {
namespace {

// The warns flag is separate from the value because 0.0 alone does not tell a silent default ("-")
// from a reported failure ("").
struct SafeFloatCase {
    std::string value;
    double expected;
    bool warns;
};

class SafeFloatTable : public ::testing::TestWithParam<SafeFloatCase> {};

TEST_P(SafeFloatTable, ConvertsOrWarnsOnce) {
    const auto& c = GetParam();
    ::testing::internal::CaptureStdout();
    double got = safe_float(c.value);
    auto printed = split_lines(::testing::internal::GetCapturedStdout());
    // Compares exactly, without tolerance, so the conversion must give the same double as the
    // compiler does for the literal.
    EXPECT_EQ(got, c.expected);
    if (c.warns) {
        ASSERT_EQ(printed.size(), 1u);
        // The text stands in the message unaltered, so the empty string shows as two adjacent
        // quotes.
        EXPECT_EQ(printed[0], "Warning: Could not convert '" + c.value + "' to float. Using default value 0.0.");
    } else {
        EXPECT_TRUE(printed.empty());
    }
}

// Blanks around the number are dropped, and one underscore between digits is allowed but two are
// not. The text must be a number as a whole: "FZ -5" is refused rather than read as -5.
INSTANTIATE_TEST_SUITE_P(Texts, SafeFloatTable,
                         ::testing::Values(SafeFloatCase{" 7.25\t", 7.25, false},  //
                                           SafeFloatCase{"1e3", 1000.0, false},    //
                                           SafeFloatCase{"-2.84E-14", -2.84e-14, false},
                                           SafeFloatCase{"4.176E+09", 4.176e9, false},
                                           SafeFloatCase{"+.5", 0.5, false},   //
                                           SafeFloatCase{"5.", 5.0, false},    //
                                           SafeFloatCase{"1_000", 1000.0, false},
                                           SafeFloatCase{"-", 0.0, false},     // silent default
                                           SafeFloatCase{"", 0.0, true},       //
                                           SafeFloatCase{".", 0.0, true},      //
                                           SafeFloatCase{"+", 0.0, true},      //
                                           SafeFloatCase{"--1", 0.0, true},    //
                                           SafeFloatCase{"1.2.3", 0.0, true},  //
                                           SafeFloatCase{"1,5", 0.0, true},    // no decimal comma
                                           SafeFloatCase{"0x10", 0.0, true},   // no hex
                                           SafeFloatCase{"1__0", 0.0, true},   //
                                           SafeFloatCase{"1e", 0.0, true},     //
                                           SafeFloatCase{"FZ -5", 0.0, true}));

TEST(SafeFloat, WordsForInfinityAndNotANumber) {
    EXPECT_EQ(safe_float("Infinity"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(safe_float("-inf"), -std::numeric_limits<double>::infinity());
    // NaN is unequal to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(safe_float("NaN")));
}

TEST(SafeFloat, GivenDefaultIsReturnedAndPrinted) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(safe_float("5", 2.5), 5.0);
    EXPECT_EQ(safe_float("x", 2.5), 2.5);
    EXPECT_EQ(safe_float("-", 2.5), 2.5);
    auto printed = split_lines(::testing::internal::GetCapturedStdout());
    // Three calls print one line: "5" converts, "x" warns, and "-" returns the 2.5 silently.
    EXPECT_EQ(printed, std::vector<std::string>{"Warning: Could not convert 'x' to float. Using default value 2.5."});
}

TEST(SafeFloat, NumbersPassUnchanged) {
    EXPECT_EQ(safe_float(-2.5), -2.5);
    // -0.0 == 0.0 holds, so the sign bit has to be checked to see that the sign survives.
    EXPECT_TRUE(std::signbit(safe_float(-0.0)));
}

}  // namespace
}  // namespace halvora::etabs::testing
