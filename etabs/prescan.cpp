// The file-pick scan: base level, load-factor rows and plan bounds.
#include <stdexcept>

#include "etabs/etabs.h"
#include "etabs/passes.h"
#include "etabs/patterns.h"
#include "feedback/feedback.h"
#include "text/ascii.h"
#include "text/decode.h"
#include "text/number.h"
#include "text/split.h"

namespace halvora::etabs {
namespace {

// Gives {"-1-": ["DEAD", "1.2"]} for one row and {} for none.
std::string render(const NameMap<LoadFactorRow>& rows) {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, row] : rows) {
        if (!first) out += ", ";
        first = false;
        out += "\"" + key + "\": [\"" + row.load_pattern + "\", \"" + row.factor + "\"]";
    }
    return out + "}";
}

// Throws on text that is no number, which ends the point loop of the scan.
double coordinate(std::string_view text) {
    if (auto v = text::parse_number(text)) return text::round2(*v);
    throw std::runtime_error("could not convert '" + std::string(text) + "' to a number");
}

}  // namespace

// The story and point searches run outside the inner try blocks, so one that gives up ends the
// scan with the file's path added to the message. A failure inside an inner block is only printed,
// and what was gathered until then stays in the result.
PreScan read_bottom_of_etabs(const std::string& file_path) {
    using namespace detail;
    const std::string content = text::read_text_file(file_path);
    PreScan scan;
    try {
        // These are views into content, which outlives them; the one that is needed is copied out.
        std::vector<std::string_view> numbers;
        story_pattern().for_each(content, [&](const Match& m) { numbers.push_back(m.group(3)); });
        try {
            // The last STORY record in the text supplies the base level, kept as text: values 3.5,
            // 3.5 and -1.2 give "-1.2".
            if (!numbers.empty()) scan.bottom_etabs = std::string(numbers.back());
        } catch (const std::exception& e) {
            print_line(std::string("ETABS storey height Reading Error:  ") + e.what());
        }

        try {
            std::size_t row = 1;
            tervano_load_pattern().for_each(content, [&](const Match& m) {
                // Other load cases return before the counter moves, so the row keys run "-1-",
                // "-2-" without gaps.
                if (!text::equal_ignoring_ascii_case(m.group(1), "TERVANO")) return;
                scan.data_layout.insert_or_assign("-" + std::to_string(row) + "-",
                                                  LoadFactorRow{std::string(m.group(2)), std::string(m.group(3))});
                ++row;
            });
        } catch (const std::exception& e) {
            print_line(std::string("Tervano Load case Reading Error:  ") + e.what());
        }

        struct Coordinates {
            std::size_t offset;
            std::string_view x, y;
        };
        // The records are collected first and converted afterwards, which keeps a failed search,
        // passed on to the caller, apart from a bad number, which is printed.
        std::vector<Coordinates> points;
        point_pattern().for_each(content, [&](const Match& m) { points.push_back({m.start(), m.group(2), m.group(3)}); });
        try {
            // The first bad record stops the loop: if the third of five fails, the bounds cover
            // the first two.
            for (const auto& p : points) {
                auto y_tokens = text::split_whitespace(p.y);
                if (y_tokens.empty()) throw record_error(content, p.offset, "POINT record has no y coordinate");
                double x = coordinate(p.x);
                double y = coordinate(y_tokens.front());
                // Both coordinates are converted by now, so a point with a bad y does not widen
                // the x bounds either.
                take_point(scan.bottom_bounds, x, y);
            }
        } catch (const std::exception& e) {
            print_line(std::string("Point reading Error: ") + e.what());
        }
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(file_path + ", " + e.what());
    }
    print_line("data_layout= " + render(scan.data_layout));
    return scan;
}

}  // namespace halvora::etabs
