/*
 * Builds the convex outline of plan points as a closed ring and measures a point's distance to it
 * edge by edge, so the repeated last vertex is what supplies the closing edge.
 */
#include <algorithm>
#include <cmath>

#include "structure/detail.h"

namespace halvora::structure::detail {

namespace {

// Positive when o, a, b turn left, zero when they lie on one line.
double cross(PlanPoint o, PlanPoint a, PlanPoint b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

double distance_to_segment(PlanPoint p, PlanPoint a, PlanPoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    // Beyond an end, the nearest point is that end: from (7, 4) to the segment (0, 0)-(4, 0), t is
    // 28/16 = 1.75, clamped to 1, and the distance is 5.
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

}  // namespace

// Monotone chain; points on a hull edge are dropped, so collinear sets leave
// fewer than three vertices.
std::vector<PlanPoint> hull_outline(std::vector<PlanPoint> points) {
    std::sort(points.begin(), points.end(),
              [](PlanPoint a, PlanPoint b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // std::unique removes neighbours only, so it relies on the sort above.
    points.erase(std::unique(points.begin(), points.end(),
                             [](PlanPoint a, PlanPoint b) { return a.x == b.x && a.y == b.y; }),
                 points.end());
    if (points.size() < 3) return {};
    std::vector<PlanPoint> hull(2 * points.size());
    std::size_t k = 0;
    for (const auto& p : points) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0.0) --k;
        hull[k++] = p;
    }
    // The return pass starts at the second-last point; lower stops it from popping vertices of the
    // finished first chain.
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0) --k;
        hull[k++] = points[i];
    }
    hull.resize(k);  // closed: the first vertex is repeated last
    // A ring with area needs three vertices plus the repeated one; collinear points end as first,
    // last, first.
    if (hull.size() < 4) return {};
    return hull;
}

double distance_to_outline(PlanPoint p, const std::vector<PlanPoint>& outline) {
    // Stays infinite when the outline has no edge.
    double best = INFINITY;
    for (std::size_t i = 0; i + 1 < outline.size(); ++i)
        best = std::min(best, distance_to_segment(p, outline[i], outline[i + 1]));
    return best;
}

}  // namespace halvora::structure::detail
