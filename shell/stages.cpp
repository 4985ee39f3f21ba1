// The stage table: one row per task, in task-list order. To add a stage, add
// its row here; see the README for what each field means.
#include "shell/stages.h"

#include <optional>

#include "conversion/conversion.h"
#include "etabs/etabs.h"
#include "results/results.h"
#include "soil/soil.h"
#include "staging/staging.h"
#include "structure/structure.h"
#include "tervano/tervano.h"

namespace halvora::shell {

std::vector<StageRow> stage_rows(std::uint16_t input_port) {
    return stage_rows(input_port, tervano::ConnectOptions{}.read_timeout);
}

std::vector<StageRow> stage_rows(std::uint16_t input_port, std::chrono::milliseconds read_timeout) {
    tervano::InputEndpoint input;
    input.port = input_port;
    input.options.read_timeout = read_timeout;
    // "geneate_mesh" is kept as users know it (the output pane names the task);
    // do not correct it.
    return {
        stage({.task = "parse_etabs", .function = "parse_etabs_file", .checkbox = "-PARSE_ETABS-",
               .label = "Read and Parse ETABS", .inputs = {from_window("etabs_file"), from_window("base_bottom")},
               .result = "etabs_model"},
              [](const std::string& etabs_file, double base_bottom, Window& w) {
                  return travels_shared(etabs::parse_etabs_file(etabs_file, base_bottom, w));
              }),
        stage({.task = "convert_to_tervano", .checkbox = "-PARSE_ETABS-",
               .inputs = {from_shared("etabs_model"), from_window("LD_factors")}, .result = "tervano_model",
               .waits_for = "parse_etabs"},
              [](const etabs::ETABSModel& etabs_model, const conversion::LoadFactors& LD_factors, Window& w) {
                  return travels_shared(conversion::convert_to_tervano(etabs_model, LD_factors, w));
              }),
        stage({.task = "read_pile_data", .checkbox = "-READ_PILE_LOC-", .label = "Read Pile-locations file",
               .inputs = {from_window("pile_loc")}, .result = "soil_data", .waits_for = "convert_to_tervano"},
              [](const std::string& pile_loc, Window& w) { return conversion::read_pile_data(pile_loc, w); }),
        stage({.task = "initialize_tervano", .checkbox = "-SOIL_LAYERS-", .inputs = {from_window("password")},
               .waits_for = "convert_to_tervano"},
              [input](const std::string& password, Window& w) {
                  return tervano::initialize_tervano(input, password, w);
              }),
        stage({.task = "initiate_tervano_model", .checkbox = "-SOIL_LAYERS-", .label = "Create Soil layers",
               .inputs = {from_shared("tervano_model"), from_shared("soil_data")}, .waits_for = "read_pile_data"},
              [](const conversion::TervanoModel& tervano_model, const conversion::SoilData& soil_data, Window& w) {
                  soil::initiate_tervano_model(tervano_model, soil_data, w);
              }),
        stage({.task = "create_raft_pile", .checkbox = "-CREATE_RAFT_PILE-", .label = "Create Raft-Pile System",
               .inputs = {from_shared("tervano_model"), from_shared("soil_data"), from_window("Zdepth")},
               .result = "pilecap_boundary", .waits_for = "initiate_tervano_model"},
              [](const conversion::TervanoModel& tervano_model, const conversion::SoilData& soil_data, double Zdepth,
                 Window& w) { return soil::create_raft_pile(tervano_model, soil_data, Zdepth, w); }),
        stage({.task = "create_beams", .checkbox = "-CREATE_BEAMS-", .label = "Import Beams",
               .inputs = {from_shared("tervano_model")}, .result = "lines_drawn",
               .waits_for = "initiate_tervano_model"},
              [](const conversion::TervanoModel& tervano_model, Window& w) {
                  return travels_shared(structure::create_beams(tervano_model, w));
              }),
        stage({.task = "create_walls_floors", .checkbox = "-CREATE_WALLS_FLOORS-", .label = "Import Walls/Floors",
               .inputs = {from_shared("tervano_model")}, .result = "areas_drawn", .waits_for = "create_beams"},
              [](const conversion::TervanoModel& tervano_model, Window& w) {
                  return travels_shared(structure::create_walls_floors(tervano_model, w));
              }),
        stage({.task = "create_beam_loads", .checkbox = "-CREATE_BEAM_LOADS-", .label = "Import Beam Loads",
               .inputs = {from_shared("tervano_model"), from_shared("lines_drawn")}, .waits_for = "create_beams"},
              [](const conversion::TervanoModel& tervano_model, const structure::LinesDrawn& lines_drawn, Window& w) {
                  structure::create_beam_loads(tervano_model, lines_drawn, w);
              }),
        stage({.task = "create_floor_loads", .checkbox = "-CREATE_FLOOR_LOADS-", .label = "Import Floor Loads",
               .inputs = {from_shared("tervano_model"), from_shared("areas_drawn")},
               .waits_for = "create_walls_floors"},
              [](const conversion::TervanoModel& tervano_model, const structure::AreasDrawn& areas_drawn, Window& w) {
                  structure::create_floor_loads(tervano_model, areas_drawn, w);
              }),
        stage({.task = "geneate_mesh", .checkbox = "-GENERATE_MESH-", .label = "Generate Mesh",
               .inputs = {from_shared("pilecap_boundary")}, .result = "phase1_s", .waits_for = "create_floor_loads"},
              // Without a stored outline the task itself says which stage is missing.
              [](const std::optional<soil::PilecapBoundary>& pilecap_boundary, Window& w) {
                  return staging::geneate_mesh(pilecap_boundary, w);
              }),
        stage({.task = "activate_beams_plates_interfaces", .checkbox = "-ACTIVATE_WALLS_FLOORS-",
               .label = "Activate plates/Interfaces", .inputs = {from_shared("phase1_s")},
               .waits_for = "geneate_mesh"},
              [](const tervano::TervanoObject& phase1_s, Window& w) { staging::activate_beams_plates_interfaces(phase1_s, w); }),
        stage({.task = "activate_embedded_beams", .checkbox = "-ACTIVATE_EMBEDDED_BEAMS-",
               .label = "Activate Beams/Piles", .inputs = {from_shared("phase1_s")}, .waits_for = "geneate_mesh"},
              [](const tervano::TervanoObject& phase1_s, Window& w) { staging::activate_embedded_beams(phase1_s, w); }),
        stage({.task = "activate_beams_loads", .checkbox = "-ACTIVATE_BEAMS_LOADS-", .label = "Activate Beams Loads",
               .inputs = {from_shared("phase1_s")}, .waits_for = "geneate_mesh"},
              [](const tervano::TervanoObject& phase1_s, Window& w) { staging::activate_beams_loads(phase1_s, w); }),
        stage({.task = "activate_floor_loads", .checkbox = "-ACTIVATE_FLOOR_LOADS-", .label = "Activate Floor Loads",
               .inputs = {from_shared("phase1_s")}, .waits_for = "geneate_mesh"},
              [](const tervano::TervanoObject& phase1_s, Window& w) { staging::activate_floor_loads(phase1_s, w); }),
        stage({.task = "run_your_model", .checkbox = "-RUN_YOUR_MODEL-", .label = "Run the TERVANO model",
               .inputs = {from_shared("phase1_s")}, .waits_for = "done"},
              // It runs without the mesh task too, and takes the last phase itself.
              [](const std::optional<tervano::TervanoObject>& phase1_s, Window& w) {
                  staging::run_your_model(phase1_s.value_or(tervano::TervanoObject{}), w);
              }),
        stage({.task = "get_your_output", .checkbox = "-GET_YOUR_OUTPUT-", .label = "Get your output",
               .inputs = {from_shared("phase1_s"), from_window("password"), from_window("bottom_etabs"),
                          from_window("bottom_bounds")},
               .waits_for = "done"},
              [input](const std::any& phase1_s, const std::string& password, const etabs::BottomLevel& bottom_etabs,
                      const etabs::PlanBounds& bottom_bounds, Window& w) {
                  results::get_your_output(input, phase1_s, password, bottom_etabs, bottom_bounds, w);
              }),
    };
}

// shared_data's keys in the order the module has always created them; a key
// that only a later row names follows them in row order.
const std::vector<std::string>& shared_data_key_order() {
    static const std::vector<std::string> order = {"etabs_model", "soil_data",        "tervano_model", "lines_drawn",
                                                   "areas_drawn", "pilecap_boundary", "phase1_s"};
    return order;
}

}  // namespace halvora::shell
