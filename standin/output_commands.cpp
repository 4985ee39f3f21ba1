// Input's view of a phase: opens TERVANO Output on it (output.h serves it).
#include "standin/commands.h"

namespace halvora::standin::detail {

CommandGroup output_commands() {
    return {{
        {kGlobal, "view", {Mode::stages}, {.params = {{"phase", ArgKind::object, "Phase"}}, .shape = "a phase"},
         [](Project& p, const Call& c) {
             if (!p.open_output) throw CallError("view: this server cannot open TERVANO Output");
             return p.open_output(c.args[0].as_object().id);
         }},
    }, {}};
}

}  // namespace halvora::standin::detail
