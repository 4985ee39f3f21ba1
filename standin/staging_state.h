// What the stand-in keeps for the geometry check, the intersection, the mesh
// and the phases (staging_ops.cpp; STAGING.md describes the model).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "standin/standin.h"

namespace halvora::standin::detail {

class Project;
struct Object;

struct CutObject {
    std::string name;
    bool soil = false;
    double lo[3] = {0, 0, 0};  // bounding box corners
    double hi[3] = {0, 0, 0};
    double centroid[3] = {0, 0, 0};
};

// Ends with the project.
struct StagingState {
    std::unordered_map<std::string, std::string> kept_next_to;  // point id -> id the last check put beside it
    // Who refers to those points, as the check found it; objects made after it
    // (numbers above indexed_up_to) are looked at when a merge comes.
    std::unordered_map<std::string, std::vector<std::uint64_t>> referrers;
    std::uint64_t indexed_up_to = 0;
    std::vector<CutObject> cuts;
    bool meshed = false;
    std::uint64_t initial_phase = 0;  // 0: no phases yet
    std::uint64_t current_phase = 0;
    std::map<std::pair<std::uint64_t, std::uint64_t>, bool> activity;  // (object, phase) -> active
};

// Test hooks; a new project keeps them.
struct StagingHooks {
    std::optional<std::string> report;    // checkgeometry answers this instead of its own
    std::vector<std::string> extra_rows;  // and these lines after it
    std::optional<std::string> cut_dump;  // dumpcutobjects answers this
};

// Reads on the Input global that the staging model answers or guards (modes
// of collections, InitialPhase, CurrentPhase); nothing when it leaves the read alone.
std::optional<Value> staging_read(Project& p, const std::string& name);
// Writes of phase settings; false when the write is not one.
bool staging_write(Project& p, Object& o, const std::string& name, const Value& value);
// Runs before each mode switch: gotomesh intersects, gotostages makes the initial phase.
void before_mode_switch(Project& p, Mode next);

}  // namespace halvora::standin::detail
