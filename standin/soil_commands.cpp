// Soil mode: the contour, boreholes and soil layers with their zones.
#include "standin/commands.h"

namespace halvora::standin::detail {
namespace {

// The new zone continues from the zone above it in the same borehole.
void add_zone(Project& p, std::uint64_t layer_num, const Object& borehole) {
    // This reference outlives the create call below, because objects sit in a std::map, whose
    // entries do not move when others are added.
    const Object& layer = p.at(layer_num);
    double top = 0.0;
    const auto& layers = p.of_type("SoilLayer");
    auto pos = std::find(layers.begin(), layers.end(), layer.num);
    // The new zone's place among the layer's zones; the same place in the layer above must belong
    // to the same borehole. Both callers keep to this by adding zones in creation order.
    std::size_t slot = layer.children.size();
    // The first layer has nothing above it, so its zones start at level 0.
    if (pos != layers.begin() && pos != layers.end()) {
        const Object& above = p.at(*(pos - 1));
        if (slot < above.children.size()) {
            const Value& bottom = p.at(above.children[slot]).props.at("Bottom");
            if (bottom.is_number()) top = bottom.as_number();
        }
    }
    // Levels go downward: layers of 2 and 3 give zones from 0 to -2 and from -2 to -5.
    double thickness = layer.props.at("Thickness").as_number();
    std::string name = layer.name + "_Zone_" + std::to_string(slot + 1);
    Object& zone = p.create("Zone", "");
    zone.name = std::move(name);
    zone.owner = layer_num;
    zone.props.insert_or_assign("Borehole", ObjectRef{borehole.id, "", ""});
    zone.props.insert_or_assign("Top", Value(top));
    zone.props.insert_or_assign("Bottom", Value(top - thickness));
    p.at(layer_num).children.push_back(zone.num);
}

Value initializerectangular(Project& p, const Call& c) {
    double xmin = c.args[0].as_number(), ymin = c.args[1].as_number();
    double xmax = c.args[2].as_number(), ymax = c.args[3].as_number();
    // Replaces any earlier contour with four corners, starting at the minimum corner and going
    // along x first.
    p.set_contour({{xmin, ymin}, {xmax, ymin}, {xmax, ymax}, {xmin, ymax}});
    return {};
}

Value borehole(Project& p, const Call& c) {
    Object& b = p.create("Borehole", "Borehole");
    b.props.insert_or_assign("x", Value(c.args[0].as_number()));
    b.props.insert_or_assign("y", Value(c.args[1].as_number()));
    b.props.insert_or_assign("Head", Value(0.0));
    // Copies: adding zones creates objects.
    const std::string id = b.id;
    // Layers are taken in order, top one first, since each zone reads the bottom of the zone just
    // made above it.
    for (auto num : std::vector<std::uint64_t>(p.of_type("SoilLayer"))) add_zone(p, num, *p.find(id));
    return p.ref(id);
}

Value soillayer(Project& p, const Call& c) {
    // The optional borehole comes first, so the thickness is the last argument either way.
    double thickness = c.args.back().as_number();
    // Written as a negation so that NaN is refused too; zero is allowed.
    if (!(thickness >= 0.0)) throw CallError(c.who + ": the thickness must not be negative, got " + c.args.back().text());
    Object& layer = p.create("SoilLayer", "Soillayer");
    layer.props.insert_or_assign("Thickness", Value(thickness));
    // The key exists from the start, with an empty value until a material is assigned.
    layer.props.insert_or_assign("Material", Value());
    const std::uint64_t num = layer.num;
    // Without boreholes the layer has no zones yet; each later borehole adds its own.
    for (auto b : std::vector<std::uint64_t>(p.of_type("Borehole"))) add_zone(p, num, p.at(b));
    return p.ref(p.at(num).id);
}

}  // namespace

CommandGroup soil_commands() {
    return {
        {
            {kSoilContour, "initializerectangular", {Mode::soil},
             {.params = {{"xmin", ArgKind::number},
                         {"ymin", ArgKind::number},
                         {"xmax", ArgKind::number},
                         {"ymax", ArgKind::number}},
              .shape = "xmin, ymin, xmax, ymax"},
             initializerectangular},
            {kGlobal, "borehole", {Mode::soil},
             {.params = {{"x", ArgKind::number}, {"y", ArgKind::number}}, .shape = "x, y"},
             borehole},
            {kGlobal, "soillayer", {Mode::soil},
             {.params = {{"borehole", ArgKind::object, "Borehole", true}, {"thickness", ArgKind::number}},
              .shape = "optionally a borehole, then a thickness"},
             soillayer},
        },
        {
            {"Boreholes", {"Borehole"}},
            {"Soillayers", {"SoilLayer"}},
        },
    };
}

}  // namespace halvora::standin::detail
