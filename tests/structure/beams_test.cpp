// create_beams against the stand-in: the calls it sends, its progress, names
// and the members it leaves out.
#include <gmock/gmock.h>
#include <functional>
#include <gtest/gtest.h>

#include "fixture.h"

namespace structure_test {
namespace {

using halvora::structure::create_beams;
using halvora::structure::LinesDrawn;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Two beams and a column of one storey at 3.0 above a base at 0.0, and a brace.
ModelBuilder frame() {
    // Every kind of member is here once or more: drawn beams, a drawn column, a brace that is left
    // out, and an assign without a line.
    ModelBuilder b;
    b.point("1_Story 1", 0, 0, 3).point("2_Story 1", 5, 0, 3).point("3_Story 1", 5, 5, 3);
    // The column has the same point at both ends; its lower end comes from the level "0.0" given
    // last, which puts it at (0, 0, 0).
    b.line("B1_Story 1", "1_Story 1", "2_Story 1")
        .line("C1_Story 1", "1_Story 1", "1_Story 1", "COLUMN", "0.0")
        .line("B2_Story 1", "2_Story 1", "3_Story 1")
        .line("D1_Story 1", "1_Story 1", "3_Story 1", "BRACE");
    // Dimensions are texts, as the model stores them. For the circle the first one, 0.5, becomes
    // the diameter and the second is not sent.
    b.beam_section("B300x600", "C30", "Concrete Rectangular", "0.6", "0.3", 3e7, 25)
        .beam_section("C500", "C40", "Concrete Circle", "0.5", "0", 3.5e7, 24.5);
    // X9 has an assign but no line, which leads to the second notice in the printed text.
    b.line_assign("B1_Story 1", "B300x600")
        .line_assign("C1_Story 1", "C500")
        .line_assign("B2_Story 1", "B300x600")
        .line_assign("D1_Story 1", "B300x600")
        .line_assign("X9_Story 1", "B300x600");
    return b;
}

using BeamRun = Captured<LinesDrawn>;

// Runs create_beams under capture. Without a log from the caller the pauses go to local, which
// lives until the run has returned; the callback points into the log, so it must outlive the run.
BeamRun run(Session& s, const conv::TervanoModel& m, RecordingWindow& w, PauseLog* pauses = nullptr) {
    PauseLog local;
    return captured(s, [&] { return create_beams(m, w, (pauses ? pauses : &local)->pause()); });
}

TEST(Beams, CallSequenceOfASmallFrame) {
    Session s;
    RecordingWindow w;
    PauseLog pauses;
    BeamRun r = run(s, frame().m, w, &pauses);

    // Lines are drawn in the order of the assigns, and a type's material is made right after its
    // first line. Beams follow type by type: B300x600_C30 takes Line_1 and Line_3, then C500_C40
    // takes Line_2. So B2 becomes Beam_2 and the column Beam_3, although the column was drawn
    // before B2. setmaterial gets a list or a bare object, whichever beam returned. In the new
    // names the space of "Story 1" turns into two underscores.
    EXPECT_THAT(r.commands,
                ElementsAre("g_i.line([0.0, 0.0, 3.0], [5.0, 0.0, 3.0])",
                            "g_i.beammat(\"Identification\", \"Strut-B300x600_C30\", \"MaterialType\", \"Elastic\", "
                            "\"Gamma\", 25.0, \"CrossSectionType\", \"Predefined\", \"PredefinedCrossSectionType\", 2, "
                            "\"Height\", 0.6, \"Width\", 0.3, \"E\", 30000000.0)",
                            // The column runs down to the storey below, under its end point.
                            "g_i.line([0.0, 0.0, 3.0], [0.0, 0.0, 0.0])",
                            "g_i.beammat(\"Identification\", \"Strut-C500_C40\", \"MaterialType\", \"Elastic\", "
                            "\"Gamma\", 24.5, \"CrossSectionType\", \"Predefined\", \"PredefinedCrossSectionType\", 0, "
                            "\"Diameter\", 0.5, \"E\", 35000000.0)",
                            "g_i.line([5.0, 0.0, 3.0], [5.0, 5.0, 3.0])",
                            "g_i.beam([Line_1, Line_3])",
                            "g_i.setmaterial([Beam_1, Beam_2], Strut-B300x600_C30)",
                            "Beam_1.rename(\"B1_Story__1_B300x600_C30\")",
                            "Beam_2.rename(\"B2_Story__1_B300x600_C30\")",
                            "g_i.beam([Line_2])",
                            "g_i.setmaterial(Beam_3, Strut-C500_C40)",
                            "Beam_3.rename(\"C1_Story__1_C500_C40\")"));
    // The lines' types came with them: no read of the server in between.
    EXPECT_EQ(r.calls, r.commands);
    // The brace is counted twice, once as a storey line and once as an assign. X9 is counted only
    // in the notice about unknown lines.
    EXPECT_EQ(r.printed,
              "Creating beams...\n"
              "Line type 'BRACE' is not drawn: 1 storey lines, 1 line assigns\n"
              "1 line assigns name no line of the model and are not drawn\n"
              "Creating Beams, Columns....\n");
    // Each phase posts 0 on opening, then one step per item starting again from 0, then 100. The
    // first phase steps through all 4 lines, brace included: 0, 25, 50, 75. The second steps only
    // for the 3 drawn assigns but divides by all 5: 0, 20, 40. The third posts 0 and 33 for the
    // two beams of the first type; the column's beam comes back as a single object and posts
    // nothing.
    EXPECT_EQ(w.posts(), (Posts{{"Creating LineBeams for TERVANO...", 0},
                                {"Creating LineBeams for TERVANO...", 0},
                                {"Creating LineBeams for TERVANO...", 25},
                                {"Creating LineBeams for TERVANO...", 50},
                                {"Creating LineBeams for TERVANO...", 75},
                                {"Creating LineBeams for TERVANO...is Done!", 100},
                                {"Importing BeamsAssigns to TERVANO...", 0},
                                {"Importing BeamsAssigns to TERVANO...", 0},
                                {"Importing BeamsAssigns to TERVANO...", 20},
                                {"Importing BeamsAssigns to TERVANO...", 40},
                                {"Importing BeamsAssigns to TERVANO...is Done!", 100},
                                {"Importing Beams to TERVANO...", 0},
                                {"Importing Beams to TERVANO...", 0},
                                {"Importing Beams to TERVANO...", 33},
                                {"Importing Beams to TERVANO...is Done!", 100}}));
    // One pause of a second in the whole task, recorded here rather than slept through.
    EXPECT_EQ(pauses.pauses, std::vector<std::chrono::milliseconds>{std::chrono::seconds(1)});

    // Each entry is what line returned: [start point, end point, line].
    ASSERT_EQ(r.result.size(), 3u);
    // The result keeps the order of drawing and can also be looked up by line name.
    EXPECT_EQ(r.result.nth(1).first, "C1_Story 1");
    const auto& drawn = r.result.at("B2_Story 1");
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].attr("_trv_type").as_text(), "Point");
    EXPECT_EQ(drawn[2].attr("_trv_type").as_text(), "Line");
    EXPECT_EQ(drawn[2].attr("Name").as_text(), "Line_3");
}

