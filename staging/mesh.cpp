#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include "feedback/feedback.h"
#include "staging/staging.h"

namespace halvora::staging {

using tervano::g_i;
using tervano::Value;

namespace bg = boost::geometry;

namespace {

using PlanPoint = bg::model::d2::point_xy<double>;
using PlanPolygon = bg::model::polygon<PlanPoint>;

// Cleans up below this distance only, although TERVANO checks with 0.01.
constexpr double kMergeDistance = 0.00001;
constexpr double kCheckTolerance = 0.01;

// "['a', 'b']", "[]".
std::string list_text(const std::vector<std::string>& names) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", '" : "'") + names[i] + "'";
    return out + "]";
}

// The clean-up's copy of one collection (its items and their names): taken
// before its first scan and kept in step with the deletions made from it.
// The collection is live and deleted handles fail, so before each scan its
// length is checked, and a collection that lost more than was deleted from
// it (the lines a deleted point took along) is copied afresh.
class Scan {
public:
    explicit Scan(const char* collection) : collection_(collection) {}

    // Deletes every object of the collection that bears the name.
    void delete_named(const std::string& name) {
        refresh_if_changed();
        auto it = by_name_.find(name);
        if (it == by_name_.end()) return;
        const std::vector<std::size_t> doomed = std::move(it->second);
        by_name_.erase(it);
        left_ -= doomed.size();
        for (std::size_t i : doomed) g_i.call("delete", {items_[i]});
    }

private:
    void refresh_if_changed() {
        // The collection's handle is a live view: taken once, it reads the project as it is.
        if (!copied_) live_ = g_i.attr(collection_).as_collection();
        if (copied_ && live_.size() == left_) return;
        items_ = live_.list();
        const Value names = live_.attr("Name");
        if (names.as_list().size() != items_.size())
            throw std::runtime_error(std::string(collection_) + " changed while its names were read");
        by_name_.clear();
        // A name that is not a text equals no reported name.
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (names.as_list()[i].kind() == Value::Kind::text) by_name_[names.as_list()[i].as_text()].push_back(i);
        left_ = items_.size();
        copied_ = true;
    }

    const char* collection_;
    tervano::TervanoCollection live_;
    bool copied_ = false;
    std::vector<Value> items_;
    std::unordered_map<std::string, std::vector<std::size_t>> by_name_;  // positions in items_, in order
    std::size_t left_ = 0;  // items_ not yet deleted
};

void clean_up_geometry(const std::vector<ProximityRow>& list_of_lists) {
    try {
        Scan points("Points"), lines("Lines"), surfaces("Surfaces");
        for (std::size_t r = 0; r < list_of_lists.size(); ++r) {
            const ProximityEntry entry = proximity_entry(list_of_lists[r], r + 1);
            if (!(entry.distance < kMergeDistance)) continue;  // NaN stays too
            print_line("deleting items :  " + entry.name + " " + entry.distance_text);
            if (entry.name.find("Point") != std::string::npos) points.delete_named(entry.name);
            if (entry.name.find("Line") != std::string::npos) lines.delete_named(entry.name);
            if (entry.name.find("Polygon") != std::string::npos) surfaces.delete_named(entry.name);
        }
    } catch (const std::exception& e) {
        // What was deleted stays deleted; meshing goes on.
        print_line(std::string("Error in deleting:  ") + e.what());
    }
}

// The text form of a handle, as the phase reset prints it: the object's name.
std::string text_form(const Value& object) {
    const Value name = object.attr("Name");
    return name.kind() == Value::Kind::text ? name.as_text() : name.repr();
}

}  // namespace

std::vector<std::string> select_excavation(const CutMap& cuts, const soil::PilecapBoundary& outline) {
    PlanPolygon poly;
    for (const auto& corner : outline) bg::append(poly.outer(), PlanPoint(corner.x, corner.y));
    bg::correct(poly);

    double Lmax = -1000;
    std::vector<std::pair<double, std::string>> ls;
    for (const auto& [name, cut] : cuts) {
        const PlanPoint centroid(cut.cgs[0], cut.cgs[1]);
        if (cut.length > Lmax) Lmax = cut.length;
        if (bg::within(centroid, poly) && name.find("BoreholeVolume") != std::string::npos)
            ls.emplace_back(cut.length, name);
    }
    std::sort(ls.begin(), ls.end());  // equal lengths by name, character codes ascending

    std::vector<std::string> Raft_Excav;
    for (const auto& [length, name] : ls)
        if (length < Lmax) Raft_Excav.push_back(name);
    return Raft_Excav;
}

CutMap process_meshcuts(const tervano::TervanoGlobal& g_i) {
    return parse_cut_dump(g_i.call("dumpcutobjects").as_text());
}

tervano::TervanoObject geneate_mesh(const std::optional<soil::PilecapBoundary>& pilecap_boundary, Window& window) {
    update_progress(window, "Checking the geometry proximities...", 0);
    g_i.call("gotostructures");
    const std::string report = g_i.call("checkgeometry", {kCheckTolerance}).as_text();
    clean_up_geometry(parse_proximity_report(report));
    update_progress(window, "Checking the geometry proximities...Done!", 100);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    update_progress(window, "Going to mesh the model...", 0);

    g_i.call("gotomesh");
    const CutMap mesh_cuts = process_meshcuts(g_i);
    if (!pilecap_boundary)
        throw std::runtime_error(
            "No pile-cap outline is stored: the stage \"Create Raft-Pile System\" (create_raft_pile) has not "
            "succeeded, so the soil under the pile cap cannot be chosen for excavation");
    const std::vector<std::string> Raft_Excav = select_excavation(mesh_cuts, *pilecap_boundary);
    update_progress(window, "Geometric intersection is Done!", 25);
    print_line("cuts upto the raft= " + list_text(Raft_Excav));

    update_progress(window, "Meshing is progressing...", 50);
    g_i.call("mesh", {"Coarseness", 0.1, "UseEnhancedRefinements", true, "EMRGlobalScale", 1.2,
                      "EMRMinElementSize", 0.0005, "UseSweptMeshing", false});
    update_progress(window, "Meshing is Done!", 90);

    g_i.call("gotostages");
    // One copy of the phases: deleting from the live collection would skip some.
    const std::vector<Value> phases = g_i.attr("Phases").as_collection().list();
    for (std::size_t i = 1; i < phases.size(); ++i) {
        print_line("deleting phases: " + text_form(phases[i]));
        g_i.call("delete", {phases[i]});
    }
    const Value phase0_s = g_i.attr("InitialPhase");
    const tervano::TervanoObject phase1_s = g_i.call("phase", {phase0_s}).as_object();
    g_i.call("setcurrentphase", {phase1_s});

    for (const std::string& excav_volume : Raft_Excav) {
        print_line("excav volume: " + excav_volume);
        const std::size_t n = g_i.attr("SoilVolumes").as_collection().size();
        for (std::size_t i = 0; i < n; ++i) {
            const Value volume = g_i.attr("SoilVolumes")[static_cast<std::int64_t>(i)];
            if (volume.attr("Name") == Value(excav_volume)) {
                print_line("Deactivated Volume upto raft:  " + excav_volume);
                g_i.call("deactivate", {volume, phase1_s});
            }
        }
    }

    update_progress(window, "Meshing related deactivation is Done!", 100);
    return phase1_s;
}

}  // namespace halvora::staging
