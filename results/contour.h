// Filled-contour images of a results column.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "results/interpolate.h"

namespace halvora::results {

// The level boundaries of a filled contour plot asked for 20 levels over
// [zmin, zmax]: the ticks of a "max N nice ticks" locator with 21 bins. The
// step is the smallest of 1, 1.5, 2, 2.5, 3, 4, 5, 6, 8 and 10 times a power of
// ten that covers the range in 21 steps (a range far from zero is taken
// relative to a power-of-ten offset); the ticks are the multiples of that step from
// the last one at or below zmin to the first one at or above zmax (a range of
// zero is widened by 1e-13 of its value first). Ticks beyond the first below
// and the first above are dropped.
std::vector<double> contour_levels(double zmin, double zmax);

// Red at 0 through yellow to green at 1, 8 bits per channel: the diverging
// eleven-class red-yellow-green scheme, sampled as a 256-entry table.
std::array<unsigned char, 3> red_yellow_green(double position);

// How many steps at most the ticks of the plan's axes and of the colour bar
// take, and the room along the X axis, in characters of the label font.
constexpr int kPlanIntervals = 6;
constexpr int kBarIntervals = 10;
constexpr double kAxisWidthChars = 0.66 * 800 / 8;

// The tick labels of an axis over [lo, hi]: multiples of a step of 1, 2 or 5
// times a power of ten, at most max_intervals of them apart (fewer when the
// labels would not fit room_chars characters, if given), written as plain
// decimals with the fewest decimals that the step needs. No multiplier and
// no exponent stands apart from them.
std::vector<std::string> tick_labels(double lo, double hi, int max_intervals, double room_chars = 0);

struct PlotText {
    std::string title;
    std::string x_label;
    std::string y_label;
    std::string bar_label;
};

// Draws the grid as filled bands between the levels, cells with a corner
// without value left unfilled, with a labelled colour bar; 800 x 600 pixels.
// Tick labels are plain decimals with the fewest decimals their step needs;
// a single band (two levels) gets one tick, its middle value.
// Writes the PNG to path and returns its bytes. Throws ImageWriteError
// (results.h) when the file cannot be written. Serialised: the plotting library keeps
// global state.
std::string plot_contours(const Grid& grid, const std::vector<double>& levels, const PlotText& text,
                          const std::string& path);

}  // namespace halvora::results