TEST(Beams, AnEmptyModelPostsOnlyTheEndsOfEachPhase) {
    Session s;
    RecordingWindow w;
    BeamRun r = run(s, conv::TervanoModel{}, w);
    EXPECT_TRUE(r.commands.empty());
    EXPECT_TRUE(r.result.empty());
    // Three phases, each with its opening 0 and its closing 100, and no steps in between.
    EXPECT_EQ(w.posts().size(), 6u);
    // Both headings are printed regardless, but no notice of left-out lines.
    EXPECT_EQ(r.printed, "Creating beams...\nCreating Beams, Columns....\n");
}

TEST(Beams, TypeKeysHoldingNoneGetALineAndNothingMore) {
    ModelBuilder b;
    b.point("1_S", 0, 0, 0).point("2_S", 1, 0, 0);
    // All three lines share their end points; they are told apart by name alone.
    for (const char* l : {"L1_S", "L2_S", "L3_S"}) b.line(l, "1_S", "2_S");
    // The test looks at section and material together: "NONE" has it in the section name, and "B1"
    // gets it through its grade "NONE-grade".
    b.beam_section("NONE", "C30", "Concrete Rectangular", "0.6", "0.3")
        .beam_section("B1", "NONE-grade", "Concrete Rectangular", "0.6", "0.3")
        .beam_section("none", "C30", "Concrete Rectangular", "0.6", "0.3");  // other case: a real type
    b.line_assign("L1_S", "NONE").line_assign("L2_S", "B1").line_assign("L3_S", "none");
    Session s;
    RecordingWindow w;
    BeamRun r = run(s, b.m, w);
    // All three assigns draw their line; what is left out for the first two is the material and
    // the beam.
    EXPECT_EQ(r.result.size(), 3u);
    EXPECT_EQ(s.server().beams().size(), 1u);
    EXPECT_EQ(s.server().beams()[0].name, "L3_S_none_C30");
    // Only the type of L3 made a material.
    EXPECT_EQ(s.server().objects("BeamMat").size(), 1u);
    // Every drawn assign posts its progress, NONE types included.
    EXPECT_EQ(w.posts_of("Importing BeamsAssigns to TERVANO...").size(), 5u);
}

