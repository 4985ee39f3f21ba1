// Structures mode: points, lines and embedded beams.
#include "standin/commands.h"

namespace halvora::standin::detail {

Object& make_point(Project& p, double x, double y, double z) {
    Object& o = p.create("Point", "Point");
    o.props.insert_or_assign("x", Value(x));
    o.props.insert_or_assign("y", Value(y));
    o.props.insert_or_assign("z", Value(z));
    return o;
}

namespace {

Value point(Project& p, const Call& c) {
    return p.ref(make_point(p, c.args[0].as_number(), c.args[1].as_number(), c.args[2].as_number()).id);
}

// Both ends are checked before any point is made, so a refused call leaves
// nothing behind.
Value line(Project& p, const Call& c) {
    std::string ends[2];
    for (std::size_t k = 0; k < 2; ++k) {
        double xyz[3];
        ends[k] = as_triple(c.args[k], xyz) ? make_point(p, xyz[0], xyz[1], xyz[2]).id : c.args[k].as_object().id;
    }
    Object& l = p.create("Line", "Line");
    l.props.insert_or_assign("First", ObjectRef{ends[0], "", ""});
    l.props.insert_or_assign("Second", ObjectRef{ends[1], "", ""});
    return std::vector<Value>{p.ref(ends[0]), p.ref(ends[1]), p.ref(l.id)};
}

Value embeddedbeam(Project& p, const Call& c) {
    const std::string line_id = c.args[0].as_object().id;
    Object& beam = p.create("EmbeddedBeam", "EmbeddedBeam");
    beam.props.insert_or_assign("Line", ObjectRef{line_id, "", ""});
    beam.props.insert_or_assign("Material", Value());
    return p.ref(beam.id);
}

}  // namespace

CommandGroup structure_commands() {
    return {
        {
            {kGlobal, "point", {Mode::structures},
             {.params = {{"x", ArgKind::number}, {"y", ArgKind::number}, {"z", ArgKind::number}},
              .shape = "x, y, z",
              .packed = true},
             point},
            {kGlobal, "line", {Mode::structures},
             {.params = {{"start", ArgKind::point_or_xyz}, {"end", ArgKind::point_or_xyz}},
              .shape = "start and end, each a point or (x, y, z)"},
             line},
            {kGlobal, "embeddedbeam", {Mode::structures},
             {.params = {{"line", ArgKind::object, "Line"}}, .shape = "a line"},
             embeddedbeam},
        },
        {
            {"Points", {"Point"}},
            {"Lines", {"Line"}},
            {"EmbeddedBeams", {"EmbeddedBeam"}},
        },
    };
}

}  // namespace halvora::standin::detail
