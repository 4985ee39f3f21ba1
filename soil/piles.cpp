/*
 * Builds one embedded beam per pile row and returns the corners of the building's plan at the base
 * level. Each row becomes a line from head to tip, then a beam on that line, which is renamed and
 * given the shared material. A failure ends the loop by exception, and the piles built before it
 * remain in the project.
 */
#include <cmath>
#include <stdexcept>

#include "feedback/feedback.h"
#include "soil/cells.h"
#include "soil/soil.h"
#include "tervano/tervano.h"

namespace halvora::soil {

using tervano::g_i;
using tervano::Value;

namespace {

const conversion::PileTable& pile_table(const conversion::SoilData& soil_data) {
    if (!soil_data.pile_data) throw std::runtime_error("No pile data: read the ground workbook first");
    return *soil_data.pile_data;
}

}  // namespace

PilecapBoundary create_raft_pile(const conversion::TervanoModel& tervano_model,
                                 const conversion::SoilData& soil_data, double Zdepth, Window& window) {
    using namespace detail;
    update_progress(window, "Create the piles under the raft...", 0);

    const conversion::PileTable& pile_data = pile_table(soil_data);
    // The column x1 alone sets the number of piles; a shorter column fails in cell_at at the first
    // row it lacks. Without x1 there are no piles and no material, yet the outline is still
    // returned.
    const std::size_t nPiles = pile_data.contains("x1") ? pile_data.at("x1").size() : 0;

    // Lives outside the loop because the handle made in the first row is used again by the later
    // ones.
    Value embedded_beam_mat1;
    for (std::size_t i = 0; i < nPiles; ++i) {
        RowRef row{"pile", i, nPiles, {}};
        if (auto it = pile_data.find("name"); it != pile_data.end() && i < it->second.size())
            row.name = display_name(it->second[i]);
        auto cell = [&](const char* column) -> const conversion::CellValue& {
            return cell_at(pile_data, column, row);
        };

        // Only the lengths count: the workbook gives the levels with either sign.
        // The tip lies that far below the head, whatever the sign of the base level.
        const double z1 = number_cell(cell("z1"), "z1", row);
        const double z2 = number_cell(cell("z2"), "z2", row);
        // With Zdepth -3, z1 -3 and z2 -20 the length is 20 - 3 = 17 and the tip lies at -20; z1 3
        // and z2 20 give the same.
        const double tip_level = Zdepth - (std::fabs(z2) - std::fabs(z1));
        // The levels and plan coordinates are read before the row's first call, so a missing one
        // leaves no line behind.
        const Value head = Value::list({as_value(cell("x1")), as_value(cell("y1")), Zdepth});
        const Value tip = Value::list({as_value(cell("x2")), as_value(cell("y2")), tip_level});

        // line returns every object it created; the line itself comes last.
        const Value line_g = g_i.call("line", {head, tip})[-1];
        const Value embeddedbeam_g = g_i.call("embeddedbeam", {line_g});
        embeddedbeam_g.call("rename", {as_value(cell("name"))});
        // Gamma, Emod, D and Fmax are taken from the first row only; different values in later
        // rows have no effect.
        if (i == 0) {
            embedded_beam_mat1 = g_i.call(
                "embeddedbeammat", {"Identification", "Piles", "MaterialType", "Elastic", "Gamma",
                                    as_value(cell("gamma")), "E", as_value(cell("Emod")), "Diameter",
                                    as_value(cell("D")), "AxialSkinResistance", "Layer dependent", "FMax",
                                    as_value(cell("Fmax"))});
        }
        g_i.call("setmaterial", {embeddedbeam_g, embedded_beam_mat1});
    }

    // These are the plain building bounds, not the enlarged soil contour.
    const etabs::PlanBounds& b = conversion::plan_bounds(tervano_model);
    const PilecapBoundary pilecap_boundary = {{
        {b.xmin, b.ymin, Zdepth},
        {b.xmax, b.ymin, Zdepth},
        {b.xmax, b.ymax, Zdepth},
        {b.xmin, b.ymax, Zdepth},
    }};

    update_progress(window, "Create the piles under the raft...Done!", 0);
    return pilecap_boundary;
}

}  // namespace halvora::soil
