#include "tervano/tervano.h"

namespace halvora::tervano {

namespace detail {
class Connection {};
}  // namespace detail

namespace {
[[noreturn]] void not_yet() { throw TervanoError(TervanoError::Reason::transport, "The TERVANO client is not built yet"); }
}  // namespace

Value TervanoObject::attr(std::string_view) const { checked(); not_yet(); }
void TervanoObject::set(std::string_view, Value) const { checked(); not_yet(); }
Value TervanoObject::call(std::string_view, std::vector<Value>) const { checked(); not_yet(); }
void TervanoObject::rename(std::string_view) const { checked(); not_yet(); }
const char* TervanoObject::empty_message() const { return "The TERVANO object handle is empty"; }
const Handle& TervanoObject::checked() const {
    if (empty()) throw TervanoError(TervanoError::Reason::not_connected, empty_message());
    return handle_;
}
const char* TervanoGlobal::empty_message() const {
    return "Not connected to TERVANO Input: no connection has succeeded yet";
}
Value TervanoCollection::operator[](std::int64_t) const { checked(); not_yet(); }
std::size_t TervanoCollection::size() const { checked(); not_yet(); }
std::vector<Value> TervanoCollection::list() const { checked(); not_yet(); }
void TervanoCollection::activate(const Value&) const { checked(); not_yet(); }
TervanoCollection::iterator TervanoCollection::begin() const { return {std::make_shared<std::vector<Value>>(list()), 0}; }
void TervanoServer::new_project() const { not_yet(); }
Value TervanoServer::call(std::string_view, std::vector<Value>) const { not_yet(); }
std::pair<TervanoServer, TervanoGlobal> new_server(const std::string&, std::uint16_t, const std::string&,
                                                   const ConnectOptions&) {
    not_yet();
}

}  // namespace halvora::tervano
