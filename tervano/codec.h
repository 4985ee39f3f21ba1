// The JSON form of a value on the wire (see PROTOCOL.md), written once for
// both ends: the client and the stand-in each bring their own value type.
#pragma once

#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace halvora::tervano::codec {

using json = nlohmann::json;

// Parsing is iterative, but copying, printing and decoding a value recurse:
// a peer nesting tens of thousands of arrays would overflow the stack.
inline constexpr std::size_t kMaxDepth = 64;
// The values a client parses in one reply at most: every value costs tens of
// bytes once parsed and decoded, so a reply's text alone does not bound its
// memory. The largest reply of a whole conversion of a 100 MB model has
// about 3.3 M.
inline constexpr std::size_t kMaxReplyValues = std::size_t{16} << 20;

// What parsing a JSON text would cost and whether it may be parsed at all,
// found in one pass over the text before anything is parsed.
struct Scan {
    bool too_deep = false;      // arrays and objects nested deeper than kMaxDepth
    std::size_t elements = 0;   // values, roughly: containers and separators
    std::string_view too_big;   // the first whole number outside the 64-bit range
};

inline Scan scan(std::string_view text) {
    Scan out;
    std::size_t depth = 0;
    bool in_string = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            ++out.elements;
            if (++depth > kMaxDepth) out.too_deep = true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if (c == ',') {
            ++out.elements;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            // A number's token; the parser would read a whole one beyond 64
            // bits as a floating-point number instead of refusing it.
            std::size_t end = i + 1;
            bool whole = true;
            while (end < text.size() && std::strchr("0123456789.eE+-", text[end]) && text[end] != '\0') {
                if (text[end] == '.' || text[end] == 'e' || text[end] == 'E') whole = false;
                ++end;
            }
            if (whole && out.too_big.empty()) {
                std::int64_t v = 0;
                auto [p, ec] = std::from_chars(text.data() + i, text.data() + end, v);
                if (ec == std::errc::result_out_of_range) out.too_big = text.substr(i, end - i);
            }
            i = end - 1;
        }
    }
    return out;
}

// Whether JSON text nests arrays and objects deeper than kMaxDepth; checked
// on the text, before anything is parsed.
inline bool too_deep(std::string_view text) { return scan(text).too_deep; }

// V has Kind {none, boolean, integer, real, text, list, object} and the typed
// reads as_bool, as_int, as_number, as_text, as_list; object_id(v) gives the
// id of an object value and object_type(v) its type, empty when the sender
// has none to give.
template <typename V, typename ObjectId, typename ObjectType>
json encode(const V& v, const ObjectId& object_id, const ObjectType& object_type) {
    switch (v.kind()) {
        case V::Kind::none: return nullptr;
        case V::Kind::boolean: return v.as_bool();
        case V::Kind::integer: return v.as_int();
        case V::Kind::real: {
            double x = v.as_number();
            if (std::isfinite(x)) return x;
            // JSON has no number for these.
            return {{"$real", std::isnan(x) ? "nan" : (x > 0 ? "inf" : "-inf")}};
        }
        case V::Kind::text: return v.as_text();
        case V::Kind::list: {
            json a = json::array();
            for (const auto& item : v.as_list()) a.push_back(encode(item, object_id, object_type));
            return a;
        }
        case V::Kind::object: {
            json o = {{"$obj", object_id(v)}};
            // An object's type never changes: sent once, it saves a read of it.
            if (std::string type = object_type(v); !type.empty()) o["$type"] = std::move(type);
            return o;
        }
    }
    return nullptr;
}

// Objects by their id alone.
template <typename V, typename ObjectId>
json encode(const V& v, const ObjectId& object_id) {
    return encode(v, object_id, [](const V&) { return std::string(); });
}

// make_object(id, type) gives the V of an object, type empty when the sender
// gave none; malformed(j) gives the exception thrown for a shape this
// protocol does not have.
template <typename V, typename MakeObject, typename Malformed>
V decode(const json& j, const MakeObject& make_object, const Malformed& malformed, std::size_t depth = 0) {
    if (depth > kMaxDepth) throw malformed(json("nested deeper than " + std::to_string(kMaxDepth) + " levels"));
    switch (j.type()) {
        case json::value_t::null: return V();
        case json::value_t::boolean: return V(j.get<bool>());
        case json::value_t::number_integer: return V(j.get<std::int64_t>());
        case json::value_t::number_unsigned: {
            auto n = j.get<std::uint64_t>();
            // Whole numbers are 64-bit signed; a larger one must not wrap.
            if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) throw malformed(j);
            return V(static_cast<std::int64_t>(n));
        }
        case json::value_t::number_float: return V(j.get<double>());
        case json::value_t::string: return V(j.get<std::string>());
        case json::value_t::array: {
            std::vector<V> items;
            items.reserve(j.size());
            for (const auto& e : j) items.push_back(decode<V>(e, make_object, malformed, depth + 1));
            return V(std::move(items));
        }
        case json::value_t::object:
            if (auto it = j.find("$obj"); it != j.end() && it->is_string()) {
                auto type = j.find("$type");
                if (j.size() == 1) return make_object(it->template get<std::string>(), std::string());
                if (j.size() == 2 && type != j.end() && type->is_string())
                    return make_object(it->template get<std::string>(), type->template get<std::string>());
                throw malformed(j);
            }
            if (auto it = j.find("$real"); it != j.end() && it->is_string() && j.size() == 1) {
                const auto& s = it->template get_ref<const std::string&>();
                if (s == "nan") return V(std::nan(""));
                if (s == "inf") return V(HUGE_VAL);
                if (s == "-inf") return V(-HUGE_VAL);
            }
            [[fallthrough]];
        default: throw malformed(j);
    }
}

}  // namespace halvora::tervano::codec
