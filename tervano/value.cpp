/*
 * Answers reads on a Value from one of two places. A list is served from the elements it holds,
 * while an object handle is wrapped in a TervanoObject or TervanoCollection for each access and
 * the call is forwarded to that. Indexing, size and items refuse other kinds through wrong_kind,
 * which throws a usage error.
 */
#include <string>

#include "tervano/tervano.h"

namespace halvora::tervano {
namespace {

const char* kind_name(Value::Kind k) {
    switch (k) {
        case Value::Kind::none: return "none";
        case Value::Kind::boolean: return "a truth value";
        case Value::Kind::integer: return "a whole number";
        case Value::Kind::real: return "a floating-point number";
        case Value::Kind::text: return "a text";
        case Value::Kind::list: return "a list";
        case Value::Kind::object: return "an object handle";
    }
    return "?";
}

}  // namespace

Value::Value(const TervanoObject& object) : TypedValue(Data(object.handle())) {}

void Value::wrong_kind(const Value& v, const char* wanted) {
    // Reading the text "abc" as a number gives: Expected a number from TERVANO, got a text: "abc".
    throw TervanoError(TervanoError::Reason::usage,
                       std::string("Expected ") + wanted + " from TERVANO, got " + kind_name(v.kind()) + ": " +
                           v.repr());
}

TervanoObject Value::as_object() const { return TervanoObject(as_handle()); }
TervanoCollection Value::as_collection() const { return TervanoCollection(as_handle()); }

Value Value::attr(std::string_view name) const { return as_object().attr(name); }
void Value::set(std::string_view name, Value value) const { as_object().set(name, std::move(value)); }
Value Value::call(std::string_view method, std::vector<Value> args) const {
    return as_object().call(method, std::move(args));
}
void Value::rename(std::string_view name) const { as_object().rename(name); }

Value Value::operator[](std::int64_t index) const {
    if (auto* l = std::get_if<std::vector<Value>>(&data_)) {
        auto n = static_cast<std::int64_t>(l->size());
        // Negative indexes count from the end: with three items -1 becomes 2, while -4 becomes -1
        // and is refused.
        std::int64_t i = index < 0 ? index + n : index;
        if (i < 0 || i >= n)
            throw TervanoError(TervanoError::Reason::usage,
                               "List index " + std::to_string(index) + " out of range for " + std::to_string(n) +
                                   " items");
        return (*l)[static_cast<std::size_t>(i)];
    }
    // The index goes on unchanged, negative or not, so the collection decides what it means.
    if (is_object()) return as_collection()[index];
    wrong_kind(*this, "a list or a collection");
}

std::size_t Value::size() const {
    if (auto* l = std::get_if<std::vector<Value>>(&data_)) return l->size();
    if (is_object()) return as_collection().size();
    wrong_kind(*this, "a list or a collection");
}

std::vector<Value> Value::items() const {
    if (auto* l = std::get_if<std::vector<Value>>(&data_)) return *l;
    if (is_object()) return as_collection().list();
    wrong_kind(*this, "a list or a collection");
}

bool operator==(const Value& a, const Value& b) {
    // Variants compare the kind first, so whole 1 and real 1.0 differ.
    return a.data_ == b.data_;
}

std::string Value::repr() const {
    return written([](const Handle& h) { return "<" + h.id + ">"; });
}

}  // namespace halvora::tervano
