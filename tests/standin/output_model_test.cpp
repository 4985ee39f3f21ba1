// The stand-in Output's elastic model against values worked out by hand from
// RESULTS.md: no piles, so the raft takes the whole load and the settlement
// under a force F of patch width b at plan distance r is
// F (1 - nu^2) / (pi E_s sqrt(r^2 + b^2 / 4)).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "standin/standin.h"
#include "tervano/tervano.h"

namespace halvora::standin {
namespace {

using TV = tervano::Value;
const std::string kPassword = "pw-output-model";

class OutputModel : public ::testing::Test {
protected:
    StandIn server{kPassword};
    std::pair<tervano::TervanoServer, tervano::TervanoGlobal> conn =
        tervano::new_server("127.0.0.1", server.port(), kPassword);
    tervano::TervanoGlobal& g = conn.second;

    // Two layers sent as the soil task sends them, thickness 0 with the
    // levels on their zones: 4 m of E 20000, nu 0.2 over 6 m of E 40000,
    // nu 0.35, so E_s = 32000 and nu = 0.29.
    void soil() {
        TV b = g.call("borehole", {0.0, 0.0});
        g.call("soillayer", {b, 0});
        g.call("soillayer", {b, 0});
        const double bottoms[] = {-4.0, -10.0};
        const char* names[] = {"Upper", "Lower"};
        const double e[] = {20000.0, 40000.0}, nu[] = {0.2, 0.35};
        for (int i = 0; i < 2; ++i) {
            TV layer = g.attr("Soillayers")[i];
            TV zone = layer.attr("Zones")[0];
            if (i == 0) zone.set("Top", 0.0);
            zone.set("Bottom", bottoms[i]);
            g.call("setmaterial",
                   {layer, g.call("soilmat", {"Identification", names[i], "ERef", e[i], "nu", nu[i]})});
        }
        g.call("gotostructures");
    }

    // Calculates one phase with everything active and reads Soil.Uz at (x, y).
    double uz(double x, double y) {
        g.call("gotomesh");
        g.call("mesh", {"Coarseness", 0.7, "UseEnhancedRefinements", false, "EMRGlobalScale", 1.2,
                        "EMRMinElementSize", 0.05, "UseSweptMeshing", false});
        g.call("gotostages");
        TV phase = g.call("phase", {g.attr("InitialPhase")});
        for (const char* kind : {"Plates", "LineLoads", "SurfaceLoads"}) g.attr(kind).call("activate", {phase});
        g.call("calculate");
        auto port = static_cast<std::uint16_t>(g.call("view", {phase}).as_int());
        auto [s_o, g_o] = tervano::new_server("127.0.0.1", port, kPassword);
        TV type = g_o.attr("ResultTypes").attr("Soil").attr("Uz");
        return g_o.call("getsingleresult", {g_o.attr("Phases")[-1], type, TV::point(x, y, 0.0), true}).as_number();
    }
};

TEST_F(OutputModel, SettlementUnderOneForceFollowsTheDocumentedFormula) {
    struct Case {
        const char* what;
        std::function<void(tervano::TervanoGlobal&)> build;
        double x, y;
        double expected;  // worked out by hand, E_s 32000, nu 0.29
    };
    const Case cases[] = {
        // The soil's means come from the zones' levels, not the thickness 0
        // that soillayer was sent: F 400 (a 2 by 2 floor under 100), b 2.
        {"floor load over the layers' zone thicknesses",
         [](tervano::TervanoGlobal& g) {
             TV floor = g.call("surface", {TV::point(0, 0, 0), TV::point(2, 0, 0), TV::point(2, 2, 0),
                                           TV::point(0, 2, 0)});
             g.call("surfload", {floor, "sigz", -100.0});
         },
         1, 1, -0.0036442503094466744},
        // A wall weighs its true area, 4 by 3: F = 25 * 0.3 * 12 = 90, b = sqrt(12).
        {"wall weight",
         [](tervano::TervanoGlobal& g) {
             TV wall = g.call("surface", {TV::point(0, 0, 0), TV::point(4, 0, 0), TV::point(4, 0, -3),
                                          TV::point(0, 0, -3)});
             TV mat = g.call("platemat", {"Identification", "Wall", "Gamma", 25.0, "D3d", 0.3, "E1", 3e7});
             g.call("setmaterial", {g.call("plate", {wall}), mat});
         },
         2, 0, -0.00047340200185951823},
        // Sent qz_start only, a line load is uniform: F = 10 * 5 = 50, b 5.
        {"uniform line load",
         [](tervano::TervanoGlobal& g) {
             TV line = g.call("line", {TV::point(0, 0, 0), TV::point(5, 0, 0)});
             g.call("lineload", {line[2], "qz_start", -10.0});
         },
         2.5, 0, -0.00018221251547233372},
        // Sent both ends, it is linear: F = (10 + 20) / 2 * 5 = 75.
        {"linear line load",
         [](tervano::TervanoGlobal& g) {
             TV line = g.call("line", {TV::point(0, 0, 0), TV::point(5, 0, 0)});
             g.call("lineload", {line[2], "qz_start", -10.0, "qz_end", -20.0});
         },
         2.5, 0, -0.0002733187732085006},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        conn.first.new_project();
        soil();
        c.build(g);
        EXPECT_NEAR(uz(c.x, c.y), c.expected, 1e-12);
    }
}

}  // namespace
}  // namespace halvora::standin
