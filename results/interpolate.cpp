/*
 * Turns scattered points with values into a regular grid by piecewise cubic interpolation over a
 * Delaunay triangulation. The constructor of CloughTocher does the costly work in a fixed order:
 * Qhull's triangles and their neighbours, then a barycentric transform for each triangle, then a
 * gradient for each point. After that a look-up only reads this state: it locates the triangle
 * around a position and evaluates the patch there. interpolate_grid runs the look-up over all grid
 * nodes and passes the last triangle found along as a hint. Nodes for which no triangle is found
 * get NaN.
 */
#include "results/interpolate.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/file.h"

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

namespace halvora::results {
namespace {

// Stands for "no value" in results and, inside transform_, marks a triangle too flat to invert.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Point location tolerances: a point this close outside a triangle still
// counts as inside it, so grid points on the hull's edges get values.
constexpr double kEps = 100 * DBL_EPSILON;
// About 1.5e-8, against 2.2e-14 for kEps. locate() grants it only across an edge shared with a
// flat triangle.
const double kEpsBroad = std::sqrt(DBL_EPSILON);

}  // namespace

// Fills NaN runs linearly by index between the known values around them, and copies the nearest
// known value outward at both ends: {NaN, 2, NaN, NaN, 8, NaN} becomes {2, 2, 4, 6, 8, 8}.
std::vector<double> fill_gaps(std::vector<double> v) {
    const std::size_t n = v.size();
    std::size_t first = n;
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isnan(v[i])) {
            first = i;
            break;
        }
    // An empty list, or one of NaN only, comes back unchanged; the caller has to test for it.
    if (first == n) return v;
    for (std::size_t i = 0; i < first; ++i) v[i] = v[first];
    std::size_t last = first;
    // last is the index of the latest known value, so whatever lies between it and i is a gap.
    for (std::size_t i = first + 1; i < n; ++i) {
        if (std::isnan(v[i])) continue;
        for (std::size_t k = last + 1; k < i; ++k)
            v[k] = v[last] + (v[i] - v[last]) * static_cast<double>(k - last) / static_cast<double>(i - last);
        last = i;
    }
    for (std::size_t k = last + 1; k < n; ++k) v[k] = v[last];
    return v;
}

std::vector<double> linspace(double start, double stop, std::size_t n) {
    std::vector<double> out(n);
    if (n == 0) return out;
    if (n == 1) {
        out[0] = start;
        return out;
    }
    const double div = static_cast<double>(n - 1);
    const double step = (stop - start) / div;
    // A zero step means that start equals stop or that the division underflowed; scaling k first
    // keeps what it can of a tiny range.
    for (std::size_t k = 0; k < n; ++k)
        out[k] = step == 0 ? static_cast<double>(k) / div * (stop - start) + start : static_cast<double>(k) * step + start;
    // Rounding could leave the last value just beyond stop. Near 1e6 neighbouring doubles are
    // about 1e-10 apart, far more than kEps, so locate() would reject such a node as outside the
    // bounding box.
    out[n - 1] = stop;
    return out;
}

