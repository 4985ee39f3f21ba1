// Ground tables, a recording window and a stand-in session for the soil tests.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "conversion/conversion.h"
#include "feedback/feedback.h"
#include "standin/standin.h"
#include "tervano/tervano.h"

namespace soil_test {

using halvora::conversion::CellValue;
using halvora::RecordingWindow;

// One layer row with its soil row, as the ground reader lines them up.
struct LayerRow {
    CellValue top, bottom, layer_names, layer_model, layer_model_name, GWT;
    CellValue model_type, model_name, power_m, Pref, G0_ref, gamma_07, drainage, gamma_unsat, gamma_sat, phi,
        psi, C, E50, Eoed, Eur, nu, inter_type, Rinter, K0, K0_value;
};

// A complete row of the given model type; tests change single cells.
inline LayerRow layer(std::string name, std::string type, double top, double bottom) {
    LayerRow r;
    r.top = top;
    r.bottom = bottom;
    r.layer_names = name;
    r.layer_model = type;
    r.layer_model_name = "Soft";
    r.GWT = -2.5;
    r.model_type = type;
    r.model_name = "Soft";
    r.power_m = 0.5;
    r.Pref = 100;
    r.G0_ref = 80;
    r.gamma_07 = 0.0001;
    r.drainage = "Drained";
    r.gamma_unsat = 17;
    r.gamma_sat = 19.5;
    r.phi = 30;
    r.psi = 0;
    r.C = 5;
    r.E50 = 20;
    r.Eoed = 20;
    r.Eur = 60;
    r.nu = 0.3;
    r.inter_type = "Rigid";
    r.Rinter = 0.7;
    r.K0 = "Automatic";
    r.K0_value = 0.5;
    return r;
}

inline halvora::conversion::LayerTable layer_table(const std::vector<LayerRow>& rows) {
    auto t = halvora::conversion::make_layer_table();
    for (const auto& r : rows) {
        const std::pair<const char*, const CellValue*> cells[] = {
            {"top", &r.top},           {"bottom", &r.bottom},
            {"layer_names", &r.layer_names}, {"layer_model", &r.layer_model},
            {"layer_model_name", &r.layer_model_name}, {"model_type", &r.model_type},
            {"model_name", &r.model_name}, {"power_m", &r.power_m},
            {"Pref", &r.Pref},         {"G0_ref", &r.G0_ref},
            {"gamma_0.7", &r.gamma_07}, {"drainage", &r.drainage},
            {"gamma_unsat", &r.gamma_unsat}, {"gamma_sat", &r.gamma_sat},
            {"phi", &r.phi},           {"psi", &r.psi},
            {"C", &r.C},               {"E50", &r.E50},
            {"Eoed", &r.Eoed},         {"Eur", &r.Eur},
            {"nu", &r.nu},             {"inter_type", &r.inter_type},
            {"Rinter", &r.Rinter},     {"K0", &r.K0},
            {"K0_value", &r.K0_value}, {"GWT", &r.GWT},
        };
        for (const auto& [key, value] : cells) t.at(key).push_back(*value);
    }
    return t;
}

struct PileRow {
    CellValue name, x1, y1, z1, x2, y2, z2, D, Emod, gamma, Fmax;
};

inline PileRow pile(std::string name, double x, double y, CellValue z1, CellValue z2) {
    return PileRow{name, x, y, std::move(z1), x, y, std::move(z2), 0.8, 30000000, 25, 1500};
}

inline halvora::conversion::PileTable pile_table(const std::vector<PileRow>& rows) {
    auto t = halvora::conversion::make_pile_table();
    for (const auto& r : rows) {
        const std::pair<const char*, const CellValue*> cells[] = {
            {"name", &r.name}, {"x1", &r.x1}, {"y1", &r.y1}, {"z1", &r.z1},       {"x2", &r.x2},      {"y2", &r.y2},
            {"z2", &r.z2},     {"D", &r.D},   {"Emod", &r.Emod}, {"gamma", &r.gamma}, {"Fmax", &r.Fmax},
        };
        for (const auto& [key, value] : cells) t.at(key).push_back(*value);
    }
    return t;
}

inline halvora::conversion::TervanoModel model_with_bounds(double xmin, double xmax, double ymin, double ymax) {
    halvora::conversion::TervanoModel m;
    halvora::etabs::PlanBounds b;
    b.xmin = xmin;
    b.xmax = xmax;
    b.ymin = ymin;
    b.ymax = ymax;
    b.is_start = {false, false, false, false};
    m.bounds.push_back(b);
    return m;
}

// A stand-in with a fresh project, g_i connected to it; the log starts empty.
class Session {
public:
    static constexpr const char* password = "soil-test-password";
    Session() : server_(password) {
        auto [s_i, global] = halvora::tervano::new_server("127.0.0.1", server_.port(), password);
        s_i.new_project();
        halvora::tervano::g_i = global;
        server_.clear_log();
    }
    ~Session() { halvora::tervano::g_i = halvora::tervano::TervanoGlobal(); }
    halvora::standin::StandIn& server() { return server_; }

private:
    halvora::standin::StandIn server_;
};

}  // namespace soil_test
