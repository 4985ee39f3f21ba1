#include "standin/standin.h"

#include <stdexcept>

namespace halvora::standin {
namespace {
[[noreturn]] void not_yet() { throw std::runtime_error("The stand-in is not built yet"); }
}  // namespace
struct StandIn::Impl {};
StandIn::StandIn(std::string, std::uint16_t) { not_yet(); }
StandIn::~StandIn() = default;
std::uint16_t StandIn::port() const { not_yet(); }
void StandIn::stop() {}
Mode StandIn::mode() const { not_yet(); }
OrderedMap<std::string, Value> StandIn::properties() const { not_yet(); }
std::vector<std::pair<double, double>> StandIn::contour() const { not_yet(); }
std::vector<ObjectInfo> StandIn::objects(std::string_view) const { not_yet(); }
std::optional<ObjectInfo> StandIn::object_named(std::string_view) const { not_yet(); }
std::vector<ObjectInfo> StandIn::zones(std::size_t) const { not_yet(); }
std::vector<CallRecord> StandIn::call_log() const { not_yet(); }
std::vector<std::string> StandIn::commands() const { not_yet(); }
void StandIn::clear_log() {}
void StandIn::refuse_password(bool) {}
void StandIn::fail_nth_call(int, std::string) {}
void StandIn::fail_command(std::string, std::string) {}
void StandIn::never_answer(std::string) {}
void StandIn::clear_failures() {}
bool Value::as_bool() const { not_yet(); }
std::int64_t Value::as_int() const { not_yet(); }
double Value::as_number() const { not_yet(); }
const std::string& Value::as_text() const { not_yet(); }
const std::vector<Value>& Value::as_list() const { not_yet(); }
const ObjectRef& Value::as_object() const { not_yet(); }
std::string Value::text() const { not_yet(); }
std::string_view mode_name(Mode) { not_yet(); }
const Value& ObjectInfo::prop(std::string_view) const { not_yet(); }
std::string CallRecord::text() const { not_yet(); }
}  // namespace halvora::standin