CloughTocher::CloughTocher(std::vector<double> x, std::vector<double> y, std::vector<double> values)
    : values_(std::move(values)) {
    const std::size_t n = x.size();
    if (y.size() != n || values_.size() != n) throw TriangulationError("the point and value lists differ in length");
    if (n < 3)
        throw TriangulationError("a triangulation needs at least three points, got " + std::to_string(n));
    points_.resize(2 * n);
    for (std::size_t k = 0; k < n; ++k) {
        points_[2 * k] = x[k];
        points_[2 * k + 1] = y[k];
    }
    min_[0] = *std::min_element(x.begin(), x.end());
    max_[0] = *std::max_element(x.begin(), x.end());
    min_[1] = *std::min_element(y.begin(), y.end());
    max_[1] = *std::max_element(y.begin(), y.end());

    // The options of the established scientific stack, so the same points give
    // the same triangles, even where cocircular points leave a choice.
    static std::mutex qhull_mutex;  // its memory pools are per run, but be safe with stdio
    std::lock_guard lock(qhull_mutex);
    platform::MessageFile messages;
    qhT qh_storage;
    qhT* qh = &qh_storage;
    // The qhT lies uninitialised on the stack, and Qhull needs it cleared before the first call.
    qh_zero(qh, messages.get());
    // "d" asks for the Delaunay triangulation and "Qt" for triangles throughout; the layout of
    // three vertices and three neighbours per triangle rests on the latter. The text is an array
    // because Qhull takes a writable string.
    char options[] = "qhull d Qbb Qc Qz Q12 Qt";
    std::vector<coordT> coords(points_.begin(), points_.end());
    // False tells Qhull that it does not own the coordinates; the vector frees them.
    int exitcode = qh_new_qhull(qh, 2, static_cast<int>(n), coords.data(), False, options, nullptr, messages.get());
    // Qhull's memory is released on this path as well, before either throw, long blocks first and
    // then the short ones.
    if (exitcode != 0) {
        qh_freeqhull(qh, !qh_ALL);
        int curlong = 0, totlong = 0;
        qh_memfreeshort(qh, &curlong, &totlong);
        std::string text = messages.text();
        if (text.find("QH6154") != std::string::npos || text.find("QH6214") != std::string::npos ||
            text.find("flat") != std::string::npos)
            throw TriangulationError("the points lie on one line");
        // Without a line end, eol is npos and substr takes the whole text.
        auto eol = text.find('\n');
        throw TriangulationError("the points cannot be triangulated (" + text.substr(0, eol) + ")");
    }

    // Qhull's facet ids have holes and also cover the upper hull, which is not part of the
    // triangulation. Numbering the lower facets in a pass of their own lets a triangle refer to a
    // neighbour that comes later in the list.
    std::unordered_map<unsigned, int> id_map;
    facetT* facet;
    int count = 0;
    FORALLfacets {
        if (!facet->upperdelaunay) id_map[facet->id] = count++;
    }
    simplices_.reserve(3 * static_cast<std::size_t>(count));
    neighbors_.reserve(3 * static_cast<std::size_t>(count));
    // Same order as the first pass, so a triangle's position in simplices_ matches its number in
    // id_map. Neighbour k lies opposite vertex k, as Qhull keeps it for simplicial facets;
    // locate() and evaluate() both depend on this.
    FORALLfacets {
        if (facet->upperdelaunay) continue;
        vertexT *vertex, **vertexp;
        FOREACHvertex_(facet->vertices) simplices_.push_back(qh_pointid(qh, vertex->point));
        facetT *neighbor, **neighborp;
        FOREACHneighbor_(facet) {
            // An upper facet is the outside of the hull and becomes -1.
            auto it = neighbor->upperdelaunay ? id_map.end() : id_map.find(neighbor->id);
            neighbors_.push_back(it == id_map.end() ? -1 : it->second);
        }
    }
    // Facet and vertex pointers die here; only the indexes copied above live on.
    qh_freeqhull(qh, !qh_ALL);
    int curlong = 0, totlong = 0;
    qh_memfreeshort(qh, &curlong, &totlong);
    if (simplices_.empty()) throw TriangulationError("the points lie on one line");

    const std::size_t nt = simplices_.size() / 3;
    // Six numbers per triangle: the inverse of the 2 x 2 edge matrix, then the third vertex as
    // origin. A triangle skipped below keeps its NaN.
    transform_.assign(6 * nt, kNaN);
    for (std::size_t t = 0; t < nt; ++t) {
        const double* p0 = &points_[2 * simplices_[3 * t]];
        const double* p1 = &points_[2 * simplices_[3 * t + 1]];
        const double* p2 = &points_[2 * simplices_[3 * t + 2]];
        double a = p0[0] - p2[0], b = p1[0] - p2[0];
        double c = p0[1] - p2[1], d = p1[1] - p2[1];
        double det = a * d - b * c;
        // norm and inv_norm are the largest column sums of the matrix and of its inverse; one over
        // their product is the reciprocal condition number, close to 0 for a sliver.
        double norm = std::max(std::fabs(a) + std::fabs(c), std::fabs(b) + std::fabs(d));
        double inv_norm = std::max(std::fabs(d) + std::fabs(c), std::fabs(b) + std::fabs(a)) / std::fabs(det);
        // Written as a negated >= so that a NaN counts as flat too.
        if (det == 0 || !(1.0 / (norm * inv_norm) >= kEps)) continue;  // a flat triangle
        double* T = &transform_[6 * t];
        T[0] = d / det;
        T[1] = -b / det;
        T[2] = -c / det;
        T[3] = a / det;
        T[4] = p2[0];
        T[5] = p2[1];
    }
    // Has to come after the triangles are stored, since the neighbours of each point are gathered
    // from them.
    estimate_gradients();
}

