/*
 * Turns one row of the layer table into the arguments that create its soil material. recipe_for
 * picks the recipe from the model type, check_stiffnesses tries the cells to be scaled ahead of
 * time, and material_pairs then reads the row and builds the list. None of them calls the
 * scripting server, so a bad cell found here stops the work before the material is created. The
 * colour table is the only data kept between calls.
 */
#include "soil/materials.h"

#include <string>

#include "soil/soil.h"

namespace halvora::soil::detail {

using conversion::CellValue;
using conversion::LayerTable;
using tervano::Value;

const std::array<std::int64_t, 12>& layer_colors() {
    // Built once, on the first call, and shared by reference afterwards. The first entry works out
    // as 81 * 65536 + 242 * 256 + 245 = 5370613.
    static const std::array<std::int64_t, 12> colors = {
        rgb_to_color_number(81, 242, 245),  rgb_to_color_number(35, 197, 199),
        rgb_to_color_number(177, 225, 226), rgb_to_color_number(25, 197, 240),
        rgb_to_color_number(61, 163, 189),  rgb_to_color_number(154, 202, 214),
        rgb_to_color_number(59, 132, 151),  rgb_to_color_number(38, 127, 223),
        rgb_to_color_number(126, 182, 241), rgb_to_color_number(8, 114, 226),
        rgb_to_color_number(61, 115, 174),  rgb_to_color_number(147, 197, 251),
    };
    return colors;
}

// An empty or numeric cell gives no recipe, and neither does "hs" or "HS " with a trailing space.
// The caller then skips the material but keeps the layer and its levels.
std::optional<Recipe> recipe_for(const CellValue& model_type) {
    if (!model_type.is_text()) return std::nullopt;
    const std::string& t = model_type.as_text();
    if (t == "MC") return Recipe::mohr_coulomb;
    if (t == "HS") return Recipe::hardening_soil;
    if (t == "HS Small") return Recipe::hardening_soil_small;
    return std::nullopt;
}

namespace {

// These must stay the same columns that material_pairs passes through scaled(); one added only
// there would escape the early check.
std::vector<const char*> scaled_columns(Recipe recipe) {
    switch (recipe) {
    case Recipe::mohr_coulomb: return {"E50"};
    case Recipe::hardening_soil: return {"E50", "Eoed", "Eur"};
    case Recipe::hardening_soil_small: return {"E50", "Eoed", "Eur", "G0_ref"};
    }
    return {};
}

bool is_manual(const CellValue& v) { return v.is_text() && v.as_text() == "Manual"; }

}  // namespace

// scaled_stiffness is run for its exceptions alone and its result is dropped, so the early check
// and the later use apply the same rules.
void check_stiffnesses(const LayerTable& layers, Recipe recipe, const RowRef& row) {
    for (const char* column : scaled_columns(recipe))
        if (const CellValue* cell = find_cell(layers, column, row.index)) scaled_stiffness(*cell, column, row);
}

std::vector<Value> material_pairs(const LayerTable& layers, Recipe recipe, std::int64_t colour,
                                  const RowRef& row) {
    // The written return type keeps this a reference into the table; without it the lambda would
    // return a copy of the cell.
    auto cell = [&](const char* column) -> const CellValue& { return cell_at(layers, column, row); };
    auto raw = [&](const char* column) { return as_value(cell(column)); };
    auto scaled = [&](const char* column) { return scaled_stiffness(cell(column), column, row); };

    // A layer "Clay" with model "MC" becomes "Clay_MC". Both cells must be text, so a layer named
    // by the number 12 is an error here.
    const std::string identification =
        text_cell(cell("layer_names"), "layer_names", "the material name", row) + "_" +
        text_cell(cell("model_name"), "model_name", "the material name", row);
    const bool small = recipe == Recipe::hardening_soil_small;

    std::vector<Value> pairs;
    pairs.push_back(Value::pair("Identification", identification));
    pairs.push_back(Value::pair("Colour", colour));
    pairs.push_back(Value::pair("SoilModel", recipe == Recipe::mohr_coulomb ? 2 : 4));
    pairs.push_back(Value::pair("DrainageType", raw("drainage")));
    pairs.push_back(Value::pair("gammaUnsat", raw("gamma_unsat")));
    pairs.push_back(Value::pair("gammaSat", raw("gamma_sat")));
    // E50 feeds a different property in each branch: 25 MPa goes out as ERef 25000 for
    // Mohr-Coulomb and as E50Ref 25000 otherwise. The column nu is likewise sent as "nu" here, but
    // as "nuUR" after psi for the hardening recipes.
    if (recipe == Recipe::mohr_coulomb) {
        pairs.push_back(Value::pair("ERef", scaled("E50")));
        pairs.push_back(Value::pair("nu", raw("nu")));
    } else {
        pairs.push_back(Value::pair("E50Ref", scaled("E50")));
        pairs.push_back(Value::pair("EOedRef", scaled("Eoed")));
        pairs.push_back(Value::pair("EURRef", scaled("Eur")));
        pairs.push_back(Value::pair("PowerM", raw("power_m")));
        if (small) {
            pairs.push_back(Value::pair("G0ref", scaled("G0_ref")));
            pairs.push_back(Value::pair("gamma07", raw("gamma_0.7")));
        }
    }
    pairs.push_back(Value::pair("cRef", raw("C")));
    pairs.push_back(Value::pair("phi", raw("phi")));
    pairs.push_back(Value::pair("psi", raw("psi")));
    if (recipe != Recipe::mohr_coulomb) pairs.push_back(Value::pair("nuUR", raw("nu")));
    pairs.push_back(Value::pair("OCR", 1.0));
    pairs.push_back(Value::pair("POP", 0.0));

    // Only the exact text "Manual" selects the manual case. With anything else, an empty cell
    // included, Rinter is not read and may even be missing, but inter_type itself must exist.
    if (is_manual(cell("inter_type"))) {
        pairs.push_back(Value::pair("InterfaceStrengthDetermination", 1));
        pairs.push_back(Value::pair("Rinter", raw("Rinter")));
    } else {
        pairs.push_back(Value::pair("InterfaceStrengthDetermination", 0));
    }
    // The column K0 holds the choice and K0_value the number, which is read only for "Manual" and
    // serves both directions.
    if (is_manual(cell("K0"))) {
        Value k0 = raw("K0_value");
        pairs.push_back(Value::pair("K0Determination", 1));
        pairs.push_back(Value::pair("K0Primary", k0));
        pairs.push_back(Value::pair("K0Secondary", k0));
    } else {
        pairs.push_back(Value::pair("K0Determination", 0));
    }
    return pairs;
}

}  // namespace halvora::soil::detail
