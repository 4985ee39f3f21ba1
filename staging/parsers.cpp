// The two texts TERVANO hands the mesh task: the geometry proximity report and
// the cut-object dump. Both are read by position, as the mesh task relies on.
#include <cmath>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "staging/staging.h"
#include "text/number.h"
#include "text/split.h"

namespace halvora::staging {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Every piece between separators, empty ones included.
std::vector<std::string_view> split_at(std::string_view s, std::string_view sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = s.find(sep, start);
        if (at == std::string_view::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, at - start));
        start = at + sep.size();
    }
}

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = s.find(from, start);
        if (at == std::string_view::npos) break;
        out.append(s.substr(start, at - start)).append(to);
        start = at + from.size();
    }
    out.append(s.substr(start));
    return out;
}

std::string without(std::string_view s, char c) {
    std::string out;
    for (char ch : s)
        if (ch != c) out.push_back(ch);
    return out;
}

// Short enough to show in the output pane.
std::string excerpt(std::string_view line) {
    constexpr std::size_t kMax = 80;
    std::string out(line.substr(0, kMax));
    if (line.size() > kMax) out += "...";
    return out;
}

class DataLine {
public:
    DataLine(std::string_view text, std::size_t line_number) : text_(text), line_(line_number) {}

    [[noreturn]] void fail(const std::string& why) const {
        throw std::runtime_error(fmt::format("Cut-object dump, line {} (\"{}\"): {}", line_, excerpt(text_), why));
    }

    double number(std::string_view piece, const char* what) const {
        if (auto v = text::parse_number(piece)) return *v;
        fail(fmt::format("{} \"{}\" is not a number", what, piece));
    }

private:
    std::string_view text_;
    std::size_t line_;
};

}  // namespace

CutMap parse_cut_dump(std::string_view dump) {
    CutMap cut_dic;
    const auto cuts = split_at(dump, "\n");
    for (std::size_t i = 0; i + 1 < cuts.size(); i += 2) {
        const std::string_view header = cuts[i];
        const std::string key(header.substr(0, header.find(':')));
        const DataLine data(cuts[i + 1], i + 2);

        const auto parts = split_at(cuts[i + 1], "=");
        if (parts.size() < 3) data.fail("it needs a centroid and a bounding box part, each after an \"=\"");

        // Whatever follows "BB" up to the next "=" is a label.
        const std::string_view centroid = parts[1].substr(0, parts[1].find("BB"));
        const auto c = split_at(centroid, ";");
        if (c.size() < 3) data.fail("the centroid needs three values separated by \";\"");
        MeshCut cut;
        cut.cgs[0] = data.number(without(c[0], '('), "the centroid's x");
        cut.cgs[1] = data.number(c[1], "the centroid's y");
        cut.cgs[2] = data.number(without(c[2], ')'), "the centroid's z");

        const auto b = split_at(parts[2], ";");
        if (b.size() < 5) data.fail("the bounding box needs two corners \"(x; y; z) -> (x; y; z)\"");
        const std::string middle = replace_all(b[2], ") -> (", ",");
        const auto z0_x1 = split_at(middle, ",");
        if (z0_x1.size() != 2) data.fail("the bounding box needs \") -> (\" between its two corners");
        const double x0 = data.number(without(b[0], '('), "the box's first x");
        const double y0 = data.number(b[1], "the box's first y");
        const double z0 = data.number(z0_x1[0], "the box's first z");
        const double x1 = data.number(z0_x1[1], "the box's second x");
        const double y1 = data.number(b[3], "the box's second y");
        const double z1 = data.number(without(b[4], ')'), "the box's second z");

        cut.length = std::sqrt((x0 - x1) * (x0 - x1) + (y0 - y1) * (y0 - y1));
        cut.mid_depth = 0.5 * (z0 + z1);
        cut_dic.insert_or_assign(key, cut);
    }
    return cut_dic;
}

std::vector<ProximityRow> parse_proximity_report(std::string_view report) {
    std::vector<ProximityRow> rows;
    const auto lines = split_at(trim(report), "\n");
    for (std::size_t i = 2; i < lines.size(); ++i) {
        ProximityRow row;
        for (auto field : text::split_whitespace(lines[i])) row.emplace_back(field);
        rows.push_back(std::move(row));
    }
    return rows;
}

ProximityEntry proximity_entry(const ProximityRow& row, std::size_t row_number) {
    if (row.size() < 4)
        throw std::runtime_error(fmt::format(
            "row {} of the geometry proximity report has {} field{}; a row needs four (number, name, name, distance)",
            row_number, row.size(), row.size() == 1 ? "" : "s"));
    auto distance = text::parse_number(row[3]);
    if (!distance)
        throw std::runtime_error(fmt::format(
            "row {} of the geometry proximity report: the distance \"{}\" is not a number", row_number, row[3]));
    return {row[1], row[3], *distance};
}

}  // namespace halvora::staging
