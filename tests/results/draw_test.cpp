#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "conversion/xlsx.h"
#include "package_parts.h"
#include "png_pixels.h"
#include "results/results.h"
#include "results/workbook.h"
#include "temp_dir.h"

namespace halvora::results {
namespace {

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The raft table's layout: a 9 x 9 lattice over [0, 30] x [0, 20], values
// rising with x by the given slope.
Sheet& raft_sheet(Workbook& wb, double slope = 1.0) {
    Sheet& s = wb.sheet("raft");
    const char* headers[] = {"Point_No", "X", "Y", "Uz", "Nstress", "K(kN_m2_m)", "M11", "M22"};
    for (std::size_t c = 0; c < 8; ++c) s.write(1, c + 1, headers[c]);
    int k = 0;
    for (int ix = 1; ix <= 9; ++ix)
        for (int iy = 1; iy <= 9; ++iy) {
            double x = ix * 30.0 / 10, y = iy * 20.0 / 10;
            s.write(static_cast<std::size_t>(k + 2), 1, k + 1);
            s.write(static_cast<std::size_t>(k + 2), 2, x);
            s.write(static_cast<std::size_t>(k + 2), 3, y);
            s.write(static_cast<std::size_t>(k + 2), 4, slope * x + 0.1 * y);
            s.write(static_cast<std::size_t>(k + 2), 5, 7.0);  // constant
            s.write(static_cast<std::size_t>(k + 2), 6, -slope * x);
            ++k;
        }
    return s;
}

TEST(DrawContours, RaftColumnBecomesAnImageSheetRedLowGreenHigh) {
    TempWorkingDir dir;
    Workbook wb;
    Sheet& raft = raft_sheet(wb);
    EXPECT_EQ(draw_contours(wb, raft, 4), "contour_plot_Uz.png");
    ASSERT_TRUE(std::filesystem::exists("contour_plot_Uz.png"));
    EXPECT_EQ(wb.sheet_names(), (std::vector<std::string>{"raft", "Contours_Uz"}));
    const Sheet* out = wb.find("Contours_Uz");
    ASSERT_EQ(out->images().size(), 1u);
    EXPECT_EQ(out->images()[0].row, 1u);
    EXPECT_EQ(out->images()[0].column, 1u);
    EXPECT_TRUE(out->cells().empty());
    EXPECT_EQ(out->images()[0].png, file_bytes("contour_plot_Uz.png"));

    Pixels px = decode_png(out->images()[0].png);
    ASSERT_EQ(px.width, 800u);
    ASSERT_EQ(px.height, 600u);
    // Inside the axes, near the left (low) and right (high) ends of the lattice.
    auto low = px.at(100, 300), high = px.at(590, 300);
    EXPECT_GT(low[0], 150);
    EXPECT_LT(low[1], 90);
    EXPECT_GT(high[1], high[0] + 40);
    std::set<std::array<int, 3>> colours;
    for (unsigned x = 85; x < 600; x += 5) colours.insert(px.at(x, 300));
    EXPECT_GE(colours.size(), 15u) << "the bands should show as many colours";
}

TEST(DrawContours, HeaderUsedWholeInFileAndSheetNames) {
    TempWorkingDir dir;
    Workbook wb;
    Sheet& raft = raft_sheet(wb);
    EXPECT_EQ(draw_contours(wb, raft, 6), "contour_plot_K(kN_m2_m).png");
    EXPECT_TRUE(wb.has_sheet("Contours_K(kN_m2_m)"));
    EXPECT_TRUE(std::filesystem::exists("contour_plot_K(kN_m2_m).png"));
}

// A constant column, and one whose values differ only by rounding, fill the
// plot with one band; the colour bar shows that one band.
TEST(DrawContours, ConstantColumnDrawsOneBand) {
    TempWorkingDir dir;
    Workbook wb;
    Sheet& raft = raft_sheet(wb);
    raft.write(1, 7, "Kz_avg");
    for (std::size_t row = 2; row <= raft.last_row(); ++row)
        raft.write(row, 7, row % 2 ? -8165.97913394823 : -8165.97913394822);
    for (int col : {5, 7}) {
        SCOPED_TRACE(col);
        draw_contours(wb, raft, col);
        Pixels px = decode_png(wb.find("Contours_" + raft.cell(1, static_cast<std::size_t>(col)).text())->images()[0].png);
        EXPECT_NE(px.at(340, 300), (std::array<int, 3>{255, 255, 255})) << "the plot area should be filled";
        std::set<std::array<int, 3>> plan, bar;
        // Inside the axes and the bar, clear of their tick marks.
        for (unsigned y = 80; y < 520; y += 3) {
            for (unsigned x = 110; x < 580; x += 7) plan.insert(px.at(x, y));
            bar.insert(px.at(652, y));
        }
        EXPECT_EQ(plan.size(), 1u);
        // The band and its one tick.
        EXPECT_LE(bar.size(), 2u);
        EXPECT_TRUE(bar.count(*plan.begin()));
    }
}

// Piles in a triangle: the grid's corner beyond the hull has no value and
// stays unfilled, the corner inside it is filled.
TEST(DrawContours, GridPointsOutsideTheHullStayUnfilled) {
    TempWorkingDir dir;
    Workbook wb;
    Sheet& s = wb.add_sheet("piles");
    s.write(1, 4, "N");
    const double pts[][2] = {{0, 0}, {10, 0}, {0, 10}, {2, 2}, {3, 1}, {1, 3}};
    std::size_t row = 2;
    for (const auto& p : pts) {
        s.write(row, 2, p[0]);
        s.write(row, 3, p[1]);
        s.write(row, 4, p[0] + 2 * p[1]);
        ++row;
    }
    draw_contours(wb, s, 4);
    Pixels px = decode_png(wb.find("Contours_N")->images()[0].png);
    // The axes span pixels 80..608 across and 60..540 down.
    EXPECT_EQ(px.at(555, 110), (std::array<int, 3>{255, 255, 255})) << "near (9, 9), beyond the hull";
    EXPECT_NE(px.at(110, 510), (std::array<int, 3>{255, 255, 255})) << "near (0.5, 0.5), inside the hull";
}

// A header drawn twice keeps both drawings: each image holds its own call's bytes.
TEST(DrawContours, SecondDrawingOfAHeaderAddsItsOwnImage) {
    TempWorkingDir dir;
    Workbook wb;
    draw_contours(wb, raft_sheet(wb, 1.0), 4);
    draw_contours(wb, raft_sheet(wb, -1.0), 4);
    const auto& images = wb.find("Contours_Uz")->images();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_NE(images[0].png, images[1].png);
    EXPECT_EQ(images[1].png, file_bytes("contour_plot_Uz.png"));
    wb.save("output.xlsx");
    std::size_t media = 0;
    for (const auto& name : zip_names("output.xlsx")) media += name.rfind("xl/media/", 0) == 0;
    EXPECT_EQ(media, 2u);
}

TEST(DrawContours, ColumnsThatCannotBeContouredAddNothing) {
    struct Case {
        const char* what;
        std::vector<std::array<double, 3>> rows;  // x, y, value; NaN x means an empty X cell
    };
    const double E = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"two points", {{0, 0, 1}, {1, 1, 2}}},
        {"one row of piles", {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {5, 0, 1}}},
        {"three rows, one without X", {{0, 0, 1}, {E, 1, 2}, {2, 5, 3}}},
        {"no data row", {}},
    };
    for (const auto& c : cases) {
        TempWorkingDir dir;
        Workbook wb;
        Sheet& s = wb.add_sheet("piles");
        s.write(1, 4, "N");
        std::size_t row = 2;
        for (const auto& r : c.rows) {
            if (!std::isnan(r[0])) s.write(row, 2, r[0]);
            s.write(row, 3, r[1]);
            s.write(row, 4, r[2]);
            ++row;
        }
        EXPECT_THROW(draw_contours(wb, s, 4), ContourError) << c.what;
        EXPECT_EQ(wb.sheet_count(), 1u) << c.what;
        EXPECT_FALSE(std::filesystem::exists("contour_plot_N.png")) << c.what;
    }
}

