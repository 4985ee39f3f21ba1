// The protocol's value decoder on any JSON: a value or a refusal, and what it
// accepts survives a second trip through the codec unchanged.
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "tervano/codec.h"
#include "tervano/tervano.h"

using halvora::tervano::Handle;
using halvora::tervano::Value;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto j = nlohmann::json::parse(data, data + size, nullptr, false);
    if (j.is_discarded()) return 0;
    static std::set<std::string> types;
    auto make = [](std::string id, std::string type) {
        return Value(Handle{nullptr, std::move(id), type.empty() ? nullptr : &*types.insert(std::move(type)).first});
    };
    auto malformed = [](const nlohmann::json&) { return std::runtime_error("malformed"); };
    auto id = [](const Value& v) { return v.as_handle().id; };
    auto type = [](const Value& v) { return v.as_handle().type ? *v.as_handle().type : std::string(); };
    try {
        Value v = halvora::tervano::codec::decode<Value>(j, make, malformed);
        auto encoded = halvora::tervano::codec::encode(v, id, type);
        Value again = halvora::tervano::codec::decode<Value>(encoded, make, malformed);
        // The types too: repr() does not show them.
        if (again.repr() != v.repr() || halvora::tervano::codec::encode(again, id, type) != encoded) __builtin_trap();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
