/*
 * Turns the project's objects into a few sums once, then answers result queries from closed
 * formulas. The constructor does all the reading: it averages the soil, gathers weights and loads
 * as downward forces, derives the footprint, and last splits the total load between raft and
 * piles. That order matters, because pile stiffness needs the soil and the split needs the loads
 * and the footprint. The query methods are const and use the stored members alone, so later
 * changes to the project do not show in an existing model. Surface displacement, interface stress
 * and plate moments all rest on raft_settlement, while pile curves scale with each pile's head
 * load.
 */
#include "standin/results_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "standin/project.h"

namespace halvora::standin::detail {
namespace {

// Eleven nodes make ten equal steps from head to toe.
constexpr int kPileNodes = 11;
// Defaults where the project does not say: a soft clay, a concrete raft.
constexpr double kDefaultSoilE = 1e4;  // kN/m2
constexpr double kDefaultNu = 0.3;
// With t cubed = 0.125 this is 3.75e6 / 11.52, about 325,500 kNm.
constexpr double kDefaultPlateD = 3e7 * 0.125 / (12 * (1 - 0.2 * 0.2));  // E 3e7, t 0.5

// Falls back when the property is missing or is not a number; a stored 0 counts as a value and is
// kept.
double number_or(const ObjectInfo& o, const char* key, double fallback) {
    auto it = o.props.find(key);
    return it != o.props.end() && it->second.is_number() ? it->second.as_number() : fallback;
}

// Gives an empty id when the property is missing or holds something other than an object.
std::string ref_id(const ObjectInfo& o, const char* key) {
    auto it = o.props.find(key);
    return it != o.props.end() && it->second.kind() == Value::Kind::object ? it->second.as_object().id : std::string();
}

// A line load sent no component of its end is uniform; one sent an end, linear.
bool line_load_is_uniform(const Project& project, const std::string& id) {
    // Looks at the components as sent rather than at the stored value, so an end sent as 0 still
    // makes the load linear.
    const Object* o = project.find(id);
    return o && std::none_of(o->sent.begin(), o->sent.end(), [](const std::string& c) { return c.ends_with("_end"); });
}

struct Xyz {
    double x = 0, y = 0, z = 0;
};

}  // namespace

ElasticModel::ElasticModel(const Project& project, const ObjectInfo& phase, const Activity& active) {
    // An empty callback, or one that gives no answer, leaves the object active.
    auto is_active = [&](const ObjectInfo& o) { return active ? active(o, phase).value_or(true) : true; };
    // Indexes a list by id, so that following a reference does not search the list again.
    auto by_id = [](std::vector<ObjectInfo> list) {
        std::unordered_map<std::string, ObjectInfo> out;
        for (auto& o : list) out.emplace(o.id, std::move(o));
        return out;
    };
    std::unordered_map<std::string, Xyz> points;
    for (const auto& p : project.objects("Point"))
        points[p.id] = {number_or(p, "x", 0), number_or(p, "y", 0), number_or(p, "z", 0)};
    auto lines = by_id(project.objects("Line"));
    auto surfaces = by_id(project.objects("Surface"));
    std::unordered_map<std::string, ObjectInfo> materials;
    for (const char* type : {"SoilMat", "EmbeddedBeamMat", "BeamMat", "PlateMat"})
        for (auto& m : project.objects(type)) materials.emplace(m.id, std::move(m));
    // False means the line is unknown, and callers then skip the object that refers to it.
    auto line_ends = [&](const std::string& id, Xyz& a, Xyz& b) {
        auto l = lines.find(id);
        if (l == lines.end()) return false;
        a = points[ref_id(l->second, "First")];
        b = points[ref_id(l->second, "Second")];
        return true;
    };
    // Area, plan area (shoelace), corners' mean and plan bounding box of a surface.
    struct Shape {
        double area = 0, plan_area = 0, cx = 0, cy = 0;
        std::array<double, 4> box{};
    };
    // Fills shape and returns true, or returns false for an unknown surface, one without a list of
    // points, or one with fewer than three corners. A flat 10 by 5 rectangle sums nz to 100, so
    // both areas come out as 50.
    auto surface_shape = [&](const std::string& id, Shape& shape) {
        auto s = surfaces.find(id);
        if (s == surfaces.end()) return false;
        auto it = s->second.props.find("Points");
        if (it == s->second.props.end() || it->second.kind() != Value::Kind::list) return false;
        std::vector<Xyz> c;
        for (const auto& v : it->second.as_list())
            if (v.kind() == Value::Kind::object) c.push_back(points[v.as_object().id]);
        if (c.size() < 3) return false;
        // Twice the vector area (Newell): its z part is the plan area's, and
        // its length the true area's, which a vertical wall has too. Taken
        // about the first corner, so far coordinates keep their digits.
        double nx = 0, ny = 0, nz = 0, sx = 0, sy = 0;
        auto& box = shape.box;
        box = {INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (std::size_t k = 0; k < c.size(); ++k) {
            const Xyz& p = c[k];
            // The modulo joins the last corner back to the first, which closes the outline.
            const Xyz& q = c[(k + 1) % c.size()];
            const double px = p.x - c[0].x, py = p.y - c[0].y, pz = p.z - c[0].z;
            const double qx = q.x - c[0].x, qy = q.y - c[0].y, qz = q.z - c[0].z;
            nx += py * qz - qy * pz;
            ny += pz * qx - qz * px;
            nz += px * qy - qx * py;
            sx += p.x;
            sy += p.y;
            box = {std::min(box[0], p.x), std::min(box[1], p.y), std::max(box[2], p.x), std::max(box[3], p.y)};
        }
        shape.area = std::hypot(nx, ny, nz) / 2;
        shape.plan_area = std::fabs(nz) / 2;
        // The mean of the corners is the exact centre for a rectangle.
        shape.cx = sx / static_cast<double>(c.size());
        shape.cy = sy / static_cast<double>(c.size());
        return true;
    };

    // Soil: thickness-weighted stiffness and Poisson's ratio of the layers.
    // A layer is as thick as its first zone, where the intersection cuts it:
    // the thickness soillayer was sent is only where its zones start.
    double weight = 0, e_sum = 0, nu_sum = 0;
    const auto layers = project.objects("SoilLayer");
    // Zones are asked for by the layer's position in this list, hence the index.
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const auto& layer = layers[i];
        const auto zones = project.zones(i);
        if (zones.empty()) continue;
        // A missing Top or Bottom makes t NaN, which the negated test below rejects together with
        // zero thickness.
        const double t = std::fabs(number_or(zones.front(), "Top", NAN) - number_or(zones.front(), "Bottom", NAN));
        auto m = materials.find(ref_id(layer, "Material"));
        if (!(t > 0) || m == materials.end()) continue;
        // Takes the first stiffness the material has, in the order ERef, E50Ref, EOedRef. A layer
        // without a positive one is left out of the weight too, so it does not dilute the average.
        double e = number_or(m->second, "ERef", number_or(m->second, "E50Ref", number_or(m->second, "EOedRef", 0)));
        if (!(e > 0)) continue;
        weight += t;
        e_sum += t * e;
        nu_sum += t * number_or(m->second, "nu", number_or(m->second, "nuUR", kDefaultNu));
    }
    if (weight > 0) {
        // For example, 2 m at 10,000 and 6 m at 30,000 give 200,000 / 8 = 25,000.
        soil_e_ = e_sum / weight;
        // The upper limit keeps 1 - nu^2 at 0.7599 or more, and that term is a divisor in the raft
        // stiffness.
        soil_nu_ = std::clamp(nu_sum / weight, 0.0, 0.49);
    } else {
        soil_e_ = kDefaultSoilE;
        soil_nu_ = kDefaultNu;
    }

    // The structure's weight and the loads, each as a force at its centroid.
    double d_sum = 0;
    int d_count = 0;
    for (const auto& plate : project.objects("Plate")) {
        if (!is_active(plate)) continue;
        Shape shape;
        if (!surface_shape(ref_id(plate, "Surface"), shape)) continue;
        auto m = materials.find(ref_id(plate, "Material"));
        // A plate without a material weighs nothing but still widens the footprint through its
        // box.
        double t = m == materials.end() ? 0 : number_or(m->second, "D3d", 0);
        double gamma = m == materials.end() ? 0 : number_or(m->second, "Gamma", 0);
        // The patch width is the root of the area and has no lower limit here, so a zero area
        // would make raft_settlement divide by zero at the plate's centre. Weight uses the true
        // area: gamma 24, t 0.5 and 50 m2 give 600 kN.
        if (shape.area > 0) {
            loads_.push_back({shape.cx, shape.cy, gamma * t * shape.area, std::sqrt(shape.area)});
            plates_.push_back(shape.box);
        }
        if (m != materials.end() && t > 0) {
            double e = number_or(m->second, "E1", 0), nu = number_or(m->second, "nu12", 0.2);
            if (e > 0) {
                // Bending stiffness is averaged over the active plates that have both a thickness
                // and an E1; each counts once, whatever its size.
                d_sum += e * t * t * t / (12 * (1 - nu * nu));
                ++d_count;
            }
        }
    }
    plate_d_ = d_count ? d_sum / d_count : kDefaultPlateD;
    for (const auto& beam : project.objects("Beam")) {
        if (!is_active(beam)) continue;
        Xyz a, b;
        if (!line_ends(ref_id(beam, "Line"), a, b)) continue;
        auto m = materials.find(ref_id(beam, "Material"));
        if (m == materials.end()) continue;
        double d = number_or(m->second, "Diameter", 0);
        // A positive diameter means a round section; otherwise the section is height times width,
        // and 0 if either is missing.
        double section = d > 0 ? std::numbers::pi * d * d / 4
                               : number_or(m->second, "Height", 0) * number_or(m->second, "Width", 0);
        double length = std::hypot(b.x - a.x, b.y - a.y, b.z - a.z);
        loads_.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2, number_or(m->second, "Gamma", 0) * section * length,
                          std::max(length, 1.0)});
    }
    for (const auto& load : project.objects("SurfaceLoad")) {
        if (!is_active(load)) continue;
        Shape shape;
        // A sigz of -10 on 50 m2 of plan area becomes a downward force of 500 kN; a vertical
        // surface has no plan area and adds none.
        if (!surface_shape(ref_id(load, "Surface"), shape)) continue;
        // Loads are sent upward positive; sigz acts on the plan area.
        loads_.push_back({shape.cx, shape.cy, -number_or(load, "sigz", 0) * shape.plan_area,
                          std::max(std::sqrt(shape.plan_area), 1.0)});
    }
    for (const auto& load : project.objects("LineLoad")) {
        if (!is_active(load)) continue;
        Xyz a, b;
        if (!line_ends(ref_id(load, "Line"), a, b)) continue;
        double length = std::hypot(b.x - a.x, b.y - a.y, b.z - a.z);
        // Sent at its start only, a load is uniform; with an end, linear.
        const double start = number_or(load, "qz_start", 0);
        // A linear load counts by its mean: -10 at the start and -20 at the end over 4 m give -15
        // * 4, stored as 60 kN downward.
        const double q = line_load_is_uniform(project, load.id) ? start : (start + number_or(load, "qz_end", 0)) / 2;
        loads_.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2, -q * length, std::max(length, 1.0)});
    }
    // Must follow the last push into loads_, since both the raft and the piles take their part of
    // this sum.
    for (const auto& l : loads_) total_load_ += l.force;

    // The loaded footprint: the plates, else the loads, else a unit square.
    if (!plates_.empty()) {
        // Starting from infinities lets the first box set all four sides.
        foot_[0] = foot_[1] = INFINITY;
        foot_[2] = foot_[3] = -INFINITY;
        for (const auto& b : plates_) {
            foot_[0] = std::min(foot_[0], b[0]);
            foot_[1] = std::min(foot_[1], b[1]);
            foot_[2] = std::max(foot_[2], b[2]);
            foot_[3] = std::max(foot_[3], b[3]);
        }
    } else if (!loads_.empty()) {
        foot_[0] = foot_[1] = INFINITY;
        foot_[2] = foot_[3] = -INFINITY;
        for (const auto& l : loads_) {
            foot_[0] = std::min(foot_[0], l.x - l.size / 2);
            foot_[1] = std::min(foot_[1], l.y - l.size / 2);
            foot_[2] = std::max(foot_[2], l.x + l.size / 2);
            foot_[3] = std::max(foot_[3], l.y + l.size / 2);
        }
    } else {
        // The minimum corner keeps its initial 0, so setting the maxima is enough.
        foot_[2] = foot_[3] = 1;
    }
    const double foot_area = std::max((foot_[2] - foot_[0]) * (foot_[3] - foot_[1]), 1.0);

    // Piles: head stiffness of the shaft in series with the soil at its toe.
    double pile_stiffness = 0;
    for (const auto& beam : project.objects("EmbeddedBeam")) {
        Pile p;
        // Inactive piles are stored as well, so pile() still answers for them, with their position
        // and zero forces.
        p.active = is_active(beam);
        Xyz a, b;
        if (!line_ends(ref_id(beam, "Line"), a, b)) continue;
        // Puts the higher end first, whichever way the line was drawn, because the curves in
        // pile() run from head to toe.
        if (a.z < b.z) std::swap(a, b);
        p.x = a.x;
        p.y = a.y;
        p.z_top = a.z;
        p.z_toe = b.z;
        p.dx = b.x - a.x;
        p.dy = b.y - a.y;
        auto m = materials.find(ref_id(beam, "Material"));
        double e = m == materials.end() ? 3e7 : number_or(m->second, "E", 3e7);
        double d = m == materials.end() ? 0.6 : number_or(m->second, "Diameter", 0.6);
        double length = std::max(std::hypot(p.dx, p.dy, p.z_top - p.z_toe), 0.1);
        double area = std::numbers::pi * d * d / 4;
        // Flexibilities add up in series. With 10 m, diameter 0.6, E 3e7 and soil at 1e4, the
        // shaft gives about 848,000 and the toe 6,000, together about 5,960 kN/m, so the soil
        // governs.
        p.stiffness = 1 / (length / (e * area) + 1 / (soil_e_ * std::max(d, 0.05)));
        if (p.active) pile_stiffness += p.stiffness;
        piles_.emplace(beam.id, p);
    }
    const double raft_stiffness = soil_e_ * std::sqrt(foot_area) / (1 - soil_nu_ * soil_nu_);
    // Without active piles the share is exactly 1. A raft of 110,000 with piles of 60,000 in total
    // keeps about 0.65 of the load.
    raft_share_ = raft_stiffness / (raft_stiffness + pile_stiffness);
    // The piles share their part by stiffness, weighted by the load above them.
    double share_sum = 0;
    // raft_settlement multiplies by raft_share_, so the share is set to 1 while the weights are
    // taken at full load and is put back afterwards for the queries.
    const double keep = raft_share_;
    raft_share_ = 1;
    // This sum must be complete before the next loop divides by it. Of two equally stiff piles
    // where the settlement is 3 mm and 1 mm, the first takes three quarters of the piles' part.
    for (auto& [id, p] : piles_)
        if (p.active) share_sum += p.stiffness * raft_settlement(p.x, p.y);
    for (auto& [id, p] : piles_)
        if (p.active && share_sum > 0)
            p.head_load = (1 - keep) * total_load_ * p.stiffness * raft_settlement(p.x, p.y) / share_sum;
    raft_share_ = keep;
}

