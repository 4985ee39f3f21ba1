// The results workbook in memory: one table of cells per sheet title, the one
// source for the contour drawings and for the file. Written to xlsx only by
// save(), so a failed run leaves any earlier file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace halvora::results {

// A cell's value with its kind. Empty is not zero and not empty text.
class Cell {
public:
    enum class Kind { empty, integer, real, text };

    Cell() = default;
    Cell(std::int64_t n) : data_(n) {}
    Cell(int n) : data_(static_cast<std::int64_t>(n)) {}
    Cell(double x) : data_(x) {}
    Cell(std::string s) : data_(std::move(s)) {}
    Cell(const char* s) : data_(std::string(s)) {}

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool empty() const { return kind() == Kind::empty; }
    bool is_number() const { return kind() == Kind::integer || kind() == Kind::real; }
    // Whole or floating-point; throws std::runtime_error on other kinds.
    double number() const;
    std::int64_t integer() const;  // throws on other kinds
    const std::string& text() const;

    friend bool operator==(const Cell&, const Cell&) = default;

private:
    std::variant<std::monostate, std::int64_t, double, std::string> data_;
};

// A PNG placed with its top-left corner at a cell, at its own pixel size. The
// bytes are taken when it is added, so a file written again later does not
// change what this sheet shows.
struct Image {
    std::size_t row = 1;
    std::size_t column = 1;
    std::string png;
};

class Sheet {
public:
    explicit Sheet(std::string title) : title_(std::move(title)) {}

    const std::string& title() const { return title_; }
    // Rows and columns from 1, as the sheet shows them.
    void write(std::size_t row, std::size_t column, Cell value);
    // Empty for a cell never written.
    const Cell& cell(std::size_t row, std::size_t column) const;
    // Highest row written; 0 for a sheet without cells.
    std::size_t last_row() const { return last_row_; }
    const std::map<std::pair<std::size_t, std::size_t>, Cell>& cells() const { return cells_; }

    void add_image(Image image) { images_.push_back(std::move(image)); }
    const std::vector<Image>& images() const { return images_; }

private:
    std::string title_;
    std::map<std::pair<std::size_t, std::size_t>, Cell> cells_;  // (row, column)
    std::size_t last_row_ = 0;
    std::vector<Image> images_;
};

class WorkbookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Workbook {
public:
    // Titles in sheet order; exact, case-sensitive.
    std::vector<std::string> sheet_names() const;
    bool has_sheet(const std::string& title) const { return find(title) != nullptr; }
    Sheet* find(const std::string& title);
    const Sheet* find(const std::string& title) const;
    // A new, empty sheet after the others. Throws WorkbookError for a title
    // the file format cannot hold or one already taken.
    Sheet& add_sheet(const std::string& title);
    // The sheet of that title, or a new one at the end.
    Sheet& sheet(const std::string& title);
    void remove_sheet(const std::string& title);
    std::size_t sheet_count() const { return sheets_.size(); }

    // Writes the xlsx file. Every number reads back as the same double. The
    // file is written beside its final name and moved there only when whole, so
    // a failure leaves an earlier file untouched. Throws WorkbookError naming
    // the file and the reason.
    void save(const std::string& path) const;

private:
    std::vector<std::unique_ptr<Sheet>> sheets_;
};

}  // namespace halvora::results
