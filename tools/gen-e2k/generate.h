// Writes a large, deterministic ETABS text model in the line shapes of real
// exports: a square plan of grid points with beams, columns, floors and
// perimeter walls, repeated over many storeys with their assignments and loads.
#pragma once

#include <cstdint>
#include <string>

namespace halvora::gen_e2k {

struct Options {
    int storeys = 40;
    int grid = 65;  // points per side of the plan
};

// Defaults give about 100 MB. Returns the number of bytes written; throws
// std::runtime_error naming the path when it cannot be written.
std::uint64_t write_model(const std::string& path, const Options& options = {});

}  // namespace halvora::gen_e2k
