// Materials: one row per kind, each with its property table; the command, the
// Materials collection and setmaterial all read this table. Every kind also
// takes the properties of common_props().
#include <algorithm>

#include "standin/commands.h"

namespace halvora::standin::detail {

const std::vector<MaterialKind>& material_kinds() {
    static const std::vector<MaterialKind> kinds = {
        {"soilmat", "SoilMat", "SoilMat", "a soil material",
         {
             {"SoilModel", PropKind::integer},
             {"DrainageType", PropKind::integer_or_text},
             {"gammaUnsat", PropKind::number},
             {"gammaSat", PropKind::number},
             {"einit", PropKind::number},
             {"ERef", PropKind::number},
             {"nu", PropKind::number},
             {"E50Ref", PropKind::number},
             {"EOedRef", PropKind::number},
             {"EURRef", PropKind::number},
             {"PowerM", PropKind::number},
             {"G0ref", PropKind::number},
             {"gamma07", PropKind::number},
             {"cRef", PropKind::number},
             {"phi", PropKind::number},
             {"psi", PropKind::number},
             {"nuUR", PropKind::number},
             {"OCR", PropKind::number},
             {"POP", PropKind::number},
             {"InterfaceStrengthDetermination", PropKind::flag},
             {"Rinter", PropKind::number},
             {"K0Determination", PropKind::flag},
             {"K0Primary", PropKind::number},
             {"K0Secondary", PropKind::number},
         },
         {"SoilLayer"}},
        {"embeddedbeammat", "EmbeddedBeamMat", "EmbeddedBeamMat", "an embedded beam material",
         {
             {"MaterialType", PropKind::text, {"Elastic", "Elastoplastic"}},
             {"Gamma", PropKind::number},
             {"E", PropKind::number},
             {"Diameter", PropKind::number},
             {"AxialSkinResistance", PropKind::text, {"Linear", "Multi-linear", "Layer dependent"}},
             {"TSkinStartMax", PropKind::number},
             {"TSkinEndMax", PropKind::number},
             {"FMax", PropKind::number},
         },
         {"EmbeddedBeam"}},
        {"beammat", "BeamMat", "BeamMat", "a beam material",
         {
             {"MaterialType", PropKind::text, {"Elastic", "Elastoplastic"}},
             {"Gamma", PropKind::number},
             {"E", PropKind::number},
             {"nu", PropKind::number},
             {"CrossSectionType", PropKind::text, {"Predefined", "Custom"}},
             {"PredefinedCrossSectionType", PropKind::integer},
             {"Height", PropKind::number},
             {"Width", PropKind::number},
             {"Diameter", PropKind::number},
         },
         {"Beam"}},
        {"platemat", "PlateMat", "PlateMat", "a plate material",
         {
             {"MaterialType", PropKind::text, {"Elastic", "Elastoplastic"}},
             {"Gamma", PropKind::number},
             {"E1", PropKind::number},
             {"E2", PropKind::number},
             {"nu12", PropKind::number},
             {"D3d", PropKind::number},
         },
         {"Plate"}},
    };
    return kinds;
}

namespace {

const std::vector<PropSpec>& common_props() {
    static const std::vector<PropSpec> specs = {
        {"Identification", PropKind::text},  // the material's name when not empty
        {"Comments", PropKind::text},
        {"Colour", PropKind::integer},
    };
    return specs;
}

Command material_command(const MaterialKind& kind) {
    std::vector<PropSpec> specs = common_props();
    specs.insert(specs.end(), kind.props.begin(), kind.props.end());
    return {kGlobal, kind.command, {}, property_list(), [&kind, specs](Project& p, const Call& c) {
                check_props(c.who, c.props, specs, kind.what);
                Object& m = p.create(kind.type, kind.prefix);
                auto id = std::find_if(c.props.begin(), c.props.end(),
                                       [](const auto& prop) { return prop.first == "Identification"; });
                if (id != c.props.end() && !id->second.as_text().empty()) m.name = id->second.as_text();
                for (const auto& [k, v] : c.props) m.props.insert_or_assign(k, v);
                return p.ref(m.id);
            }};
}

// The objects, one or a list of them, take the material when each is of a
// type that takes its kind; otherwise nothing changes.
Value setmaterial(Project& p, const Call& c) {
    const Value& mat_arg = c.args[1];
    Object* mat = mat_arg.kind() == Value::Kind::object ? p.find(mat_arg.as_object().id) : nullptr;
    if (!mat) throw CallError(c.who + ": argument 2 must be a material, got " + arg_text(mat_arg));
    std::vector<Value> targets =
        c.args[0].kind() == Value::Kind::list ? c.args[0].as_list() : std::vector<Value>{c.args[0]};
    std::vector<Object*> objs;
    for (const auto& t : targets) {
        Object* o = t.kind() == Value::Kind::object ? p.find(t.as_object().id) : nullptr;
        if (!o) throw CallError(c.who + ": argument 1 must be an object or a list of objects, got " + arg_text(t));
        const auto& kinds = material_kinds();
        auto k = std::find_if(kinds.begin(), kinds.end(), [&](const MaterialKind& m) {
            return std::find(m.takers.begin(), m.takers.end(), o->type) != m.takers.end();
        });
        if (k == kinds.end()) throw CallError(c.who + ": a " + o->type + " takes no material");
        if (mat->type != k->type)
            throw CallError(c.who + ": " + o->name + " needs a " + k->type + ", got the " + mat->type + " " +
                            mat->name);
        objs.push_back(o);
    }
    for (Object* o : objs) o->props.insert_or_assign("Material", ObjectRef{mat->id, "", ""});
    return {};
}

}  // namespace

CommandGroup material_commands() {
    CommandGroup group;
    CollectionDef materials{"Materials", {}};
    for (const auto& kind : material_kinds()) {
        group.commands.push_back(material_command(kind));
        materials.types.push_back(kind.type);
    }
    group.commands.push_back({kGlobal, "setmaterial", {},
                              {.params = {{"objects"}, {"material"}},
                               .shape = "the object or a list of objects, then the material"},
                              setmaterial});
    group.collections.push_back(std::move(materials));
    return group;
}

}  // namespace halvora::standin::detail
