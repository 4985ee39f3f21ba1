/*
 * Reads an xlsx zip package in two stages. Workbook::open follows the package relationships to the
 * workbook part, records each sheet's name and part, and loads the shared strings; Workbook::sheet
 * then parses one worksheet per call and turns its cells into CellValues. Both work through Impl,
 * which owns the zip handle and reports malformed input by throwing WorkbookError with the path.
 * The finished Sheet holds rows sorted by number and cells sorted by column, without repeats,
 * because cell() and row() find them by binary search.
 */
#include "conversion/xlsx.h"

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "text/ascii.h"
#include "text/utf8.h"

namespace halvora::conversion::xlsx {

namespace {

// Compared with the end of a relationship type, so one constant matches whichever namespace URI
// stands in front of it.
constexpr std::string_view kOfficeDocument = "/officeDocument";
constexpr std::string_view kSharedStrings = "/sharedStrings";
constexpr std::string_view kRelNamespaces[] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "http://purl.oclc.org/ooxml/officeDocument/relationships",
};

// Drops a namespace prefix, so "x:row" and "row" both give "row". Elements are matched this way
// throughout because a file may bind its namespaces to any prefix.
std::string_view local_name(const char* name) {
    std::string_view n(name);
    auto colon = n.find(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

bool is(const pugi::xml_node& node, std::string_view local) {
    return node.type() == pugi::node_element && local_name(node.name()) == local;
}

// Gives a null node when nothing matches. Iterating over the children of a null node does nothing,
// so callers can chain on the result without a check: a worksheet without sheetData simply has no
// rows.
pugi::xml_node child(const pugi::xml_node& parent, std::string_view local) {
    for (auto c : parent.children())
        if (is(c, local)) return c;
    return {};
}

// The first attribute with this local name wins, whatever its prefix. Where the prefix matters, as
// for a sheet's r:id, the caller has to check the namespace itself.
pugi::xml_attribute attribute(const pugi::xml_node& node, std::string_view local) {
    for (auto a : node.attributes())
        if (local_name(a.name()) == local) return a;
    return {};
}

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Expands the _xHHHH_ escapes with which the format writes control characters.
std::string unescape(std::string_view s) {
    if (s.find("_x") == std::string_view::npos) return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        unsigned code = 0;
        // An escape takes seven characters, so the closing underscore sits at i + 6 and must lie
        // inside the string before it is read.
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
            auto hex = s.substr(i + 2, 4);
            auto [p, ec] = std::from_chars(hex.data(), hex.data() + 4, code, 16);
            // from_chars stops quietly at the first character that is not a hex digit, so the end
            // pointer must be checked too: "_x00G1_" parses only "00" and is left as literal text.
            if (ec == std::errc{} && p == hex.data() + 4) {
                text::append_utf8(out, code);
                // Skipping the whole escape keeps its result from being read again:
                // "_x005F_x000D_" gives "_" and then the plain text "x000D_", that is the literal
                // "_x000D_" and not a carriage return.
                i += 7;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

// Text of a shared or inline string item: plain <t>, or the <t> of every rich
// text run joined; phonetic runs (<rPh>) are readings, not content.
std::string string_item(const pugi::xml_node& item) {
    std::string text;
    for (auto c : item.children()) {
        if (is(c, "t")) {
            text += c.text().get();
        } else if (is(c, "r")) {
            for (auto t : c.children())
                if (is(t, "t")) text += t.text().get();
        }
    }
    // Unescaping happens once, after the runs are joined.
    return unescape(text);
}

std::string trim(std::string_view s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

// A stored number: whole when written without point or exponent ("20"),
// real otherwise ("20.0", "1E-007").
std::optional<CellValue> parse_stored_number(std::string_view raw) {
    std::string s = trim(raw);
    std::string_view v(s);
    // from_chars does not accept a leading plus sign, so it is removed first.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return std::nullopt;
    const char* first = v.data();
    const char* last = v.data() + v.size();
    // A point, an exponent or the letters of "inf" and "nan" rule out the integer path; "20"
    // becomes an integer, while "20.0" goes straight to the double.
    if (v.find_first_of(".eEnNiI") == std::string_view::npos) {
        std::int64_t i = 0;
        auto [p, ec] = std::from_chars(first, last, i);
        // Digits that overflow 64 bits fail here and fall through to the double below, so
        // "9223372036854775808" is still read, as a real.
        if (ec == std::errc{} && p == last) return CellValue(i);
    }
    double d = 0.0;
    // The whole text must be consumed and the value must fit a double; "12abc" and "1E999" both
    // give nullopt.
    auto [p, ec] = std::from_chars(first, last, d);
    if (ec == std::errc{} && p == last) return CellValue(d);
    return std::nullopt;
}

// "B12" -> column 2, row 12; false when the reference is not one cell.
bool parse_reference(std::string_view ref, std::size_t& column, std::size_t& row) {
    std::size_t i = 0, c = 0, r = 0;
    while (i < ref.size() && ref[i] == '$') ++i;
    std::size_t letters = 0;
    for (; i < ref.size() && text::is_ascii_letter(ref[i]); ++i, ++letters) {
        // Letters are base 26 digits running from 1 to 26, with no zero: "AB" gives 1, then 1 * 26
        // + 2 = 28. column_name is the inverse.
        c = c * 26 + static_cast<std::size_t>(text::to_upper_ascii(ref[i]) - 'A' + 1);
        // The count is raised after the body, so this rejects the fourth letter. Three letters can
        // still exceed the last column XFD (16384), which the caller has to check.
        if (letters >= 3) return false;
    }
    while (i < ref.size() && ref[i] == '$') ++i;
    std::size_t digits = 0;
    for (; i < ref.size() && ref[i] >= '0' && ref[i] <= '9'; ++i, ++digits) {
        r = r * 10 + static_cast<std::size_t>(ref[i] - '0');
        // Rejects the eighth digit, which keeps r below ten million and free of overflow before
        // the row limit is tested.
        if (digits >= 7) return false;
    }
    // Leftover characters reject the reference, so the range "A1:B2" fails at the colon. The
    // outputs are written only after this test and keep their old values on failure.
    if (i != ref.size() || letters == 0 || digits == 0 || c == 0 || r == 0 || r > 1048576) return false;
    column = c;
    row = r;
    return true;
}

struct Relationship {
    std::string id;
    std::string type;
    std::string target;  // resolved part name, no leading '/'
};

// Resolves a relationship target against the folder of the part that holds it.
std::string resolve(std::string_view source_part, std::string_view target) {
    // A target with a leading slash starts at the package root and leaves base empty; others start
    // in the source part's folder. From "xl/workbook.xml", "worksheets/sheet1.xml" becomes
    // "xl/worksheets/sheet1.xml" and "/xl/a.xml" becomes "xl/a.xml".
    std::string base;
    if (!target.empty() && target.front() == '/') {
        target.remove_prefix(1);
    } else {
        auto slash = source_part.rfind('/');
        if (slash != std::string_view::npos) base = std::string(source_part.substr(0, slash));
    }
    std::vector<std::string> parts;
    auto push = [&](std::string_view path) {
        std::size_t start = 0;
        // The last segment has no separator after it; end is then path.size(), and start moves one
        // past that to end the loop. An empty path yields one empty segment, which is dropped.
        while (start <= path.size()) {
            auto end = path.find_first_of("/\\", start);
            if (end == std::string_view::npos) end = path.size();
            auto seg = path.substr(start, end - start);
            if (seg == "..") {
                // A ".." at the root is ignored, so the result cannot climb out of the package:
                // "../../a.xml" from "xl/workbook.xml" gives "a.xml".
                if (!parts.empty()) parts.pop_back();
            } else if (!seg.empty() && seg != ".") {
                parts.emplace_back(seg);
            }
            start = end + 1;
        }
    };
    push(base);
    push(target);
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += '/';
        out += p;
    }
    return out;
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". An empty part name gives "_rels/.rels",
// the package's own list, which is how open asks for it.
std::string rels_part_of(std::string_view part) {
    auto slash = part.rfind('/');
    if (slash == std::string_view::npos) return fmt::format("_rels/{}.rels", part);
    return fmt::format("{}/_rels/{}.rels", part.substr(0, slash), part.substr(slash + 1));
}

// The namespace URI bound to prefix at node, looked up through its ancestors.
std::string_view namespace_of(pugi::xml_node node, std::string_view prefix) {
    // The nearest declaration wins, since the walk starts at the node itself. The returned view
    // points into the XML document and is valid only as long as that document; an unbound prefix
    // gives an empty view.
    std::string decl = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
    for (; node; node = node.parent()) {
        if (auto a = node.attribute(decl.c_str())) return a.value();
    }
    return {};
}

}  // namespace

std::string column_name(std::size_t column) {
    std::string s;
    while (column > 0) {
        // Shifts the digits from 1..26 to 0..25 before each division. For 28: 27 gives 'B' and
        // leaves 1, then 0 gives 'A', so the name is "AB". Without the shift, 26 would not give
        // "Z". Column 0 gives an empty string.
        --column;
        s.insert(s.begin(), static_cast<char>('A' + column % 26));
        column /= 26;
    }
    return s;
}

// ---- Sheet -----------------------------------------------------------------

const CellValue& Sheet::cell(std::size_t row, std::size_t column) const {
    // Shared by every miss, so a reference can be returned even when nothing is stored. A
    // reference to a stored cell points into this sheet and must not outlive it.
    static const CellValue empty;
    auto r = std::lower_bound(rows_.begin(), rows_.end(), row,
                              [](const StoredRow& a, std::size_t n) { return a.number < n; });
    if (r == rows_.end() || r->number != row) return empty;
    auto c = std::lower_bound(r->cells.begin(), r->cells.end(), column,
                              [](const auto& a, std::size_t n) { return a.first < n; });
    if (c == r->cells.end() || c->first != column) return empty;
    return c->second;
}

Row Sheet::row(std::size_t row) const {
    // Every row gets the width of the whole sheet, so rows line up whatever they store. An absent
    // row comes back with no value filled in, and column - 1 stays in range because last_column_
    // is the maximum over all stored cells.
    Row out(last_column_);
    auto r = std::lower_bound(rows_.begin(), rows_.end(), row,
                              [](const StoredRow& a, std::size_t n) { return a.number < n; });
    if (r != rows_.end() && r->number == row)
        for (const auto& [column, value] : r->cells) out[column - 1] = value;
    return out;
}

// ---- Workbook --------------------------------------------------------------

struct Workbook::Impl {
    std::string path;
    Limits limits;
    zip_t* zip = nullptr;
    std::vector<std::string> shared_strings;
    bool has_shared_strings = false;
    std::vector<std::pair<std::string, std::string>> sheets;  // name, part

    // The handle is still null when zip_open failed, and fail then unwinds through here.
    // Discarding closes the archive without writing anything back.
    ~Impl() {
        if (zip) zip_discard(zip);
    }

    [[noreturn]] void fail(std::string_view what) const {
        throw WorkbookError(fmt::format("Ground workbook '{}': {}", path, what));
    }

    bool has_part(const std::string& part) const {
        // Part names are looked up without regard to case, here and in read_part, so a
        // relationship target may differ in case from the zip entry.
        return zip_name_locate(zip, part.c_str(), ZIP_FL_NOCASE) >= 0;
    }

    std::string read_part(const std::string& part) const {
        zip_int64_t index = zip_name_locate(zip, part.c_str(), ZIP_FL_NOCASE);
        if (index < 0) fail(fmt::format("the part {} is missing from the package", part));
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            fail(fmt::format("cannot read the size of the part {}", part));
        // Tested on the declared size before the buffer is allocated, so an oversized part costs
        // no memory. With the default limit, 268435456 bytes still pass.
        if (st.size > limits.max_part_bytes)
            fail(fmt::format("the part {} unpacks to {} bytes, more than the {} bytes allowed; refusing it",
                             part, st.size, limits.max_part_bytes));
        zip_file_t* f = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0);
        if (!f) fail(fmt::format("cannot open the part {}: {}", part, zip_strerror(zip)));
        std::string data(static_cast<std::size_t>(st.size), '\0');
        zip_int64_t got = data.empty() ? 0 : zip_fread(f, data.data(), st.size);
        // The error text belongs to the file handle, so it is copied before zip_fclose; the handle
        // is closed before either failure below can throw.
        std::string error = got < 0 ? zip_file_strerror(f) : "";
        zip_fclose(f);
        if (got < 0) fail(fmt::format("the part {} is damaged: {}", part, error));
        if (static_cast<zip_uint64_t>(got) != st.size)
            fail(fmt::format("the part {} is truncated ({} of {} bytes)", part, got, st.size));
        return data;
    }

    void parse_xml(pugi::xml_document& doc, const std::string& data, const std::string& part,
                   std::string_view what) const {
        // load_buffer copies the data, so callers may pass a temporary. The whitespace flag keeps
        // text that is only blanks when it is an element's sole content; without it, a string item
        // holding a single space would read as empty.
        auto result = doc.load_buffer(data.data(), data.size(),
                                      pugi::parse_default | pugi::parse_ws_pcdata_single);
        if (!result)
            fail(fmt::format("{} ({}) is malformed: {} at byte {}", what, part, result.description(),
                             result.offset));
    }

    std::vector<Relationship> relationships(const std::string& source_part, bool required) const {
        std::string rels = rels_part_of(source_part);
        std::vector<Relationship> out;
        // Only the package list is required. For the workbook part a missing list reads as empty,
        // and open then fails at the first sheet whose id it cannot find.
        if (!has_part(rels)) {
            if (required) fail(fmt::format("the part {} is missing from the package", rels));
            return out;
        }
        pugi::xml_document doc;
        parse_xml(doc, read_part(rels), rels, "the relationship list");
        for (auto r : doc.document_element().children()) {
            if (!is(r, "Relationship")) continue;
            // An external target is an address outside the package, so it must not be resolved as
            // a part name.
            if (std::string_view(attribute(r, "TargetMode").value()) == "External") continue;
            out.push_back({attribute(r, "Id").value(), attribute(r, "Type").value(),
                           resolve(source_part, attribute(r, "Target").value())});
        }
        return out;
    }
};

// The constructor, moves and destructor are defined here because unique_ptr needs the complete
// Impl to destroy it; the header only declares that type.
Workbook::Workbook(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
Workbook::~Workbook() = default;

const std::string& Workbook::path() const { return impl_->path; }

std::vector<std::string> Workbook::sheet_names() const {
    std::vector<std::string> names;
    for (const auto& s : impl_->sheets) names.push_back(s.first);
    return names;
}

Workbook Workbook::open(const std::string& path, Limits limits) {
    // Created before anything can fail, so that fail can name the path and any throw below
    // releases the zip handle through the destructor.
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->limits = limits;

    int code = 0;
    impl->zip = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!impl->zip) {
        if (code == ZIP_ER_NOENT) impl->fail("no such file");
        if (code == ZIP_ER_NOZIP) impl->fail("not an xlsx workbook (the file is not a zip archive)");
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        // Copied into a string before zip_error_fini releases the error object that owns the text.
        std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        impl->fail(fmt::format("cannot open it: {}", message));
    }

    // The package relationships name the workbook part; its own relationships
    // name the sheets and the shared strings. Producers differ in ids and
    // targets, so nothing is assumed about either.
    std::string workbook_part;
    if (!impl->has_part("_rels/.rels"))
        impl->fail("not an xlsx workbook (the package has no _rels/.rels)");
    // There is no break, so the last matching relationship wins if several are listed.
    for (const auto& r : impl->relationships("", true))
        if (ends_with(r.type, kOfficeDocument)) workbook_part = r.target;
    if (workbook_part.empty()) impl->fail("not an xlsx workbook (no office document in _rels/.rels)");

    pugi::xml_document doc;
    impl->parse_xml(doc, impl->read_part(workbook_part), workbook_part, "the workbook part");
    auto root = doc.document_element();
    if (!is(root, "workbook")) impl->fail(fmt::format("not an xlsx workbook ({} holds no workbook)", workbook_part));

    auto rels = impl->relationships(workbook_part, false);
    auto target_of = [&](std::string_view id) -> const Relationship* {
        for (const auto& r : rels)
            if (r.id == id) return &r;
        return nullptr;
    };

    for (auto s : child(root, "sheets").children()) {
        if (!is(s, "sheet")) continue;
        std::string name = attribute(s, "name").value();
        // The sheet's r:id: an "id" attribute in the relationships namespace,
        // whatever its prefix.
        std::string id;
        // An id in a known relationships namespace always replaces what was found before; one in
        // another namespace is taken only while id is empty. With a:id="7" and r:id="rId1" the
        // result is "rId1" in either order. An id without a prefix is skipped.
        for (auto a : s.attributes()) {
            std::string_view n(a.name());
            auto colon = n.find(':');
            if (colon == std::string_view::npos || n.substr(colon + 1) != "id") continue;
            auto uri = namespace_of(s, n.substr(0, colon));
            if (std::find(std::begin(kRelNamespaces), std::end(kRelNamespaces), uri) != std::end(kRelNamespaces) ||
                id.empty())
                id = a.value();
        }
        const Relationship* r = target_of(id);
        if (!r) impl->fail(fmt::format("the sheet '{}' has no part (relationship '{}' is not listed)", name, id));
        // The position in this list is the index that sheet() takes, in the same order as
        // sheet_names().
        impl->sheets.emplace_back(name, r->target);
    }

    for (const auto& r : rels) {
        if (!ends_with(r.type, kSharedStrings)) continue;
        pugi::xml_document sst;
        impl->parse_xml(sst, impl->read_part(r.target), r.target, "the shared strings");
        // Cells refer to these strings by position, so an item with empty text is still stored;
        // dropping it would shift every later index.
        for (auto si : sst.document_element().children())
            if (is(si, "si")) impl->shared_strings.push_back(string_item(si));
        // Lets sheet() tell a workbook without a shared string table from an index past the end of
        // one.
        impl->has_shared_strings = true;
        break;
    }
    return Workbook(std::move(impl));
}

// Reads rows and cells in document order while noting whether they ascend; sorting and merging run
// only when they do not. An index past the last sheet makes at() throw std::out_of_range, not
// WorkbookError.
Sheet Workbook::sheet(std::size_t index) const {
    // Plain references, not a structured binding: clang 14 (the fuzz build) cannot capture those.
    const std::string& name = impl_->sheets.at(index).first;
    const std::string& part = impl_->sheets.at(index).second;
    // Always throws, through fail. The code after each call relies on that, for example when it
    // indexes the shared strings or dereferences the parsed number.
    auto bad = [&](std::string_view ref, std::string_view what) {
        impl_->fail(fmt::format("sheet '{}' ({}) is malformed: cell {} {}", name, part, ref, what));
    };

    pugi::xml_document doc;
    impl_->parse_xml(doc, impl_->read_part(part), part, fmt::format("sheet '{}'", name));

    Sheet sheet;
    sheet.name_ = name;
    bool sorted = true;
    // Carries over from row to row: after row 5, a row element without a number becomes row 6.
    std::size_t row_number = 0;
    for (auto row : child(doc.document_element(), "sheetData").children()) {
        if (!is(row, "row")) continue;
        // Without r a row follows the previous one, unless its first cell's
        // reference says where it stands.
        bool row_from_cells = false;
        if (auto r = attribute(row, "r")) {
            std::size_t n = 0;
            std::string_view text(r.value());
            auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
            if (ec != std::errc{} || p != text.data() + text.size() || n == 0 || n > 1048576)
                impl_->fail(fmt::format("sheet '{}' ({}) is malformed: row number '{}'", name, part, text));
            row_number = n;
        } else {
            ++row_number;
            row_from_cells = true;
            if (row_number > 1048576)
                impl_->fail(fmt::format("sheet '{}' ({}) is malformed: a row follows the sheet's last row 1048576",
                                        name, part));
        }
        Sheet::StoredRow stored{row_number, {}};
        bool cells_sorted = true;
        // Restarts for each row and then follows the last cell, so a cell without a reference
        // after "C4" lands in column D.
        std::size_t column = 0;
        for (auto c : row.children()) {
            if (!is(c, "c")) continue;
            std::string ref;
            if (auto r = attribute(c, "r")) {
                ref = r.value();
                std::size_t ref_row = 0;
                if (!parse_reference(ref, column, ref_row) || column > 16384)
                    impl_->fail(fmt::format("sheet '{}' ({}) is malformed: cell reference '{}' in row {}", name,
                                            part, ref, row_number));
                // Only the first cell may move an unnumbered row, and only forward: after row 5
                // the row counts as 6, and a first cell "C9" makes it row 9. Anything else that
                // disagrees fails below.
                if (row_from_cells && stored.cells.empty() && ref_row >= row_number) {
                    row_number = ref_row;
                    stored.number = ref_row;
                }
                if (ref_row != row_number) bad(ref, fmt::format("stands in row {}", row_number));
            } else {
                // Bounded like a reference, or a row of bare cells could ask
                // for any width.
                if (++column > 16384)
                    impl_->fail(fmt::format("sheet '{}' ({}) is malformed: row {} has a cell past column XFD", name,
                                            part, row_number));
                // Built only so that error messages can name the cell.
                ref = column_name(column) + std::to_string(row_number);
            }

            std::string_view type = attribute(c, "t").value();
            // Stays as constructed when the cell has no value element. The cell is stored even so
            // and counts toward the sheet's extent.
            CellValue value;
            if (type == "inlineStr") {
                if (auto is = child(c, "is")) value = CellValue(string_item(is));
            } else if (auto v = child(c, "v")) {
                std::string_view text = v.text().get();
                if (type == "s") {
                    std::size_t i = 0;
                    std::string t = trim(text);
                    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), i);
                    // Indexes count from 0, so with three strings "2" is the last valid one. An
                    // empty or partly numeric text fails here as well.
                    if (ec != std::errc{} || p != t.data() + t.size() || i >= impl_->shared_strings.size())
                        bad(ref, impl_->has_shared_strings
                                     ? fmt::format("names shared string '{}' of {}", text,
                                                   impl_->shared_strings.size())
                                     : std::string("names a shared string, but the workbook has none"));
                    value = CellValue(impl_->shared_strings[i]);
                } else if (type == "b") {
                    std::string t = trim(text);
                    if (t == "1" || t == "true") value = CellValue(true);
                    else if (t == "0" || t == "false") value = CellValue(false);
                    else bad(ref, fmt::format("holds '{}' as a truth value", text));
                } else if (type == "str" || type == "e" || type == "d") {
                    // Formula text results, error codes (#N/A) and ISO dates stay text.
                    value = CellValue(unescape(text));
                } else if ((type.empty() || type == "n") && trim(text).empty()) {
                    // an empty cached value: no value
                } else if (type.empty() || type == "n") {
                    auto n = parse_stored_number(text);
                    if (!n) bad(ref, fmt::format("holds '{}' as a number", text));
                    value = *n;
                } else {
                    bad(ref, fmt::format("has the unknown type '{}'", type));
                }
            }
            // While the order holds, the last cell has the highest column, so comparing with it
            // alone finds both disorder and repeats.
            if (!stored.cells.empty() && stored.cells.back().first >= column) cells_sorted = false;
            stored.cells.emplace_back(column, std::move(value));
            sheet.last_column_ = std::max(sheet.last_column_, column);
        }
        // Such a row leaves the sheet's extent alone, but row_number has already advanced, so a
        // following unnumbered row still counts from it.
        if (stored.cells.empty()) continue;  // a row element alone stores no cell
        if (!cells_sorted) {
            // Last writer wins for a repeated reference, as in a row read in order.
            std::stable_sort(stored.cells.begin(), stored.cells.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            std::vector<std::pair<std::size_t, CellValue>> unique;
            for (auto& cell : stored.cells) {
                // The stable sort kept repeats in document order, so overwriting leaves the later
                // one: A1 = 1 followed by A1 = 2 ends as 2.
                if (!unique.empty() && unique.back().first == cell.first) unique.back() = std::move(cell);
                else unique.push_back(std::move(cell));
            }
            stored.cells = std::move(unique);
        }
        // An equal number counts as unsorted too, because two row elements with the same number
        // must be merged.
        if (!sheet.rows_.empty() && sheet.rows_.back().number >= row_number) sorted = false;
        sheet.last_row_ = std::max(sheet.last_row_, row_number);
        sheet.rows_.push_back(std::move(stored));
    }
    if (!sorted) {
        // Stable, so that of two elements for the same row the later one is merged second and its
        // cells win.
        std::stable_sort(sheet.rows_.begin(), sheet.rows_.end(),
                         [](const auto& a, const auto& b) { return a.number < b.number; });
        std::vector<Sheet::StoredRow> merged;
        for (auto& r : sheet.rows_) {
            if (!merged.empty() && merged.back().number == r.number) {
                for (auto& cell : r.cells) {
                    auto& cells = merged.back().cells;
                    auto at = std::lower_bound(cells.begin(), cells.end(), cell.first,
                                               [](const auto& a, std::size_t n) { return a.first < n; });
                    // Inserting at the lower bound keeps the merged row sorted by column, as
                    // cell() requires. The extents need no update, since merging adds no new row
                    // or column.
                    if (at != cells.end() && at->first == cell.first) at->second = std::move(cell.second);
                    else cells.insert(at, std::move(cell));
                }
            } else {
                merged.push_back(std::move(r));
            }
        }
        sheet.rows_ = std::move(merged);
    }
    return sheet;
}

}  // namespace halvora::conversion::xlsx
