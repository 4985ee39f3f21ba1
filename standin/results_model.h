// The stand-in Output's results: a simple elastic approximation of what the
// project holds in one calculated phase. RESULTS.md gives the formulas.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "standin/standin.h"

namespace halvora::standin::detail {

class Project;

// The twelve node quantities of an embedded beam, in this order.
inline constexpr std::array<const char*, 12> kPileQuantities = {"X",  "Y",  "Z",  "N",  "Q12", "Q13",
                                                                "M1", "M2", "M3", "Ux", "Uy", "Uz"};

class ElasticModel {
public:
    // Whether an object is active in the phase; nothing when the project does
    // not say, which counts as active.
    using Activity = std::function<std::optional<bool>(const ObjectInfo& object, const ObjectInfo& phase)>;

    ElasticModel(const Project& project, const ObjectInfo& phase, const Activity& active);

    // Vertical displacement of the soil surface (negative downward), m.
    double soil_uz(double x, double y) const;
    // Effective normal stress on the raft interface (negative compression), kN/m2.
    double interface_stress(double x, double y) const;
    // Plate moments from the settlement's curvature, kNm/m; 0 off the plates.
    double plate_m11(double x, double y) const;
    double plate_m22(double x, double y) const;
    // One value per node, head first; quantity is one of kPileQuantities.
    // Throws CallError for an object that is not an embedded beam of the project.
    std::vector<double> pile(const std::string& id, const std::string& quantity) const;

    double total_load() const { return total_load_; }

private:
    struct Load {
        double x = 0, y = 0, force = 0, size = 1;  // force downward, kN; size: the loaded patch's width
    };
    struct Pile {
        double x = 0, y = 0, z_top = 0, z_toe = 0, stiffness = 0, head_load = 0, dx = 0, dy = 0;
        bool active = true;
    };
    double raft_settlement(double x, double y) const;  // downward positive, raft share of the load
    bool on_plate(double x, double y) const;
    double curvature(double x, double y, int axis) const;

    std::vector<Load> loads_;
    std::unordered_map<std::string, Pile> piles_;
    std::vector<std::array<double, 4>> plates_;  // plan bounding boxes xmin, ymin, xmax, ymax
    double soil_e_ = 1e4, soil_nu_ = 0.3;
    double plate_d_ = 0;  // bending stiffness E t^3 / 12 (1 - nu^2)
    double total_load_ = 0, raft_share_ = 1;
    double foot_[4] = {0, 0, 0, 0};  // loaded footprint xmin, ymin, xmax, ymax
};

}  // namespace halvora::standin::detail
