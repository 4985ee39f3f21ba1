// Piecewise-cubic C1 interpolation of scattered plan data (Clough-Tocher on a
// Delaunay triangulation) and the linear filling of gaps in a series.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvora::results {

// The points cannot carry a triangulation: fewer than three, or all on one line.
class TriangulationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Not-a-number between present values becomes the straight line between the
// nearest present neighbours, the values taken as equally spaced; before the
// first and after the last present value the nearest present value is
// repeated. Present values are unchanged.
std::vector<double> fill_gaps(std::vector<double> values);

class CloughTocher {
public:
    // Triangulates (x[k], y[k]) and estimates the gradient at each point.
    // Throws TriangulationError.
    CloughTocher(std::vector<double> x, std::vector<double> y, std::vector<double> values);

    // The interpolant at (x, y); not-a-number outside the triangulation. hint
    // is the triangle to start the search from; passing the last one found
    // makes neighbouring queries fast.
    double operator()(double x, double y, int& hint) const;

    std::size_t triangle_count() const { return simplices_.size() / 3; }
    // Vertex indexes of triangle t.
    const int* triangle(std::size_t t) const { return &simplices_[3 * t]; }

private:
    int locate(double x, double y, int hint, double c[3]) const;
    bool barycentric_inside(int t, double x, double y, double c[3], double eps) const;
    void barycentric(int t, double x, double y, double c[3]) const;
    void estimate_gradients();
    double evaluate(int t, const double c[3]) const;

    std::vector<double> points_;   // x0, y0, x1, y1, ...
    std::vector<double> values_;
    std::vector<double> grad_;     // dx0, dy0, dx1, dy1, ...
    std::vector<int> simplices_;   // three vertices per triangle
    std::vector<int> neighbors_;   // neighbors_[3t + k] is across from vertex k; -1 on the hull
    std::vector<double> transform_;  // per triangle: inverse 2x2 (4), then vertex 2 (2); NaN when flat
    double min_[2], max_[2];
};

// A regular grid of nx by ny points from the smallest to the largest x and y
// of the data, ends included; z[i * ny + j] belongs to (xs[i], ys[j]).
struct Grid {
    std::vector<double> xs, ys, z;
    std::size_t nx = 0, ny = 0;
    double at(std::size_t i, std::size_t j) const { return z[i * ny + j]; }
};

// Numbers in linspace's form: start + k * step, the last one exactly stop.
std::vector<double> linspace(double start, double stop, std::size_t n);

Grid interpolate_grid(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& values,
                      std::size_t nx = 100, std::size_t ny = 100);

}  // namespace halvora::results
