// The record passes of the parse, in the order they run. Each searches the
// whole text with its own pattern and stores into the model; none catches.
// Errors carry "line N: ..." and get the file's path added by the caller.
#pragma once

#include <string_view>

#include "etabs/etabs.h"

namespace halvora::etabs::detail {

void read_storeys(std::string_view content, double base_bottom, ETABSModel& model);
void read_grids(std::string_view content, ETABSModel& model);
void read_materials(std::string_view content, ETABSModel& model);
void read_frame_sections(std::string_view content, ETABSModel& model);
void read_frame_modifiers(std::string_view content, ETABSModel& model);
void read_slab_properties(std::string_view content, ETABSModel& model);
void read_wall_properties(std::string_view content, ETABSModel& model);
void add_opening_property(ETABSModel& model);
void read_points(std::string_view content, ETABSModel& model);
void read_lines(std::string_view content, ETABSModel& model);
void read_areas(std::string_view content, ETABSModel& model);
void read_area_sections(std::string_view content, ETABSModel& model);
void read_openings(std::string_view content, ETABSModel& model);
void read_line_sections(std::string_view content, ETABSModel& model);
void read_load_patterns(std::string_view content, ETABSModel& model);
void read_point_loads(std::string_view content, ETABSModel& model);
void read_line_loads(std::string_view content, ETABSModel& model);
void read_area_loads(std::string_view content, ETABSModel& model);

// The bounds rule shared with the file-pick scan: the first point sets all four
// bounds; after it a maximum keeps its value only when strictly greater (and a
// minimum only when strictly less), so a not-a-number replaces both of its axis.
void take_point(PlanBounds& bounds, double x, double y);

// "Model boundary =  xmin xmax ymin ymax"; start values print as whole numbers.
std::string bounds_line(const PlanBounds& bounds);
// One bound in the printed and dumped form: "0", "1000000", or "12.0".
std::string bound_text(const PlanBounds& bounds, std::size_t i);

std::runtime_error record_error(std::string_view content, std::size_t offset, std::string_view what);

}  // namespace halvora::etabs::detail
