// The record patterns, each compiled once on first use (thread-safe statics).
#pragma once

#include "etabs/pattern.h"

namespace halvora::etabs::detail {

const Pattern& story_pattern();  // shared with the file-pick scan
const Pattern& grid_pattern();
const Pattern& material_pattern();
const Pattern& frame_section_pattern();
const Pattern& frame_modifier_pattern();
const Pattern& slab_pattern();
const Pattern& wall_pattern();
const Pattern& point_pattern();  // shared with the file-pick scan
const Pattern& line_pattern();
const Pattern& area_pattern();
const Pattern& area_section_pattern();
const Pattern& opening_pattern();
const Pattern& line_section_pattern();
const Pattern& load_pattern_pattern();
const Pattern& point_load_pattern();
const Pattern& line_load_pattern();
const Pattern& area_load_pattern();
const Pattern& tervano_load_pattern();

}  // namespace halvora::etabs::detail
