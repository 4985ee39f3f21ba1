/*
 * Switches the structural parts and loads on or off in a given calculation phase, then sets up and
 * runs the calculation. The four activation functions work on the phase handle passed in, while
 * run_your_model looks up the last phase itself. They share only the global Input handle, and no
 * exception is caught here, so a failed call ends the function and leaves earlier changes in
 * place.
 */
#include <string>
#include <vector>

#include "feedback/feedback.h"
#include "staging/staging.h"

namespace halvora::staging {

using tervano::g_i;
using tervano::Value;

namespace {

// A name as text: a text stays as it is, anything else takes its value's form.
std::string name_text(const Value& plate) {
    const Value name = plate.attr("Name");
    return name.kind() == Value::Kind::text ? name.as_text() : name.repr();
}

// Finds the word anywhere in the name, case-sensitively: "opening_3" counts, "Opening_3" does not.
bool is_opening(const Value& plate) { return name_text(plate).find("opening") != std::string::npos; }

}  // namespace

void activate_beams_plates_interfaces(const tervano::TervanoObject& phase1_s, Window& window) {
    print_line("Activating plates/interfaces...");
    update_progress(window, "Activating the plates/interfaces...", 0);
    // One list of handles serves both passes, so the grouping calls in between cannot change which
    // plates are visited.
    const std::vector<Value> plates = g_i.attr("Plates").as_collection().list();

    // Two passes, each reading the names again; empty groups are made all the same.
    std::vector<Value> opening_plates;
    for (const auto& plate : plates)
        if (is_opening(plate)) opening_plates.push_back(plate);
    const Value group0 = g_i.call("group", {Value(opening_plates)});
    g_i.call("deactivate", {group0, phase1_s});
    group0.rename("Openings");

    // The test is the exact opposite of the first pass, so each plate lands in one group or the
    // other as long as its name stays the same in between.
    std::vector<Value> non_opening_plates;
    for (const auto& plate : plates)
        if (!is_opening(plate)) non_opening_plates.push_back(plate);
    const Value group1 = g_i.call("group", {Value(non_opening_plates)});
    g_i.call("activate", {group1, phase1_s});
    group1.rename("Plates_with_No_Opening");

    // Interfaces are activated as a whole collection, with no exception for those at openings.
    g_i.attr("Interfaces").as_collection().activate(phase1_s);
    update_progress(window, "Activating the plates/interfaces...is Done!", 100);
}

void activate_embedded_beams(const tervano::TervanoObject& phase1_s, Window& window) {
    print_line("Activating beams/embedded beams...");
    update_progress(window, "Activating the beams/embedded beams...", 0);
    g_i.attr("Beams").as_collection().activate(phase1_s);
    g_i.attr("EmbeddedBeams").as_collection().activate(phase1_s);
    update_progress(window, "Activating the beams/embedded beams...Done!", 100);
}

void activate_beams_loads(const tervano::TervanoObject& phase1_s, Window& window) {
    update_progress(window, "Activating the beam loads...", 0);
    g_i.attr("LineLoads").as_collection().activate(phase1_s);
    update_progress(window, "Activating the beam loads...Done!", 100);
}

void activate_floor_loads(const tervano::TervanoObject& phase1_s, Window& window) {
    update_progress(window, "Activating the floor loads...", 0);
    g_i.attr("SurfaceLoads").as_collection().activate(phase1_s);
    // Renamed only after the surface loads are active, so a failure there leaves the phase with
    // its old name.
    phase1_s.rename("Etabs_model_installed");
    update_progress(window, "Activating the floor loads...Done!", 100);
}

void run_your_model(const tervano::TervanoObject& /*phase1_s*/, Window& window) {
    update_progress(window, "Running the model...", 0);
    // Index -1 counts from the end. After geneate_mesh, which deletes the later phases and adds
    // one, that is the new phase unless more have been added since.
    const tervano::TervanoObject myphase = g_i.attr("Phases").as_collection()[-1].as_object();
    // The settings are stored on the phase before the run because "calculate" is called without
    // arguments.
    myphase.set("Solver", 1);
    // Deform is a live sub-object of the phase: read afresh for each write.
    myphase.attr("Deform").set("UseDefaultIterationParams", false);
    myphase.attr("Deform").set("ArcLengthControl", 0);
    myphase.attr("Deform").set("UseLineSearch", true);
    myphase.attr("Deform").set("UseGradualError", true);
    update_progress(window, "Running the model...", 30);
    // A calculation can run for hours; closing the window abandons this worker.
    g_i.call_without_time_limit("calculate");
    // Reached only when the calculation call returns normally; if it throws, the progress last
    // reported here stays at 30.
    update_progress(window, "Running the model...Done!", 100);
}

}  // namespace halvora::staging