// Adds the surface settlement of an elastic half-space under each load. Half the patch width
// inside the root keeps the value finite at the load's centre: 1000 kN on a 10 m patch, with E 1e4
// and nu 0.3, gives about 5.8 mm there before the raft share.
double ElasticModel::raft_settlement(double x, double y) const {
    double s = 0;
    for (const auto& l : loads_) {
        double r2 = (x - l.x) * (x - l.x) + (y - l.y) * (y - l.y);
        s += l.force * (1 - soil_nu_ * soil_nu_) / (std::numbers::pi * soil_e_ * std::sqrt(r2 + l.size * l.size / 4));
    }
    return raft_share_ * s;
}

double ElasticModel::soil_uz(double x, double y) const { return -raft_settlement(x, y); }

// Spreads the raft's load in the shape of the settlement. The mean comes from a 5 by 5 grid of
// cell centres, at 10, 30, 50, 70 and 90 percent of each side. With a mean pressure of 39 kN/m2, a
// point settling 1.2 times the mean gets -46.8.
double ElasticModel::interface_stress(double x, double y) const {
    if (x < foot_[0] || x > foot_[2] || y < foot_[1] || y > foot_[3]) return 0;
    double mean = 0;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            mean += raft_settlement(foot_[0] + (i + 0.5) * (foot_[2] - foot_[0]) / 5,
                                    foot_[1] + (j + 0.5) * (foot_[3] - foot_[1]) / 5) /
                    25;
    // No settlement at all, as with no loads, would otherwise divide zero by zero.
    if (mean == 0) return 0;
    double area = std::max((foot_[2] - foot_[0]) * (foot_[3] - foot_[1]), 1.0);
    return -(raft_share_ * total_load_ / area) * raft_settlement(x, y) / mean;
}

