// The command table and the argument checks its rows rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "standin/commands.h"
#include "standin/output.h"

namespace halvora::standin::detail {
namespace {

TEST(CommandTable, RowsAreUniqueAndEveryMaterialKindHasItsCommandAndCollection) {
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& row : command_table()) {
        EXPECT_TRUE(seen.insert({row.target, row.name}).second) << "two rows for " << row.target << "." << row.name;
        EXPECT_TRUE(row.run) << row.target << "." << row.name << " has no handler";
    }
    std::set<std::string> collections;
    for (const auto& c : collection_table()) EXPECT_TRUE(collections.insert(c.name).second) << c.name;

    auto materials = std::find_if(collection_table().begin(), collection_table().end(),
                                  [](const CollectionDef& c) { return c.name == "Materials"; });
    ASSERT_NE(materials, collection_table().end());
    for (const auto& kind : material_kinds()) {
        EXPECT_NE(find_command(kGlobal, kind.command, false), nullptr) << kind.command;
        EXPECT_NE(std::find(materials->types.begin(), materials->types.end(), kind.type), materials->types.end())
            << kind.type;
    }
}

TEST(CommandTable, OutputRowsAreUnique) {
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& row : OutputGlobal::commands()) {
        EXPECT_TRUE(seen.insert({row.target, row.name}).second) << "two Output rows for " << row.target << "." << row.name;
        EXPECT_TRUE(row.run) << row.target << "." << row.name << " has no handler";
    }
}

TEST(CommandTable, AnyObjectRowsAnswerOnlyForProjectObjects) {
    EXPECT_NE(find_command("Borehole", "rename", true), nullptr);
    EXPECT_EQ(find_command(kGlobal, "rename", false), nullptr);
    EXPECT_EQ(find_command("Collection", "rename", false), nullptr);
}

Value no_op(Project&, const Call&) { return {}; }

TEST(CheckedCall, ModesCountsOptionalAndPackedArguments) {
    const Command optional_first{kGlobal, "trial", {Mode::soil, Mode::structures},
                                 {.params = {{"hole", ArgKind::object, "Borehole", true},
                                             {"depth", ArgKind::number, nullptr, true},
                                             {"size", ArgKind::number}},
                                  .shape = "optionally a borehole and a depth, then a size"},
                                 no_op};
    const Command packed{kGlobal, "spot", {},
                         {.params = {{"x", ArgKind::number}, {"y", ArgKind::number}}, .shape = "x, y", .packed = true},
                         no_op};
    struct Case {
        const char* what;
        const Command* row;
        Mode mode;
        std::vector<Value> args;
        std::vector<Value> checked;  // what the handler gets
        std::string error;           // empty: accepted
    };
    const Case cases[] = {
        {"size alone", &optional_first, Mode::soil, {2}, {2}, ""},
        {"depth and size", &optional_first, Mode::structures, {1.5, 2}, {1.5, 2}, ""},
        {"first optional must still fit its slot", &optional_first, Mode::soil, {1, 1.5, 2}, {},
         "trial: argument 1 must be a Borehole, got a whole number (1)"},
        {"too many", &optional_first, Mode::soil, {1, 2, 3, 4}, {},
         "trial takes 1 to 3 arguments (optionally a borehole and a depth, then a size), got 4"},
        {"second of two modes", &optional_first, Mode::mesh, {2}, {},
         "trial is not available in Mesh mode; it needs Soil or Structures mode"},
        {"one list stands for the arguments", &packed, Mode::mesh, {std::vector<Value>{1, 2}}, {1, 2}, ""},
        {"a list that does not fit is one argument", &packed, Mode::soil, {std::vector<Value>{1, "2"}}, {},
         "spot takes 2 arguments (x, y), got 1"},
        {"kinds are checked unpacked too", &packed, Mode::soil, {1, "2"}, {},
         "spot: argument 2 (y) must be a number, got a text (\"2\")"},
    };
    for (const auto& c : cases) {
        Project project;
        project.create("Borehole", "Borehole");
        project.set_mode(c.mode);
        try {
            Call call = checked_call(project, *c.row, c.row->name, c.args);
            EXPECT_EQ(c.error, "") << c.what;
            EXPECT_EQ(call.args, c.checked) << c.what;
        } catch (const CallError& e) {
            EXPECT_EQ(e.what(), c.error) << c.what;
        }
    }
}

TEST(CheckedCall, PropertiesArriveTheSameAsPairsOrAsAFlatRun) {
    const Command row{kGlobal, "props", {}, property_list(), no_op};
    Project project;
    Call pairs = checked_call(project, row, "props",
                              {std::vector<Value>{"a", 1}, std::vector<Value>{"b", std::vector<Value>{2, 3}}});
    Call flat = checked_call(project, row, "props", {"a", 1, "b", std::vector<Value>{2, 3}});
    const Properties expected = {{"a", 1}, {"b", std::vector<Value>{2, 3}}};
    EXPECT_EQ(pairs.props, expected);
    EXPECT_EQ(flat.props, expected);
}

}  // namespace
}  // namespace halvora::standin::detail
