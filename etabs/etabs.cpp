/*
 * Builds an ETABSModel from one text file. The file is read once into memory, and parse_etabs_file
 * passes that text and the model through a fixed series of readers, each adding its part, with
 * progress reported on the way. read_storeys, defined here, turns the storey records into levels,
 * using safe_float to replace unreadable numbers with a default instead of stopping.
 */
#include "etabs/etabs.h"

#include <stdexcept>

#include "etabs/passes.h"
#include "etabs/patterns.h"
#include "feedback/feedback.h"
#include "text/decode.h"
#include "text/number.h"

namespace halvora::etabs {

double safe_float(std::string_view value, double default_value) {
    if (value == "-") return default_value;
    if (auto v = text::parse_number(value)) return *v;
    print_line("Warning: Could not convert '" + std::string(value) + "' to float. Using default value " +
               text::format_number(default_value) + ".");
    return default_value;
}

// Lets a value that is already a number go through the same call; read_storeys does this with
// base_bottom.
double safe_float(double value, double) { return value; }

ETABSModel& ETABSModel::parse_etabs_file(const std::string& filename, double base_bottom, Window& window) {
    using namespace detail;
    // Stands outside the try block, so an error from reading the file does not get the name prefix
    // added below.
    const std::string content = text::read_text_file(filename);
    update_progress(window, "Reading of ETABS file...", 0);
    try {
        print_line("Reading the storey heights...");
        read_storeys(content, base_bottom, *this);
        read_grids(content, *this);
        read_materials(content, *this);
        print_line("Reading the frame sections...");
        read_frame_sections(content, *this);
        read_frame_modifiers(content, *this);
        print_line("Reading the slab/floor/wall properties...");
        read_slab_properties(content, *this);
        read_wall_properties(content, *this);
        add_opening_property(*this);
        print_line("Reading the points (x,y)...");
        read_points(content, *this);
        print_line("Reading the Lines...");
        read_lines(content, *this);
        print_line("Reading the Areas of floors and walls...");
        read_areas(content, *this);
        print_line("Reading the assigned areas...");
        read_area_sections(content, *this);
        read_openings(content, *this);
        print_line("Reading the assigned lines for Beams...");
        read_line_sections(content, *this);
        read_load_patterns(content, *this);
        read_point_loads(content, *this);
        print_line("Reading the Line loads...");
        read_line_loads(content, *this);
        print_line("Reading the area loads...");
        read_area_loads(content, *this);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(filename + ", " + e.what());
    }
    update_progress(window, "Reading of ETABS file...Done!", 100);
    return *this;
}

ETABSModel parse_etabs_file(const std::string& filename, double base_bottom, Window& window) {
    ETABSModel model;
    model.parse_etabs_file(filename, base_bottom, window);
    return model;
}

namespace detail {

// Returns the exception without throwing it; the caller has to write the throw.
std::runtime_error record_error(std::string_view content, std::size_t offset, std::string_view what) {
    return std::runtime_error("line " + std::to_string(line_of(content, offset)) + ": " + std::string(what));
}

void read_storeys(std::string_view content, double base_bottom, ETABSModel& model) {
    // The views point into the file's text, so no name is copied until the storeys are stored.
    struct Story {
        std::string_view name, number;
    };
    std::vector<Story> stories;
    story_pattern().for_each(content, [&](const Match& m) { stories.push_back({m.group(1), m.group(3)}); });

    // Bottom first: the last record of the file is the bottom storey, and its
    // own number never counts toward a level.
    std::vector<double> elevs;
    elevs.reserve(stories.size());
    double ht = 0;
    for (std::size_t j = 0; j < stories.size(); ++j) {
        const Story& s = stories[stories.size() - 1 - j];
        // The bottom level is base_bottom, and each storey above adds its own number. With records
        // "3", "4", "0" from top to bottom and a base of 10, the levels are 10, 14 and 17.
        ht += j == 0 ? safe_float(base_bottom) : safe_float(s.number);
        elevs.push_back(ht);
    }
    for (std::size_t i = 0; i < stories.size(); ++i) {
        const Story& s = stories[stories.size() - 1 - i];
        ETABSStorey storey;
        storey.height = safe_float(s.number);
        storey.elevation = elevs[i];
        // In that example the nextElev values are 10, 10 and 14.
        storey.nextElev = i == 0 ? elevs[i] : elevs[i - 1];
        // When a name repeats, the record nearer the top of the file replaces the values of the
        // lower one.
        model.stories.insert_or_assign(std::string(s.name), storey);
    }
}

}  // namespace detail
}  // namespace halvora::etabs
