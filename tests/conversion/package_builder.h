// Builds a zip package from in-memory parts, for workbooks no writer produces.
#pragma once

#include <zip.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace halvora::testing {

using Parts = std::vector<std::pair<std::string, std::string>>;  // name, content

// Later parts replace earlier ones of the same name, so a caller can append a part to a ready list
// to override it.
inline void write_package(const std::filesystem::path& path, const Parts& parts) {
    int code = 0;
    zip_t* zip = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) throw std::runtime_error("cannot create " + path.string());
    for (const auto& [name, content] : parts) {
        // The final 0 tells libzip not to take over the memory. It reads the bytes only in
        // zip_close, so parts must stay alive and unchanged until then.
        zip_source_t* src = zip_source_buffer(zip, content.data(), content.size(), 0);
        if (!src || zip_file_add(zip, name.c_str(), src, ZIP_FL_OVERWRITE) < 0) {
            // libzip owns the source only once zip_file_add has succeeded; after a failure it must
            // be freed here.
            if (src) zip_source_free(src);
            zip_discard(zip);
            throw std::runtime_error("cannot add " + name);
        }
    }
    if (zip_close(zip) != 0) {
        // A failed zip_close leaves the archive open, so it still has to be discarded.
        zip_discard(zip);
        throw std::runtime_error("cannot write " + path.string());
    }
}

// The smallest package a reader accepts: one sheet whose XML is given.
inline Parts minimal_package(const std::string& sheet_xml, const std::string& shared_strings = "") {
    // The sheet is found in steps: .rels leads to workbook.xml, whose r:id "rId1" is resolved in
    // workbook.xml.rels to worksheets/sheet1.xml. Changing an id or a path in one part means
    // changing it in the other.
    Parts parts = {
        {"_rels/.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
         R"(</Relationships>)"},
        {"xl/workbook.xml",
         R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
         R"(<sheets><sheet name="soil parameters" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         std::string(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                     R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)") +
             (shared_strings.empty()
                  ? ""
                  : R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)") +
             "</Relationships>"},
        {"xl/worksheets/sheet1.xml", sheet_xml},
    };
    // The same condition adds the rId2 relationship above, so the link and its part appear
    // together or not at all.
    if (!shared_strings.empty()) parts.emplace_back("xl/sharedStrings.xml", shared_strings);
    return parts;
}

inline std::string sheet_xml(const std::string& sheet_data) {
    // sheet_data goes in as it is, so it must already be row elements with escaped text.
    return R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
           sheet_data + "</sheetData></worksheet>";
}

}  // namespace halvora::testing
