// Reading the ground tables' raw cells for the builders: every failure names
// the layer or pile, the column and the value, so the window can show it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/conversion.h"
#include "tervano/tervano.h"

namespace halvora::soil::detail {

// Which row of a table the cells belong to, as error messages name it.
struct RowRef {
    std::string kind;  // "soil layer", "pile"
    std::size_t index = 0;
    std::size_t count = 0;
    std::string name;  // the row's name cell in its text form; empty when unknown

    std::string describe() const;  // soil layer "Clay" (layer 2 of 5)
};

// A name cell as messages show it; empty when the cell holds nothing.
std::string display_name(const conversion::CellValue& cell);

// Element index of the column, or null when the column or that element is missing.
const conversion::CellValue* find_cell(const conversion::NameMap<conversion::CellList>& table,
                                       std::string_view column, std::size_t index);

// Element index of the column; a missing column or a short list is an error.
const conversion::CellValue& cell_at(const conversion::NameMap<conversion::CellList>& table,
                                     std::string_view column, const RowRef& row);

// The cell sent as it stands: empty as none, numbers keep their kind.
tervano::Value as_value(const conversion::CellValue& cell);

// A number the builder computes with; text, a truth value or no value is an error.
double number_cell(const conversion::CellValue& cell, std::string_view column, const RowRef& row);

// A stiffness in MPa times 1000, in kN/m2: a whole number stays whole.
tervano::Value scaled_stiffness(const conversion::CellValue& cell, std::string_view column,
                                const RowRef& row);

// The text of a cell that must be text (a part of a material name).
const std::string& text_cell(const conversion::CellValue& cell, std::string_view column,
                             std::string_view purpose, const RowRef& row);

// What a cell holds, for messages: the text "abc", the number 2.5, no value.
std::string describe_cell(const conversion::CellValue& cell);

}  // namespace halvora::soil::detail
