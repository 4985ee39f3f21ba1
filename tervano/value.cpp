#include "tervano/tervano.h"

namespace halvora::tervano {
Value::Value(const TervanoObject& object) : data_(object.handle()) {}
bool operator==(const Value& a, const Value& b) { return a.data_.index() == b.data_.index(); }
}  // namespace halvora::tervano
namespace halvora::tervano {
namespace { [[noreturn]] void nyi() { throw TervanoError(TervanoError::Reason::usage, "not built yet"); } }
bool Value::as_bool() const { nyi(); }
std::int64_t Value::as_int() const { nyi(); }
double Value::as_number() const { nyi(); }
const std::string& Value::as_text() const { nyi(); }
const std::vector<Value>& Value::as_list() const { nyi(); }
const Handle& Value::as_handle() const { nyi(); }
TervanoObject Value::as_object() const { nyi(); }
TervanoCollection Value::as_collection() const { nyi(); }
Value Value::attr(std::string_view) const { nyi(); }
void Value::set(std::string_view, Value) const { nyi(); }
Value Value::call(std::string_view, std::vector<Value>) const { nyi(); }
void Value::rename(std::string_view) const { nyi(); }
Value Value::operator[](std::int64_t) const { nyi(); }
std::size_t Value::size() const { nyi(); }
std::vector<Value> Value::items() const { nyi(); }
std::string Value::repr() const { nyi(); }
}  // namespace halvora::tervano
