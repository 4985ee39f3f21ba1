/*
 * Keeps typed cells and images per sheet in memory and turns them into an xlsx file in two passes.
 * Workbook::save first has libxlsxwriter fill a temporary file beside the target, then
 * write_exact_numbers reopens that file as a zip archive and replaces the text of its number
 * cells. Only after both passes is the file renamed over the target; TempFile removes it on an
 * earlier exit. The second pass finds a sheet's XML by its position in sheets_, so both passes
 * must walk the sheets in the same order.
 */
#include "results/workbook.h"

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <pugixml.hpp>
#include <system_error>
#include <unistd.h>

namespace halvora::results {

double Cell::number() const {
    // A whole number beyond 2^53 may round here: 9007199254740993 becomes 9007199254740992. Use
    // integer() where each digit counts.
    if (const auto* n = std::get_if<std::int64_t>(&data_)) return static_cast<double>(*n);
    if (const auto* x = std::get_if<double>(&data_)) return *x;
    throw std::runtime_error("the cell holds no number");
}

std::int64_t Cell::integer() const {
    // A real is refused even when its value is whole, so a cell holding 2.0 throws here.
    if (const auto* n = std::get_if<std::int64_t>(&data_)) return *n;
    throw std::runtime_error("the cell holds no whole number");
}

const std::string& Cell::text() const {
    if (const auto* s = std::get_if<std::string>(&data_)) return *s;
    throw std::runtime_error("the cell holds no text");
}

void Sheet::write(std::size_t row, std::size_t column, Cell value) {
    // Zero is refused before anything changes, because save() subtracts 1 from unsigned positions
    // and 0 would wrap round to a huge index.
    if (row == 0 || column == 0) throw WorkbookError("Rows and columns count from 1 on sheet " + title_);
    // Grows only: overwriting a cell, even with an empty one, never lowers it, and writing an
    // empty cell counts as a row too.
    last_row_ = std::max(last_row_, row);
    cells_.insert_or_assign({row, column}, std::move(value));
}

const Cell& Sheet::cell(std::size_t row, std::size_t column) const {
    // One shared empty cell stands in for each position not written, so a lookup adds nothing to
    // the map and the returned reference stays valid.
    static const Cell none;
    auto it = cells_.find({row, column});
    return it == cells_.end() ? none : it->second;
}

std::vector<std::string> Workbook::sheet_names() const {
    std::vector<std::string> out;
    for (const auto& s : sheets_) out.push_back(s->title());
    return out;
}

Sheet* Workbook::find(const std::string& title) {
    for (auto& s : sheets_)
        if (s->title() == title) return s.get();
    return nullptr;
}

// The cast is sound because the non-const overload changes nothing itself; it only hands out a
// mutable pointer, which becomes const again here.
const Sheet* Workbook::find(const std::string& title) const { return const_cast<Workbook*>(this)->find(title); }

namespace {

// What spreadsheet programs accept as a sheet title.
void check_title(const std::string& title) {
    if (title.empty() || title.size() > 31)
        throw WorkbookError("The sheet title '" + title + "' must have 1 to 31 characters");
    if (title.find_first_of("[]:*?/\\") != std::string::npos)
        throw WorkbookError("The sheet title '" + title + "' holds one of the characters []:*?/\\");
    if (title.front() == '\'' || title.back() == '\'')
        throw WorkbookError("The sheet title '" + title + "' begins or ends with an apostrophe");
}

// Shortest text that reads back to the same double, with a point or an
// exponent so a reader keeps it apart from a whole number ("100000.0", "-0.0").
std::string shortest(double x) {
    char buf[40];
    // The longest shortest form of a double takes 24 characters, as in "-2.2250738585072014e-308",
    // so 40 always suffice and ec needs no check.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x);
    std::string s(buf, end);
    // 3.0 comes out of to_chars as "3" and becomes "3.0", while 0.5 stays as it is. The isfinite
    // test keeps "inf" from turning into "inf.0".
    if (std::isfinite(x) && s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

std::string cell_number_text(const Cell& cell) {
    // Integers skip the conversion to double, so all 64 bits reach the file.
    if (cell.kind() == Cell::Kind::integer) return std::to_string(cell.integer());
    return shortest(cell.number());
}

// "BC12" -> (12, 55).
bool parse_ref(std::string_view ref, std::size_t& row, std::size_t& column) {
    std::size_t i = 0;
    // Letters are digits in base 26 with A as 1, not 0: B gives 2, then C gives 2 * 26 + 3 = 55.
    column = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') column = column * 26 + static_cast<std::size_t>(ref[i++] - 'A' + 1);
    auto [p, ec] = std::from_chars(ref.data() + i, ref.data() + ref.size(), row);
    // Needs at least one letter, then a number that runs to the end: "12", "BC" and "A1x" all
    // fail.
    return column > 0 && ec == std::errc() && p == ref.data() + ref.size();
}

struct ZipCloser {
    void operator()(zip_t* z) const {
        // Discarding drops pending replacements and leaves the file on disk as it was, which is
        // what an exception on the way needs.
        if (z) zip_discard(z);
    }
};

// The writer library keeps 16 significant digits, which loses the last bit of
// many doubles; put the shortest exact text into every number cell instead.
void write_exact_numbers(const std::string& file, const std::vector<std::unique_ptr<Sheet>>& sheets) {
    int err = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open(file.c_str(), 0, &err));
    if (!archive) throw WorkbookError("cannot reopen the written file to store its numbers exactly");
    std::vector<std::string> keep;  // libzip reads replaced data at close
    // The sources created below point into these strings. Without the reserve, growing the vector
    // would move the strings and could leave those pointers dangling.
    keep.reserve(sheets.size());
    for (std::size_t k = 0; k < sheets.size(); ++k) {
        const Sheet& sheet = *sheets[k];
        if (std::none_of(sheet.cells().begin(), sheet.cells().end(),
                         [](const auto& c) { return c.second.is_number(); }))
            continue;
        // The library numbers its parts from 1 in the order the sheets were added, so sheets_[0]
        // is sheet1.xml whatever its title.
        std::string part = "xl/worksheets/sheet" + std::to_string(k + 1) + ".xml";
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(archive.get(), part.c_str(), 0, &st) != 0)
            throw WorkbookError("the written file has no part " + part);
        std::string xml(static_cast<std::size_t>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(archive.get(), st.index, 0);
        if (!f) throw WorkbookError("cannot read back the part " + part);
        auto got = zip_fread(f, xml.data(), xml.size());
        zip_fclose(f);
        if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) throw WorkbookError("cannot read back the part " + part);

        pugi::xml_document doc;
        // parse_declaration keeps the XML declaration as a node, so saving writes the original one
        // back; parse_default alone would drop it.
        if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_declaration))
            throw WorkbookError("cannot read back the part " + part);
        for (pugi::xml_node row : doc.child("worksheet").child("sheetData").children("row")) {
            for (pugi::xml_node c : row.children("c")) {
                // Infinities and not-a-number also leave here: save() wrote them as strings, so
                // they carry a type although their Cell is a number.
                if (c.attribute("t")) continue;  // text, not a number
                pugi::xml_node v = c.child("v");
                std::size_t r = 0, col = 0;
                if (!v || !parse_ref(c.attribute("r").value(), r, col)) continue;
                const Cell& cell = sheet.cell(r, col);
                if (cell.is_number()) v.text().set(cell_number_text(cell).c_str());
            }
        }
        struct Out : pugi::xml_writer {
            std::string s;
            void write(const void* data, size_t size) override { s.append(static_cast<const char*>(data), size); }
        } out;
        doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
        keep.push_back(std::move(out.s));
        // The final 0 leaves the bytes owned by keep; libzip must not free them.
        zip_source_t* src = zip_source_buffer(archive.get(), keep.back().data(), keep.back().size(), 0);
        if (!src || zip_file_replace(archive.get(), st.index, src, ZIP_FL_ENC_UTF_8) != 0) {
            // A successful replace hands the source to the archive; after a failed one it is still
            // ours to free.
            if (src) zip_source_free(src);
            throw WorkbookError("cannot store the numbers of sheet " + sheet.title());
        }
    }
    // The replacements are written out only now. On failure the archive stays open, so its error
    // text can still be read and the deleter then discards it.
    if (zip_close(archive.get()) != 0) {
        std::string why = zip_strerror(archive.get());
        throw WorkbookError("cannot store the numbers exactly: " + why);
    }
    // A successful close has already freed the handle, so the deleter must not see it again.
    archive.release();
}

