// Internals of the structure tasks; not part of the library's interface.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace halvora::structure::detail {

struct Vertex {
    double x = 0.0, y = 0.0, z = 0.0;
};
struct PlanPoint {
    double x = 0.0, y = 0.0;
};

// int(i / n * scale): the quotient first, then the product, truncated.
int progress_value(std::size_t i, std::size_t n, int scale);

// A decimal text as a number; throws naming the text when it is not one.
double float_of(std::string_view text);

// The text a missing key reports: the key between single quotes.
std::string quoted(std::string_view key);

// " " -> "__", "-" -> "d", and "." -> "p" when dots is true.
std::string replace_name_chars(std::string_view name, bool dots);

// The closed outline of the convex hull of points, first vertex repeated last;
// empty when the points do not span an area (fewer than three off one line).
std::vector<PlanPoint> hull_outline(std::vector<PlanPoint> points);

// Sections an assign names that the model lacks: each is reported once, at
// its first assign, and its assigns are left out instead of ending the task.
class MissingSections {
public:
    MissingSections(const char* property, const char* assigns) : property_(property), assigns_(assigns) {}
    void skip(const std::string& section, const std::string& assign);

private:
    const char* property_;
    const char* assigns_;
    std::set<std::string> reported_;
};

// Least plan distance from p to the polyline through outline.
double distance_to_outline(PlanPoint p, const std::vector<PlanPoint>& outline);

}  // namespace halvora::structure::detail
