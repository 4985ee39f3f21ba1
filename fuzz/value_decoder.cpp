// The protocol's value decoder on any JSON: a value or a refusal, and what it
// accepts survives a second trip through the codec unchanged.
#include <nlohmann/json.hpp>

#include "tervano/codec.h"
#include "tervano/tervano.h"

using halvora::tervano::Handle;
using halvora::tervano::Value;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto j = nlohmann::json::parse(data, data + size, nullptr, false);
    if (j.is_discarded()) return 0;
    auto make = [](std::string id) { return Value(Handle{nullptr, std::move(id)}); };
    auto malformed = [](const nlohmann::json&) { return std::runtime_error("malformed"); };
    auto id = [](const Value& v) { return v.as_handle().id; };
    try {
        Value v = halvora::tervano::codec::decode<Value>(j, make, malformed);
        Value again = halvora::tervano::codec::decode<Value>(halvora::tervano::codec::encode(v, id), make, malformed);
        if (again.repr() != v.repr()) __builtin_trap();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