// For the triangle (1,0), (0,1), (0,0) the stored inverse is the identity, so the point (0.25,
// 0.25) gets the weights 0.25, 0.25 and 0.5. They add up to 1 by construction. A flat triangle
// yields NaN weights.
void CloughTocher::barycentric(int t, double x, double y, double c[3]) const {
    const double* T = &transform_[6 * static_cast<std::size_t>(t)];
    c[0] = T[0] * (x - T[4]) + T[1] * (y - T[5]);
    c[1] = T[2] * (x - T[4]) + T[3] * (y - T[5]);
    c[2] = 1.0 - c[0] - c[1];
}

bool CloughTocher::barycentric_inside(int t, double x, double y, double c[3], double eps) const {
    barycentric(t, x, y, c);
    // The negated test also turns NaN weights into "outside".
    for (int k = 0; k < 3; ++k)
        if (!(c[k] >= -eps && c[k] <= 1 + eps)) return false;
    return true;
}

// Directed walk from the hint; a flat triangle in the way falls back to
// trying every triangle.
int CloughTocher::locate(double x, double y, int hint, double c[3]) const {
    if (x < min_[0] - kEps || x > max_[0] + kEps || y < min_[1] - kEps || y > max_[1] + kEps) return -1;
    const int nt = static_cast<int>(triangle_count());
    // A hint out of range is no error; the walk then starts at triangle 0.
    int t = hint >= 0 && hint < nt ? hint : 0;
    // The limit stops a walk that rounding sends in circles: with 40 triangles it ends after 11
    // steps and the full scan below takes over.
    for (int cycle = 0; cycle < 1 + nt / 4; ++cycle) {
        if (std::isnan(transform_[6 * static_cast<std::size_t>(t)])) break;
        barycentric(t, x, y, c);
        int next = -2;
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            // A negative weight k puts the point beyond the edge opposite vertex k, which is the
            // edge shared with neighbour k.
            if (c[k] < -kEps) {
                next = neighbors_[3 * static_cast<std::size_t>(t) + k];
                break;
            }
            if (!(c[k] <= 1 + kEps)) inside = false;
        }
        // The hull is convex, so a point beyond one of its edges is in no triangle and needs no
        // scan.
        if (next == -1) return -1;  // beyond a hull edge
        if (next >= 0) {
            t = next;
            continue;
        }
        if (inside) return t;
        break;
    }
    for (int s = 0; s < nt; ++s) {
        if (!std::isnan(transform_[6 * static_cast<std::size_t>(s)])) {
            if (barycentric_inside(s, x, y, c, kEps)) return s;
            continue;
        }
        // A flat triangle: allow more leeway toward it in its neighbours.
        for (int k = 0; k < 3; ++k) {
            // A flat triangle cannot be evaluated itself, so a point lying in it is given to a
            // neighbour m. Only the weight facing s gets the wide tolerance; the other two keep
            // kEps.
            int m = neighbors_[3 * static_cast<std::size_t>(s) + k];
            if (m < 0 || std::isnan(transform_[6 * static_cast<std::size_t>(m)])) continue;
            barycentric(m, x, y, c);
            bool ok = true;
            for (int q = 0; q < 3 && ok; ++q) {
                double lo = neighbors_[3 * static_cast<std::size_t>(m) + q] == s ? -kEpsBroad : -kEps;
                ok = c[q] >= lo && c[q] <= 1 + kEps;
            }
            if (ok) return m;
        }
    }
    return -1;
}

