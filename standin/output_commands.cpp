// Input's view of a phase opens TERVANO Output on it; the Output server's own
// commands answer there.
#include "standin/commands.h"
#include "standin/output.h"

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

// Kinds the checker does not know (result types, "node", (x, y, z), a truth
// value) are checked by the handlers, in argument order after the objects.
const std::vector<OutputCommand>& OutputGlobal::commands() {
    static const std::vector<OutputCommand> rows = {
        {kOutputGlobal, "close", {}, {},
         [](OutputGlobal& o, const Call&) {
             o.closed_ = true;
             return Value();
         }},
        {kOutputGlobal, "getresults", {},
         {.params = {{"object", ArgKind::object, "EmbeddedBeam"},
                     {"phase", ArgKind::object, "Phase"},
                     {"result type"},
                     {"location"}},
          .shape = "object, phase, result type, \"node\""},
         [](OutputGlobal& o, const Call& c) {
             ObjectInfo pile = o.object_arg(c.args[0], c.who, 0, "EmbeddedBeam");
             ObjectInfo phase = o.object_arg(c.args[1], c.who, 1, "Phase");
             std::string quantity = o.result_type_arg(c.args[2], c.who, 2, "EmbeddedBeam");
             if (c.args[3] != Value("node"))
                 throw CallError("getresults: argument 4 must be \"node\", got " + c.args[3].text());
             std::vector<Value> out;
             for (double v : o.model(phase).pile(pile.id, quantity)) out.emplace_back(v);
             return Value(std::move(out));
         }},
        {kOutputGlobal, "getsingleresult", {},
         {.params = {{"phase", ArgKind::object, "Phase"}, {"result type"}, {"xyz"}, {"smoothing"}},
          .shape = "phase, result type, (x, y, z), a truth value"},
         [](OutputGlobal& o, const Call& c) {
             ObjectInfo phase = o.object_arg(c.args[0], c.who, 0, "Phase");
             double xyz[3];
             if (!as_triple(c.args[2], xyz))
                 throw CallError("getsingleresult: argument 3 must be (x, y, z), got " + c.args[2].text());
             if (c.args[3].kind() != Value::Kind::boolean)
                 throw CallError("getsingleresult: argument 4 must be a truth value, got " + c.args[3].text());
             const std::string types = std::string(kResultTypesId) + ".";
             const std::string id = c.args[1].kind() == Value::Kind::object ? c.args[1].as_object().id : std::string();
             const ElasticModel& m = o.model(phase);
             const double x = xyz[0], y = xyz[1];
             if (id == types + "Soil.Uz") return Value(m.soil_uz(x, y));
             if (id == types + "Soil.Ux" || id == types + "Soil.Uy") return Value(0.0);
             if (id == types + "Interface.InterfaceEffectiveNormalStress") return Value(m.interface_stress(x, y));
             if (id == types + "Plate.M11") return Value(m.plate_m11(x, y));
             if (id == types + "Plate.M22") return Value(m.plate_m22(x, y));
             throw CallError("getsingleresult: argument 2 must be a soil, interface or plate result type, got " +
                             c.args[1].text());
         }},
    };
    return rows;
}

}  // namespace halvora::standin::detail
