/*
 * Parses short inline texts and checks the grids, materials, frame sections and shell properties
 * of the resulting model. parse_text supplies the model together with the captured output, so a
 * test can check values and warnings at once; parse_error serves the texts that must be refused.
 * Many cases turn on order: weights and modifiers may stand apart from the record they belong to,
 * frame dimensions carry over from one record to the next, and walls are stored after slabs.
 * Numbers such as dimensions, thicknesses and modifiers are compared as text, exactly as written
 * in the file.
 */
#include "tests/etabs/support.h"

namespace halvora::etabs::testing {
namespace {

// Returns a copy of the exception so that the caller can search its message. If the parse
// succeeds, the failure is recorded here and an empty message comes back, so the caller's own
// check fails too instead of the test run breaking off.
std::runtime_error parse_error(const std::string& text) {
    try {
        parse_text(text);
    } catch (const std::runtime_error& e) {
        return e;
    }
    ADD_FAILURE() << "no error for:\n" << text;
    return std::runtime_error("");
}

TEST(Grids, FiveTextsPerRecordInFileOrder) {
    auto p = parse_text(
        "  GRID \"G1\"  LABEL \"A\"  DIR \"X\"  COORD 0  VISIBLE \"Yes\"  BUBBLELOC \"End\"\n"
        "GRID \"G1\" LABEL \"2 b\" DIR \"Y\" COORD -1.5E+01 VISIBLE \"No\"\n"
        "  GRID \"GLOBAL\" LABEL \"C\" DIR \"X\" COORD 16 GRIDTYPE \"PRIMARY\"\n"
        "x GRID \"G1\" LABEL \"Z\" DIR \"X\" COORD 1 VISIBLE \"Yes\"\n");
    // The third line has no VISIBLE pair and the fourth does not begin with GRID, so neither
    // counts. Leading blanks and pairs after VISIBLE do no harm.
    ASSERT_EQ(p.model.grids.size(), 2u);
    EXPECT_EQ(p.model.grids[0], (ETABSGrid{"G1", "A", "X", "0", "Yes"}));
    EXPECT_EQ(p.model.grids[1], (ETABSGrid{"G1", "2 b", "Y", "-1.5E+01", "No"}));
}

TEST(Materials, WeightComesFromTheSameMaterialName) {
    // Both weight lines stand before both SYMTYPE lines, and one material has none.
    auto p = parse_text(
        "MATERIAL \"STEEL\" TYPE \"Steel\" WEIGHTPERVOLUME 76.81955\n"
        "MATERIAL \"CONC\" TYPE \"Concrete\" WEIGHTPERVOLUME 25\n"
        "MATERIAL \"STEEL\" SYMTYPE \"Isotropic\" E 1.99948E+08 U 0.3\n"
        "MATERIAL \"CONC\" SYMTYPE \"Isotropic\" E 2.482113E+07 U 0.2\n"
        "MATERIAL \"CONC\" FC 27579.03\n"
        "MATERIAL \"BARE\" SYMTYPE \"Isotropic\" E 3E7\n"
        "MATERIAL \"LATE\" SYMTYPE \"Uniaxial\" E 2\n"
        "MATERIAL \"LATE\" TYPE \"Rebar\" WEIGHTPERVOLUME 78.5\n");
    // The order follows the SYMTYPE lines, not the weight lines: LATE comes last, and STEEL stands
    // first because its SYMTYPE line does. The FC line adds no entry.
    EXPECT_EQ(keys(p.model.materials), (std::vector<std::string>{"STEEL", "CONC", "BARE", "LATE"}));
    EXPECT_EQ(p.model.materials.at("STEEL"), (ETABSMaterial{"Isotropic", 1.99948e8, 76.81955}));
    EXPECT_EQ(p.model.materials.at("CONC"), (ETABSMaterial{"Isotropic", 2.482113e7, 25.0}));
    // A material without a weight line gets 0.0, and no warning is printed for it.
    EXPECT_EQ(p.model.materials.at("BARE"), (ETABSMaterial{"Isotropic", 3e7, 0.0}));
    // The weight line may also follow the SYMTYPE line, so weights have to be joined by name and
    // not by position.
    EXPECT_EQ(p.model.materials.at("LATE").weight, 78.5);
    EXPECT_TRUE(warnings(p.printed).empty());
}

TEST(Materials, QuotedNameWithBlanksIsOneToken) {
    auto p = parse_text(
        "MATERIAL \"Super C30\" TYPE \"Concrete\" WEIGHTPERVOLUME 24.5\n"
        "MATERIAL \"Super C30\" SYMTYPE \"Iso tropic\" E 3.1E+07 U 0.2\n");
    EXPECT_EQ(p.model.materials.at("Super C30"), (ETABSMaterial{"Iso tropic", 3.1e7, 24.5}));
}

TEST(Materials, UnreadableModulusWarnsAndShortRecordFails) {
    auto p = parse_text("MATERIAL \"M\" SYMTYPE \"Iso\" E abc\n");
    // A modulus that is present but unreadable becomes 0.0 with one warning; a record with no E at
    // all is an error instead.
    EXPECT_EQ(p.model.materials.at("M").Emod, 0.0);
    EXPECT_EQ(warnings(p.printed).size(), 1u);
    std::string what = parse_error("\n\nMATERIAL \"M\" SYMTYPE \"Iso\"\n").what();
    EXPECT_NE(what.find("line 3"), std::string::npos) << what;
}

TEST(FrameSections, DimensionsFollowTheShape) {
    auto p = parse_text(
        "FRAMESECTION \"P60\" MATERIAL \"C\" SHAPE \"Concrete Circle\" D 0.6\n"
        "FRAMESECTION \"R\" MATERIAL \"C\" SHAPE \"Concrete Rectangular\" B 0.3 D 0.5 NOTIONALUSERVALUE 0.1\n"
        "FRAMESECTION \"P80\" MATERIAL \"C\" SHAPE \"Concrete Circle\" D 8E-01\n"
        "FRAMESECTION \"T\" MATERIAL \"C\" SHAPE \"Concrete Tee\" D 0.9 B 0.7 TF 0.1 TW 0.1\n"
        "FRAMESECTION \"W14X90\" MATERIAL \"STEEL\" SHAPE \"W14X90\" FILE \"AISC14\"\n"
        "FRAMESECTION \"W18X35\" MATERIAL \"STEEL\" SHAPE \"W18X35\"\n"
        "FRAMESECTION \"Auto\" SHAPE \"Auto Select List\"\n");
    // "Auto" has no MATERIAL and is left out; the other six keep file order.
    EXPECT_EQ(keys(p.model.frame_sections), (std::vector<std::string>{"P60", "R", "P80", "T", "W14X90", "W18X35"}));
    auto dims = [&](const char* name) {
        const auto& s = p.model.frame_sections.at(name);
        return std::make_pair(s.D, s.B);
    };
    EXPECT_EQ(dims("P60"), std::make_pair(std::string("0.6"), std::string("")));  // B never set
    EXPECT_EQ(dims("R"), std::make_pair(std::string("0.3"), std::string("0.5")));  // first number is D
    // The last D and B live on between records. A circle sets D alone, so P80 takes 8E-01 and
    // still shows the 0.5 left by R. The tee sets neither and repeats both. The two W sections,
    // which have no dimension run, come out empty and do not inherit these values.
    EXPECT_EQ(dims("P80"), std::make_pair(std::string("8E-01"), std::string("0.5")));
    EXPECT_EQ(dims("T"), std::make_pair(std::string("8E-01"), std::string("0.5")));  // neither word: runs on
    EXPECT_EQ(dims("W14X90"), std::make_pair(std::string(""), std::string("")));
    EXPECT_EQ(dims("W18X35"), std::make_pair(std::string(""), std::string("")));
    EXPECT_EQ(p.model.frame_sections.at("W14X90").shape, "W14X90");
    // A section with no modifier record holds an empty optional, which differs from a modifier of
    // zero or one.
    EXPECT_FALSE(p.model.frame_sections.at("R").JMOD.has_value());
}

TEST(FrameSections, RectangularWithoutWidthFails) {
    // A signed width ends the dimension run after D.
    std::string what =
        parse_error("FRAMESECTION \"R\" MATERIAL \"C\" SHAPE \"Rectangular\" D 0.5 B -0.3\n").what();
    EXPECT_NE(what.find("\"R\""), std::string::npos) << what;
}

TEST(FrameSections, ANoBreakSpaceInTheDimensionsIsARecordErrorNotACrash) {
    // Found by fuzzing: the pattern takes U+00A0 for a blank, the token split does not.
    for (const char* shape : {"Circle", "Rectangular"}) {
        // The literal is split after \xa0 because a hex escape takes in all hex digits that
        // follow, and the 0 of 0.6 is one. The reader decodes the single byte A0 to U+00A0.
        std::string what = parse_error(std::string("FRAMESECTION \"P\" MATERIAL \"C\" SHAPE \"") + shape +
                                       "\" D\xa0" "0.6\n")
                               .what();
        EXPECT_NE(what.find("FRAMESECTION \"P\""), std::string::npos) << what;
    }
}

TEST(FrameSections, LastRecordWithoutFinalLineEndKeepsItsWidth) {
    auto p = parse_text("FRAMESECTION \"R\" MATERIAL \"C\" SHAPE \"Rectangular\" D 0.5 B 0.3");
    // The last token ends at the end of the text, with no line end to close it.
    EXPECT_EQ(p.model.frame_sections.at("R").B, "0.3");
}

TEST(FrameSections, ModifiersApplyWhereverTheyStand) {
    auto p = parse_text(
        "FRAMESECTION \"B1\" JMOD 0.1 I2MOD 0.35 I3MOD 0.35\n"
        "FRAMESECTION \"B1\" MATERIAL \"C\" SHAPE \"Rectangular\" D 0.6 B 0.3\n"
        "FRAMESECTION \"B1\" JMOD 1E-04 I2MOD 0.5 I3MOD 0.7\n"
        "FRAMESECTION \"GONE\" JMOD 0.1 I2MOD 0.1 I3MOD 0.1\n"
        "FRAMESECTION \"B1\" JMOD 0.2 MMOD 0.8\n");
    const auto& s = p.model.frame_sections.at("B1");
    // Of the two full JMOD, I2MOD, I3MOD triples the later one stands. The final line pairs JMOD
    // with MMOD and is not taken, so JMOD stays 1E-04 and not 0.2.
    EXPECT_EQ(s.JMOD, "1E-04");
    EXPECT_EQ(s.I2MOD, "0.5");
    EXPECT_EQ(s.I3MOD, "0.7");
    // Modifiers for a name with no section, here GONE, must not create one.
    EXPECT_EQ(keys(p.model.frame_sections), std::vector<std::string>{"B1"});
}

TEST(ShellProperties, SlabsThenWallsThenOpening) {
    auto p = parse_text(
        "SHELLPROP \"W30\" PROPTYPE \"Wall\" MATERIAL \"H350\" MODELINGTYPE \"ShellThin\" WALLTHICKNESS 0.3 "
        "NOTIONALUSERVALUE 0.1\n"
        "SHELLPROP \"W30\" F11MOD 0.7 F22MOD 0.7 F12MOD 0.7 M11MOD 0.7 M22MOD 0.7 M12MOD 0.7\n"
        "SHELLPROP \"S200\" PROPTYPE \"Slab\" MATERIAL \"M35\" MODELINGTYPE \"ShellThin\" SLABTYPE \"Slab\" "
        "SLABTHICKNESS 0.2\n"
        "SHELLPROP \"S200\" M11MOD 0.25 M22MOD 0.25 M12MOD 0.25\n"
        "SHELLPROP \"opening_Yes\" PROPTYPE \"Slab\" MATERIAL \"X\" MODELINGTYPE \"M\" SLABTYPE \"S\" "
        "SLABTHICKNESS 9\n"
        "SHELLPROP \"ONEWAY\" PROPTYPE \"Slab\" MATERIAL \"H210\" MODELINGTYPE \"Membrane\" "
        "ONEWAYLOADDIST \"Yes\" SLABTYPE \"Slab\" SLABTHICKNESS 0.12\n"
        "SHELLPROP \"EXP\" PROPTYPE \"Slab\" MATERIAL \"Super C30\" MODELINGTYPE \"Membrane\" SLABTYPE \"Slab\" "
        "SLABTHICKNESS 1.5E-01\n"
        "SHELLPROP \"NEG\" PROPTYPE \"Slab\" MATERIAL \"C\" MODELINGTYPE \"M\" SLABTYPE \"S\" SLABTHICKNESS -1\n"
        "SHELLPROP \"w\" PROPTYPE \"WALL\" MATERIAL \"C\" MODELINGTYPE \"M\" WALLTHICKNESS 0.2\n"
        "SHELLPROP \"S200\" PROPTYPE \"Wall\" MATERIAL \"WM\" MODELINGTYPE \"M\" WALLTHICKNESS 0.25\n"
        "SHELLPROP \"DECK1\" PROPTYPE \"DECK\" TYPE \"MEMBRANE\"\n");
    // Slabs come in file order, then walls, so W30 is last although it is written first. Left out
    // are NEG, whose thickness has a minus sign, w, whose type is written "WALL" in capitals, and
    // DECK1. The lines that hold modifiers alone add no entries.
    EXPECT_EQ(keys(p.model.shell_properties),
              (std::vector<std::string>{"S200", "opening_Yes", "ONEWAY", "EXP", "W30"}));
    EXPECT_EQ(p.model.shell_properties.at("S200"), (ETABSShellProperty{"0.25", "WM"}));  // wall wins, slab's place
    // The opening has fixed values, which replace the thickness 9 and the material X given in the
    // file.
    EXPECT_EQ(p.model.shell_properties.at("opening_Yes"), (ETABSShellProperty{"0.001", "C70"}));
    EXPECT_EQ(p.model.shell_properties.at("ONEWAY"), (ETABSShellProperty{"0.12", "H210"}));
    EXPECT_EQ(p.model.shell_properties.at("EXP"), (ETABSShellProperty{"1.5E-01", "Super C30"}));
    EXPECT_EQ(p.model.shell_properties.at("W30"), (ETABSShellProperty{"0.3", "H350"}));
}

TEST(ShellProperties, ExtraPairsDoNotRunIntoTheNextRecord) {
    // The deck has no SLABTYPE; the slab below it must stay its own record.
    auto p = parse_text(
        "SHELLPROP \"DECK1\" PROPTYPE \"Deck\" MATERIAL \"A992\" MODELINGTYPE \"Membrane\" DECKTYPE \"Filled\"\n"
        "SHELLPROP \"S200\" PROPTYPE \"Slab\" MATERIAL \"C30\" MODELINGTYPE \"ShellThin\" SLABTYPE \"Slab\" "
        "SLABTHICKNESS 0.2\n");
    // If the search for SLABTYPE could run past the line end, DECK1 would swallow the next record
    // and take its 0.2. With no opening in the file, that entry is added after the slabs.
    EXPECT_EQ(keys(p.model.shell_properties), (std::vector<std::string>{"S200", "opening_Yes"}));
    EXPECT_EQ(p.model.shell_properties.at("S200"), (ETABSShellProperty{"0.2", "C30"}));
}

TEST(ShellProperties, OnlyTheOpeningWithoutRecords) {
    auto p = parse_text("$ nothing here\n");
    EXPECT_TRUE(p.model.grids.empty());
    EXPECT_TRUE(p.model.materials.empty());
    EXPECT_TRUE(p.model.frame_sections.empty());
    // The opening is present even when the file has no shell record, so this map is not empty
    // after a parse.
    EXPECT_EQ(keys(p.model.shell_properties), std::vector<std::string>{"opening_Yes"});
}

}  // namespace
}  // namespace halvora::etabs::testing
