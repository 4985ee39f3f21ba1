#include <gtest/gtest.h>

#include "structure/structure.h"

namespace {

TEST(Names, BlanksDashesAndDotsAreReplacedInThatOrder) {
    const std::pair<const char*, const char*> cases[] = {
        {"W 1-2.a_Story 1", "W__1d2pa_Story__1"},
        {"Wall 200_C40", "Wall__200_C40"},
        {"opening_Yes_C70", "opening_Yes_C70"},
        {"  -.", "____dp"},
        {"__d_p", "__d_p"},  // what the rule writes is not replaced again
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(halvora::structure::sanitize_object_name(in), out) << in;
}

}  // namespace