// Gradients that minimise the interpolant's global curvature, by Gauss-Seidel
// sweeps over the vertices in order (Nielson's method).
void CloughTocher::estimate_gradients() {
    const std::size_t n = values_.size();
    // Each vertex's neighbours in the order the triangles meet them.
    std::vector<std::vector<int>> adj(n);
    for (std::size_t t = 0; t < triangle_count(); ++t)
        for (int k = 0; k < 3; ++k)
            for (int m = 0; m < 3; ++m) {
                // An inner edge belongs to two triangles, hence the search before adding: a
                // neighbour listed twice would weigh double.
                if (k == m) continue;
                auto& list = adj[static_cast<std::size_t>(simplices_[3 * t + k])];
                int other = simplices_[3 * t + m];
                if (std::find(list.begin(), list.end(), other) == list.end()) list.push_back(other);
            }
    grad_.assign(2 * n, 0.0);
    constexpr int kMaxSweeps = 400;
    constexpr double kTolerance = 1e-6;
    // If the tolerance is not met after 400 sweeps, the gradients of the last sweep stay in use
    // and nothing is reported.
    for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
        double err = 0;
        for (std::size_t i = 0; i < n; ++i) {
            double Q[4] = {0, 0, 0, 0}, s[2] = {0, 0};
            for (int j : adj[i]) {
                auto ju = static_cast<std::size_t>(j);
                double ex = points_[2 * ju] - points_[2 * i];
                double ey = points_[2 * ju + 1] - points_[2 * i + 1];
                double L = std::sqrt(ex * ex + ey * ey);
                double L3 = L * L * L;
                double f1 = values_[i], f2 = values_[ju];
                // The neighbour's slope along the edge, taken toward vertex i. For values f = x, a
                // neighbour one unit along x with gradient (1, 0) gives df2 = -1 and adds 4 to
                // Q[0] and 6 * (-1) + 2 = -4 to s[0]. That makes r0 = -1, and the stored gradient
                // is its negative, 1.
                double df2 = -ex * grad_[2 * ju] - ey * grad_[2 * ju + 1];
                Q[0] += 4 * ex * ex / L3;
                Q[1] += 4 * ex * ey / L3;
                Q[3] += 4 * ey * ey / L3;
                s[0] += (6 * (f1 - f2) - 2 * df2) * ex / L3;
                s[1] += (6 * (f1 - f2) - 2 * df2) * ey / L3;
            }
            Q[2] = Q[1];
            // A point that no triangle uses has no neighbours, so det is 0 and its gradient NaN.
            // No patch reads it, and std::max(err, change) keeps err when change is NaN.
            double det = Q[0] * Q[3] - Q[1] * Q[2];
            double r0 = (Q[3] * s[0] - Q[1] * s[1]) / det;
            double r1 = (-Q[2] * s[0] + Q[0] * s[1]) / det;
            double change = std::max(std::fabs(grad_[2 * i] + r0), std::fabs(grad_[2 * i + 1] + r1));
            // Stored at once, so later vertices in the same sweep already use the new gradient.
            grad_[2 * i] = -r0;
            grad_[2 * i + 1] = -r1;
            // The change is relative for gradients above 1 and absolute below, so tiny gradients
            // do not hold up convergence.
            change /= std::max(1.0, std::max(std::fabs(r0), std::fabs(r1)));
            err = std::max(err, change);
        }
        if (err < kTolerance) return;
    }
}