TEST(Beams, OneBeamObjectForSeveralLinesIsNamedAfterTheLastMember) {
    ModelBuilder b;
    b.point("1_S", 0, 0, 0).point("2_S", 1, 0, 0);
    b.beam_section("B", "C30", "Rectangular", "0.6", "0.3").beam_section("Q", "C30", "Rectangular", "0.6", "0.3");
    for (const char* l : {"A_S", "B_S", "C_S", "D_S"}) b.line(l, "1_S", "2_S");
    // Three lines of one type and one of another give two beam calls, hence Beam_1 over A, B and
    // C, and Beam_2 over D.
    b.line_assign("A_S", "B").line_assign("B_S", "B").line_assign("C_S", "B").line_assign("D_S", "Q");
    Session s;
    // Has to be set before the run, as it changes what the beam command returns.
    s.server().beam_returns_one_object();
    RecordingWindow w;
    BeamRun r = run(s, b.m, w);
    EXPECT_THAT(r.commands, ::testing::Contains("g_i.setmaterial(Beam_1, Strut-B_C30)"));
    // The single beam can carry just one name, and it is that of C_S, the last line of its group.
    EXPECT_THAT(r.commands, ::testing::Contains("Beam_1.rename(\"C_S_B_C30\")"));
    EXPECT_THAT(r.commands, ::testing::Contains("Beam_2.rename(\"D_S_Q_C30\")"));
    // A single object posts nothing for its group.
    EXPECT_EQ(w.posts_of("Importing Beams to TERVANO..."),
              (Posts{{"Importing Beams to TERVANO...", 0}, {"Importing Beams to TERVANO...is Done!", 100}}));
}

TEST(Beams, AShapeNeitherRectangularNorCircularGetsItsBeamsAndAWarning) {
    ModelBuilder b;
    b.point("1_S", 0, 0, 0).point("2_S", 1, 0, 0);
    b.line("A_S", "1_S", "2_S").line("B_S", "1_S", "2_S").line("C_S", "1_S", "2_S");
    // The section has valid dimensions, so its shape text alone decides that it gets no material.
    b.beam_section("W14X90", "A992Fy50", "Steel I/Wide Flange", "0.36", "0.37")
        .beam_section("B", "C30", "Concrete Rectangular", "0.6", "0.3");
    b.line_assign("A_S", "W14X90").line_assign("B_S", "W14X90").line_assign("C_S", "B");
    Session s;
    RecordingWindow w;
    BeamRun r = run(s, b.m, w);
    EXPECT_THAT(r.printed, HasSubstr("Warning: beam type 'W14X90_A992Fy50' (section 'W14X90', shape 'Steel I/Wide "
                                     "Flange') is neither rectangular nor circular; its beams are made without a "
                                     "material\n"));
    // The beams of such a type are still made and renamed; only beammat and setmaterial are left
    // out.
    EXPECT_THAT(r.commands, ::testing::Contains("g_i.beam([Line_1, Line_2])"));
    EXPECT_THAT(r.commands, ::testing::Contains("Beam_2.rename(\"B_S_W14X90_A992Fy50\")"));
    // The task goes on to the next type.
    EXPECT_THAT(r.commands, ::testing::Contains("g_i.setmaterial(Beam_3, Strut-B_C30)"));
    // Beam_1 belongs to the type without a material, so the property stays none on the server.
    EXPECT_EQ(s.server().beams()[0].prop("Material").is_none(), true);
    // The warning does not cut the run short: the last phase still closes with its 100.
    EXPECT_EQ(w.posts().back(), (std::pair<std::string, int>{"Importing Beams to TERVANO...is Done!", 100}));
}

