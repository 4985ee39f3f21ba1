#include <stdexcept>
#include <string>

#include "standin/project.h"
#include "standin/standin.h"
#include "text/number.h"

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

namespace {

using detail::kind_name;

[[noreturn]] void wrong_kind(const Value& v, const char* wanted) {
    throw std::runtime_error(std::string("Expected ") + wanted + ", got " + kind_name(v.kind()) + ": " + v.text());
}

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

bool Value::as_bool() const {
    if (auto* b = std::get_if<bool>(&data_)) return *b;
    wrong_kind(*this, "a truth value");
}

std::int64_t Value::as_int() const {
    if (auto* n = std::get_if<std::int64_t>(&data_)) return *n;
    wrong_kind(*this, "a whole number");
}

double Value::as_number() const {
    if (auto* n = std::get_if<std::int64_t>(&data_)) return static_cast<double>(*n);
    if (auto* x = std::get_if<double>(&data_)) return *x;
    wrong_kind(*this, "a number");
}

const std::string& Value::as_text() const {
    if (auto* s = std::get_if<std::string>(&data_)) return *s;
    wrong_kind(*this, "a text");
}

const std::vector<Value>& Value::as_list() const {
    if (auto* l = std::get_if<std::vector<Value>>(&data_)) return *l;
    wrong_kind(*this, "a list");
}

const ObjectRef& Value::as_object() const {
    if (auto* o = std::get_if<ObjectRef>(&data_)) return *o;
    wrong_kind(*this, "an object");
}

std::string Value::text() const {
    switch (kind()) {
        case Kind::none: return "None";
        case Kind::boolean: return std::get<bool>(data_) ? "True" : "False";
        case Kind::integer: return text::format_number(std::get<std::int64_t>(data_));
        case Kind::real: return text::format_number(std::get<double>(data_));
        case Kind::text: return quoted(std::get<std::string>(data_));
        case Kind::list: {
            std::string out = "[";
            const auto& l = std::get<std::vector<Value>>(data_);
            for (std::size_t i = 0; i < l.size(); ++i) out += (i ? ", " : "") + l[i].text();
            return out + "]";
        }
        case Kind::object: return std::get<ObjectRef>(data_).name;
    }
    return "?";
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
