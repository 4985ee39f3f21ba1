// draw_contours: one column of a results sheet as a plan view.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "results/contour.h"
#include "results/interpolate.h"
#include "results/results.h"
#include "results/workbook.h"

namespace halvora::results {
namespace {

// A present value that is not a number has no place on a plot; it is a gap.
double value_of(const Cell& c) { return c.is_number() ? c.number() : std::numeric_limits<double>::quiet_NaN(); }

// The value of a column whose values spread by no more than 1e-9 of their
// magnitude (their midpoint), else nullopt.
std::optional<double> constant_value(const std::vector<double>& values) {
    // With no number in the list, lo stays above hi, and the test below then returns nullopt.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (double v : values)
        if (!std::isnan(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    // For 100 and 100.00000005 the spread of 5e-8 is under the limit of 1e-7, so they count as one
    // value. All zeros pass too, since 0 > 0 is false.
    if (lo > hi || hi - lo > 1e-9 * std::max(std::fabs(lo), std::fabs(hi))) return std::nullopt;
    return lo + (hi - lo) / 2;
}

}  // namespace

// Row 1 holds the header and the data start at row 2, with X and Y at column indexes 2 and 3. The
// image is drawn before the workbook is touched, so a failure up to that point adds no sheet.
std::string draw_contours(Workbook& wb, const Sheet& sheet, int col0) {
    const auto col = static_cast<std::size_t>(col0);
    const Cell& header = sheet.cell(1, col);
    if (header.kind() != Cell::Kind::text)
        throw std::runtime_error("The header of column " + std::to_string(col0) + " of sheet " + sheet.title() +
                                 " is not a text");
    const std::string& col_name = header.text();

    std::vector<double> x_vals, y_vals, c_vals;
    for (std::size_t row = 2; row <= sheet.last_row(); ++row) {
        const Cell& x = sheet.cell(row, 2);
        const Cell& y = sheet.cell(row, 3);
        const Cell& c = sheet.cell(row, col);
        // An empty cell drops the whole row, while a value cell holding something other than a
        // number stays as NaN and is filled below.
        if (x.empty() || y.empty() || c.empty()) continue;
        if (!x.is_number() || !y.is_number())
            throw std::runtime_error("Row " + std::to_string(row) + " of sheet " + sheet.title() +
                                     " has an X or Y that is not a number");
        x_vals.push_back(x.number());
        y_vals.push_back(y.number());
        c_vals.push_back(value_of(c));
    }
    // Gaps are filled along the order of the sheet's rows, not by distance in the plane.
    std::vector<double> interpolated = fill_gaps(std::move(c_vals));
    // all_of is true for an empty list as well. That case goes on to interpolate_grid, whose own
    // message says that there is no point.
    if (std::all_of(interpolated.begin(), interpolated.end(), [](double v) { return std::isnan(v); }) &&
        !interpolated.empty())
        throw ContourError("column " + col_name + " holds no number");

    Grid grid;
    try {
        grid = interpolate_grid(x_vals, y_vals, interpolated);
    } catch (const TriangulationError& e) {
        throw ContourError(std::string(e.what()));
    }
    // The range comes from the grid, not from the sheet, because the cubic patches can rise above
    // or fall below the data.
    double zmin = std::numeric_limits<double>::infinity(), zmax = -zmin;
    for (double z : grid.z)
        if (!std::isnan(z)) {
            zmin = std::min(zmin, z);
            zmax = std::max(zmax, z);
        }
    if (zmin > zmax) throw ContourError("no grid point gets a value");

    std::vector<double> levels;
    if (auto value = constant_value(interpolated)) {
        // Values apart only by rounding: bands between them would show noise.
        for (double& z : grid.z)
            if (!std::isnan(z)) z = *value;
        // The two levels enclose the value: 5000 gives 4999.995 and 5000.005. The floor of 1.0
        // keeps the band open at 0, where it runs from -1e-6 to 1e-6.
        const double half = 1e-6 * std::max(std::fabs(*value), 1.0);
        levels = {*value - half, *value + half};
    } else {
        levels = contour_levels(zmin, zmax);
    }

    const std::string image_path = "contour_plot_" + col_name + ".png";
    std::string png = plot_contours(grid, levels,
                                    {"Contour Plot of " + col_name + " Values", "X", "Y", col_name + " Value"},
                                    image_path);
    Sheet& output_sheet = wb.sheet("Contours_" + col_name);
    output_sheet.add_image({1, 1, std::move(png)});
    return image_path;
}

}  // namespace halvora::results
