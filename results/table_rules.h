// The arithmetic of the pile and raft tables, apart from their TERVANO calls.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace halvora::results {

// The first node of largest absolute value; its value keeps its sign.
// Throws std::runtime_error for an empty list.
struct Extreme {
    std::size_t index = 0;
    double value = 0;
};
Extreme extreme_of(const std::vector<double>& values);

// |z[index] - z[0]|: the depth below the first node, never negative. Throws
// std::runtime_error when z has no such node.
double depth_of(const std::vector<double>& z, std::size_t index);

// sum(N) / |sum(Uz)|: the numerator keeps its sign; nothing when the Uz sum
// is zero.
std::optional<double> kz_avg(const std::vector<double>& n, const std::vector<double>& uz);

// 100 * done / total, truncated toward zero.
int progress_of(std::size_t done, std::size_t total);

}  // namespace halvora::results
