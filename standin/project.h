// The stand-in's project model and the operations of the Input server.
// Not thread-safe: the server holds one lock around every operation.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "standin/staging_state.h"
#include "standin/standin.h"

namespace halvora::standin::detail {

// "None", "a whole number", "a text", ...: how refusals name a value's kind.
const char* kind_name(Value::Kind kind);

// A refusal that goes back to the caller as the call's error text.
class CallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Object {
    std::uint64_t num = 0;
    std::string id;    // "o<num>"; never reused, so stale handles fail cleanly
    std::string type;  // what _trv_type reads
    std::string name;
    // What the call log names it by: its kind and per-kind number at creation,
    // whatever renames follow.
    std::string default_name;
    std::uint64_t kind_number = 0;
    OrderedMap<std::string, Value> props;  // object-valued props hold ObjectRef with the id only
    std::uint64_t owner = 0;               // a zone's layer
    std::vector<std::uint64_t> children;   // a layer's zones, one per borehole
    std::vector<std::string> sent;         // a load's components as they were sent, in order
};

class Project {
public:
    Project() { reset(); }

    // The server's "new": an empty project in Soil mode.
    void reset();

    // Opens an Output server on a phase and returns its port: what Input's
    // view does. Set by the server that holds this project.
    std::function<Value(const std::string& phase_id)> open_output;

    Value get(const std::string& target, const std::string& name);
    void set(const std::string& target, const std::string& name, const Value& value);
    Value call(const std::string& target, const std::string& name, const std::vector<Value>& args);
    Value index(const std::string& target, std::int64_t i);
    Value slice(const std::string& target);
    std::int64_t length(const std::string& target);

    // A reference with the current type and name; unknown ids keep the id as name.
    ObjectRef ref(const std::string& id) const;
    // What the call log shows as the target: g_i, s_i, SoilContour, Points, Borehole_1.
    std::string display_name(const std::string& id) const;
    // How the call log names a handle: an object by its default name, kind and
    // per-kind number; g_i, s_i, SoilContour and collections by their names.
    struct HandleTag {
        std::string type;
        std::string name;
        std::uint64_t number = 0;  // 0 for all but objects
        bool known = true;         // false for an id this project never had
    };
    HandleTag handle_tag(const std::string& id) const;

    Mode mode() const { return mode_; }
    const OrderedMap<std::string, Value>& properties() const { return properties_; }
    const std::vector<std::pair<double, double>>& contour() const { return contour_; }
    std::vector<ObjectInfo> objects(std::string_view type) const;
    std::optional<ObjectInfo> object_named(std::string_view name) const;
    std::vector<ObjectInfo> zones(std::size_t layer) const;

    // --- for the command handlers (commands.h) ---

    void set_mode(Mode mode) { mode_ = mode; }
    OrderedMap<std::string, Value>& properties() { return properties_; }
    void set_contour(std::vector<std::pair<double, double>> corners) { contour_ = std::move(corners); }

    // A new object; with a prefix it gets the default name <prefix>_<n>.
    Object& create(const std::string& type, const std::string& prefix);
    Object* find(const std::string& id);
    const Object* find(const std::string& id) const;
    Object& at(std::uint64_t num) { return objects_.at(num); }
    const Object& at(std::uint64_t num) const { return objects_.at(num); }
    // The objects of one type, in creation order.
    const std::vector<std::uint64_t>& of_type(const std::string& type) const;
    // The argument as an object of the type; refuses anything else.
    Object& object_arg(const Value& v, const std::string& command, std::size_t pos, std::string_view type);
    // Refuses `what` unless the project is in one of the modes.
    void require_mode(const std::vector<Mode>& allowed, const std::string& what) const;

    // For tests: beam over several lines answers with one beam object.
    void set_beam_returns_one(bool one) { beam_returns_one_ = one; }
    bool beam_returns_one() const { return beam_returns_one_; }
    std::size_t object_count() const { return objects_.size(); }

    // --- for the staging commands (staging_ops.cpp) ---

    StagingState& staging() { return staging_; }
    const StagingState& staging() const { return staging_; }
    StagingHooks& hooks() { return hooks_; }
    // Every object, in creation order.
    std::map<std::uint64_t, Object>& all_objects() { return objects_; }
    const std::map<std::uint64_t, Object>& all_objects() const { return objects_; }
    // Removes one object; its handles fail from then on.
    void erase(std::uint64_t num);
    // Moves an object to just after another of its type in of_type's order.
    void place_after(std::uint64_t num, std::uint64_t after);
    // Whether the named object is active in the named phase (StandIn::active).
    std::optional<bool> active_in(std::string_view object, std::string_view phase) const;
    std::optional<bool> active_in_by_id(const std::string& object_id, const std::string& phase_id) const;

private:
    std::optional<bool> activity_of(const Object* object, const Object* phase) const;

    struct Collection {
        std::string name;
        std::vector<std::uint64_t> items;
    };

    bool is_collection(const std::string& id) const { return id.rfind("coll:", 0) == 0; }
    Collection collection(const std::string& id) const;
    ObjectInfo info(const Object& o) const;
    Value resolved(const Value& v) const;

    Value get_object(const Object& o, const std::string& name) const;
    void set_object(Object& o, const std::string& name, const Value& value);
    void link_levels(const Object& zone, const std::string& which, double level);

    Mode mode_ = Mode::soil;
    OrderedMap<std::string, Value> properties_;
    std::vector<std::pair<double, double>> contour_;
    std::map<std::uint64_t, Object> objects_;                              // creation order
    // Creation order per type. An erased object leaves its number in erased_
    // until the type's list is next read, so a burst of deletions stays cheap.
    mutable std::unordered_map<std::string, std::vector<std::uint64_t>> by_type_;
    mutable std::unordered_map<std::string, std::unordered_set<std::uint64_t>> erased_;
    std::unordered_map<std::string, std::uint64_t> counters_;              // default-name numbers
    std::unordered_map<std::string, std::uint64_t> kind_counters_;         // per type, for the call log
    std::uint64_t next_num_ = 1;                                           // survives reset
    bool beam_returns_one_ = false;
    StagingState staging_;
    StagingHooks hooks_;  // survives reset
};

}  // namespace halvora::standin::detail
