/*
 * Checks that a map iterates in the order its keys were first inserted, and that lookup by key and
 * by position agree through growth, erasure and clearing. Equality takes that order into account.
 */
#include "ordered/ordered_map.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using halvora::OrderedMap;

TEST(OrderedMap, KeepsFirstInsertionOrderAndReplacesInPlace) {
    OrderedMap<std::string, int> m;
    m.insert_or_assign("b", 1);
    m.insert_or_assign("a", 2);
    m["c"] = 3;
    m.insert_or_assign("b", 10);
    m["a"] = 20;
    std::vector<std::pair<std::string, int>> seen(m.begin(), m.end());
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"b", 10}, {"a", 20}, {"c", 3}}));
    EXPECT_TRUE(m.contains("a"));
    EXPECT_FALSE(m.contains("A"));  // exact text
    EXPECT_FALSE(m.contains("a "));
    EXPECT_EQ(m.at("c"), 3);
    EXPECT_THROW(m.at("z"), std::out_of_range);
}

TEST(OrderedMap, StaysConsistentThroughGrowthEraseAndClear) {
    OrderedMap<std::string, int> m;
    for (int i = 0; i < 5000; ++i) m.insert_or_assign("k" + std::to_string(i), i);
    // Overwrites the even keys only: k10 becomes -10, k4999 keeps 4999, and the size stays 5000.
    for (int i = 0; i < 5000; i += 2) m.insert_or_assign("k" + std::to_string(i), -i);
    ASSERT_EQ(m.size(), 5000u);
    EXPECT_EQ(m.nth(0).first, "k0");
    EXPECT_EQ(m.nth(4999).second, 4999);
    EXPECT_EQ(m.at("k10"), -10);
    EXPECT_TRUE(m.erase("k1"));
    EXPECT_FALSE(m.contains("k1"));
    // Erasing k1 closes the gap, so k2 moves from position 2 to 1 and key lookups must follow the
    // shift.
    EXPECT_EQ(m.nth(1).first, "k2");
    EXPECT_EQ(m.at("k4999"), 4999);
    m.clear();
    EXPECT_TRUE(m.empty());
    m["x"] = 1;
    EXPECT_EQ(m.at("x"), 1);
}

TEST(OrderedMap, ComparesContentsAndOrder) {
    OrderedMap<std::string, int> a{{"x", 1}, {"y", 2}};
    OrderedMap<std::string, int> b{{"x", 1}, {"y", 2}};
    OrderedMap<std::string, int> c{{"y", 2}, {"x", 1}};
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a == c);
}
