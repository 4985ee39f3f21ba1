#include <stdexcept>

#include "conversion/conversion.h"

namespace halvora::conversion {

LayerTable make_layer_table() {
    LayerTable t;
    for (const char* key :
         {"top", "bottom", "layer_names", "layer_model", "layer_model_name", "model_type", "model_name",
          "power_m", "Pref", "G0_ref", "gamma_0.7", "drainage", "gamma_unsat", "gamma_sat", "phi", "psi",
          "C", "E50", "Eoed", "Eur", "nu", "inter_type", "Rinter", "K0", "K0_value", "GWT"})
        t.insert_or_assign(std::string(key), CellList{});
    return t;
}

PileTable make_pile_table() {
    PileTable t;
    for (const char* key : {"name", "x1", "y1", "z1", "x2", "y2", "z2", "D", "Emod", "gamma", "Fmax"})
        t.insert_or_assign(std::string(key), CellList{});
    return t;
}

LayerTable layer_data = make_layer_table();
PileTable pile_data = make_pile_table();

SoilData read_pile_data(const std::string& loc, Window& window) {
    return read_pile_data(loc, layer_data, pile_data, window);
}

SoilData read_pile_data(const std::string&, LayerTable&, PileTable&, Window&) {
    throw std::runtime_error("read_pile_data is not built yet");
}

void soil_model_data(LayerTable&, const Row&, std::size_t) {
    throw std::runtime_error("soil_model_data is not built yet");
}

}  // namespace halvora::conversion
