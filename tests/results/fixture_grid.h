// Reads a reference grid written by tools/gen-contour-grids.
#pragma once

#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

struct ReferenceGrid {
    std::vector<double> x, y, v, levels, z;  // z[i * 100 + j]
};

// At the end of the input the token stays empty, from_chars reports an invalid argument, and the
// function throws instead of returning 0.
inline double read_number(std::istream& in) {
    std::string t;
    in >> t;
    if (t == "nan") return std::numeric_limits<double>::quiet_NaN();
    double d = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
    // The whole token has to be consumed: "1.5x" parses as 1.5 but leaves p on the x, so it
    // throws.
    if (ec != std::errc() || p != t.data() + t.size()) throw std::runtime_error("bad number in fixture: " + t);
    return d;
}

inline ReferenceGrid read_reference_grid(const std::string& name) {
    std::ifstream in(std::string(HALVORA_SOURCE_DIR) + "/tests/results/fixtures/" + name);
    if (!in) throw std::runtime_error("missing fixture " + name);
    ReferenceGrid g;
    std::string word;
    std::size_t n = 0;
    in >> word >> n;
    for (std::size_t k = 0; k < n; ++k) {
        g.x.push_back(read_number(in));
        g.y.push_back(read_number(in));
        g.v.push_back(read_number(in));
    }
    in >> word >> n;
    for (std::size_t k = 0; k < n; ++k) g.levels.push_back(read_number(in));
    std::size_t nx = 0, ny = 0;
    in >> word >> nx >> ny;
    // The values are kept in file order, so the index z[i * 100 + j] holds only for a fixture
    // whose ny is 100.
    for (std::size_t k = 0; k < nx * ny; ++k) g.z.push_back(read_number(in));
    if (!in) throw std::runtime_error("truncated fixture " + name);
    return g;
}