// The cubic Bezier patches of the three Clough-Tocher sub-triangles; the
// cross-edge derivative is taken toward the neighbour's centroid, which keeps
// the interpolant affine-invariant and C1 across edges.
double CloughTocher::evaluate(int t, const double b[3]) const {
    const auto tu = static_cast<std::size_t>(t);
    const int* v = &simplices_[3 * tu];
    const double* p1 = &points_[2 * static_cast<std::size_t>(v[0])];
    const double* p2 = &points_[2 * static_cast<std::size_t>(v[1])];
    const double* p3 = &points_[2 * static_cast<std::size_t>(v[2])];
    const double* g1 = &grad_[2 * static_cast<std::size_t>(v[0])];
    const double* g2 = &grad_[2 * static_cast<std::size_t>(v[1])];
    const double* g3 = &grad_[2 * static_cast<std::size_t>(v[2])];
    double e12x = p2[0] - p1[0], e12y = p2[1] - p1[1];
    double e23x = p3[0] - p2[0], e23y = p3[1] - p2[1];
    double e31x = p1[0] - p3[0], e31y = p1[1] - p3[1];
    double f1 = values_[static_cast<std::size_t>(v[0])];
    double f2 = values_[static_cast<std::size_t>(v[1])];
    double f3 = values_[static_cast<std::size_t>(v[2])];

    // dfAB is the slope at vertex A toward vertex B, over the full edge length; the minus signs
    // turn edges that point the other way.
    double df12 = +(g1[0] * e12x + g1[1] * e12y);
    double df21 = -(g2[0] * e12x + g2[1] * e12y);
    double df23 = +(g2[0] * e23x + g2[1] * e23y);
    double df32 = -(g3[0] * e23x + g3[1] * e23y);
    double df31 = +(g3[0] * e31x + g3[1] * e31y);
    double df13 = -(g1[0] * e31x + g1[1] * e31y);

    // The four digits of a coefficient are its powers of b1 to b4 and add up to 3. Edge points lie
    // a third of the slope away from the vertex value: f1 = 3 and df12 = 6 give c2100 = 5.
    double c3000 = f1;
    double c2100 = (df12 + 3 * c3000) / 3;
    double c2010 = (df13 + 3 * c3000) / 3;
    double c0300 = f2;
    double c1200 = (df21 + 3 * c0300) / 3;
    double c0210 = (df23 + 3 * c0300) / 3;
    double c0030 = f3;
    double c1020 = (df31 + 3 * c0030) / 3;
    double c0120 = (df32 + 3 * c0030) / 3;

    // Each is the mean of a vertex and its two edge points, which puts the four in one plane and
    // makes the sub-triangles meet smoothly at that vertex.
    double c2001 = (c2100 + c2010 + c3000) / 3;
    double c0201 = (c1200 + c0300 + c0210) / 3;
    double c0021 = (c1020 + c0120 + c0030) / 3;

    double g[3];
    for (int k = 0; k < 3; ++k) {
        int m = neighbors_[3 * tu + static_cast<std::size_t>(k)];
        if (m == -1) {
            g[k] = -0.5;  // no neighbour: toward the middle of the two other edges
            continue;
        }
        const int* w = &simplices_[3 * static_cast<std::size_t>(m)];
        double cx = (points_[2 * static_cast<std::size_t>(w[0])] + points_[2 * static_cast<std::size_t>(w[1])] +
                     points_[2 * static_cast<std::size_t>(w[2])]) /
                    3;
        double cy = (points_[2 * static_cast<std::size_t>(w[0]) + 1] + points_[2 * static_cast<std::size_t>(w[1]) + 1] +
                     points_[2 * static_cast<std::size_t>(w[2]) + 1]) /
                    3;
        double c[3];
        // The neighbour's centroid in this triangle's own weights, so g depends on no lengths or
        // angles. A centroid at (-1/3, 2/3, 2/3) across edge 0 gives g[0] = 1 / -2 = -0.5, the
        // same as at a hull edge.
        barycentric(t, cx, cy, c);
        if (k == 0) g[k] = (2 * c[2] + c[1] - 1) / (2 - 3 * c[2] - 3 * c[1]);
        else if (k == 1) g[k] = (2 * c[0] + c[2] - 1) / (2 - 3 * c[0] - 3 * c[2]);
        else g[k] = (2 * c[1] + c[0] - 1) / (2 - 3 * c[1] - 3 * c[0]);
    }

    double c0111 = (g[0] * (-c0300 + 3 * c0210 - 3 * c0120 + c0030) + (-c0300 + 2 * c0210 - c0120 + c0021 + c0201)) / 2;
    double c1011 = (g[1] * (-c0030 + 3 * c1020 - 3 * c2010 + c3000) + (-c0030 + 2 * c1020 - c2010 + c2001 + c0021)) / 2;
    double c1101 = (g[2] * (-c3000 + 3 * c2100 - 3 * c1200 + c0300) + (-c3000 + 2 * c2100 - c1200 + c2001 + c0201)) / 2;

    // The inner points follow by averaging, which keeps the seams between the three sub-triangles
    // smooth; c0003 is the value at the centroid.
    double c1002 = (c1101 + c1011 + c2001) / 3;
    double c0102 = (c1101 + c0111 + c0201) / 3;
    double c0012 = (c1011 + c0111 + c0021) / 3;
    double c0003 = (c1002 + c0102 + c0012) / 3;

    // The smallest weight tells which sub-triangle holds the point, and b4 is the weight of the
    // centroid. (0.5, 0.3, 0.2) becomes 0.3, 0.1, 0 and 0.6, still adding up to 1, and takes the
    // last formula. Comparing with == is exact here because minval is a copy of one of the
    // weights; on a tie the point lies on a seam, where the formulas agree.
    double minval = std::min({b[0], b[1], b[2]});
    double b1 = b[0] - minval, b2 = b[1] - minval, b3 = b[2] - minval, b4 = 3 * minval;
    auto cube = [](double a) { return a * a * a; };
    auto sq = [](double a) { return a * a; };
    if (b[0] == minval)
        return cube(b2) * c0300 + 3 * sq(b2) * b3 * c0210 + 3 * b2 * sq(b3) * c0120 + cube(b3) * c0030 +
               3 * sq(b2) * b4 * c0201 + 6 * b2 * b3 * b4 * c0111 + 3 * sq(b3) * b4 * c0021 +
               3 * b2 * sq(b4) * c0102 + 3 * b3 * sq(b4) * c0012 + cube(b4) * c0003;
    if (b[1] == minval)
        return cube(b3) * c0030 + 3 * sq(b3) * b1 * c1020 + 3 * b3 * sq(b1) * c2010 + cube(b1) * c3000 +
               3 * sq(b3) * b4 * c0021 + 6 * b3 * b1 * b4 * c1011 + 3 * sq(b1) * b4 * c2001 +
               3 * b3 * sq(b4) * c0012 + 3 * b1 * sq(b4) * c1002 + cube(b4) * c0003;
    return cube(b1) * c3000 + 3 * sq(b1) * b2 * c2100 + 3 * b1 * sq(b2) * c1200 + cube(b2) * c0300 +
           3 * sq(b1) * b4 * c2001 + 6 * b1 * b2 * b4 * c1101 + 3 * sq(b2) * b4 * c0201 + 3 * b1 * sq(b4) * c1002 +
           3 * b2 * sq(b4) * c0102 + cube(b4) * c0003;
}

