/*
 * Checks that runs of mixed whitespace separate parts and that leading, trailing or lone
 * whitespace yields no empty parts.
 */
#include "text/split.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(SplitWhitespace, SplitsAtRuns) {
    auto parts = halvora::text::split_whitespace("  a \t b\n\nc  ");
    EXPECT_EQ(std::vector<std::string>(parts.begin(), parts.end()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(halvora::text::split_whitespace(" \t\n").empty());
    EXPECT_TRUE(halvora::text::split_whitespace("").empty());
}