struct TempFile {
    std::string path;
    ~TempFile() {
        if (!path.empty()) std::remove(path.c_str());
    }
};

}  // namespace

Sheet& Workbook::add_sheet(const std::string& title) {
    check_title(title);
    if (has_sheet(title)) throw WorkbookError("The workbook already has a sheet '" + title + "'");
    // Each sheet has its own allocation, so references handed out earlier survive the growth of
    // the vector. They end when remove_sheet drops that sheet.
    sheets_.push_back(std::make_unique<Sheet>(title));
    return *sheets_.back();
}

Sheet& Workbook::sheet(const std::string& title) {
    if (Sheet* s = find(title)) return *s;
    return add_sheet(title);
}

void Workbook::remove_sheet(const std::string& title) {
    std::erase_if(sheets_, [&](const auto& s) { return s->title() == title; });
}

void Workbook::save(const std::string& path) const {
    namespace fs = std::filesystem;
    auto fail = [&](const std::string& why) { return WorkbookError("Cannot write " + path + ": " + why); };
    if (sheets_.empty()) throw fail("the workbook has no sheet");

    fs::path target(path);
    // Staying in the target's directory keeps the final rename within one file system, and the
    // process id keeps two processes from sharing a temporary file.
    TempFile temp{(target.parent_path() / ("." + target.filename().string() + ".partial-" + std::to_string(getpid())))
                      .string()};
    {
        // Checked here so the reason reaches the message, not the library's log.
        errno = 0;
        FILE* probe = std::fopen(temp.path.c_str(), "wb");
        if (!probe) {
            std::string why = std::strerror(errno);
            // Nothing was opened under this name, so TempFile must not try to remove it.
            temp.path.clear();
            throw fail(why);
        }
        std::fclose(probe);
    }
    lxw_workbook* wb = workbook_new(temp.path.c_str());
    if (!wb) throw fail("the library could not start the workbook");
    try {
        for (const auto& sheet : sheets_) {
            lxw_worksheet* ws = workbook_add_worksheet(wb, sheet->title().c_str());
            if (!ws) throw fail("the sheet title '" + sheet->title() + "' was refused");
            for (const auto& [at, cell] : sheet->cells()) {
                auto row = static_cast<lxw_row_t>(at.first - 1);
                auto col = static_cast<lxw_col_t>(at.second - 1);
                // Stays at no error for an empty cell, which writes nothing.
                lxw_error e = LXW_NO_ERROR;
                if (cell.is_number()) {
                    double x = cell.number();
                    // The file format has no infinities or not-a-number; keep them readable.
                    e = std::isfinite(x) ? worksheet_write_number(ws, row, col, x, nullptr)
                                         : worksheet_write_string(ws, row, col, shortest(x).c_str(), nullptr);
                } else if (cell.kind() == Cell::Kind::text) {
                    e = worksheet_write_string(ws, row, col, cell.text().c_str(), nullptr);
                }
                if (e != LXW_NO_ERROR)
                    throw fail("cell " + std::to_string(at.first) + "," + std::to_string(at.second) + " of sheet " +
                               sheet->title() + ": " + lxw_strerror(e));
            }
            for (const auto& image : sheet->images()) {
                lxw_error e = worksheet_insert_image_buffer(
                    ws, static_cast<lxw_row_t>(image.row - 1), static_cast<lxw_col_t>(image.column - 1),
                    reinterpret_cast<const unsigned char*>(image.png.data()), image.png.size());
                if (e != LXW_NO_ERROR) throw fail("an image of sheet " + sheet->title() + ": " + lxw_strerror(e));
            }
        }
    } catch (...) {
        // Closing is what frees the library's workbook. Whatever it writes on the way is removed
        // with the temporary file as the exception leaves.
        workbook_close(wb);
        throw;
    }
    // Cleared so that a nonzero value after the close comes from the close and not from an earlier
    // call.
    errno = 0;
    lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR) {
        std::string why = lxw_strerror(e);
        if (errno != 0) why += " (" + std::string(std::strerror(errno)) + ")";
        throw fail(why);
    }
    try {
        write_exact_numbers(temp.path, sheets_);
    } catch (const WorkbookError& err) {
        // Wrapped again so that the message also names the target path, which the second pass does
        // not know.
        throw fail(err.what());
    }
    std::error_code ec;
    fs::rename(temp.path, target, ec);
    if (ec) throw fail(ec.message());
    // The file now bears its final name, so there is nothing left to remove.
    temp.path.clear();
}

}  // namespace halvora::results
