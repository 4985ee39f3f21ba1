#include <stdexcept>
#include <string>

#include "standin/project.h"
#include "standin/standin.h"

namespace halvora::standin {

namespace detail {

const char* kind_name(Value::Kind k) {
    switch (k) {
        case Value::Kind::none: return "None";
        case Value::Kind::boolean: return "a truth value";
        case Value::Kind::integer: return "a whole number";
        case Value::Kind::real: return "a floating-point number";
        case Value::Kind::text: return "a text";
        case Value::Kind::list: return "a list";
        case Value::Kind::object: return "an object";
    }
    return "?";
}

}  // namespace detail

void Value::wrong_kind(const Value& v, const char* wanted) {
    throw std::runtime_error(std::string("Expected ") + wanted + ", got " + detail::kind_name(v.kind()) + ": " +
                             v.text());
}

std::string Value::text() const {
    return written([](const ObjectRef& r) { return r.name; });
}

std::string_view mode_name(Mode mode) {
    switch (mode) {
        case Mode::soil: return "Soil";
        case Mode::structures: return "Structures";
        case Mode::mesh: return "Mesh";
        case Mode::stages: return "Staged construction";
    }
    return "?";
}

const Value& ObjectInfo::prop(std::string_view key) const {
    auto it = props.find(std::string(key));
    if (it == props.end()) throw std::runtime_error(name + " has no property '" + std::string(key) + "'");
    return it->second;
}

std::string CallRecord::text() const {
    auto joined = [this] {
        std::string out;
        for (std::size_t i = 0; i < args.size(); ++i) out += (i ? ", " : "") + args[i].text();
        return out;
    };
    switch (kind) {
        case CallKind::call: return target + "." + name + "(" + joined() + ")";
        case CallKind::get: return target + "." + name;
        case CallKind::set: return target + "." + name + " = " + joined();
        case CallKind::index: return target + "[" + joined() + "]";
        case CallKind::slice: return target + "[:]";
        case CallKind::length: return "len(" + target + ")";
    }
    return "?";
}

}  // namespace halvora::standin
