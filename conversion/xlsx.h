// A read-only xlsx reader: sheet names in workbook order and the stored
// values of a sheet's cells (cached results for formulas). Internal to the
// conversion library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "conversion/conversion.h"

namespace halvora::conversion::xlsx {

// Every failure of the reader: the message names the file and what is wrong.
class WorkbookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Limits {
    // Largest uncompressed part we inflate; a bigger one is taken for a zip bomb.
    std::uint64_t max_part_bytes = std::uint64_t{256} << 20;
};

// One sheet's stored cells. Rows and columns count from 1, like the sheet's
// own references; a cell that is not stored reads as empty.
class Sheet {
public:
    const std::string& name() const { return name_; }
    // Highest row and rightmost column holding a stored cell (formatting only
    // counts); 0 for a sheet without cells.
    std::size_t last_row() const { return last_row_; }
    std::size_t last_column() const { return last_column_; }

    const CellValue& cell(std::size_t row, std::size_t column) const;
    // Columns A to last_column() of one row.
    Row row(std::size_t row) const;

private:
    friend class Workbook;
    struct StoredRow {
        std::size_t number;
        std::vector<std::pair<std::size_t, CellValue>> cells;  // sorted by column
    };
    std::string name_;
    std::vector<StoredRow> rows_;  // sorted by number
    std::size_t last_row_ = 0;
    std::size_t last_column_ = 0;
};

class Workbook {
public:
    // Opens the package and reads its workbook part and shared strings; sheets
    // are read when asked for.
    static Workbook open(const std::string& path, Limits limits = {});

    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;
    ~Workbook();

    const std::string& path() const;
    std::vector<std::string> sheet_names() const;
    Sheet sheet(std::size_t index) const;

private:
    struct Impl;
    explicit Workbook(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// "A", "Z", "AA" for 1, 26, 27.
std::string column_name(std::size_t column);

}  // namespace halvora::conversion::xlsx
