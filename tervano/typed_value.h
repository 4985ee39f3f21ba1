// The dynamic value both ends of the scripting protocol hold: none, truth
// value, whole number, floating-point number, text, list or object. The
// client's and the stand-in's Value each derive from it with their own object
// type and their own refusal of a wrong kind.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "text/number.h"

namespace halvora::tervano {

// Derived provides
//   [[noreturn]] static void wrong_kind(const Derived& v, const char* wanted);
// which throws that side's error; `wanted` reads "a text", "a number", ...
template <typename Derived, typename Object>
class TypedValue {
public:
    enum class Kind { none, boolean, integer, real, text, list, object };

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool is_none() const { return kind() == Kind::none; }

    // Typed reads; a wrong kind goes to Derived::wrong_kind.
    bool as_bool() const { return read<bool>("a truth value"); }
    std::int64_t as_int() const { return read<std::int64_t>("a whole number"); }
    // Whole or floating-point.
    double as_number() const {
        if (auto* n = std::get_if<std::int64_t>(&data_)) return static_cast<double>(*n);
        return read<double>("a number");
    }
    const std::string& as_text() const { return read<std::string>("a text"); }
    const std::vector<Derived>& as_list() const { return read<std::vector<Derived>>("a list"); }

protected:
    using Data = std::variant<std::monostate, bool, std::int64_t, double, std::string, std::vector<Derived>, Object>;

    TypedValue() = default;
    explicit TypedValue(Data data) : data_(std::move(data)) {}

    template <typename T>
    const T& read(const char* wanted) const {
        if (auto* p = std::get_if<T>(&data_)) return *p;
        Derived::wrong_kind(static_cast<const Derived&>(*this), wanted);
    }

    // None, True, 20000 (whole), 500.0 (real), "text" (quotes and backslashes
    // escaped), [a, b]; an object as object_text(object) gives it. Stable, so
    // tests can compare call texts.
    template <typename ObjectText>
    std::string written(const ObjectText& object_text) const {
        switch (kind()) {
            case Kind::none: return "None";
            case Kind::boolean: return std::get<bool>(data_) ? "True" : "False";
            case Kind::integer: return text::format_number(std::get<std::int64_t>(data_));
            case Kind::real: return text::format_number(std::get<double>(data_));
            case Kind::text: {
                std::string out = "\"";
                for (char c : std::get<std::string>(data_)) {
                    if (c == '"' || c == '\\') out += '\\';
                    out += c;
                }
                return out + "\"";
            }
            case Kind::list: {
                std::string out = "[";
                const auto& l = std::get<std::vector<Derived>>(data_);
                for (std::size_t i = 0; i < l.size(); ++i) out += (i ? ", " : "") + l[i].written(object_text);
                return out + "]";
            }
            case Kind::object: return object_text(std::get<Object>(data_));
        }
        return "?";
    }

    Data data_;
};

}  // namespace halvora::tervano