TEST(Beams, AnAssignOfAMissingSectionIsSkippedBeforeItsLineIsDrawn) {
    ModelBuilder b;
    b.point("1_S", 0, 0, 0).point("2_S", 1, 0, 0);
    for (const char* l : {"A_S", "B_S", "C_S", "D_S"}) b.line(l, "1_S", "2_S");
    b.beam_section("B", "C30", "Rectangular", "0.6", "0.3");
    // Missing and known sections alternate, so a skip has to leave the assigns after it untouched.
    b.line_assign("A_S", "HSS8X8").line_assign("B_S", "B").line_assign("C_S", "HSS8X8").line_assign("D_S", "B");
    Session s;
    RecordingWindow w;
    BeamRun r = run(s, b.m, w);
    EXPECT_THAT(r.printed, HasSubstr("Warning: the model has no frame section 'HSS8X8'; its line assigns are skipped, "
                                     "the first is A_S\n"));
    // The second search starts 6 characters on, the length of "HSS8X8", and must find nothing: the
    // two skipped assigns share one warning, which names the first.
    EXPECT_EQ(r.printed.find("HSS8X8", r.printed.find("HSS8X8") + 6), std::string::npos) << "warned twice";
    // A_S was skipped, so the first entry of the result is the second assign.
    EXPECT_THAT(r.result.nth(0).first, "B_S");
    EXPECT_EQ(r.result.size(), 2u);
    // Counted on the server: a line drawn before its section was looked up would remain there with
    // no beam.
    EXPECT_EQ(s.server().lines().size(), 2u);
    // Not counted in i, still in the total of 4.
    EXPECT_EQ(w.posts_of("Importing BeamsAssigns to TERVANO..."),
              (Posts{{"Importing BeamsAssigns to TERVANO...", 0},
                     {"Importing BeamsAssigns to TERVANO...", 0},
                     {"Importing BeamsAssigns to TERVANO...", 25},
                     {"Importing BeamsAssigns to TERVANO...is Done!", 100}}));
}

TEST(Beams, TypeTextsAreExact) {
    ModelBuilder b;
    b.point("1_S", 0, 0, 0).point("2_S", 1, 0, 0);
    // Drawn types are matched with their case, as "BEAM" and "COLUMN", so neither of these counts.
    b.line("A_S", "1_S", "2_S", "Beam").line("B_S", "1_S", "2_S", "column");
    b.beam_section("B", "C30", "Rectangular", "0.6", "0.3");
    b.line_assign("A_S", "B").line_assign("B_S", "B");
    Session s;
    RecordingWindow w;
    BeamRun r = run(s, b.m, w);
    // No material is made either, although the section itself is valid, since no line of its type
    // was drawn.
    EXPECT_TRUE(r.commands.empty());
    // One notice per type text, in the order in which the lines appear.
    EXPECT_THAT(r.printed, HasSubstr("Line type 'Beam' is not drawn: 1 storey lines, 1 line assigns\n"
                                     "Line type 'column' is not drawn: 1 storey lines, 1 line assigns\n"));
}

TEST(Beams, FailuresEndTheTaskWithTheirCause) {
    struct Case {
        const char* what;
        // Applied to a base model that is valid by itself: line A_S and its assign to section B.
        std::function<void(ModelBuilder&)> change;
        const char* message;
        std::size_t lines_left;  // in the project when it ended
    };
    // The number at the end of each case tells when the fault is met. A bad end point or column
    // level is found before anything is drawn, so even the valid A_S is missing and 0 lines
    // remain. The end points are checked for a brace too, though it would not be drawn.
    const Case cases[] = {
        {"a missing end point, on a line of any type",
         [](ModelBuilder& b) { b.line("D_S", "1_S", "9_S", "BRACE"); },
         "Line D_S: its end point '9_S' is not among the model's points", 0},
        {"a column level that is not a number",
         [](ModelBuilder& b) { b.line("C_S", "1_S", "2_S", "COLUMN", "3,5"); },
         "could not convert string to float: '3,5'", 0},
        {"a width that is not a number, at a later assign of the type",
         [](ModelBuilder& b) {
             b.m.structural_elements.beams.at("B").B = "0.3";
             // The empty width is converted only when the first assign of this type is reached. By
             // then A_S is drawn, and so is E_S itself, because a line goes before its material: 2
             // lines remain.
             b.beam_section("B2", "C30", "Rectangular", "0.6", "");
             b.line("E_S", "1_S", "2_S").line_assign("E_S", "B2");
         },
         "could not convert string to float: ''", 2},
    };
    for (const auto& c : cases) {
        // Built again for each case, because change edits the model in place.
        ModelBuilder b;
        b.point("1_S", 0, 0, 0).point("2_S", 1, 0, 0).line("A_S", "1_S", "2_S");
        b.beam_section("B", "C30", "Rectangular", "0.6", "0.3").line_assign("A_S", "B");
        c.change(b);
        // A fresh project for each case, so the line count below covers this run alone.
        Session s;
        RecordingWindow w;
        try {
            run(s, b.m, w);
            // Reached only if the run did not throw. It records the failure and lets the remaining
            // cases go on.
            ADD_FAILURE() << c.what;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
        }
        // Nothing is rolled back on failure: lines sent before the error stay in the project.
        EXPECT_EQ(s.server().lines().size(), c.lines_left) << c.what;
    }
}

}  // namespace
}  // namespace structure_test