// Rows with an empty X, Y or value are left out; zero and empty text count.
TEST(DrawContours, KeptRowsAndGaps) {
    TempWorkingDir dir;
    Workbook wb;
    Sheet& s = wb.add_sheet("piles");
    s.write(1, 4, "N");
    const double pts[][3] = {{0, 0, 1}, {10, 0, 0.0}, {0, 10, 3}, {10, 10, 4}, {5, 5, 2}};
    std::size_t row = 2;
    for (const auto& p : pts) {
        s.write(row, 2, p[0]);
        s.write(row, 3, p[1]);
        s.write(row, 4, p[2]);
        ++row;
    }
    s.write(row, 2, 50.0);  // X and Y, but no value: would widen the grid if kept
    s.write(row, 3, 50.0);
    ++row;
    s.write(row, 2, 3.0);  // an empty text value is present, filled as a gap
    s.write(row, 3, 7.0);
    s.write(row, 4, "");
    EXPECT_EQ(draw_contours(wb, s, 4), "contour_plot_N.png");
    EXPECT_TRUE(wb.has_sheet("Contours_N"));
}

TEST(DrawContours, SavedWorkbookHasOneImagePerContourSheet) {
    TempWorkingDir dir;
    Workbook wb;
    Sheet& raft = raft_sheet(wb);
    for (int c : {4, 5, 6}) draw_contours(wb, raft, c);
    wb.save("output.xlsx");
    auto book = conversion::xlsx::Workbook::open("output.xlsx");
    EXPECT_EQ(book.sheet_names(),
              (std::vector<std::string>{"raft", "Contours_Uz", "Contours_Nstress", "Contours_K(kN_m2_m)"}));
    EXPECT_EQ(book.sheet(0).cell(2, 4).as_number(), 3.0 + 0.1 * 2.0);
    for (int k = 2; k <= 4; ++k) {
        std::string rels = zip_part("output.xlsx", "xl/worksheets/_rels/sheet" + std::to_string(k) + ".xml.rels");
        ASSERT_NE(rels.find("drawing"), std::string::npos) << "sheet " << k;
        std::string drawing = zip_part("output.xlsx", "xl/drawings/drawing" + std::to_string(k - 1) + ".xml");
        EXPECT_EQ(count_of(drawing, "<xdr:pic>"), 1u) << "sheet " << k;
    }
    EXPECT_TRUE(zip_part("output.xlsx", "xl/worksheets/_rels/sheet1.xml.rels").empty());
}

}  // namespace
}  // namespace halvora::results
