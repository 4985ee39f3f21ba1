// Soil material of one layer: the recipe its model type selects and the
// (name, value) pairs that create it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "conversion/conversion.h"
#include "soil/cells.h"
#include "tervano/tervano.h"

namespace halvora::soil::detail {

enum class Recipe { mohr_coulomb, hardening_soil, hardening_soil_small };

// "MC", "HS" or "HS Small", compared exactly; anything else builds no material.
std::optional<Recipe> recipe_for(const conversion::CellValue& model_type);

// Checks the stiffness cells the recipe scales, so a bad one fails before any
// call for the layer. A missing element is left to fail where it is read.
void check_stiffnesses(const conversion::LayerTable& layers, Recipe recipe, const RowRef& row);

// The pairs in the order the material is created from, each one argument.
std::vector<tervano::Value> material_pairs(const conversion::LayerTable& layers, Recipe recipe,
                                           std::int64_t colour, const RowRef& row);

// The twelve layer colours; layer i takes entry i mod 12.
const std::array<std::int64_t, 12>& layer_colors();

}  // namespace halvora::soil::detail
