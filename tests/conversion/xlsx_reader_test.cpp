/*
 * Feeds the workbook reader files of known content and checks the cells, errors and limits it
 * answers with. The input comes from the library writer, from a hand-made fixture, or from raw
 * sheet XML wrapped in a package where the exact cell markup matters. Generated files go into a
 * ScratchDir, are opened with Workbook::open and give up a Sheet by zero-based index, whose cells
 * are then addressed by one-based row and column. Faults in the input are expected as
 * WorkbookError, raised on opening or on taking a sheet. The last test damages the parts of the
 * fixture in a repeatable way.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "conversion/xlsx.h"
#include "package_builder.h"
#include "test_support.h"
#include "workbook_writer.h"

namespace halvora::conversion::xlsx {
namespace {

using halvora::testing::Blank;
using halvora::testing::Formula;
using halvora::testing::ScratchDir;
using halvora::testing::Skip;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The source folder is fixed at compile time, so the fixtures are found from whatever working
// directory the tests start in.
std::string fixture(const std::string& name) {
    return std::string(HALVORA_SOURCE_DIR) + "/tests/conversion/fixtures/" + name;
}

TEST(CellValue, NumbersCompareByValueAndNeverEqualText) {
    struct Case {
        CellValue a, b;
        bool equal;
    };
    const Case cases[] = {
        {CellValue(20), CellValue(20.0), true},
        {CellValue(1), CellValue("1"), false},
        {CellValue("HS"), CellValue("HS"), true},
        {CellValue("HS"), CellValue("hs"), false},
        {CellValue(), CellValue(), true},
        {CellValue(), CellValue(""), false},
        {CellValue(true), CellValue(1), false},
        {CellValue(true), CellValue(true), true},
        {CellValue(0.5), CellValue(0), false},
        // 2^53 + 1 has no double; rounding the integer would call these equal.
        {CellValue(std::int64_t{9007199254740993}), CellValue(9007199254740992.0), false},
    };
    // Both orders are compared because the two sides can hold different kinds, and an integer
    // against a real must give the same answer as the real against the integer.
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << cell_text(c.a) << " vs " << cell_text(c.b);
        EXPECT_EQ(c.b == c.a, c.equal) << cell_text(c.b) << " vs " << cell_text(c.a);
    }
}

TEST(XlsxReader, ReadsWhatTheWriterStores) {
    ScratchDir dir;
    auto path = dir / "kinds.xlsx";
    // Text is wrapped in std::string so that it picks the text alternative of Cell. The second
    // sheet is the one checked below; the first is there to prove that order and index are kept.
    halvora::testing::write_workbook(
        path, {{"first", {{std::string("head")}}},
               {"second",
                {{20.0, 2.5, 1e-7, std::string("text"), true, Blank{}, Formula{"=1+1", 2.0}},
                 {},
                 {Skip{}, Skip{}, std::string("row 3")}}}});

    auto wb = Workbook::open(path.string());
    EXPECT_THAT(wb.sheet_names(), ElementsAre("first", "second"));
    Sheet s = wb.sheet(1);
    // Row 2 is empty but row 3 holds text, so the last row is 3. The width comes from row 1, whose
    // seventh value, the formula, sits in column G.
    EXPECT_EQ(s.last_row(), 3u);
    EXPECT_EQ(s.last_column(), 7u);
    EXPECT_TRUE(s.cell(1, 1).is_integer());  // 20 stays whole
    EXPECT_EQ(s.cell(1, 1).as_integer(), 20);
    EXPECT_TRUE(s.cell(1, 2).is_real());
    EXPECT_EQ(s.cell(1, 2).as_number(), 2.5);
    EXPECT_EQ(s.cell(1, 3).as_number(), 1e-7);
    EXPECT_EQ(s.cell(1, 4), CellValue("text"));
    EXPECT_EQ(s.cell(1, 5), CellValue(true));
    EXPECT_TRUE(s.cell(1, 6).is_empty());  // formatted, no value
    EXPECT_EQ(s.cell(1, 7), CellValue(2));  // the cached formula result
    EXPECT_TRUE(s.cell(2, 1).is_empty());
    Row r3 = s.row(3);
    // Fatal on a wrong size, since the lines after it index into the row. Row 3 has text in column
    // C alone, yet it must come back with the full width of 7.
    ASSERT_EQ(r3.size(), 7u);  // every row spans to the last used column
    EXPECT_TRUE(r3[0].is_empty());
    EXPECT_EQ(r3[2], CellValue("row 3"));
}

TEST(XlsxReader, FollowsRelationshipsAndReadsEveryCellForm) {
    // Hand-made package: workbook outside xl/, prefixed elements, ids that do
    // not follow sheet order, absolute and ../ targets, rich and phonetic
    // shared strings, rows and cells without r, rows out of order.
    auto wb = Workbook::open(fixture("handmade.xlsx"));
    // The names follow the order of the sheets in the workbook part, and wb.sheet(i) below counts
    // in this same order.
    EXPECT_THAT(wb.sheet_names(), ElementsAre("embedded piles", "layer data"));

    Sheet piles = wb.sheet(0);
    EXPECT_EQ(piles.last_row(), 5u);
    EXPECT_EQ(piles.last_column(), 9u);
    EXPECT_EQ(piles.cell(1, 1), CellValue("name"));
    EXPECT_EQ(piles.cell(2, 1), CellValue("Pile P1"));  // rich text runs joined
    EXPECT_TRUE(piles.cell(2, 2).is_empty());
    EXPECT_TRUE(piles.cell(2, 3).is_real());
    EXPECT_EQ(piles.cell(2, 3).as_number(), 1e-7);  // written 1E-007
    EXPECT_TRUE(piles.cell(2, 4).is_integer());
    EXPECT_TRUE(piles.cell(2, 5).is_real());
    // D2 reads as an integer and E2 as a real, yet they must be equal, because numbers compare by
    // value across the two kinds.
    EXPECT_EQ(piles.cell(2, 4), piles.cell(2, 5));
    // An error value in a cell arrives as its text.
    EXPECT_EQ(piles.cell(2, 6), CellValue("#N/A"));
    EXPECT_EQ(piles.cell(2, 7), CellValue("Pile P1!"));
    EXPECT_EQ(piles.cell(2, 8), CellValue(2));
    EXPECT_TRUE(piles.cell(2, 9).is_empty());  // formula never calculated
    EXPECT_EQ(piles.cell(5, 3), CellValue("inline"));
    EXPECT_EQ(piles.cell(5, 4), CellValue("東京"));  // phonetic reading skipped

    Sheet layers = wb.sheet(1);
    EXPECT_EQ(layers.last_row(), 3u);  // the cell-less row 9 stores nothing
    EXPECT_EQ(layers.last_column(), 6u);
    // Both characters of the line break must survive; a reader that folded them to a single
    // newline would fail here.
    EXPECT_EQ(layers.cell(2, 2), CellValue("line\r\nbreak"));
    EXPECT_EQ(layers.cell(3, 1), CellValue(true));
    EXPECT_EQ(layers.cell(3, 2), CellValue(false));
    EXPECT_EQ(layers.cell(3, 4), CellValue("HS Small"));
    EXPECT_TRUE(layers.cell(3, 6).is_empty());
}

// The only sheet of a workbook whose row 1 holds these cells.
Sheet first_row_sheet(const ScratchDir& dir, const std::string& cells) {
    // The name is fixed, so a second call with the same folder replaces the package of the first.
    // Callers may loop over cases with one ScratchDir.
    auto path = dir / "cell.xlsx";
    halvora::testing::write_package(path, halvora::testing::minimal_package(halvora::testing::sheet_xml(
                                              std::string(R"(<row r="1">)") + cells + "</row>")));
    // The Workbook is a temporary that is gone when this returns, so the Sheet must stay usable
    // without it.
    return Workbook::open(path.string()).sheet(0);
}

TEST(XlsxReader, TellsAnEmptyCellFromAnEmptyText) {
    // An empty cell must read as no value: an empty x1 ends the pile table.
    struct Case {
        const char* cell;
        CellValue expected;
    };
    // The first two cases differ in the text element alone: without it the cell has no value, with
    // an empty one it holds a text of length zero. A number cell with just a space counts as no
    // value, while a formula of type str with an empty result is an empty text.
    const Case cases[] = {
        {R"(<c r="A1" t="inlineStr"/>)", CellValue()},
        {R"(<c r="A1" t="inlineStr"><is><t></t></is></c>)", CellValue("")},
        {R"(<c r="A1" t="n"><v> </v></c>)", CellValue()},
        {R"(<c r="A1" s="3"/>)", CellValue()},
        {R"(<c r="A1" t="str"><f>""</f><v></v></c>)", CellValue("")},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        Sheet s = first_row_sheet(dir, c.cell);
        // The cell is stored in the sheet even where it has no value, so the width is 1 in these
        // cases too.
        EXPECT_EQ(s.last_column(), 1u) << c.cell;
        EXPECT_EQ(s.cell(1, 1), c.expected) << c.cell;
        // Checked apart from the equality above, so a fault in comparing empty cells with empty
        // texts cannot hide a wrong kind.
        EXPECT_EQ(s.cell(1, 1).is_empty(), c.expected.is_empty()) << c.cell;
    }
}

TEST(XlsxReader, EscapesBecomeValidUtf8AndReferencesReadInAnyLetterCase) {
    struct Case {
        const char* cell;
        // The one-based column where the value must turn up: the reference b1 means column 2, just
        // as B1 would.
        std::size_t column;
        CellValue expected;
    };
    // In the first case _x00E9_ stands for code point E9, which takes two bytes in UTF-8, C3 and
    // A9. The expected bytes of the second case, EF BF BD, are the replacement character U+FFFD.
    const Case cases[] = {
        {R"(<c r="A1" t="inlineStr"><is><t>caf_x00E9_</t></is></c>)", 1, CellValue("caf\xC3\xA9")},
        // A lone surrogate has no UTF-8 form; written as is it would make the
        // text unsendable later.
        {R"(<c r="A1" t="inlineStr"><is><t>_xD83D_</t></is></c>)", 1, CellValue("\xEF\xBF\xBD")},
        {R"(<c r="b1"><v>7</v></c>)", 2, CellValue(std::int64_t{7})},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        EXPECT_EQ(first_row_sheet(dir, c.cell).cell(1, c.column), c.expected) << c.cell;
    }
}

TEST(XlsxReader, RefusesBadInputNamingFileAndFault) {
    using halvora::testing::minimal_package;
    using halvora::testing::Parts;
    using halvora::testing::sheet_xml;
    ScratchDir dir;

    // The parts arrive by value, so removing one leaves the shared good package whole for the
    // other cases.
    auto without = [](Parts parts, const std::string& name) {
        std::erase_if(parts, [&](const auto& p) { return p.first == name; });
        return parts;
    };
    // Cells without a reference are placed one after another from column A. The last column, XFD,
    // is number 16384, so 16385 of them run one past the edge.
    auto bare_cells = [](int n) {
        std::string cells;
        for (int i = 0; i < n; ++i) cells += "<c><v>1</v></c>";
        return cells;
    };
    const Parts good = minimal_package(sheet_xml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)"));
    struct Case {
        std::string name;
        Parts parts;
        std::string message;
    };
    // In the row-past-limit case the second row has no number and would follow 1048576, the last
    // one a sheet can have. The string-index case asks for index 3 of a table with one entry,
    // hence the wording "'3' of 1".
    const std::vector<Case> cases = {
        {"no-rels", without(good, "_rels/.rels"), "not an xlsx workbook (the package has no _rels/.rels)"},
        {"no-workbook", without(good, "xl/workbook.xml"), "the part xl/workbook.xml is missing"},
        {"no-sheet", without(good, "xl/worksheets/sheet1.xml"), "the part xl/worksheets/sheet1.xml is missing"},
        {"malformed", minimal_package("<worksheet><sheetData><row></sheetData>"),
         "sheet 'soil parameters' (xl/worksheets/sheet1.xml) is malformed"},
        {"bad-number", minimal_package(sheet_xml(R"(<row r="1"><c r="B1"><v>1,5</v></c></row>)")),
         "cell B1 holds '1,5' as a number"},
        {"bad-reference", minimal_package(sheet_xml(R"(<row r="1"><c r="1A"><v>1</v></c></row>)")),
         "cell reference '1A'"},
        {"no-strings", minimal_package(sheet_xml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)")),
         "cell A1 names a shared string, but the workbook has none"},
        {"row-past-limit",
         minimal_package(sheet_xml(R"(<row r="1048576"><c><v>1</v></c></row><row><c><v>2</v></c></row>)")),
         "a row follows the sheet's last row 1048576"},
        {"cell-past-limit", minimal_package(sheet_xml("<row>" + bare_cells(16385) + "</row>")),
         "row 1 has a cell past column XFD"},
        {"string-index",
         minimal_package(sheet_xml(R"(<row r="1"><c r="A1" t="s"><v>3</v></c></row>)"),
                         R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>a</t></si></sst>)"),
         "names shared string '3' of 1"},
    };
    // The message must carry both the path of the file and the fault, so a user with several
    // workbooks can tell which one to mend.
    for (const auto& c : cases) {
        auto path = dir / (c.name + ".xlsx");
        halvora::testing::write_package(path, c.parts);
        try {
            auto wb = Workbook::open(path.string());
            // Taking the sheets is part of the attempt, because a fault inside a worksheet part
            // may show up here and not on opening. If neither step throws, the next line reports
            // the case by name.
            for (std::size_t i = 0; i < wb.sheet_names().size(); ++i) wb.sheet(i);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const WorkbookError& e) {
            EXPECT_THAT(e.what(), HasSubstr(path.string())) << c.name;
            EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.name;
        }
    }

    auto text = dir / "plain.xlsx";
    // The stream is a temporary, so the text is flushed and the file closed before the reader
    // opens it.
    std::ofstream(text) << "name,x1\nP1,2\n";
    // EXPECT_THROW checks the type alone. The inner handler checks the message and throws again,
    // so that the outer check still sees the exception.
    EXPECT_THROW(
        {
            try {
                Workbook::open(text.string());
            } catch (const WorkbookError& e) {
                EXPECT_THAT(e.what(), HasSubstr("not a zip archive"));
                throw;
            }
        },
        WorkbookError);
    EXPECT_THROW(
        {
            try {
                Workbook::open((dir / "missing.xlsx").string());
            } catch (const WorkbookError& e) {
                EXPECT_THAT(e.what(), HasSubstr("missing.xlsx': no such file"));
                throw;
            }
        },
        WorkbookError);
}

TEST(XlsxReader, RefusesAPartThatUnpacksBeyondTheLimit) {
    // 4 MB of one repeated row deflates to a few kilobytes.
    std::string rows;
    while (rows.size() < (4u << 20)) rows += R"(<row><c><v>0</v></c></row>)";
    ScratchDir dir;
    auto path = dir / "bomb.xlsx";
    // One row is 26 characters, so the loop stops at 161320 rows and 4194320 bytes. That is below
    // the row limit of a sheet, which leaves the unpacked size as the reason for the refusal.
    halvora::testing::write_package(path, halvora::testing::minimal_package(halvora::testing::sheet_xml(rows)));
    // Shows that the archive itself is far smaller than the limit set below, so a check of the
    // file size alone could not produce the refusal.
    ASSERT_LT(std::filesystem::file_size(path), 200'000u);

    // The limit is 1048576 bytes, about a quarter of the sheet. Opening stands outside the try
    // block and must succeed, since the small parts read here fit; the refusal is due when the
    // sheet is taken.
    auto wb = Workbook::open(path.string(), Limits{1u << 20});
    try {
        wb.sheet(0);
        ADD_FAILURE() << "no error";
    } catch (const WorkbookError& e) {
        EXPECT_THAT(e.what(), HasSubstr("xl/worksheets/sheet1.xml unpacks to"));
        EXPECT_THAT(e.what(), HasSubstr("refusing it"));
    }
    // The same file must pass with the default limit, which ties the refusal above to the limit
    // and not to the content.
    EXPECT_NO_THROW(Workbook::open(path.string()).sheet(0));  // the default limit is generous
}

}  // namespace
}  // namespace halvora::conversion::xlsx

namespace halvora::conversion::xlsx {
namespace {

// Damaged copies of the hand-made package: every outcome is either a reading
// or a WorkbookError, never another exception or a crash.
TEST(XlsxReader, DamagedPartsGiveWorkbookErrorsOnly) {
    namespace fs = std::filesystem;
    const fs::path root = std::string(HALVORA_SOURCE_DIR) + "/tests/conversion/fixtures/handmade";
    halvora::testing::Parts parts;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Part names in a package use forward slashes, which generic_string gives on Windows as
        // well.
        parts.emplace_back(fs::relative(entry.path(), root).generic_string(), content);
    }
    // Also keeps the modulus by the number of parts below from being zero when the folder was not
    // found as expected.
    ASSERT_GE(parts.size(), 6u);
    // Directory order differs between file systems; the damage must not.
    std::sort(parts.begin(), parts.end());

    ScratchDir dir;
    std::uint32_t seed = 12345;
    // A linear congruential generator in 32-bit unsigned arithmetic, where overflow wraps by
    // definition. With the fixed seed the first draw is 87628868 on every platform, so a failing
    // round number can be replayed.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    const char replacements[] = "<>/\"=x0-9 &;:AZ";
    for (int round = 0; round < 300; ++round) {
        // Damage starts from a fresh copy in each round and does not pile up.
        auto damaged = parts;
        auto& content = damaged[next() % damaged.size()].second;
        if (next() % 4 == 0) {
            // The added 1 lets the new length run from 0 up to the full size, so both an emptied
            // part and an untouched one can occur.
            content.resize(next() % (content.size() + 1));
        } else {
            // Overwrites up to three bytes and keeps the length, which must not be zero here. The
            // right side of the assignment is evaluated first, so the character is drawn before
            // the position; swapping the draws would change every later round. The subtracted 1
            // keeps the terminating null out of the choice.
            for (int k = 0; k < 3; ++k)
                content[next() % content.size()] = replacements[next() % (sizeof(replacements) - 1)];
        }
        auto path = dir / "damaged.xlsx";
        halvora::testing::write_package(path, damaged);
        try {
            auto wb = Workbook::open(path.string());
            for (std::size_t i = 0; i < wb.sheet_names().size(); ++i) {
                Sheet s = wb.sheet(i);
                // A damaged row number can make the last row very large, so reading is capped at
                // 20 rows to keep 300 rounds quick.
                for (std::size_t r = 1; r <= std::min<std::size_t>(s.last_row(), 20); ++r) s.row(r);
            }
        } catch (const WorkbookError&) {
        } catch (const std::exception& e) {
            ADD_FAILURE() << "round " << round << ": " << e.what();
        }
    }
}

}  // namespace
}  // namespace halvora::conversion::xlsx
