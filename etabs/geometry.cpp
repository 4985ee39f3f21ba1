// Points with the plan bounds, lines and areas.
#include "etabs/names.h"
#include "etabs/passes.h"
#include "etabs/patterns.h"
#include "etabs/tokens.h"
#include "feedback/feedback.h"
#include "text/number.h"
#include "text/split.h"

namespace halvora::etabs::detail {

// The four is_start flags are cleared together in the first-point branch, so all four still true
// means that no point has been taken yet.
void take_point(PlanBounds& b, double x, double y) {
    bool first = b.is_start == std::array<bool, 4>{true, true, true, true};
    if (first) {
        // The first point fills both ends of each axis and so drops the start values. Without
        // this, a plan lying wholly at negative x, say -5 and -2, would keep xmax at its start
        // value 0.
        b.xmin = b.xmax = x;
        b.ymin = b.ymax = y;
        b.is_start = {false, false, false, false};
        return;
    }
    b.xmax = b.xmax > x ? b.xmax : x;
    b.xmin = b.xmin < x ? b.xmin : x;
    b.ymax = b.ymax > y ? b.ymax : y;
    b.ymin = b.ymin < y ? b.ymin : y;
}

std::string bound_text(const PlanBounds& b, std::size_t i) {
    // The start values are whole, so the cast loses nothing. i must be below 4, since is_start[i]
    // is read unchecked before operator[] tests the range.
    if (b.is_start[i]) return text::format_number(static_cast<std::int64_t>(b[i]));
    return text::format_number(b[i]);
}

std::string bounds_line(const PlanBounds& b) {
    std::string line = "Model boundary = ";
    // The label already ends in a blank and every value brings its own, hence two blanks after the
    // equals sign.
    for (std::size_t i = 0; i < 4; ++i) line += " " + bound_text(b, i);
    return line;
}

void read_points(std::string_view content, ETABSModel& model) {
    PlanBounds bounds;
    point_pattern().for_each(content, [&](const Match& m) {
        // Group 3 runs to the end of the line and can hold more than y: after "0 5 3.2", group 2
        // is "0" and group 3 is "5 3.2", of which the first token, 5, is y.
        auto y_tokens = text::split_whitespace(m.group(3));
        if (y_tokens.empty()) throw record_error(content, m.start(), "POINT record has no y coordinate");
        // Rounding comes before take_point, so the bounds are built from the same values that are
        // stored for the points.
        double x = text::round2(safe_float(m.group(2)));
        double y = text::round2(safe_float(y_tokens.front()));
        take_point(bounds, x, y);
        model.points.insert_or_assign(unquote(m.group(1)), ETABSPoint{x, y});
    });
    print_line(bounds_line(bounds));
    // An extent is added even when no POINT matched. It then still holds the start values, and
    // plan_bounds() finds an entry instead of throwing.
    model.bounds.push_back(bounds);
}

void read_lines(std::string_view content, ETABSModel& model) {
    line_pattern().for_each(content, [&](const Match& m) {
        auto fields = split_tokens(m.group(1));
        if (fields.size() < 5) throw record_error(content, m.start(), "LINE record has fewer than five fields");
        ETABSLine line;
        line.type = std::string(fields[1]);
        line.start = unquote(fields[2]);
        line.end = unquote(fields[3]);
        std::string storey = unquote(fields[4]);
        auto count = parse_whole(storey);
        // This asks whether a number came back, not whether it is nonzero.
        if (!count)
            throw record_error(content, m.start(),
                               "LINE record " + std::string(fields[0]) + ": '" + storey + "' is not a whole number");
        line.storey = *count;
        model.lines.insert_or_assign(unquote(fields[0]), std::move(line));
    });
}

void read_areas(std::string_view content, ETABSModel& model) {
    area_pattern().for_each(content, [&](const Match& m) {
        ETABSArea area;
        area.type = std::string(m.group(2));
        auto count = parse_whole(m.group(3));
        // The pattern lets only digits into group 3, so a failed conversion is put down to size.
        if (!count) throw record_error(content, m.start(), "AREA record: corner count is too large");
        area.num_points = *count;
        // Every token after the corner count is kept, without the unquote() that line ends get,
        // and the number of tokens is not compared with num_points.
        for (std::string_view token : split_tokens(m.group(4))) area.points.emplace_back(token);
        model.areas.insert_or_assign(unquote(m.group(1)), std::move(area));
    });
}

}  // namespace halvora::etabs::detail
