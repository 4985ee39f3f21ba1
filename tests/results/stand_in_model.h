// A small project built on the stand-in the way the earlier stages build it:
// one soil layer, a raft plate with a surface load, optional piles, one
// calculated construction phase.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "etabs/etabs.h"
#include "feedback/feedback.h"
#include "standin/standin.h"
#include "tervano/tervano.h"

namespace results_test {

using halvora::tervano::Value;

inline const std::string kPassword = "results-test-password";

using halvora::RecordingWindow;

struct ModelSpec {
    std::vector<std::pair<double, double>> piles{};  // plan positions; none: a raft-only model
    double sigz = -50.0;                             // the raft's surface load, upward positive
    double soil_e = 20000.0;
    double raft_gamma = 25.0;
    bool name_phase = true;  // the floor-load activation ran
    bool calculate = true;
    bool activate_loads = true;
    int phases_named = 1;    // construction phases named "Etabs_model_installed"
};

// The raft lies over [0, 30] x [0, 20] at z = -3.
inline const halvora::etabs::PlanBounds kBounds = [] {
    halvora::etabs::PlanBounds b;
    b.xmin = 0;
    b.xmax = 30;
    b.ymin = 0;
    b.ymax = 20;
    return b;
}();
inline const halvora::etabs::BottomLevel kBase = std::string("-3");

inline void build_model(std::uint16_t port, const ModelSpec& m) {
    auto [s, g] = halvora::tervano::new_server("127.0.0.1", port, kPassword);
    s.new_project();
    g.call("borehole", {0.0, 0.0});
    Value layer = g.call("soillayer", {25.0});
    Value soil = g.call("soilmat", {"Identification", "Clay", "ERef", m.soil_e, "nu", 0.3});
    g.call("setmaterial", {layer, soil});
    g.call("gotostructures");
    Value surface = g.call("surface", {Value::point(0, 0, -3), Value::point(30, 0, -3), Value::point(30, 20, -3),
                                       Value::point(0, 20, -3)});
    Value plates = g.call("plate", {surface});
    Value raft = g.call("platemat", {"Identification", "Raft", "E1", 3e7, "D3d", 0.8, "Gamma", m.raft_gamma, "nu12", 0.2});
    g.call("setmaterial", {plates[0], raft});
    g.call("surfload", {surface, "sigz", m.sigz});
    Value pile_mat = g.call("embeddedbeammat", {"Identification", "Bored", "E", 3e7, "Diameter", 0.8});
    int k = 0;
    for (auto [x, y] : m.piles) {
        Value line = g.call("line", {Value::point(x, y, -3), Value::point(x, y, -23)});
        Value pile = g.call("embeddedbeam", {line[2]});
        pile.rename("P" + std::to_string(++k));
        g.call("setmaterial", {pile, pile_mat});
    }
    g.call("gotomesh");
    g.call("mesh", {"Coarseness", 0.7, "UseEnhancedRefinements", false, "EMRGlobalScale", 1.2, "EMRMinElementSize",
                    0.05, "UseSweptMeshing", false});
    g.call("gotostages");
    Value previous = g.attr("InitialPhase");
    for (int n = 0; n < std::max(m.phases_named, 1); ++n) {
        Value phase = g.call("phase", {previous});
        if (m.name_phase && n < m.phases_named) phase.rename("Etabs_model_installed");
        for (const char* kind : {"Plates", "SurfaceLoads", "EmbeddedBeams"})
            if (m.activate_loads || std::string(kind) != "SurfaceLoads") g.attr(kind).call("activate", {phase});
        previous = phase;
    }
    if (m.calculate) g.call("calculate");
}

}  // namespace results_test