bool ElasticModel::on_plate(double x, double y) const {
    return std::any_of(plates_.begin(), plates_.end(),
                       [&](const auto& b) { return x >= b[0] && x <= b[2] && y >= b[1] && y <= b[3]; });
}

// Central second difference of the displacement along x (axis 0) or y (axis 1). The step is a
// fiftieth of the longer footprint side, so 0.4 m for 20 m and never below 0.02 m.
double ElasticModel::curvature(double x, double y, int axis) const {
    double h = std::max({foot_[2] - foot_[0], foot_[3] - foot_[1], 1.0}) / 50;
    double dx = axis == 0 ? h : 0, dy = axis == 1 ? h : 0;
    return (soil_uz(x + dx, y + dy) - 2 * soil_uz(x, y) + soil_uz(x - dx, y - dy)) / (h * h);
}

// Each moment uses the curvature along its own axis only. Where the surface dips under a load the
// curvature is positive, so the moment is negative.
double ElasticModel::plate_m11(double x, double y) const { return on_plate(x, y) ? -plate_d_ * curvature(x, y, 0) : 0; }
double ElasticModel::plate_m22(double x, double y) const { return on_plate(x, y) ? -plate_d_ * curvature(x, y, 1) : 0; }

std::vector<double> ElasticModel::pile(const std::string& id, const std::string& quantity) const {
    auto it = piles_.find(id);
    if (it == piles_.end()) throw CallError("getresults: argument 1 must be an embedded beam of the project");
    const Pile& p = it->second;
    const double cx = (foot_[0] + foot_[2]) / 2, cy = (foot_[1] + foot_[3]) / 2;
    const double bx = std::max((foot_[2] - foot_[0]) / 2, 1.0), by = std::max((foot_[3] - foot_[1]) / 2, 1.0);
    // The offset from the footprint's centre gives shear, bending and sideways movement their sign
    // and size; a pile at the centre has none of them.
    const double ex = (p.x - cx) / bx, ey = (p.y - cy) / by;  // -1 .. 1 across the footprint
    const double length = std::max(std::hypot(p.dx, p.dy, p.z_top - p.z_toe), 0.1);
    // An inactive pile has no head load, so everything but X, Y and Z comes out as zero.
    const double head_uz = p.stiffness > 0 ? p.head_load / p.stiffness : 0;
    const double q12 = 0.05 * p.head_load * ex, q13 = 0.05 * p.head_load * ey;
    std::vector<double> out;
    // For a head load of 600 and a stiffness of 6,000, N runs from -600 to -240 and Uz from -0.1
    // to -0.07. Shear fades to zero at the toe, and the bending moments are zero at both ends. An
    // unknown quantity throws at the first node.
    for (int k = 0; k < kPileNodes; ++k) {
        double xi = static_cast<double>(k) / (kPileNodes - 1);
        double v = 0;
        if (quantity == "X") v = p.x + xi * p.dx;
        else if (quantity == "Y") v = p.y + xi * p.dy;
        else if (quantity == "Z") v = p.z_top + xi * (p.z_toe - p.z_top);
        else if (quantity == "N") v = -p.head_load * (1 - 0.6 * xi);
        else if (quantity == "Q12") v = q12 * (1 - xi) * (1 - xi);
        else if (quantity == "Q13") v = q13 * (1 - xi) * (1 - xi);
        else if (quantity == "M1") v = 0;
        else if (quantity == "M2") v = 2 * q12 * length * xi * (1 - xi) * (1 - xi);
        else if (quantity == "M3") v = 2 * q13 * length * xi * (1 - xi) * (1 - xi);
        else if (quantity == "Ux") v = 0.02 * head_uz * ex * (1 - xi);
        else if (quantity == "Uy") v = 0.02 * head_uz * ey * (1 - xi);
        else if (quantity == "Uz") v = -head_uz * (1 - 0.3 * xi);
        else throw CallError("getresults: an embedded beam has no result " + quantity);
        out.push_back(v);
    }
    return out;
}

}  // namespace halvora::standin::detail
