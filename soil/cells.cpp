/*
 * Reads single cells out of the column tables and turns each into a checked number, a text or a
 * scripting value. A builder fills a RowRef for its row, fetches the cell with cell_at or
 * find_cell, and hands it to one of the converters. The same RowRef goes along to the checking
 * functions, so their errors can name the row through describe() and the value through
 * describe_cell. Nothing here keeps state or calls the scripting server.
 */
#include "soil/cells.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>

namespace halvora::soil::detail {

using conversion::CellValue;

// The stored index counts from 0 and the message from 1: index 1 of 5 prints as 2 of 5. Inside the
// brackets "soil layer" is cut to "layer", while other kinds repeat in full, as in pile "P1" (pile
// 3 of 8). An empty name drops the quoted part.
std::string RowRef::describe() const {
    std::string out = kind;
    if (!name.empty()) out += fmt::format(" \"{}\"", name);
    out += fmt::format(" ({} {} of {})", kind == "soil layer" ? "layer" : kind, index + 1, count);
    return out;
}

std::string display_name(const CellValue& cell) {
    return cell.is_empty() ? std::string() : conversion::cell_text(cell);
}

const CellValue* find_cell(const conversion::NameMap<conversion::CellList>& table, std::string_view column,
                           std::size_t index) {
    auto it = table.find(std::string(column));
    if (it == table.end() || index >= it->second.size()) return nullptr;
    return &it->second[index];
}

// The result refers into the table, so it is valid only while that table lives unchanged. Columns
// may differ in length, which is why each lookup checks its own list: 4 entries for 5 layers fail
// at index 4 with "it holds 4 for 5 soil layers".
const CellValue& cell_at(const conversion::NameMap<conversion::CellList>& table, std::string_view column,
                         const RowRef& row) {
    auto it = table.find(std::string(column));
    if (it == table.end())
        throw std::runtime_error(fmt::format("The ground data has no column \"{}\" (needed for {})", column,
                                             row.describe()));
    const auto& list = it->second;
    if (row.index >= list.size())
        throw std::runtime_error(fmt::format("{}: column \"{}\" has no entry; it holds {} for {} {}s",
                                             row.describe(), column, list.size(), row.count, row.kind));
    return list[row.index];
}

tervano::Value as_value(const CellValue& cell) {
    const auto& s = cell.storage();
    // get_if matches the stored type exactly and converts nothing, so a truth value cannot slip
    // through as an integer.
    if (const auto* b = std::get_if<bool>(&s)) return tervano::Value(*b);
    if (const auto* i = std::get_if<std::int64_t>(&s)) return tervano::Value(*i);
    if (const auto* d = std::get_if<double>(&s)) return tervano::Value(*d);
    if (const auto* t = std::get_if<std::string>(&s)) return tervano::Value(*t);
    return tervano::Value::none();
}

std::string describe_cell(const CellValue& cell) {
    if (cell.is_empty()) return "no value";
    if (cell.is_text()) return fmt::format("the text \"{}\"", cell.as_text());
    if (cell.is_bool()) return fmt::format("the truth value {}", conversion::cell_text(cell));
    return fmt::format("the number {}", conversion::cell_text(cell));
}

namespace {

[[noreturn]] void not_a_number(const CellValue& cell, std::string_view column, const RowRef& row) {
    throw std::runtime_error(fmt::format("{}: column \"{}\" holds {}, where a number is needed", row.describe(),
                                         column, describe_cell(cell)));
}

}  // namespace

double number_cell(const CellValue& cell, std::string_view column, const RowRef& row) {
    if (!cell.is_number()) not_a_number(cell, column, row);
    double v = cell.as_number();
    // A cell can be of number type and still hold NaN or infinity, which would spread silently
    // through the caller's arithmetic.
    if (!std::isfinite(v))
        throw std::runtime_error(fmt::format("{}: column \"{}\" holds {}, which is not a finite number",
                                             row.describe(), column, describe_cell(cell)));
    return v;
}

tervano::Value scaled_stiffness(const CellValue& cell, std::string_view column, const RowRef& row) {
    constexpr std::int64_t factor = 1000;
    if (cell.is_integer()) {
        std::int64_t v = cell.as_integer();
        // Dividing the limit avoids the multiplication that would overflow, which is undefined for
        // signed integers. The largest value let through is 9223372036854775, since one more times
        // 1000 passes the 64-bit maximum.
        if (v > std::numeric_limits<std::int64_t>::max() / factor ||
            v < std::numeric_limits<std::int64_t>::min() / factor)
            throw std::runtime_error(fmt::format("{}: column \"{}\" holds {}, too large to scale to kN/m2",
                                                 row.describe(), column, describe_cell(cell)));
        return tervano::Value(v * factor);
    }
    double scaled = number_cell(cell, column, row) * factor;
    // number_cell has checked only the unscaled value: 1e306 is finite, but times 1000 it becomes
    // infinity.
    if (!std::isfinite(scaled))
        throw std::runtime_error(fmt::format("{}: column \"{}\" holds {}, too large to scale to kN/m2",
                                             row.describe(), column, describe_cell(cell)));
    return tervano::Value(scaled);
}

const std::string& text_cell(const CellValue& cell, std::string_view column, std::string_view purpose,
                             const RowRef& row) {
    if (!cell.is_text())
        throw std::runtime_error(fmt::format("{}: column \"{}\" holds {}, but {} needs text", row.describe(),
                                             column, describe_cell(cell), purpose));
    return cell.as_text();
}

}  // namespace halvora::soil::detail
