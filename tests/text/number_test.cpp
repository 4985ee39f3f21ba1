/*
 * Checks reading, writing and rounding of numbers: parse_number takes a fixed decimal grammar,
 * format_number writes the shortest text that reads back as the same double, and round2 rounds to
 * two decimals. Neither parsing nor formatting may depend on the locale.
 */
#include "text/number.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using halvora::text::format_number;
using halvora::text::parse_number;
using halvora::text::round2;

// Values out of range are still numbers: 1e400 gives infinity and 1e-400 gives zero. In
// "0.000001e310" the exponent alone is too large for a double, but the value, 1e304, fits.
TEST(ParseNumber, AcceptsDecimalGrammar) {
    struct Case {
        const char* text;
        double want;
    } cases[] = {
        {"7.25", 7.25},      {"  7.25\t\n", 7.25}, {"1e3", 1000.0},    {"-2.84E-14", -2.84e-14},
        {"4.176E+09", 4.176e9}, {"+5", 5.0},       {".5", 0.5},        {"5.", 5.0},
        {"-0", -0.0},        {"1_000.5", 1000.5},  {"0001", 1.0},      {"1e400", INFINITY},
        {"-1e400", -INFINITY}, {"1e-400", 0.0},    {"123456789e-500", 0.0}, {"0.000001e310", 1e304},
    };
    for (const auto& c : cases) {
        auto got = parse_number(c.text);
        ASSERT_TRUE(got.has_value()) << c.text;
        EXPECT_EQ(*got, c.want) << c.text;
        // -0.0 equals 0.0, so the sign is compared apart.
        EXPECT_EQ(std::signbit(*got), std::signbit(c.want)) << c.text;
    }
    EXPECT_TRUE(std::isinf(*parse_number("Infinity")));
    EXPECT_TRUE(std::isinf(*parse_number("-inf")));
    EXPECT_TRUE(std::isnan(*parse_number("NaN")));
}

// An underscore is taken only between two digits, so "1_", "1__0" and "1_.5" fail while "1_000.5"
// above is read.
TEST(ParseNumber, RefusesWhatIsNoDecimalNumber) {
    for (const char* text : {"", " ", "-", "+", ".", "1.2.3", "--1", "+-1", "1,5", "0x10", "1e", "1e+", "e5",
                             "1_", "_1", "1__0", "1 2", "abc", "infinit", "nanx", "1_.5", "1._5"}) {
        EXPECT_FALSE(parse_number(text).has_value()) << "'" << text << "'";
    }
}

TEST(ParseNumber, IgnoresTheLocale) {
    // A German locale would read "12.5" as 12 through strtod.
    // The first name is glibc's, the second the Windows C runtime's.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr && std::setlocale(LC_NUMERIC, "German_Germany.1252") == nullptr)
        GTEST_SKIP() << "no German locale";
    // Without a comma as the decimal point in force, the next checks would prove nothing.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_EQ(*parse_number("12.5"), 12.5);
    EXPECT_EQ(format_number(12.5), "12.5");
    // The locale belongs to the whole process, so it is put back for later tests.
    std::setlocale(LC_NUMERIC, "C");
}

// Plain notation runs from 0.0001 to just below 1e16: 9999999999999998.0 is written out, while
// 1e16 and 1e-05 get an exponent of at least two digits.
TEST(FormatNumber, ShortestRoundTripWithPointOnWholeNumbers) {
    struct Case {
        double value;
        const char* want;
    } cases[] = {
        {100000.0, "100000.0"}, {2.2, "2.2"},   {1e-05, "1e-05"},        {-0.0, "-0.0"},   {0.0, "0.0"},
        {0.1 + 0.2, "0.30000000000000004"},      {1e16, "1e+16"},         {1.5e16, "1.5e+16"},
        {9999999999999998.0, "9999999999999998.0"}, {0.0001, "0.0001"},   {0.00012, "0.00012"},
        {-14.7, "-14.7"},       {1e22, "1e+22"}, {5e-324, "5e-324"},      {123.456, "123.456"},
        {1.7976931348623157e308, "1.7976931348623157e+308"}, {-3.0, "-3.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_number(c.value), c.want) << c.want;
    EXPECT_EQ(format_number(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(format_number(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(format_number(std::numeric_limits<double>::quiet_NaN()), "nan");
    // Integers have their own form, without the ".0" that a whole double gets.
    EXPECT_EQ(format_number(std::int64_t{42}), "42");
}

// 0.125 and 0.375 are exact in binary, so they are true ties and go to the even digit, 0.12 and
// 0.38. 2.675 is stored slightly below its decimal value and gives 2.67; 0.005 is stored slightly
// above and gives 0.01.
TEST(Round2, NearestWithExactTiesToEven) {
    struct Case {
        double value, want;
    } cases[] = {
        {0.125, 0.12}, {0.375, 0.38}, {2.675, 2.67}, {3.125, 3.12}, {1.005, 1.0}, {-0.125, -0.12},
        {12.3456, 12.35}, {-2.675, -2.67}, {1000000.0, 1000000.0}, {0.0, 0.0}, {1e300, 1e300}, {0.005, 0.01},
    };
    for (const auto& c : cases) EXPECT_EQ(round2(c.value), c.want) << c.value;
    EXPECT_TRUE(std::isnan(round2(std::nan(""))));
}