double CloughTocher::operator()(double x, double y, int& hint) const {
    double c[3];
    int t = locate(x, y, hint, c);
    if (t < 0) return kNaN;
    // The hint changes only on a hit, so after a miss the next search starts from the last
    // triangle found.
    hint = t;
    return evaluate(t, c);
}

Grid interpolate_grid(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& values,
                      std::size_t nx, std::size_t ny) {
    if (x.empty()) throw TriangulationError("there is no point to interpolate");
    CloughTocher ct(x, y, values);
    Grid g;
    g.nx = nx;
    g.ny = ny;
    g.xs = linspace(*std::min_element(x.begin(), x.end()), *std::max_element(x.begin(), x.end()), nx);
    g.ys = linspace(*std::min_element(y.begin(), y.end()), *std::max_element(y.begin(), y.end()), ny);
    g.z.resize(nx * ny);
    // y runs fastest, so successive nodes are mostly close together and the walk from the hint
    // stays short. The same order gives the layout z[i * ny + j], which plot_contours relies on
    // for its row pointers.
    int hint = 0;
    for (std::size_t i = 0; i < nx; ++i)
        for (std::size_t j = 0; j < ny; ++j) g.z[i * ny + j] = ct(g.xs[i], g.ys[j], hint);
    return g;
}

}  // namespace halvora::results
