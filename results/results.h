// The results stage: opens TERVANO Output on the calculated phase, writes the
// pile or raft results to "output.xlsx" with a contour image sheet per plotted
// column.
#pragma once

#include <string>

#include <stdexcept>

namespace halvora::results {

class Workbook;
class Sheet;

// A column that cannot carry a contour image: fewer than three points, all
// on one line, or no value at all. Thrown before anything is drawn or added.
class ContourError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Adds the sheet "Contours_<header>" with the contour image of column col0 of
// sheet (header in row 1, X in column 2, Y in column 3, data from row 2) and
// returns the PNG file it wrote, "contour_plot_<header>.png". Throws
// ContourError for a column that cannot be contoured.
std::string draw_contours(Workbook& wb, const Sheet& sheet, int col0);

}  // namespace halvora::results
