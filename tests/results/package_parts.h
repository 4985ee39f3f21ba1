// Reads parts of a saved xlsx package, for checks the cell reader does not make.
#pragma once

#include <zip.h>

#include <string>
#include <vector>

// Returns an empty string both when the archive cannot be opened and when it lacks the part, so
// count_of on the result gives 0.
inline std::string zip_part(const std::string& file, const std::string& part) {
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &err);
    if (!z) return {};
    std::string out;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z, part.c_str(), 0, &st) == 0) {
        // st.size is the uncompressed size, so the buffer fits the whole part.
        out.resize(st.size);
        zip_file_t* f = zip_fopen_index(z, st.index, 0);
        zip_fread(f, out.data(), out.size());
        zip_fclose(f);
    }
    // Closes the archive without writing anything back.
    zip_discard(z);
    return out;
}

inline std::vector<std::string> zip_names(const std::string& file) {
    int err = 0;
    std::vector<std::string> out;
    zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &err);
    if (!z) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) out.emplace_back(zip_get_name(z, i, 0));
    zip_discard(z);
    return out;
}

// The search resumes one character after each hit, so overlapping matches count: "aa" occurs twice
// in "aaa".
inline std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}
