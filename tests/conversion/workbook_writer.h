// Writes small workbooks with libxlsxwriter for the reader's tests and benchmarks.
#pragma once

#include <xlsxwriter.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace halvora::testing {

// Skip matches no branch in write_workbook, so it only holds a column open: the row {Skip, Skip,
// text} puts its text in column C and leaves A and B out of the file.
struct Skip {};           // no stored cell
struct Blank {};          // a stored cell with formatting only
struct Formula {          // a formula with its cached result
    std::string expression;
    // The library does not calculate formulas; this number is stored beside the expression, and it
    // is what a reader that does not calculate gets back.
    double result;
};
using Cell = std::variant<Skip, double, std::string, bool, Blank, Formula>;
using SheetRows = std::vector<std::vector<Cell>>;  // from row 1, column A

struct SheetSpec {
    std::string name;
    SheetRows rows;
};

// Positions come from the vector indexes, zero-based as the library wants them: rows[2][0] lands
// in A3. An empty inner vector writes nothing but still uses up its row number.
inline void write_workbook(const std::filesystem::path& path, const std::vector<SheetSpec>& sheets) {
    lxw_workbook* wb = workbook_new(path.string().c_str());
    if (!wb) throw std::runtime_error("cannot create " + path.string());
    // A blank cell needs a format, because the library drops a blank written without one.
    lxw_format* fmt = workbook_add_format(wb);
    format_set_bold(fmt);
    for (const auto& sheet : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.name.c_str());
        for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
            for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
                auto row = static_cast<lxw_row_t>(r);
                auto col = static_cast<lxw_col_t>(c);
                const Cell& cell = sheet.rows[r][c];
                if (auto* d = std::get_if<double>(&cell)) worksheet_write_number(ws, row, col, *d, nullptr);
                else if (auto* s = std::get_if<std::string>(&cell)) worksheet_write_string(ws, row, col, s->c_str(), nullptr);
                else if (auto* b = std::get_if<bool>(&cell)) worksheet_write_boolean(ws, row, col, *b, nullptr);
                else if (std::holds_alternative<Blank>(cell)) worksheet_write_blank(ws, row, col, fmt);
                else if (auto* f = std::get_if<Formula>(&cell))
                    worksheet_write_formula_num(ws, row, col, f->expression.c_str(), nullptr, f->result);
            }
        }
    }
    // Closing is what puts the file on disk and frees the workbook with its sheets and format, so
    // wb must not be used after this line, whatever the result.
    if (workbook_close(wb) != LXW_NO_ERROR) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace halvora::testing
