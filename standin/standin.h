// A stand-in TERVANO server: the same protocol as the real scripting servers,
// backed by a small project model, for tests and for running the converter on
// machines without TERVANO. Runs inside a test process or as tervano-standin.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ordered/ordered_map.h"
#include "tervano/typed_value.h"

namespace halvora::standin {

// Reference to an object of the project, with its type and name as they were
// when the reference was taken (the call log keeps what the caller sent).
struct ObjectRef {
    std::string id;
    std::string type;
    std::string name;
    friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.id == b.id; }
};

// A value of the project model or of a logged argument.
class Value : public tervano::TypedValue<Value, ObjectRef> {
public:
    Value() = default;
    Value(bool b) : TypedValue(Data(b)) {}
    Value(int n) : TypedValue(Data(static_cast<std::int64_t>(n))) {}
    Value(std::int64_t n) : TypedValue(Data(n)) {}
    Value(double x) : TypedValue(Data(x)) {}
    Value(const char* s) : TypedValue(Data(std::string(s))) {}
    Value(std::string s) : TypedValue(Data(std::move(s))) {}
    Value(std::vector<Value> items) : TypedValue(Data(std::move(items))) {}
    Value(ObjectRef ref) : TypedValue(Data(std::move(ref))) {}

    bool is_number() const { return kind() == Kind::integer || kind() == Kind::real; }

    // Typed reads (as_bool ... as_list, and this); a wrong kind throws
    // std::runtime_error.
    const ObjectRef& as_object() const { return read<ObjectRef>("an object"); }

    // None, True, 20000 (whole), 500.0 (real), "text", [a, b], and an object
    // by its name: Borehole_1. Stable, so tests can compare call texts.
    std::string text() const;

    friend bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

    [[noreturn]] static void wrong_kind(const Value& v, const char* wanted);
};

enum class Mode { soil, structures, mesh, stages };
// "Soil", "Structures", "Mesh", "Staged construction".
std::string_view mode_name(Mode mode);

// A snapshot of one object of the project.
struct ObjectInfo {
    std::string id;
    std::string type;  // "Borehole", "SoilLayer", "Zone", "SoilMat", "Point", "Line", ...
    std::string name;
    OrderedMap<std::string, Value> props;  // "Name" and "_trv_type" excluded

    // The property's value; throws std::runtime_error when it has none.
    const Value& prop(std::string_view key) const;
    double number(std::string_view key) const { return prop(key).as_number(); }
};

enum class CallKind { call, get, set, index, slice, length };

struct CallRecord {
    CallKind kind = CallKind::call;
    std::string target;  // "g_i", "s_i", or the target object's name at the time
    std::string name;    // command, method or property; empty for index, slice, length
    std::vector<Value> args;  // call: the arguments; set: the value; index: the index
    std::string error;   // empty when the call succeeded
    // g_i.soillayer(Borehole_1, 0) | Zone_1_1.Top = 3.5 | g_i.Soillayers | Soillayers[0]
    std::string text() const;
};

class StandIn {
public:
    // Starts listening on 127.0.0.1. Port 0 takes a free port. Throws when the
    // port cannot be bound.
    explicit StandIn(std::string password, std::uint16_t port = 0);
    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    std::uint16_t port() const;
    // Stops listening and releases every call held by never_answer. Idempotent.
    void stop();
    // Returns once every connection accepted so far has ended and its thread
    // is gone: what a closed exchange did is then over, its memory freed.
    void wait_until_idle();

    // --- the project ---
    Mode mode() const;
    OrderedMap<std::string, Value> properties() const;  // setproperties
    // The soil contour's corners, in order; empty until it is set.
    std::vector<std::pair<double, double>> contour() const;
    // Every object of one type, in creation order.
    std::vector<ObjectInfo> objects(std::string_view type) const;
    std::optional<ObjectInfo> object_named(std::string_view name) const;
    std::vector<ObjectInfo> boreholes() const { return objects("Borehole"); }
    std::vector<ObjectInfo> soil_layers() const { return objects("SoilLayer"); }
    // The zones of soil layer i (creation order), one per borehole.
    std::vector<ObjectInfo> zones(std::size_t layer) const;
    std::vector<ObjectInfo> soil_materials() const { return objects("SoilMat"); }
    std::vector<ObjectInfo> points() const { return objects("Point"); }
    std::vector<ObjectInfo> lines() const { return objects("Line"); }
    std::vector<ObjectInfo> embedded_beams() const { return objects("EmbeddedBeam"); }
    std::vector<ObjectInfo> embedded_beam_materials() const { return objects("EmbeddedBeamMat"); }
    std::vector<ObjectInfo> beams() const { return objects("Beam"); }
    std::vector<ObjectInfo> surfaces() const { return objects("Surface"); }
    std::vector<ObjectInfo> plates() const { return objects("Plate"); }
    // How many objects the project holds, of every type.
    std::size_t object_count() const;
    // Empties the project, as the server's "new" does.
    void clear_project();
    // Requests served since the start, whether or not they are logged.
    std::uint64_t calls_served() const;
    // Logins that failed or were abandoned since the start (they are logged
    // to standard error by peer, with their count).
    std::uint64_t failed_logins() const;
    // Staged construction (see STAGING.md): phases in their order, the
    // initial one first; soil volumes as the last intersection cut them.
    std::vector<ObjectInfo> phases() const { return objects("Phase"); }
    std::vector<ObjectInfo> soil_volumes() const { return objects("SoilVolume"); }
    // Whether the named object is active in the named phase; nothing when
    // either is not in the project.
    std::optional<bool> active(std::string_view object, std::string_view phase) const;

    // --- the call log: every request after authentication, in order ---
    std::vector<CallRecord> call_log() const;
    // Texts of the commands and property writes only (no reads), in order:
    // what a builder sent.
    std::vector<std::string> commands() const;
    void clear_log();
    // From now on also writes every call to a file, one JSON line each (see
    // PROTOCOL.md). Throws std::runtime_error when the file cannot be created.
    void write_call_log(const std::string& path);
    // Off: call_log() and commands() stay empty, so a long-running server's
    // memory does not grow with every call.
    void keep_call_log(bool keep);

    // --- failure injection ---
    void refuse_password(bool refuse = true);
    // The n-th command call or property write from now on (1 = the next)
    // fails with the message.
    void fail_nth_call(int n, std::string message = "Injected failure");
    // Every call of the command fails with the message.
    void fail_command(std::string command, std::string message = "Injected failure");
    // Calls of the command (every call when empty) get no answer until stop().
    void never_answer(std::string command = {});
    // beam over a list of several lines answers with one beam object instead
    // of a list, as TERVANO may when the lines join up.
    void beam_returns_one_object(bool one = true);
    // checkgeometry answers this report instead of what it finds, and the
    // rows after it; dumpcutobjects answers this dump.
    void set_proximity_report(std::string text);
    void add_proximity_rows(std::vector<std::string> rows);
    void set_cut_dump(std::string text);
    // calculate answers after this long; other calls are served meanwhile.
    void set_calculation_time(std::chrono::milliseconds time);
    // Ends every injection above.
    void clear_failures();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace halvora::standin
