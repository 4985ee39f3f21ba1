// The server's new, the mode switches, the project properties and renaming.
#include "standin/commands.h"

namespace halvora::standin::detail {
namespace {

// Units carry the list of spellings they may take; the other texts carry none.
const std::vector<PropSpec>& project_props() {
    // Built once on first use and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<PropSpec> specs = {
        {"Title", PropKind::text},
        {"Company", PropKind::text},
        {"Comments", PropKind::text},
        {"UnitLength", PropKind::text, {"mm", "cm", "m", "km", "in", "ft", "yd"}},
        {"UnitForce", PropKind::text, {"N", "kN", "MN", "lbf", "kip"}},
        {"UnitTime", PropKind::text, {"s", "min", "h", "day"}},
    };
    return specs;
}

// The lambda copies the mode, since the parameter is gone by the time the command runs.
// before_mode_switch comes first and so still finds the project in its old mode.
Command mode_switch(const char* name, Mode mode) {
    return {kGlobal, name, {}, {}, [mode](Project& p, const Call&) {
                before_mode_switch(p, mode);
                p.set_mode(mode);
                return Value();
            }};
}

}  // namespace

CommandGroup project_commands() {
    return {{
        {kServer, "new", {}, {}, [](Project& p, const Call&) {
             p.reset();
             return Value();
         }},
        mode_switch("gotosoil", Mode::soil),
        mode_switch("gotostructures", Mode::structures),
        mode_switch("gotomesh", Mode::mesh),
        mode_switch("gotostages", Mode::stages),
        {kGlobal, "setproperties", {}, property_list(), [](Project& p, const Call& c) {
             // The check covers the whole list before the loop stores anything, so a refusal here
             // leaves the properties as they were.
             check_props(c.who, c.props, project_props(), "the project");
             for (const auto& [k, v] : c.props) p.properties().insert_or_assign(k, v);
             return Value();
         }},
        {kAnyObject, "rename", {}, {.params = {{"name"}}, .shape = "the new name"},
         [](Project& p, const Call& c) {
             // Goes through the same path as setting Name on the object directly.
             p.set(c.self->id, "Name", c.args[0]);
             return Value();
         }},
    }, {}};
}

}  // namespace halvora::standin::detail
