// The saved workbook opened by a real spreadsheet program: LibreOffice Calc,
// headless. Skipped where it is not installed; CI installs it and requires it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "package_parts.h"
#include "results/results.h"
#include "results/workbook.h"
#include "temp_dir.h"

namespace halvora::results {
namespace {

namespace fs = std::filesystem;

std::string office() {
    // The first path that exists wins. An empty result means no program was found, which the test
    // checks before it runs anything.
    for (const char* p : {"/usr/bin/soffice", "/usr/bin/libreoffice", "/usr/local/bin/soffice"})
        if (fs::exists(p)) return p;
    return {};
}

std::string slurp(const fs::path& p) {
    // Binary mode keeps the bytes of the PDF as they are on disk.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool convert(const std::string& program, const fs::path& dir, const char* format) {
    // The shell enters the directory first, so output.xlsx is found there and the converted file
    // lands beside it. HOME and the profile also point there, which keeps the run apart from the
    // user's own settings and from an office instance already open.
    std::string cmd = "cd '" + dir.string() + "' && HOME='" + dir.string() + "' '" + program +
                      "' -env:UserInstallation=file://" + (dir / "profile").string() +
                      " --headless --norestore --convert-to " + format + " output.xlsx >/dev/null 2>&1";
    // The call waits for the shell to end, so the converted file can be read right after. A
    // failing cd also gives false, because of the && in the command.
    return std::system(cmd.c_str()) == 0;
}

TEST(Spreadsheet, CalcShowsTheTableAndTheImages) {
#ifdef _WIN32
    GTEST_SKIP() << "Calc is driven through a POSIX shell";
#endif
    const std::string program = office();
    if (program.empty()) {
        // CI installs Calc and sets this, so the check never goes missing there.
        if (std::getenv("HALVORA_REQUIRE_SPREADSHEET")) FAIL() << "LibreOffice Calc is required but not installed";
        GTEST_SKIP() << "LibreOffice is not installed";
    }
    TempWorkingDir dir;
    Workbook wb;
    Sheet& s = wb.add_sheet("raft");
    const char* headers[] = {"Point_No", "X", "Y", "Uz"};
    for (std::size_t c = 0; c < 4; ++c) s.write(1, c + 1, headers[c]);
    std::size_t row = 2;
    // A 9 by 9 grid fills rows 2 to 82. The row counter moves with the inner loop, so row - 1
    // numbers the points 1 to 81.
    for (int ix = 1; ix <= 9; ++ix)
        for (int iy = 1; iy <= 9; ++iy, ++row) {
            s.write(row, 1, static_cast<std::int64_t>(row - 1));
            s.write(row, 2, ix * 3.0);
            s.write(row, 3, iy * 2.0);
            s.write(row, 4, -0.01 * ix - 0.001 * iy * iy + 0.1 + 0.2);  // not a short decimal
        }
    draw_contours(wb, s, 4);
    wb.save("output.xlsx");

    ASSERT_TRUE(convert(program, dir.path(), "csv")) << "Calc could not convert the workbook";
    std::istringstream csv(slurp(dir.path() / "output.csv"));
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "Point_No,X,Y,Uz");
    std::getline(csv, line);
    // Point 1 has x = 1 * 3 and y = 1 * 2, and its Uz is -0.01 - 0.001 + 0.3, about 0.289. The
    // digits after the point are left open.
    EXPECT_EQ(line.substr(0, 8), "1,3,2,0.");
    // Starts at one for the data line already read above; the loop adds the other 80.
    std::size_t rows = 1;
    while (std::getline(csv, line)) ++rows;
    EXPECT_EQ(rows, 81u);

    ASSERT_TRUE(convert(program, dir.path(), "pdf")) << "Calc could not print the workbook";
    std::string pdf = slurp(dir.path() / "output.pdf");
    ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_GE(count_of(pdf, "/Subtype/Image"), 1u) << "the contour image should show on its sheet";
    // "/Type/Page" is also found inside "/Type/Pages", so the page tree nodes are subtracted to
    // leave the real pages.
    EXPECT_GE(count_of(pdf, "/Type/Page") - count_of(pdf, "/Type/Pages"), 2u) << "a page per sheet at least";
}

}  // namespace
}  // namespace halvora::results
