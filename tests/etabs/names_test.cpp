// Names as the ETABS text writes them, and the plan-extent check.
#include <gtest/gtest.h>

#include <stdexcept>

#include "etabs/names.h"
#include "etabs/plan_bounds.h"

namespace halvora::etabs {
namespace {

TEST(Names, UnquoteDropsEveryQuote) {
    EXPECT_EQ(unquote("\"B 12\""), "B 12");
    EXPECT_EQ(unquote("B12"), "B12");
    EXPECT_EQ(unquote("\"a\"\"b\""), "ab");
    EXPECT_EQ(unquote("\""), "");
}

TEST(Names, AssignmentKeyJoinsObjectAndStoreyWithOneUnderscore) {
    EXPECT_EQ(assignment_key("5", "L2"), "5_L2");
    // Names may hold underscores and blanks themselves; the key keeps them.
    EXPECT_EQ(assignment_key("B_1", "Level 3"), "B_1_Level 3");
    EXPECT_EQ(assignment_key("", "BASE"), "_BASE");
}

TEST(PlanBoundsCheck, TheOneExtentOrTheCallersMessage) {
    PlanBounds b;
    b.xmax = 12.5;
    EXPECT_EQ(plan_bounds({b}, "none").xmax, 12.5);
    try {
        plan_bounds({}, "The model has no plan bounds");
        FAIL() << "an empty list must be refused";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "The model has no plan bounds");
    }
}

}  // namespace
}  // namespace halvora::etabs
