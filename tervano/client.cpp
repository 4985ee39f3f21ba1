#include <algorithm>
#include <chrono>
#include <mutex>
#include <new>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_set>

#include "tervano/codec.h"
#include "tervano/http.h"
#include "tervano/tervano.h"
#include "tervano/wire.h"
#include "text/number.h"

namespace halvora::tervano {

using json = nlohmann::json;
using Reason = TervanoError::Reason;

namespace detail {
namespace {

// Fields of a reply that the server may have garbled: wrong kinds read as absent.
std::string text_field(const json& j, const char* key, std::string fallback = {}) {
    if (!j.is_object()) return fallback;
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// true, false, or nothing when the reply has no truth value "ok".
std::optional<bool> ok_field(const json& j) {
    auto it = j.find("ok");
    if (it == j.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

}  // namespace

// One authenticated session over one keep-alive HTTP connection. Calls are
// serialised: the sequence numbers that bind requests to the session must
// reach the server in order.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(const std::string& host, std::uint16_t port, const ConnectOptions& options)
        : http_(host, port, options.connect_timeout, options.read_timeout),
          host_(host),
          where_(host + ":" + std::to_string(port)),
          options_(options) {}

    void login(const std::string& password) {
        std::lock_guard lock(mutex_);
        wire::Spake2 exchange(wire::Spake2::Side::client, password);
        const std::string challenge = json{{"share", exchange.share()}}.dump();
        // A client that holds a session at this host already shows it, so the
        // server serves this login from a reserve that strangers cannot use up.
        std::vector<std::pair<std::string, std::string>> proof;
        if (auto earlier = latest_session(host_)) proof = earlier->prove(challenge);
        json answer = post_plain(wire::kChallengePath, proof, challenge, "the login challenge");
        // The server proves that it knows the password before this side sends
        // anything more: an impostor learns nothing to guess against.
        if (!exchange.finish(text_field(answer, "share")) ||
            !wire::mac_equal(text_field(answer, "confirmation"), exchange.server_confirmation()))
            throw TervanoError(Reason::refused, "The password was refused by the TERVANO scripting server at " +
                                                    where_ + " (the server could not prove that it knows the "
                                                    "password, so nothing more was sent)");
        json reply = post_plain(wire::kLoginPath, {}, json{{"confirmation", exchange.client_confirmation()}}.dump(),
                                "the login");
        session_ = text_field(reply, "session");
        if (session_.empty()) throw garbled("the login");
        key_ = wire::MacKey(exchange.session_key());
        remember(shared_from_this());
    }

    // Sends one operation and returns its "result", or throws with the
    // server's or the transport's message.
    // A read_timeout of zero takes the connection's; kNoTimeLimit waits for ever.
    json request(const json& op, std::string_view what, std::chrono::milliseconds read_timeout = {}) {
        std::lock_guard lock(mutex_);
        std::string body;
        try {
            body = op.dump();
        } catch (const json::type_error&) {
            throw TervanoError(Reason::usage, "A text in " + std::string(what) + " is not valid UTF-8; nothing was sent");
        }
        std::uint64_t seq = ++seq_;
        const std::string mac = wire::request_mac(key_, session_, seq, body);
        HttpReply res = post(wire::kCallPath,
                             {{wire::kSessionHeader, session_}, {wire::kSeqHeader, std::to_string(seq)}, {wire::kMacHeader, mac}},
                             body, what, read_timeout.count() > 0 ? read_timeout : options_.read_timeout);
        // Refusals too: otherwise anything on the path could show its own text
        // as the server's. Only the transport's refusals from the head come
        // before the server has checked the request, so they carry no MAC; they
        // are told by their status alone, in this side's own words.
        const std::string reply_mac = res.header(kMacHeaderLower);
        if (reply_mac.empty() && (res.status == 413 || res.status == 503))
            throw TervanoError(Reason::transport, "The TERVANO scripting server at " + where_ + " refused " +
                                                      std::string(what) + " unread (HTTP " + std::to_string(res.status) +
                                                      (res.status == 413 ? ": too large" : ": busy") + ")");
        if (!wire::mac_equal(reply_mac, wire::reply_mac(key_, session_, seq, mac, res.status, res.body)))
            throw TervanoError(Reason::transport, "The reply to " + std::string(what) + " from " + where_ +
                                                      " failed its authentication check (HTTP " +
                                                      std::to_string(res.status) + ")");
        json reply = parse(res.body, what);
        if (res.status == 401 || res.status == 403)
            throw TervanoError(Reason::refused, text_field(reply, "error", "The session was refused"));
        if (res.status != 200) throw refused_by_http(res.status, reply, what);
        if (!reply.is_object()) throw garbled(what);
        auto ok = ok_field(reply);
        if (!ok) throw garbled(what);
        if (!*ok)
            throw TervanoError(Reason::server, text_field(reply, "error", "TERVANO refused " + std::string(what)));
        return reply.contains("result") ? std::move(reply["result"]) : json();
    }

    // The latest logged-in connection to host that is still open, if any.
    static std::shared_ptr<Connection> latest_session(const std::string& host) {
        std::lock_guard lock(registry_mutex());
        auto& all = registry();
        std::erase_if(all, [](const std::weak_ptr<Connection>& w) { return w.expired(); });
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (auto c = it->lock(); c && c->host_ == host) return c;
        return nullptr;
    }

private:
    static constexpr const char* kMacHeaderLower = "x-trv-mac";
    // A login's answers are a few short fields; anything longer is not read.
    static constexpr std::size_t kMaxLoginReply = 4096;

    static std::mutex& registry_mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::weak_ptr<Connection>>& registry() {
        static std::vector<std::weak_ptr<Connection>> all;
        return all;
    }
    static void remember(const std::shared_ptr<Connection>& c) {
        std::lock_guard lock(registry_mutex());
        auto& all = registry();
        std::erase_if(all, [](const std::weak_ptr<Connection>& w) { return w.expired(); });
        all.push_back(c);
    }

    HttpReply post(const char* path, const std::vector<std::pair<std::string, std::string>>& headers,
                   const std::string& body, std::string_view what, std::chrono::milliseconds read_timeout,
                   std::size_t max_reply = 0) {
        try {
            return http_.post(path, headers, body, read_timeout, max_reply);
        } catch (const HttpFailure& f) {
            switch (f.kind()) {
                case HttpFailure::Kind::connect:
                    throw TervanoError(Reason::transport, "No TERVANO scripting server is listening at " + where_ +
                                                              " (" + f.what() + ")");
                case HttpFailure::Kind::timeout: {
                    auto ms = read_timeout.count();
                    throw TervanoError(Reason::timeout, "TERVANO at " + where_ + " did not answer " +
                                                            std::string(what) + " within " +
                                                            text::format_number(ms / 1000.0) + " s");
                }
                case HttpFailure::Kind::too_large:
                    throw TervanoError(Reason::transport, "The TERVANO scripting server at " + where_ +
                                                              " sent too large a reply to " + std::string(what) + " (" +
                                                              f.what() + "); it was not read");
                case HttpFailure::Kind::broken:
                    break;
            }
            throw TervanoError(Reason::transport, "The connection to the TERVANO scripting server at " + where_ +
                                                      " failed during " + std::string(what) + " (" + f.what() + ")");
        }
    }

    // A login step. Until the server has proven itself nothing it says is
    // shown: the status alone picks one of this side's own messages.
    json post_plain(const char* path, const std::vector<std::pair<std::string, std::string>>& headers,
                    const std::string& body, std::string_view what) {
        // Logging in is part of connecting: a peer that takes the connection
        // but never answers must not hold the caller for a call's long wait.
        HttpReply res = post(path, headers, body, what, options_.connect_timeout, kMaxLoginReply);
        switch (res.status) {
            case 200: break;
            case 401:
            case 403:
                throw TervanoError(Reason::refused, "The TERVANO scripting server at " + where_ + " refused " +
                                                        std::string(what) + " (HTTP " + std::to_string(res.status) + ")");
            case 429:
                throw TervanoError(Reason::refused, "The TERVANO scripting server at " + where_ +
                                                        " is refusing logins for a moment (HTTP 429: too many "
                                                        "failed logins); try again shortly");
            case 503:
                throw TervanoError(Reason::transport, "The TERVANO scripting server at " + where_ + " is busy (HTTP "
                                                          "503) and refused " + std::string(what));
            default:
                throw TervanoError(Reason::transport, "The TERVANO scripting server at " + where_ + " refused " +
                                                          std::string(what) + " (HTTP " + std::to_string(res.status) + ")");
        }
        json reply = parse(res.body, what);
        if (!reply.is_object()) throw garbled(what);
        return reply;
    }

    // An earlier session's proof for a login on another connection: the
    // challenge's body signed with the next sequence number of that session.
    // Nothing when that session is busy with a call (it is not waited for).
    std::vector<std::pair<std::string, std::string>> prove(const std::string& body) {
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock() || session_.empty()) return {};
        std::uint64_t seq = ++seq_;
        return {{wire::kSessionHeader, session_},
                {wire::kSeqHeader, std::to_string(seq)},
                {wire::kMacHeader, wire::request_mac(key_, session_, seq, body)}};
    }

    // The transport refused the request (too large, too many connections, ...):
    // its own text says why.
    TervanoError refused_by_http(int status, const json& reply, std::string_view what) const {
        std::string why = text_field(reply, "error");
        if (why.empty()) return garbled(what);
        return TervanoError(Reason::transport, "The TERVANO scripting server at " + where_ + " refused " +
                                                   std::string(what) + " (HTTP " + std::to_string(status) +
                                                   "): " + why);
    }

    json parse(const std::string& body, std::string_view what) {
        const codec::Scan cost = codec::scan(body);
        if (cost.too_deep)
            throw TervanoError(Reason::transport, "The TERVANO scripting server at " + where_ + " sent a reply to " +
                                                      std::string(what) + " nested deeper than " +
                                                      std::to_string(codec::kMaxDepth) + " levels");
        if (cost.elements > codec::kMaxReplyValues)
            throw TervanoError(Reason::transport, "The TERVANO scripting server at " + where_ + " sent a reply to " +
                                                      std::string(what) + " of more than " +
                                                      std::to_string(codec::kMaxReplyValues) + " values");
        if (!cost.too_big.empty())
            throw TervanoError(Reason::transport, "TERVANO sent a value this client does not know: " +
                                                      std::string(cost.too_big.substr(0, 40)));
        try {
            json j = json::parse(body, nullptr, false);
            if (j.is_discarded()) throw garbled(what);
            return j;
        } catch (const std::bad_alloc&) {
            throw out_of_memory(what);
        }
    }

    TervanoError out_of_memory(std::string_view what) const {
        return TervanoError(Reason::transport, "The reply to " + std::string(what) + " from " + where_ +
                                                   " is too large for this machine's memory");
    }

    TervanoError garbled(std::string_view what) const {
        return TervanoError(Reason::transport,
                            "The TERVANO scripting server at " + where_ + " sent a garbled reply to " + std::string(what));
    }

    std::mutex mutex_;
    HttpConnection http_;
    std::string host_;
    std::string where_;
    ConnectOptions options_;
    std::string session_;
    wire::MacKey key_;
    std::uint64_t seq_ = 0;
};

}  // namespace detail

namespace {

json encode(const Value& v) {
    return codec::encode(v, [](const Value& o) { return o.as_handle().id; });
}

json encode_args(const std::vector<Value>& args) {
    json a = json::array();
    for (const auto& v : args) a.push_back(encode(v));
    return a;
}

// The one copy of a type name that handles point at; never freed. A server
// that sends ever new names gets no more copies: its handles ask instead.
const std::string* interned(std::string type) {
    static std::mutex mutex;
    static auto* names = new std::unordered_set<std::string>;
    if (type.empty()) return nullptr;
    std::lock_guard lock(mutex);
    if (names->size() >= 1024 && !names->contains(type)) return nullptr;
    return &*names->insert(std::move(type)).first;
}

Value decode(const json& j, const std::shared_ptr<detail::Connection>& conn) {
    try {
        return codec::decode<Value>(
            j,
            [&](std::string id, std::string type) {
                return Value(Handle{conn, std::move(id), interned(std::move(type))});
            },
            [](const json& bad) {
                return TervanoError(Reason::transport, "TERVANO sent a value this client does not know: " + bad.dump());
            });
    } catch (const std::bad_alloc&) {
        throw TervanoError(Reason::transport, "A reply from TERVANO is too large for this machine's memory");
    }
}

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

}  // namespace

// --- TervanoObject ---

const char* TervanoObject::empty_message() const { return "The TERVANO object handle is empty"; }

const Handle& TervanoObject::checked() const {
    if (empty()) throw TervanoError(Reason::not_connected, empty_message());
    return handle_;
}

Value TervanoObject::attr(std::string_view name) const {
    const auto& h = checked();
    // An object's type never changes, so the one it came with holds.
    if (name == "_trv_type" && h.type) return Value(*h.type);
    json r = h.connection->request({{"op", "get"}, {"target", h.id}, {"name", name}}, quoted(name));
    return decode(r, h.connection);
}

void TervanoObject::set(std::string_view name, Value value) const {
    const auto& h = checked();
    h.connection->request({{"op", "set"}, {"target", h.id}, {"name", name}, {"value", encode(value)}},
                          quoted(name));
}

Value TervanoObject::call(std::string_view method, std::vector<Value> args) const {
    const auto& h = checked();
    json r = h.connection->request(
        {{"op", "call"}, {"target", h.id}, {"name", method}, {"args", encode_args(args)}}, quoted(method));
    return decode(r, h.connection);
}

Value TervanoObject::call_without_time_limit(std::string_view method, std::vector<Value> args) const {
    const auto& h = checked();
    json r = h.connection->request(
        {{"op", "call"}, {"target", h.id}, {"name", method}, {"args", encode_args(args)}}, quoted(method),
        detail::kNoTimeLimit);
    return decode(r, h.connection);
}

void TervanoObject::rename(std::string_view name) const { call("rename", {Value(name)}); }

const char* TervanoGlobal::empty_message() const {
    return "Not connected to TERVANO Input: no connection to its scripting server has succeeded";
}

// --- TervanoCollection ---

Value TervanoCollection::operator[](std::int64_t index) const {
    const auto& h = checked();
    json r = h.connection->request({{"op", "index"}, {"target", h.id}, {"index", index}}, "an index");
    return decode(r, h.connection);
}

std::size_t TervanoCollection::size() const {
    const auto& h = checked();
    json r = h.connection->request({{"op", "len"}, {"target", h.id}}, "a length");
    if (!r.is_number_integer() || r.get<std::int64_t>() < 0)
        throw TervanoError(Reason::transport, "TERVANO sent a length that is not a count: " + r.dump());
    return r.get<std::size_t>();
}

std::vector<Value> TervanoCollection::list() const {
    const auto& h = checked();
    json r = h.connection->request({{"op", "slice"}, {"target", h.id}}, "a full slice");
    Value v = decode(r, h.connection);
    return v.as_list();
}

void TervanoCollection::activate(const Value& phase) const { call("activate", {phase}); }

TervanoCollection::iterator TervanoCollection::begin() const {
    return {std::make_shared<const std::vector<Value>>(list()), 0};
}

// --- TervanoServer ---

void TervanoServer::new_project() const { call("new"); }

Value TervanoServer::call(std::string_view method, std::vector<Value> args) const {
    if (!connection_) throw TervanoError(Reason::not_connected, "The TERVANO server handle is empty");
    json r = connection_->request(
        {{"op", "call"}, {"target", "s"}, {"name", method}, {"args", encode_args(args)}}, quoted(method));
    return decode(r, connection_);
}

std::pair<TervanoServer, TervanoGlobal> new_server(const std::string& host, std::uint16_t port,
                                                   const std::string& password, const ConnectOptions& options) {
    auto conn = std::make_shared<detail::Connection>(host, port, options);
    conn->login(password);
    return {TervanoServer(conn), TervanoGlobal(Handle{conn, "g", nullptr})};
}

}  // namespace halvora::tervano
