/*
 * Parses assignment, load pattern and load records and checks under which key each one lands.
 * Assignments are keyed by object and storey joined with an underscore, and a later section
 * replaces an earlier one. Loads with the same key are collected in a list instead: point loads by
 * label alone, line and area loads by label and storey. Load values stay texts as written, whereas
 * a pattern's self weight becomes a number, with zero for what cannot be read.
 */
#include "tests/etabs/support.h"

namespace halvora::etabs::testing {
namespace {

// Flattens the map to "key=section" texts in its own order, so one comparison covers keys,
// sections and order, and a failure prints readably.
std::vector<std::string> sections(const NameMap<ETABSSectionAssign>& map) {
    std::vector<std::string> out;
    for (const auto& [key, a] : map) out.push_back(key + "=" + a.section);
    return out;
}

TEST(Assignments, SectionsAndOpeningsByObjectAndStorey) {
    auto p = parse_text(
        "AREAASSIGN \"A1\" \"STORY2\" OPENING \"Yes\"\n"  // before its section record, still wins
        "  AREAASSIGN  \"A1\"  \"STORY2\"  SECTION \"S200\"  OBJMESHTYPE \"DEFAULT\"\n"
        "AREAASSIGN \"F1\" \"Story 1\" SECTION \"S1\"\n"
        "AREAASSIGN \"F1\" \"Story 1\" SECTION \"S2\"\n"
        "AREAASSIGN \"W-1\" \"STORY2\" SECTION \"W30\"\n"
        "AREAASSIGN \"W-1\" \"STORY2\" OPENING \"Yes\"\n"  // hyphen: not an opening record
        "AREAASSIGN \"A2\" \"STORY2\" DIAPH \"D1\" OPENING \"Yes\"\n"
        "AREAASSIGN \"A3\" \"STORY2\" OPENING \"No\"\n"
        "LINEASSIGN \"B1\" \"STORY2\" SECTION \"B30X60\" MAXSTASPC 0.5\n"
        "LINEASSIGN \"B1\" \"STORY1\" SECTION \"B30X60\"\n"
        "LINEASSIGN \"B1\" \"STORY2\" SECTION \"B40X80\"\n");
    // A1 keeps its opening although a SECTION record follows it, while F1 takes the later of two
    // sections. A2 is absent because DIAPH stands between its storey and OPENING. A3 shows that
    // the quoted word is appended as it is, so "No" still makes an entry, opening_No.
    EXPECT_EQ(sections(p.model.area_assign),
              (std::vector<std::string>{"A1_STORY2=opening_Yes", "F1_Story 1=S2", "W-1_STORY2=W30",
                                        "A3_STORY2=opening_No"}));
    // The second record for B1 on STORY2 replaces the section but not the place in the order.
    EXPECT_EQ(sections(p.model.line_assign), (std::vector<std::string>{"B1_STORY2=B40X80", "B1_STORY1=B30X60"}));
}

// "A_B" with "C" and "A" with "B_C" both join to A_B_C, so the second record overwrites the first.
// Case matters in keys: b1 and B1 stay apart.
TEST(Assignments, KeysJoinWithoutEscaping) {
    auto p = parse_text(
        "LINEASSIGN \"A_B\" \"C\" SECTION \"X\"\nLINEASSIGN \"A\" \"B_C\" SECTION \"Y\"\n"
        "LINEASSIGN \"b1\" \"STORY1\" SECTION \"Z\"\nLINEASSIGN \"B1\" \"STORY1\" SECTION \"Z\"\n");
    EXPECT_EQ(sections(p.model.line_assign),
              (std::vector<std::string>{"A_B_C=Y", "b1_STORY1=Z", "B1_STORY1=Z"}));
}

TEST(LoadPatterns, TypeAndSelfWeight) {
    auto p = parse_text(
        "LOADPATTERN \"DEAD\"  TYPE  \"Dead\"  SELFWEIGHT  1 \n"
        "LOADPATTERN \"Super Dead\" TYPE \"Super Dead\" SELFWEIGHT -\n"
        "LOADPATTERN \"EQX\" TYPE \"Seismic\" SELFWEIGHT 0 AUTO \"UBC\"\n");
    EXPECT_EQ(keys(p.model.load_patterns), (std::vector<std::string>{"DEAD", "Super Dead", "EQX"}));
    EXPECT_EQ(p.model.load_patterns.at("DEAD"), (ETABSLoadPattern{"Dead", 1.0}));
    EXPECT_EQ(p.model.load_patterns.at("Super Dead"), (ETABSLoadPattern{"Super Dead", 0.0}));
    // This zero is the fallback, not the 0 in the record: everything after SELFWEIGHT is taken as
    // the value, and with AUTO "UBC" behind it that is no number. The "-" above gives zero without
    // a warning.
    EXPECT_EQ(p.model.load_patterns.at("EQX").selfweight, 0.0);
    EXPECT_EQ(warnings(p.printed), std::vector<std::string>{"Warning: Could not convert '0 AUTO \"UBC\"' to float. "
                                                            "Using default value 0.0."});
}

// The storey is not part of the key here, so both loads share the list for "12" and each carries
// its own storey. The value is the rest of the record after the load case, so "FZ -2.5 MX 1" stays
// one text.
TEST(PointLoads, OneListPerLabelAcrossStoreys) {
    auto p = parse_text(
        "POINTLOAD \"12\" \"S1\" TYPE \"FORCE\" LC \"DEAD\" FZ -5\n"
        "  POINTLOAD  \"12\"  \"S2\"  TYPE \"FORCE\"  LC \"LIVE\"  FZ -2.5 MX 1\n");
    ASSERT_EQ(keys(p.model.point_loads), std::vector<std::string>{"12"});
    EXPECT_EQ(p.model.point_loads.at("12"), (std::vector<ETABSLoad>{{"S1", "FORCE", "DEAD", "FZ -5"},
                                                                     {"S2", "FORCE", "LIVE", "FZ -2.5 MX 1"}}));
}

// Line and area loads read by the same rules: any quoted names, a signed value
// with its exponent.
struct LoadCase {
    std::string record;  // after the keyword
    std::string key;
    ETABSLoad load;
};

class KeyedLoads : public ::testing::TestWithParam<LoadCase> {};

TEST_P(KeyedLoads, ReadAsLineAndAsAreaLoad) {
    const auto& c = GetParam();
    // The same body is parsed once under each keyword, with extra blanks around the keyword, and
    // has to give the same key and load in the matching map.
    for (const std::string keyword : {"LINELOAD", "AREALOAD"}) {
        auto p = parse_text("  " + keyword + "  " + c.record + "\n");
        const auto& map = keyword == "LINELOAD" ? p.model.line_loads : p.model.area_loads;
        ASSERT_EQ(keys(map), std::vector<std::string>{c.key}) << keyword;
        EXPECT_EQ(map.at(c.key), std::vector<ETABSLoad>{c.load}) << keyword;
    }
}

// The number ends the record, so "extra" after it is dropped, and "12." is accepted and kept with
// its bare point. Names may hold blanks, hyphens and dots. DIR has to be read past but is not
// stored in the load.
INSTANTIATE_TEST_SUITE_P(
    Records, KeyedLoads,
    ::testing::Values(
        LoadCase{R"("B1" "L2" TYPE "UNIFF" DIR "GRAV" LC "SDL" FVAL 0.3)", "B1_L2", {"L2", "UNIFF", "SDL", "0.3"}},
        LoadCase{R"("B1" "L2" TYPE "UNIFF" DIR "GRAV" LC "DEAD" FVAL -5)", "B1_L2", {"L2", "UNIFF", "DEAD", "-5"}},
        LoadCase{R"("F-1.a" "Story 1" TYPE "UNIF F" DIR "Z dir" LC "Super Dead" FVAL 1.5E-3)", "F-1.a_Story 1",
                 {"Story 1", "UNIF F", "Super Dead", "1.5E-3"}},
        LoadCase{R"("B2" "S3" TYPE "UNIFF" DIR "GRAV" LC "LL-1" FVAL -2.84E-14 extra)", "B2_S3",
                 {"S3", "UNIFF", "LL-1", "-2.84E-14"}},
        LoadCase{R"("B2" "S3" TYPE "UNIFF" DIR "GRAV" LC "L" FVAL 12.)", "B2_S3", {"S3", "UNIFF", "L", "12."}}));

TEST(KeyedLoads, ListsInFileOrderAndUnreadValues) {
    // F2 yields nothing because ".5" has no digit before the point, and the TRAPF record yields
    // nothing because it has no FVAL. The two F1 loads share a key although another record stands
    // between them.
    auto p = parse_text(
        "AREALOAD \"F1\" \"S1\" TYPE \"UNIFF\" DIR \"GRAV\" LC \"DEAD\" FVAL 1.8\n"
        "AREALOAD \"F2\" \"S1\" TYPE \"UNIFF\" DIR \"GRAV\" LC \"DEAD\" FVAL .5\n"
        "AREALOAD \"F1\" \"S1\" TYPE \"UNIFF\" DIR \"GRAV\" LC \"LIVE\" FVAL 5\n"
        "LINELOAD \"B3\" \"ROOF\" TYPE \"TRAPF\" DIR \"GRAV\" LC \"SDL\" FSTART 0.2 FEND 0.4\n");
    EXPECT_EQ(keys(p.model.area_loads), std::vector<std::string>{"F1_S1"});
    EXPECT_EQ(p.model.area_loads.at("F1_S1").size(), 2u);
    // The second entry is LIVE, as in the file: loads are appended, not sorted or replaced.
    EXPECT_EQ(p.model.area_loads.at("F1_S1")[1].load_case, "LIVE");
    EXPECT_TRUE(p.model.line_loads.empty());
}

}  // namespace
}  // namespace halvora::etabs::testing
