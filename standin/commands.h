// The stand-in's command table: one row per command the server answers.
//
// Adding a command is one row and its handler. A group of commands lives in a
// .cpp file of its own with a function that returns its rows and the global
// collections it adds (declared at the bottom of this header); a new group is
// one line in groups() (commands.cpp) and its file in standin/CMakeLists.txt.
// A row names where the command is called (the Input global, the server, the
// soil contour, an object type, or any object), the modes it runs in, its
// arguments, and the handler. The arguments are checked against the row
// before the handler runs, so a handler reads them without checking kinds:
//
//     {kGlobal, "borehole", {Mode::soil},
//      {.params = {{"x", ArgKind::number}, {"y", ArgKind::number}}, .shape = "x, y"},
//      [](Project& p, const Call& c) { ... return p.ref(b.id); }},
//
// Materials are rows of material_kinds() (materials.cpp): one MaterialKind
// each, with its property table; the command, its place in the Materials
// collection and what setmaterial accepts all follow from it.
//
// The Output server has a table of its own, of the same rows over its view of
// the results (OutputGlobal::commands(), output_commands.cpp).
//
// tests/standin/commands_test.cpp checks that no two rows of either table
// share a target and a name.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "standin/project.h"

namespace halvora::standin::detail {

// Where a command is called: a target type as ObjectRef::type reads it.
inline constexpr const char* kGlobal = "Global";          // g_i
inline constexpr const char* kServer = "Server";          // s_i
inline constexpr const char* kSoilContour = "SoilContour";
inline constexpr const char* kAnyObject = "*";            // every object of the project

enum class ArgKind {
    any,             // checked by the handler, if at all
    number,          // a whole or floating-point number
    object,          // an object of the project of Param::type
    point_or_xyz,    // a Point, or (x, y, z) as a list of three numbers
    objects,         // one object of Param::type or a list of them, possibly empty
};

struct Param {
    const char* name;  // "x", "thickness": names the argument in refusals
    ArgKind kind = ArgKind::any;
    const char* type = nullptr;  // ArgKind::object: the object type wanted
    // Leading optional parameters are left out, first ones first, when fewer
    // arguments come: soillayer([borehole,] thickness).
    bool optional = false;
};

using Properties = std::vector<std::pair<std::string, Value>>;

struct Signature {
    std::vector<Param> params = {};
    const char* shape = "none";  // how a wrong count describes them: "x, y"
    // One list holding the arguments stands for them: point((x, y, z)).
    bool packed = false;
    // Instead of params: property names and values, as (name, value) pairs
    // or as one flat run name, value, name, value, ...
    bool properties = false;
    // The last param repeats: at least `at_least` arguments, each of its
    // kind. A wrong count reads "<who> takes at least <n> <shape>, got ...".
    bool repeat = false;
    std::size_t at_least = 0;
    // After the params, at least one pair of a name from this list and a
    // number. A wrong count reads "<who> takes <shape>; got ...".
    std::vector<std::string> named_numbers = {};
};

// A row that takes property names and values.
inline Signature property_list() {
    Signature s;
    s.properties = true;
    return s;
}

struct Call {
    std::string who;  // the command as refusals name it: "borehole", "Pile_1.rename"
    std::vector<Value> args;  // as checked; unpacked when the row is packed
    Properties props;         // when the row takes properties
    Object* self = nullptr;   // the object called on; none for the global, server and contour
    std::vector<std::uint64_t> items;  // called on a collection: its items
};

// One command; Context is what its handler works on: the Input Project, or
// the Output server (OutputGlobal, output.h) for the rows of its own table.
template <typename Context>
struct Row {
    std::string target;       // kGlobal, kServer, kSoilContour, an object type, kAnyObject
    std::string name;
    std::vector<Mode> modes;  // empty: every mode
    Signature args;
    std::function<Value(Context&, const Call&)> run;
};

using Handler = std::function<Value(Project&, const Call&)>;
using Command = Row<Project>;

// A collection of the Input global, a live view over objects of these types
// in creation order.
struct CollectionDef {
    std::string name;
    std::vector<std::string> types;
};

// What each group file contributes.
struct CommandGroup {
    std::vector<Command> commands;
    std::vector<CollectionDef> collections;
};

// Every row of every group; built once.
const std::vector<Command>& command_table();
const std::vector<CollectionDef>& collection_table();
// The row for a call on a target of this type, else the kAnyObject row of
// that name for an object of the project; null when neither exists.
const Command* find_command(const std::string& target_type, const std::string& name, bool project_object);

// Checks the call against its row (mode, count, kinds) and returns it ready
// for the handler; a mismatch throws CallError. A mode refusal names the
// command as mode_who when that is given, else as who.
Call checked_call(Project& project, const Command& row, std::string who, const std::vector<Value>& args,
                  const std::string& mode_who = {});

// --- shared by the handlers ---

// "a text (\"x\")": the kind and the value, as refusals show an argument.
std::string arg_text(const Value& v);
// (x, y, z) as a list of three numbers.
bool as_triple(const Value& v, double out[3]);
// A new Point at (x, y, z), default-named.
Object& make_point(Project& p, double x, double y, double z);
// One object of the type or a list of them (ArgKind::objects), as object numbers.
std::vector<std::uint64_t> objects_arg(Project& project, const Value& v, const std::string& who,
                                       std::string_view type);

// A property table: which names a command takes and what kind each holds.
enum class PropKind { text, integer, number, integer_or_text, flag };

struct PropSpec {
    const char* name;
    PropKind kind;
    std::vector<const char*> choices = {};  // for text kinds; empty: any text
};

// Checks every property against the table; `what` names the thing that has
// them in refusals: "a soil material".
void check_props(const std::string& who, const Properties& props, const std::vector<PropSpec>& specs,
                 const char* what);

// A material kind: its command creates an object of `type` from a property
// table and names it after "Identification" (else <prefix>_<n>); setmaterial
// gives it to objects of the `takers` types; it is listed in Materials.
struct MaterialKind {
    std::string command;  // "soilmat"
    std::string type;     // "SoilMat"
    std::string prefix;   // default names: SoilMat_1
    const char* what;     // "a soil material"
    std::vector<PropSpec> props;  // besides Identification, Comments and Colour, which every kind takes
    std::vector<std::string> takers;  // "SoilLayer"
};

const std::vector<MaterialKind>& material_kinds();

// --- the groups ---
CommandGroup project_commands();     // project_commands.cpp: new, modes, setproperties, rename
CommandGroup soil_commands();        // soil_commands.cpp
CommandGroup structure_commands();   // structure_commands.cpp: points, lines, embedded beams
CommandGroup superstructure_commands();  // structure_ops.cpp: beams, surfaces, plates, interfaces, loads
CommandGroup material_commands();    // materials.cpp
CommandGroup output_commands();      // output_commands.cpp: view
CommandGroup staging_commands();     // staging_ops.cpp: geometry check, mesh, phases, activation, calculate

}  // namespace halvora::standin::detail
