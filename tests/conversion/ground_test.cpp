/*
 * Writes small ground workbooks, or takes a stored one, reads them through read_pile_data and
 * checks the pile and layer tables, the printed lines, the progress events and the error texts.
 * The builders at the top give soil cells whose numbers tell their row and column; read() and
 * read_error() wrap one reading and return its result or its message. The SoilData returned points
 * at the module-wide tables layer_data and pile_data, so state carries over from one reading to
 * the next, which the tests of repeated and failed readings rely on. The last two tests use no
 * workbook and call soil_model_data and the table makers directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "conversion/conversion.h"
#include "test_support.h"
#include "workbook_writer.h"

namespace halvora::conversion {
namespace {

using halvora::testing::Blank;
using halvora::testing::Cell;
using halvora::testing::RecordingWindow;
using halvora::testing::ScratchDir;
using halvora::testing::SheetRows;
using halvora::testing::SheetSpec;
using halvora::testing::Skip;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Cells A to N of one pile. B, L and M hold text that must not reach the table: the reader takes
// A, C to K and N, so the 5000 in N has to come out as Fmax. Both ends of the pile share x and y
// and differ only in z, -14.7 and -40.
std::vector<Cell> pile_row(const std::string& name, double x, double y) {
    return {name, std::string("unread"), x, y, -14.7, x, y, -40.0, 1.2, 3.0e7, 25.0, std::string("L"), std::string("M"), 5000.0};
}

// Column C is still filled, so this row counts as a pile and its name becomes an empty value.
std::vector<Cell> unnamed_pile_row() {
    auto row = pile_row("", 7.0, 2.0);
    row[0] = Skip{};
    return row;
}

// There is one heading row and no units row, so P1 stands in row 2. P4 follows the row with the
// empty C and must stay unread, which leaves three piles: P1, P2 and the unnamed one.
SheetSpec pile_sheet(std::string name = "embedded piles") {
    return {std::move(name),
            {{std::string("name"), Skip{}, std::string("x1")},
             pile_row("P1", 1.0, 2.0),
             pile_row("P2", 3.5, 2.0),
             unnamed_pile_row(),
             {std::string("P3"), Skip{}, Blank{}},  // C empty: the table ends here
             pile_row("P4", 9.0, 9.0)}};
}

// Two heading rows come first, so layers[0] lands in row 3, the row number that the error messages
// quote. The sheet is recognised by the first word of its name, hence "layer top" works as well as
// the default.
SheetSpec layer_sheet(std::vector<std::vector<Cell>> layers, std::string name = "layer data") {
    SheetRows rows = {{std::string("top"), std::string("bottom"), std::string("layer"), std::string("model"),
                       std::string("model name"), std::string("GWT")},
                      {std::string("units")}};
    for (auto& l : layers) rows.push_back(std::move(l));
    return {std::move(name), std::move(rows)};
}

// Columns A..T of one soil row; the model's two keys first, then numbers that
// tell which row they came from.
std::vector<Cell> soil_row(Cell type, Cell name, double tag) {
    // The cell at index k holds tag * 100 + k: with tag 2, column C (k = 2) holds 202 and column T
    // (k = 19) holds 219. A number found in the layer table therefore gives away both its soil row
    // and its column.
    std::vector<Cell> row = {std::move(type), std::move(name)};
    for (int k = 2; k < 20; ++k) row.push_back(tag * 100 + k);
    return row;
}

// As on the layer sheet, two heading rows put soils[0] in row 3.
SheetSpec soil_sheet(std::vector<std::vector<Cell>> soils, std::string name = "soil parameters") {
    SheetRows rows = {{std::string("model")}, {std::string("units")}};
    for (auto& s : soils) rows.push_back(std::move(s));
    return {std::move(name), std::move(rows)};
}

// The fourth and fifth cells of a layer, model and model name, are the key looked up in columns A
// and B of the soil sheet. Only the first layer has a GWT cell.
const std::vector<std::vector<Cell>> kLayers = {
    {0.0, -5.0, std::string("Fill"), std::string("MC"), std::string("Fill"), -2.0},
    {-5.0, -12.5, std::string("Clay"), std::string("HS"), std::string("Clay"), Skip{}},
    {-12.5, -30.0, std::string("Sand"), std::string("HS Small"), std::string("Sand"), Skip{}},
};
// The order differs from kLayers: pairing by position would give Fill the numbers of tag 2, while
// the lookup by type and name gives it those of tag 1.
const std::vector<std::vector<Cell>> kSoils = {
    soil_row(std::string("HS"), std::string("Clay"), 2),
    soil_row(std::string("MC"), std::string("Fill"), 1),
    soil_row(std::string("HS Small"), std::string("Sand"), 3),
};

// data holds pointers to the module tables, not a snapshot, so a later reading changes what an
// earlier Reading shows.
struct Reading {
    SoilData data;
    std::string printed;
};

Reading read(const std::filesystem::path& path, RecordingWindow& window) {
    ::testing::internal::CaptureStdout();
    // The capture has to end on both paths. gtest allows one stdout capture at a time, so one left
    // open by a failed reading would abort the next call of read().
    try {
        SoilData d = read_pile_data(path.string(), window);
        return {d, ::testing::internal::GetCapturedStdout()};
    } catch (...) {
        ::testing::internal::GetCapturedStdout();
        throw;
    }
}

std::string read_error(const std::filesystem::path& path) {
    RecordingWindow window;
    // Success and failure both become a string, which lets a caller compare a single value. An
    // exception that is not a std::runtime_error passes through and fails the test.
    try {
        read(path, window);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(GroundWorkbook, ReadsPilesLayersAndTheirSoilRows) {
    ScratchDir dir;
    auto path = dir / "ground.xlsx";
    halvora::testing::write_workbook(path, {pile_sheet(), layer_sheet(kLayers), soil_sheet(kSoils)});
    RecordingWindow window;
    auto [data, printed] = read(path, window);

    EXPECT_EQ(data.layer_data, &layer_data);  // the module tables themselves
    EXPECT_EQ(data.pile_data, &pile_data);
    // Each sheet is announced by the first word of its name. The soil lines follow the order of
    // the layers, so MC Fill comes first although its row is second on the soil sheet.
    EXPECT_EQ(printed,
              "data name= embedded\ndata name= layer\ndata name= soil\n"
              "reading soil_model= MC Fill\nreading soil_model= HS Clay\nreading soil_model= HS Small Sand\n");
    ASSERT_EQ(window.events().size(), 2u);
    EXPECT_EQ(window.events()[0].first, "-PROGRESS-");
    EXPECT_EQ(window.events()[0].second.text, "Read the soil and pile data...");
    EXPECT_EQ(window.events()[0].second.value, 0);
    EXPECT_EQ(window.events()[1].second.text, "Read the soil and pile data...Done!");
    EXPECT_EQ(window.events()[1].second.value, 100);

    const PileTable& piles = *data.pile_data;
    // The missing name is kept as an empty value. Dropping it would shorten this list and break
    // the rule that one index means the same pile in every list.
    EXPECT_THAT(piles.at("name"), ElementsAre(CellValue("P1"), CellValue("P2"), CellValue()));
    EXPECT_THAT(piles.at("x1"), ElementsAre(CellValue(1), CellValue(3.5), CellValue(7)));
    EXPECT_TRUE(piles.at("x1")[0].is_integer());  // 1.0 is stored as the whole number 1
    EXPECT_THAT(piles.at("z2"), ElementsAre(CellValue(-40), CellValue(-40), CellValue(-40)));
    EXPECT_THAT(piles.at("gamma"), ElementsAre(CellValue(25), CellValue(25), CellValue(25)));
    EXPECT_THAT(piles.at("Fmax"), ElementsAre(CellValue(5000), CellValue(5000), CellValue(5000)));  // N, past L and M
    for (const auto& [key, list] : piles) EXPECT_EQ(list.size(), 3u) << key;

    const LayerTable& layers = *data.layer_data;
    EXPECT_THAT(layers.at("layer_names"), ElementsAre(CellValue("Fill"), CellValue("Clay"), CellValue("Sand")));
    EXPECT_THAT(layers.at("GWT"), ElementsAre(CellValue(-2), CellValue(), CellValue()));
    // Each layer's parameters stand at its own index, whatever the soil-row order.
    EXPECT_THAT(layers.at("model_name"), ElementsAre(CellValue("Fill"), CellValue("Clay"), CellValue("Sand")));
    // 102 is tag 1 with column index 2, so the Fill row's column C went to layer 0.
    EXPECT_THAT(layers.at("gamma_unsat"), ElementsAre(CellValue(102), CellValue(202), CellValue(302)));
    EXPECT_THAT(layers.at("gamma_0.7"), ElementsAre(CellValue(119), CellValue(219), CellValue(319)));
    // power_m comes from column index 16 although its key stands before gamma_unsat in the table:
    // key order and column order are not the same.
    EXPECT_THAT(layers.at("power_m"), ElementsAre(CellValue(116), CellValue(216), CellValue(316)));
    for (const auto& [key, list] : layers) EXPECT_EQ(list.size(), 3u) << key;
}

TEST(GroundWorkbook, ASecondReadingReplacesTheFirst) {
    ScratchDir dir;
    auto path = dir / "ground.xlsx";
    halvora::testing::write_workbook(path, {pile_sheet(), layer_sheet(kLayers), soil_sheet(kSoils)});
    RecordingWindow window;
    // Both results refer to the same tables. Three entries after two readings, not six, show that
    // the second one did not append to the first.
    SoilData first = read(path, window).data;
    SoilData second = read(path, window).data;
    EXPECT_EQ(first.layer_data, second.layer_data);
    EXPECT_EQ(first.pile_data->at("x1").size(), 3u);
    EXPECT_EQ(first.layer_data->at("top").size(), 3u);
    EXPECT_EQ(first.layer_data->at("Eur").size(), 3u);

    auto other = dir / "other.xlsx";
    halvora::testing::write_workbook(other, {pile_sheet("embedded")});
    // The result is dropped on purpose of the check below: first sees the new content through its
    // pointers.
    read(other, window);
    EXPECT_EQ(first.pile_data->at("x1").size(), 3u);
    EXPECT_TRUE(first.layer_data->at("top").empty());  // that workbook has no layers
}

TEST(GroundWorkbook, SkipsEmptyLayerRowsAndTakesTheFirstMatchingSoilRow) {
    ScratchDir dir;
    auto path = dir / "ground.xlsx";
    auto layers = kLayers;
    // Formatted empty rows below and between the layers are no layers.
    layers.insert(layers.begin() + 1, {Blank{}, Blank{}, Blank{}, Blank{}, Blank{}, Blank{}});
    layers.push_back({Blank{}, Blank{}, Blank{}, Blank{}, Blank{}, Blank{}, Blank{}});
    // This layer has the same key as the first one, so one soil row has to serve two layers.
    layers.push_back({0.0, -1.0, std::string("Fill again"), std::string("MC"), std::string("Fill"), Skip{}});
    auto soils = kSoils;
    soils.push_back(soil_row(std::string("MC"), std::string("Fill"), 9));  // a later duplicate is ignored
    soils.push_back({Blank{}, Blank{}});
    halvora::testing::write_workbook(path, {layer_sheet(layers), soil_sheet(soils)});
    RecordingWindow window;
    SoilData data = read(path, window).data;
    EXPECT_THAT(data.layer_data->at("layer_names"),
                ElementsAre(CellValue("Fill"), CellValue("Clay"), CellValue("Sand"), CellValue("Fill again")));
    // Index 9 of the tag 1 row gives 109; taking the later duplicate with tag 9 would give 909.
    EXPECT_THAT(data.layer_data->at("phi"), ElementsAre(CellValue(109), CellValue(209), CellValue(309), CellValue(109)));
}

TEST(GroundWorkbook, GivesEachLayerOneSoilEntryAcrossSeveralSheets) {
    ScratchDir dir;
    auto path = dir / "ground.xlsx";
    auto upper = kLayers, lower = kLayers;
    // upper keeps Fill and Clay, lower keeps only Sand.
    upper.pop_back();
    lower.erase(lower.begin(), lower.begin() + 2);
    // A second soil sheet finds no layer left without parameters; the layers
    // of a later layer sheet take theirs from the soil sheet after it.
    halvora::testing::write_workbook(path, {layer_sheet(upper, "layer top"), soil_sheet(kSoils, "soil A"),
                                            soil_sheet(kSoils, "soil B"), layer_sheet(lower, "layer bottom"),
                                            soil_sheet(kSoils, "soil C")});
    RecordingWindow window;
    auto [data, printed] = read(path, window);
    // "soil B" is announced but gives no reading line, and "soil C" gives one for Sand alone. A
    // second entry for Fill or Clay would make the parameter lists longer than the layer lists and
    // shift Sand away from index 2.
    EXPECT_EQ(printed,
              "data name= layer\ndata name= soil\nreading soil_model= MC Fill\nreading soil_model= HS Clay\n"
              "data name= soil\ndata name= layer\ndata name= soil\nreading soil_model= HS Small Sand\n");
    EXPECT_THAT(data.layer_data->at("model_name"), ElementsAre(CellValue("Fill"), CellValue("Clay"), CellValue("Sand")));
    EXPECT_THAT(data.layer_data->at("Eoed"), ElementsAre(CellValue(113), CellValue(213), CellValue(313)));
}

TEST(GroundWorkbook, MatchesModelTypeAndNameByValueAndKind) {
    ScratchDir dir;
    struct Case {
        const char* what;
        Cell layer_name;
        Cell soil_name;
        bool match;
    };
    const Case cases[] = {
        {"number 1 and number 1.0", 1.0, 1.0, true},
        {"number 1 and text 1", 1.0, std::string("1"), false},
        {"letter case counts", std::string("Clay"), std::string("clay"), false},
        {"blanks count", std::string("Clay"), std::string("Clay "), false},
    };
    for (const auto& c : cases) {
        auto path = dir / "ground.xlsx";
        halvora::testing::write_workbook(
            path, {layer_sheet({{0.0, -5.0, std::string("Top"), std::string("HS"), c.layer_name, Blank{}}}),
                   soil_sheet({soil_row(std::string("HS"), c.soil_name, 1)})});
        // A layer without a matching soil row is an error, so the text tells whether the names
        // matched. The expected part stops before the model name because that differs from case to
        // case.
        std::string error = read_error(path);
        if (c.match)
            EXPECT_EQ(error, "no error") << c.what;
        else
            EXPECT_THAT(error, HasSubstr("layer 1 ('Top', row 3 of sheet 'layer data') asks for the soil model type "
                                         "'HS' and model name"))
                << c.what;
    }
}

TEST(GroundWorkbook, FailsWithoutChangingTheTables) {
    ScratchDir dir;
    auto good = dir / "good.xlsx";
    halvora::testing::write_workbook(good, {pile_sheet(), layer_sheet(kLayers), soil_sheet(kSoils)});
    RecordingWindow window;
    read(good, window);

    auto short_piles = pile_sheet();
    // Eleven cells are columns A to K, which puts N outside the sheet. Every row is cut because
    // the message names the last column used anywhere on the sheet; the min keeps shorter rows
    // from being lengthened.
    for (auto& row : short_piles.rows) row.resize(std::min<std::size_t>(row.size(), 11));
    auto short_soil = kSoils;
    short_soil[1].resize(19);
    // Nineteen cells end at column S. Layer 1 is Fill, whose soil row is the second one, so the
    // error names row 4 and not row 3.
    for (auto& row : short_soil) row.resize(std::min<std::size_t>(row.size(), 19));
    auto unmatched = kSoils;
    // This removes the HS Clay row, so Fill is still found and the failure comes at layer 2.
    unmatched.erase(unmatched.begin());

    struct Case {
        const char* name;
        std::vector<SheetSpec> sheets;
        std::string message;
    };
    // Sheets are taken in workbook order. In "soil-before-layers" the soil sheet comes while there
    // are no layers to fill, and the layers read afterwards are left without parameters.
    const std::vector<Case> cases = {
        {"pile-sheet-to-K", {short_piles}, "sheet 'embedded piles' row 2: column N (Fmax) lies beyond the sheet's last used column K"},
        {"soil-row-to-S", {layer_sheet(kLayers), soil_sheet(short_soil)}, "row 4: the soil row has 19 cells; column T (gamma_0.7) is missing"},
        {"layer-without-soil-row", {layer_sheet(kLayers), soil_sheet(unmatched)},
         "layer 2 ('Clay', row 4 of sheet 'layer data') asks for the soil model type 'HS' and model name 'Clay', "
         "which no row of sheet 'soil parameters' holds"},
        {"blank-sheet-name", {pile_sheet(), {"   ", {}}}, "sheet 2 has a name without any word"},
        {"soil-before-layers", {soil_sheet(kSoils), layer_sheet(kLayers)},
         "layer 1 ('Fill', row 3 of sheet 'layer data') has no soil parameters for the soil model type 'MC' and "
         "model name 'Fill': no \"soil\" sheet follows"},
    };
    for (const auto& c : cases) {
        auto path = dir / (std::string(c.name) + ".xlsx");
        halvora::testing::write_workbook(path, c.sheets);
        std::string error = read_error(path);
        EXPECT_THAT(error, HasSubstr("Ground workbook '" + path.string() + "': ")) << c.name;
        EXPECT_THAT(error, HasSubstr(c.message)) << c.name;
        // The sizes are those of the good workbook. Three of the cases have no pile sheet at all,
        // so a reader that cleared or filled the tables before it had succeeded would leave x1
        // empty here.
        EXPECT_EQ(pile_data.at("x1").size(), 3u) << c.name;
        EXPECT_EQ(layer_data.at("top").size(), 3u) << c.name;
        EXPECT_EQ(layer_data.at("nu").size(), 3u) << c.name;
    }
    EXPECT_THAT(read_error(dir / "none.xlsx"), HasSubstr("none.xlsx': no such file"));
    EXPECT_EQ(pile_data.at("x1").size(), 3u);
}

TEST(GroundWorkbook, PassesOverSheetsOfOtherNames) {
    ScratchDir dir;
    auto path = dir / "ground.xlsx";
    std::vector<SheetSpec> sheets;
    // The sheets all hold valid pile rows, so only their names keep them out. The first word has
    // to match exactly: "Embedded" differs in case, "layers" has a letter too many, and the
    // underscore in "embedded_piles" does not end a word.
    for (const char* name : {"Embedded", "layers", "Soil", "embedded_piles", "Sheet1"})
        sheets.push_back({name, pile_sheet().rows});
    halvora::testing::write_workbook(path, sheets);
    RecordingWindow window;
    auto [data, printed] = read(path, window);
    EXPECT_EQ(printed,
              "data name= Embedded\ndata name= layers\ndata name= Soil\ndata name= embedded_piles\n"
              "data name= Sheet1\n");
    // A workbook without any recognised sheet is no error; it gives empty lists and the usual two
    // progress events.
    for (const auto& [key, list] : *data.pile_data) EXPECT_TRUE(list.empty()) << key;
    for (const auto& [key, list] : *data.layer_data) EXPECT_TRUE(list.empty()) << key;
    EXPECT_EQ(window.events().size(), 2u);
}

TEST(GroundWorkbook, ReadsAWorkbookSavedInTheLayoutOfAnotherProgram) {
    RecordingWindow window;
    auto data = read(std::string(HALVORA_SOURCE_DIR) + "/tests/conversion/fixtures/libreoffice.xlsx", window).data;
    const PileTable& piles = *data.pile_data;
    EXPECT_THAT(piles.at("name"), ElementsAre(CellValue("P1"), CellValue("P2")));  // C4 empty ends the table
    EXPECT_THAT(piles.at("y1"), ElementsAre(CellValue(0), CellValue(8.25)));      // a formula's cached result
    EXPECT_THAT(piles.at("Emod"), ElementsAre(CellValue(30000000), CellValue(30000000.0)));
    // This value stays real although it is whole, unlike the 1.0 in the first test that becomes an
    // integer, so the kind is checked apart from the value.
    EXPECT_TRUE(piles.at("Emod")[1].is_real());
    EXPECT_THAT(piles.at("Fmax"), ElementsAre(CellValue(4500), CellValue(4500)));
    const LayerTable& layers = *data.layer_data;
    EXPECT_THAT(layers.at("layer_names"), ElementsAre(CellValue("Made ground")));  // the formatted row is skipped
    EXPECT_THAT(layers.at("gamma_0.7"), ElementsAre(CellValue(2e-4)));
    EXPECT_THAT(layers.at("K0"), ElementsAre(CellValue("Automatic")));
}

TEST(SoilModelData, AppendsTwentyCellsFromTheOffset) {
    LayerTable table = make_layer_table();
    Row row;
    // Each cell holds its own index. From offset 2 the twenty cells are 2 to 21, so gamma_0.7, the
    // last, must be 21, and cells 22 and 23 stay unread.
    for (int k = 0; k < 24; ++k) row.emplace_back(k);
    row[3] = CellValue("12.5");  // text stays text
    row[4] = CellValue();
    soil_model_data(table, row, 2);
    EXPECT_EQ(table.at("model_type"), CellList{CellValue(2)});
    EXPECT_EQ(table.at("model_name"), CellList{CellValue("12.5")});
    EXPECT_EQ(table.at("gamma_unsat"), CellList{CellValue()});
    EXPECT_EQ(table.at("gamma_0.7"), CellList{CellValue(21)});
    EXPECT_TRUE(table.at("top").empty());
    EXPECT_TRUE(table.at("GWT").empty());

    // These are cells 0 to 20. The call needs index 21, so it fails only at its last cell, after
    // appending the other nineteen.
    Row short_row(row.begin(), row.begin() + 21);
    EXPECT_THROW(soil_model_data(table, short_row, 2), std::runtime_error);
    // The cells before the missing one were appended; the caller discards the table.
    EXPECT_EQ(table.at("K0_value").size(), 2u);
    EXPECT_EQ(table.at("gamma_0.7").size(), 1u);
}

TEST(GroundTables, StartWithTheirKeysInOrderAndDistinctLists) {
    LayerTable layers = make_layer_table();
    std::vector<std::string> keys;
    for (const auto& [key, list] : layers) keys.push_back(key);
    // The expected order is not alphabetical, so a table type that sorts its keys would fail here.
    EXPECT_THAT(keys, ElementsAre("top", "bottom", "layer_names", "layer_model", "layer_model_name", "model_type",
                                  "model_name", "power_m", "Pref", "G0_ref", "gamma_0.7", "drainage", "gamma_unsat",
                                  "gamma_sat", "phi", "psi", "C", "E50", "Eoed", "Eur", "nu", "inter_type", "Rinter",
                                  "K0", "K0_value", "GWT"));
    keys.clear();
    for (const auto& [key, list] : make_pile_table()) keys.push_back(key);
    EXPECT_THAT(keys, ElementsAre("name", "x1", "y1", "z1", "x2", "y2", "z2", "D", "Emod", "gamma", "Fmax"));
    // A value added under one key must not show up under another.
    layers.at("top").push_back(CellValue(1));
    EXPECT_TRUE(layers.at("bottom").empty());
}

}  // namespace
}  // namespace halvora::conversion
