// The results stage: opens TERVANO Output on the calculated phase, writes the
// pile or raft results to "output.xlsx" with a contour image sheet per plotted
// column.
#pragma once

#include <any>
#include <stdexcept>
#include <string>

#include "etabs/etabs.h"
#include "feedback/feedback.h"
#include "tervano/tervano.h"

namespace halvora::results {

class Workbook;
class Sheet;

// A column that cannot carry a contour image: fewer than three points, all
// on one line, or no value at all. Thrown before anything is drawn or added.
class ContourError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An image file that cannot be written in the working directory; the text
// names the file and the reason.
class ImageWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The task "get_your_output": reconnects to Input, then get_tervano_output.
// phase1_s is accepted and not read: Output opens on the project's last phase.
void get_your_output(const std::any& phase1_s, const std::string& password, const etabs::BottomLevel& bottom_etabs,
                     const etabs::PlanBounds& bottom_bounds, Window& window);
void get_your_output(const tervano::InputEndpoint& input, const std::any& phase1_s, const std::string& password,
                     const etabs::BottomLevel& bottom_etabs, const etabs::PlanBounds& bottom_bounds, Window& window);

// Reads the phase named "Etabs_model_installed" on Output and saves
// "output.xlsx" in the working directory; the contour PNG files are written
// there too and deleted after the save. Uses the current g_i.
// Output's host is named as Input's is, and its connection has Input's options
// (its read timeout among them).
void get_tervano_output(const std::any& phase1_s, const std::string& password, const etabs::BottomLevel& bottom_etabs,
                        const etabs::PlanBounds& bottom_bounds, Window& window);
void get_tervano_output(const tervano::InputEndpoint& input, const std::any& phase1_s, const std::string& password,
                        const etabs::BottomLevel& bottom_etabs, const etabs::PlanBounds& bottom_bounds, Window& window);

// Adds the sheet "Contours_<header>" with the contour image of column col0 of
// sheet (header in row 1, X in column 2, Y in column 3, data from row 2) and
// returns the PNG file it wrote, "contour_plot_<header>.png". Throws
// ContourError for a column that cannot be contoured.
std::string draw_contours(Workbook& wb, const Sheet& sheet, int col0);

}  // namespace halvora::results
