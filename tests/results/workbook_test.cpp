/*
 * Checks the workbook writer on its own and through a round trip, in which a file is saved and
 * read back with the separate xlsx reader. Cells must keep both value and kind, sheets are found
 * by exact title in the order they were added, and a failed save must leave what was there before.
 * The tests that save need the temporary directory, because they use relative file names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "conversion/xlsx.h"
#include "results/workbook.h"
#include "temp_dir.h"

namespace halvora::results {
namespace {

namespace xlsx = conversion::xlsx;

TEST(Workbook, CellsReadBackExactlyWithTheirKinds) {
    TempWorkingDir dir;
    // 0.1 + 0.2 needs 17 significant digits to read back equal, and the last two are the smallest
    // normal and the largest finite double. A writer that rounds would fail on them.
    const double numbers[] = {0.1 + 0.2, 1.0 / 3.0, -1.2345678901234567e-300, 123456789.12345679, 100000.0, 1e-05,
                              -0.0, 2.2250738585072014e-308, 1.7976931348623157e308};
    Workbook wb;
    Sheet& piles = wb.add_sheet("piles");
    piles.write(1, 1, "Pile_Name");
    piles.write(1, 2, "X");
    for (std::size_t k = 0; k < std::size(numbers); ++k) {
        piles.write(k + 2, 1, std::to_string(k + 1));  // a number-like name stays text
        piles.write(k + 2, 2, numbers[k]);
    }
    piles.write(2, 3, std::int64_t{81});
    Sheet& second = wb.add_sheet("Contours_N");
    second.write(3, 4, "K(kN_m2_m)");
    wb.save("output.xlsx");

    auto book = xlsx::Workbook::open("output.xlsx");
    EXPECT_EQ(book.sheet_names(), (std::vector<std::string>{"piles", "Contours_N"}));
    auto s = book.sheet(0);
    EXPECT_EQ(s.cell(1, 1).as_text(), "Pile_Name");
    for (std::size_t k = 0; k < std::size(numbers); ++k) {
        ASSERT_TRUE(s.cell(k + 2, 2).is_number()) << k;
        EXPECT_EQ(s.cell(k + 2, 2).as_number(), numbers[k]) << "row " << k + 2;
        // -0.0 == 0.0 is true, so the comparison above cannot see a lost sign.
        EXPECT_EQ(std::signbit(s.cell(k + 2, 2).as_number()), std::signbit(numbers[k]));
        ASSERT_TRUE(s.cell(k + 2, 1).is_text());
        EXPECT_EQ(s.cell(k + 2, 1).as_text(), std::to_string(k + 1));
    }
    ASSERT_TRUE(s.cell(2, 3).is_integer());
    EXPECT_EQ(s.cell(2, 3).as_integer(), 81);
    // Row 6 holds index 4 of the list. A whole value written as a double must not come back as an
    // integer.
    EXPECT_TRUE(s.cell(6, 2).is_real()) << "100000.0 stays a floating-point number";
    EXPECT_EQ(book.sheet(1).cell(3, 4).as_text(), "K(kN_m2_m)");
}

TEST(Workbook, TableKeepsEmptyApartFromZeroAndEmptyText) {
    Sheet s("raft");
    s.write(2, 2, 0.0);
    s.write(3, 2, "");
    // Row 4 was not written at all, unlike the zero and the empty text.
    EXPECT_TRUE(s.cell(4, 2).empty());
    EXPECT_FALSE(s.cell(2, 2).empty());
    EXPECT_FALSE(s.cell(3, 2).empty());
    EXPECT_NE(s.cell(2, 2), s.cell(3, 2));
    EXPECT_EQ(s.last_row(), 3u);
    s.write(3, 2, Cell());
    EXPECT_EQ(s.last_row(), 3u);  // the last row written, whatever it holds
}

TEST(Workbook, SheetsByExactTitleInCreationOrder) {
    Workbook wb;
    wb.add_sheet("piles");
    // sheet() adds the title when it is missing and returns the existing sheet afterwards, while
    // add_sheet() refuses a title already taken.
    Sheet& a = wb.sheet("Contours_Uz");
    EXPECT_EQ(&wb.sheet("Contours_Uz"), &a);  // reused, not added twice
    EXPECT_FALSE(wb.has_sheet("Piles"));
    EXPECT_THROW(wb.add_sheet("piles"), WorkbookError);
    // The last title has 34 characters; spreadsheet programs accept at most 31.
    for (const char* bad : {"", "a[b]", "x:y", "what?", "0123456789012345678901234567890123"})
        EXPECT_THROW(wb.add_sheet(bad), WorkbookError) << bad;
    wb.remove_sheet("piles");
    EXPECT_EQ(wb.sheet_names(), std::vector<std::string>{"Contours_Uz"});
}

TEST(Workbook, SaveFailureNamesTheFileAndKeepsTheEarlierOne) {
    TempWorkingDir dir;
    Workbook wb;
    wb.add_sheet("piles").write(1, 1, "Pile_Name");
    try {
        wb.save("no such folder/output.xlsx");
        FAIL() << "saved into a missing folder";
    } catch (const WorkbookError& e) {
        EXPECT_NE(std::string(e.what()).find("no such folder/output.xlsx"), std::string::npos) << e.what();
    }
    // A folder in the file's place: the earlier content stays as it was.
    std::filesystem::create_directory("output.xlsx");
    // A file inside makes the folder non-empty, so it cannot simply be replaced by the saved
    // workbook.
    std::ofstream("output.xlsx/keep") << "earlier";
    EXPECT_THROW(wb.save("output.xlsx"), WorkbookError);
    EXPECT_TRUE(std::filesystem::exists("output.xlsx/keep"));
    // The failed saves must also clear away their temporary file.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".partial"), std::string::npos) << e.path();
    Workbook empty;
    // A workbook with no sheets is refused, as the format needs at least one.
    EXPECT_THROW(empty.save("empty.xlsx"), WorkbookError);
}

}  // namespace
}  // namespace halvora::results
