#include "standin/standin.h"

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <algorithm>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "standin/call_log.h"
#include "standin/http_server.h"
#include "standin/output.h"
#include "standin/project.h"
#include "tervano/codec.h"
#include "tervano/wire.h"

namespace halvora::standin {

using json = nlohmann::json;
namespace wire = tervano::wire;

namespace {

constexpr std::size_t kMaxSessions = 1024;  // the oldest goes first
constexpr auto kLoginLifetime = std::chrono::seconds(60);
// Each answered login challenge lets its peer try one password, so every
// login takes a token from its peer's budget until its client proves the
// password, which gives the token back: failed and abandoned logins use the
// budget up, right passwords do not. Each peer (local user) has a budget of
// its own, so one peer's flood cannot starve another.
constexpr double kLoginBurst = 50;
constexpr double kLoginTokensPerSecond = 10;
constexpr std::size_t kMaxPeerBudgets = 4096;
// The curve work of logins that have not proven anything yet takes this many
// threads at most, whatever the number of peers asking.
constexpr std::ptrdiff_t kLoginWorkers = 2;
// Failed logins are logged per peer at most this often, with their count.
constexpr auto kFailureLogEvery = std::chrono::seconds(1);
constexpr auto kLoginTokenWait = std::chrono::seconds(3);  // within the client's 5 s for an answer
// A connection whose logins keep failing waits longer before each next one.
constexpr int kFreeStrikes = 3;
constexpr auto kStrikeDelay = std::chrono::milliseconds(100);  // doubled per further strike
constexpr auto kMaxStrikeDelay = std::chrono::seconds(4);
// Logins, refusals and unknown paths never need more; only a logged-in peer
// may send a large body.
constexpr std::size_t kMaxSmallBody = 4096;
// Output servers a project may have open at once; each view opens one.
constexpr std::size_t kMaxOutputServers = 64;

json error_body(const std::string& message) { return {{"ok", false}, {"error", message}}; }

}  // namespace

struct StandIn::Impl {
    struct Session {
        std::shared_ptr<const wire::MacKey> key;
        std::uint64_t last_seq = 0;
        std::size_t server = 0;  // 0: Input; k: the k-th Output server
    };
    using Clock = std::chrono::steady_clock;
    struct PendingLogin {
        wire::Spake2 exchange;
        Clock::time_point issued;
        std::int64_t peer = detail::kUnknownPeer;
        bool reserved = false;  // shown by an earlier session: took no token
    };
    struct PeerBudget {
        double tokens = kLoginBurst;
        Clock::time_point counted = Clock::now();
        std::uint64_t failures = 0, unlogged = 0;
        Clock::time_point logged{};
    };

    // The Input server (0), and the Output servers that Input's view of a phase
    // opens, each on a port of its own with the same login, sharing this
    // lock, the project and the log.
    detail::HttpHandlers handlers_for(std::size_t server) {
        return {
            .admit = [this](const detail::HttpRequest& q, std::size_t length) { return admit(q, length); },
            .handle = [this, server](const detail::HttpRequest& q) { return route(q, server); },
            .closed = [this, server](std::uint64_t connection) { forget_connection(login_key(server, connection)); },
        };
    }
    struct OutputServer {
        std::unique_ptr<detail::HttpServer> http;
        std::uint16_t port = 0;
        std::unique_ptr<detail::OutputGlobal> global;
        bool stopping = false;
    };
    std::string password;
    detail::HttpServer http{handlers_for(0)};
    std::uint16_t port = 0;
    std::vector<OutputServer> outputs;  // server k is outputs[k - 1]
    // A closed Output server stops listening and ends its threads. Not from
    // its own connection's thread, which would have to join itself: this one
    // stops them, without the lock that their handlers may wait for.
    std::vector<detail::HttpServer*> closed_outputs;
    std::condition_variable closed_output;
    std::thread output_stopper;

    mutable std::mutex mutex;  // project, log, sessions, injections
    std::condition_variable released;
    bool stopping = false;
    detail::Project project;
    std::vector<CallRecord> log;
    std::unordered_map<std::string, Session> sessions;
    std::deque<std::string> session_order;
    // A login's state lives on its connection, so no other peer can push it out.
    std::unordered_map<std::uint64_t, PendingLogin> pending_logins;
    std::unordered_map<std::uint64_t, int> strikes;  // failed or abandoned logins, by connection
    std::unordered_map<std::int64_t, PeerBudget> budgets;  // by peer
    std::uint64_t failed_logins = 0;
    std::condition_variable login_wake;
    // Threads doing the curve work of logins not signed by a session.
    std::mutex work_mutex;
    std::condition_variable work_done;
    std::ptrdiff_t working = 0;

    bool refuse = false;
    int fail_countdown = 0;  // 0: off
    std::string fail_countdown_message;
    std::unordered_map<std::string, std::string> failing_commands;
    std::optional<std::string> hang_command;  // empty text: every call
    std::chrono::milliseconds calculation_time{0};

    bool keep_log = true;
    std::unique_ptr<detail::CallLogFile> log_file;
    std::uint64_t served = 0;

    // Logs one served call, with its reply (result) or its error.
    void keep(CallRecord& record, nlohmann::ordered_json line, const Value* result) {
        ++served;
        write_line(record, std::move(line), result);
        if (keep_log) log.push_back(std::move(record));
    }
    void write_line(const CallRecord& record, nlohmann::ordered_json line, const Value* result) {
        if (log_file && !log_file->write(std::move(line), project, record, result)) {
            std::fprintf(stderr, "tervano-standin: the call log cannot be written; calls are no longer logged\n");
            log_file.reset();
        }
    }

    // --- value codec (with the lock held) ---

    // Objects as the serving global names them (Output has ids of its own).
    Value decode(const json& j, const detail::OutputGlobal* output = nullptr) const {
        return tervano::codec::decode<Value>(
            // The id alone says which object: a type sent with it is not taken on trust.
            j, [&](const std::string& id, const std::string&) { return Value(output ? output->ref(id) : project.ref(id)); },
            [](const json& bad) { return detail::CallError("Malformed value in the request: " + bad.dump()); });
    }

    // A handle goes out with what its `_trv_type` reads. A collection gets
    // none: that read on it gives its items' types.
    static json encode(const Value& v) {
        return tervano::codec::encode(
            v, [](const Value& o) { return o.as_object().id; },
            [](const Value& o) {
                const std::string& type = o.as_object().type;
                return type == "Collection" ? std::string() : type;
            });
    }

    // --- authentication ---

    std::optional<detail::HttpResponse> admit(const detail::HttpRequest& req, std::size_t length) {
        if (length <= kMaxSmallBody) return std::nullopt;
        if (req.path == wire::kCallPath) {
            std::lock_guard lock(mutex);
            if (sessions.count(req.header("x-trv-session"))) return std::nullopt;
            return detail::HttpResponse{401, {}, error_body("Request refused: not logged in").dump()};
        }
        return detail::HttpResponse{413, {}, error_body("Request too large").dump()};
    }

    detail::HttpResponse route(const detail::HttpRequest& req, std::size_t server) {
        detail::HttpResponse res;
        if (req.path == wire::kCallPath) {
            on_call(req, res, server);
        } else if (req.path == wire::kChallengePath) {
            on_challenge(req, res, server);
        } else if (req.path == wire::kLoginPath) {
            on_login(req, res, server);
        } else {
            res.status = 404;
            res.body = error_body("Unknown path").dump();
        }
        return res;
    }

    static std::string text_field(const std::string& body, const char* key) {
        json j = tervano::codec::too_deep(body) ? json() : json::parse(body, nullptr, false);
        auto it = j.is_object() ? j.find(key) : j.end();
        return j.is_object() && it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
    }

    static void answer(detail::HttpResponse& res, int status, const std::string& message) {
        res.status = status;
        res.body = error_body(message).dump();
    }

    // Waits with the lock held until ready() or the deadline; false when the
    // deadline came first, the server stops or the peer's connection goes.
    template <typename Ready>
    bool wait_for_login(std::unique_lock<std::mutex>& lock, const detail::HttpRequest& req, Clock::time_point deadline,
                        Ready ready) {
        while (!ready()) {
            if (stopping || (req.gone && *req.gone) || Clock::now() >= deadline) return false;
            login_wake.wait_until(lock, std::min(deadline, Clock::now() + std::chrono::milliseconds(50)));
        }
        return true;
    }

    PeerBudget& budget_of(std::int64_t peer) {
        if (budgets.size() >= kMaxPeerBudgets && !budgets.count(peer))
            std::erase_if(budgets, [](const auto& b) { return b.second.tokens >= kLoginBurst && !b.second.unlogged; });
        return budgets[peer];
    }

    bool take_login_token(std::unique_lock<std::mutex>& lock, const detail::HttpRequest& req, bool wait = true) {
        auto counted = [&] {
            PeerBudget& b = budget_of(req.peer);
            auto now = Clock::now();
            std::chrono::duration<double> spent = now - b.counted;
            b.tokens = std::min(kLoginBurst, b.tokens + spent.count() * kLoginTokensPerSecond);
            b.counted = now;
            return b.tokens >= 1;
        };
        if (!wait ? !counted() : !wait_for_login(lock, req, Clock::now() + kLoginTokenWait, counted)) return false;
        budget_of(req.peer).tokens -= 1;
        return true;
    }

    void give_login_token_back(std::int64_t peer) {
        PeerBudget& b = budget_of(peer);
        b.tokens = std::min(kLoginBurst, b.tokens + 1);
        login_wake.notify_all();
    }

    static std::string peer_name(std::int64_t peer) {
        return peer == detail::kUnknownPeer ? std::string("a local peer the system does not name")
                                            : "local user " + std::to_string(peer);
    }

    // A failed or abandoned login, with the lock held: counted against its
    // connection and written to the log (who and how many; nothing secret).
    void failed_login(std::uint64_t connection, std::int64_t peer, bool flush = false) {
        ++strikes[connection];
        ++failed_logins;
        PeerBudget& b = budget_of(peer);
        ++b.failures;
        ++b.unlogged;
        log_failures(peer, b, flush);
    }

    void log_failures(std::int64_t peer, PeerBudget& b, bool flush) {
        auto now = Clock::now();
        if (!b.unlogged || (!flush && now - b.logged < kFailureLogEvery)) return;
        std::fprintf(stderr, "tervano-standin: %llu failed login%s from %s (%llu since the server started)\n",
                     static_cast<unsigned long long>(b.unlogged), b.unlogged == 1 ? "" : "s", peer_name(peer).c_str(),
                     static_cast<unsigned long long>(b.failures));
        b.unlogged = 0;
        b.logged = now;
    }

    // The client's share: the server answers with its own and proves that it
    // knows the password. The client proves it in the login that follows.
    // Connections are numbered per server; a login is kept by server and connection.
    static std::uint64_t login_key(std::size_t server, std::uint64_t connection) {
        return (static_cast<std::uint64_t>(server) << 48) ^ connection;
    }

    // Whether the challenge is signed by a live session with a fresh sequence
    // number (which it then uses up): its client knows the password already.
    bool shown_by_session(const detail::HttpRequest& req) {
        auto session = sessions.find(req.header("x-trv-session"));
        if (session == sessions.end()) return false;
        std::string seq_text = req.header("x-trv-seq");
        std::uint64_t seq = 0;
        auto [p, ec] = std::from_chars(seq_text.data(), seq_text.data() + seq_text.size(), seq);
        if (ec != std::errc() || p != seq_text.data() + seq_text.size() || seq <= session->second.last_seq) return false;
        if (!wire::mac_equal(req.header("x-trv-mac"),
                             wire::request_mac(*session->second.key, session->first, seq, req.body)))
            return false;
        session->second.last_seq = seq;
        return true;
    }

    // Cheap before any curve work: an uncompressed point in lowercase hex.
    static bool share_shaped(const std::string& share) {
        return share.size() == 130 && share.compare(0, 2, "04") == 0 &&
               std::all_of(share.begin(), share.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    }

    static std::int64_t now_ns() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    }

    void on_challenge(const detail::HttpRequest& req, detail::HttpResponse& res, std::size_t server) {
        const std::uint64_t connection = login_key(server, req.connection);
        std::string share = text_field(req.body, "share");
        // The login goes on only when a challenge is answered.
        struct InLogin {
            const detail::HttpRequest& req;
            bool keep = false;
            ~InLogin() {
                if (!keep && req.in_login) *req.in_login = 0;
            }
        } in_login{req};
        std::unique_lock lock(mutex);
        if (refuse) return answer(res, 403, "The password was refused by the TERVANO scripting server");
        if (server && outputs.at(server - 1).global->closed())
            return answer(res, 503, "Login refused: this Output server was closed");
        // A login left unfinished on this connection counts as a failed one.
        if (auto it = pending_logins.find(connection); it != pending_logins.end()) {
            const std::int64_t peer = it->second.peer;
            pending_logins.erase(it);
            failed_login(connection, peer);
        }
        // A client that holds a session needs no budget: it knows the
        // password, and strangers cannot take this reserve from it.
        const bool reserved = share_shaped(share) && shown_by_session(req);
        if (reserved && req.authenticated) *req.authenticated = true;
        if (!share_shaped(share)) {
            take_login_token(lock, req, false);
            failed_login(connection, req.peer);
            return answer(res, 401, share.empty() ? "Login refused: the challenge request carries no share"
                                                  : "Login refused: the challenge request carries no valid share");
        }
        if (!reserved) {
            if (auto it = strikes.find(connection); it != strikes.end() && it->second >= kFreeStrikes) {
                auto delay = kStrikeDelay * (1LL << std::min(it->second - kFreeStrikes, 8));
                auto until = Clock::now() + std::min<Clock::duration>(delay, kMaxStrikeDelay);
                wait_for_login(lock, req, until, [] { return false; });
                if (stopping || (req.gone && *req.gone))
                    return answer(res, 503, "Login abandoned: the connection is closing");
            }
            if (!take_login_token(lock, req))
                return answer(res, 429, "Too many failed logins at this server; try again in a moment");
        }
        lock.unlock();
        std::optional<wire::Spake2> exchange;
        bool valid = false;
        {
            // Bounded, so that strangers' curve work cannot take every core.
            if (!reserved) {
                std::unique_lock work(work_mutex);
                work_done.wait(work, [&] { return working < kLoginWorkers; });
                ++working;
            }
            try {
                exchange.emplace(wire::Spake2::Side::server, password);
                valid = exchange->finish(share);
            } catch (const std::exception&) {
            }
            if (!reserved) {
                std::lock_guard work(work_mutex);
                --working;
                work_done.notify_one();
            }
        }
        lock.lock();
        if (!valid) {
            failed_login(connection, req.peer);
            return answer(res, 401, "Login refused: the challenge request carries no valid share");
        }
        res.body = json{{"share", exchange->share()}, {"confirmation", exchange->server_confirmation()}}.dump();
        pending_logins.insert_or_assign(connection, PendingLogin{std::move(*exchange), Clock::now(), req.peer, reserved});
        in_login.keep = true;  // until the login that follows, or the hold runs out
    }

    void on_login(const detail::HttpRequest& req, detail::HttpResponse& res, std::size_t server) {
        std::string confirmation = text_field(req.body, "confirmation");
        const std::uint64_t connection = login_key(server, req.connection);
        std::lock_guard lock(mutex);
        // Over when this answer is made: proven, or a stranger again.
        struct InLogin {
            const detail::HttpRequest& req;
            ~InLogin() {
                if (req.in_login) *req.in_login = 0;
            }
        } in_login{req};
        auto it = pending_logins.find(connection);
        if (it == pending_logins.end())
            return answer(res, 401, "Login refused: no login challenge is pending on this connection");
        // A challenge serves one login only, right or wrong.
        PendingLogin login = std::move(it->second);
        pending_logins.erase(it);
        if (Clock::now() - login.issued > kLoginLifetime) {
            failed_login(connection, login.peer);
            return answer(res, 401, "Login refused: the login challenge has expired");
        }
        if (!wire::mac_equal(confirmation, login.exchange.client_confirmation())) {
            failed_login(connection, login.peer);
            return answer(res, 403, "The password was refused by the TERVANO scripting server");
        }
        if (!login.reserved) give_login_token_back(login.peer);
        strikes.erase(connection);
        if (req.authenticated) *req.authenticated = true;  // it has proven the password
        std::string id = wire::random_hex(16);
        if (session_order.size() >= kMaxSessions) {
            sessions.erase(session_order.front());
            session_order.pop_front();
        }
        session_order.push_back(id);
        sessions[id] = Session{std::make_shared<const wire::MacKey>(login.exchange.session_key()), 0, server};
        res.body = json{{"session", id}}.dump();
    }

    void forget_connection(std::uint64_t connection) {
        std::lock_guard lock(mutex);
        // A challenge answered and never followed by its login is abandoned.
        if (auto it = pending_logins.find(connection); it != pending_logins.end()) {
            const std::int64_t peer = it->second.peer;
            pending_logins.erase(it);
            failed_login(connection, peer);
        }
        strikes.erase(connection);
    }

    // --- calls ---

    void on_call(const detail::HttpRequest& req, detail::HttpResponse& res, std::size_t server) {
        std::string session_id = req.header("x-trv-session");
        std::string seq_text = req.header("x-trv-seq");
        std::string mac = req.header("x-trv-mac");
        std::uint64_t seq = 0;
        auto [p, ec] = std::from_chars(seq_text.data(), seq_text.data() + seq_text.size(), seq);
        bool seq_ok = ec == std::errc() && p == seq_text.data() + seq_text.size() && !seq_text.empty();

        std::unique_lock lock(mutex);
        auto session = sessions.find(session_id);
        auto refuse_request = [&](const char* why) {
            res.status = 401;
            res.body = error_body(why).dump();
        };
        // A session serves the server it logged in to only. Only answers to
        // requests that pass the check are signed, each bound to its request's
        // MAC: nobody can fetch a signed refusal that fits another request.
        if (session == sessions.end() || session->second.server != server)
            return refuse_request("Request refused: not logged in");
        if (!seq_ok || !wire::mac_equal(mac, wire::request_mac(*session->second.key, session_id, seq, req.body)))
            return refuse_request("Request refused: its authentication check failed");
        auto key = session->second.key;
        if (seq <= session->second.last_seq) {
            refuse_request("Request refused: replayed or out of order");
        } else {
            session->second.last_seq = seq;
            if (req.authenticated) *req.authenticated = true;
            res.body = dispatch(req.body, lock, server).dump();
        }
        res.headers.emplace_back(wire::kMacHeader, wire::reply_mac(*key, session_id, seq, mac, res.status, res.body));
    }

    nlohmann::ordered_json describe(const std::string& target, const CallRecord& record, std::size_t server) const {
        if (!log_file) return {};
        auto line = detail::CallLogFile::describe(project, server ? "Output" : "Input", target, record);
        if (server) line["target"] = record.target;  // g_o, Phases, ResultTypes.Soil.Uz: Output's own names
        return line;
    }

    // Taken with the lock; used without it, since their handlers wait for it.
    std::vector<detail::HttpServer*> output_servers() const {
        std::lock_guard lock(mutex);
        std::vector<detail::HttpServer*> servers;
        for (const auto& o : outputs) servers.push_back(o.http.get());
        return servers;
    }

    // Input's view of a phase: a new Output server, listening before the port
    // goes back, so a client may connect at once.
    Value open_output() {
        // A closed Output no longer counts: a long session of runs, each
        // closing its Output, must not run out of windows.
        auto open = std::count_if(outputs.begin(), outputs.end(), [](const OutputServer& o) { return !o.global->closed(); });
        if (static_cast<std::size_t>(open) >= kMaxOutputServers)
            throw detail::CallError("view: " + std::to_string(kMaxOutputServers) + " Output windows are open already");
        OutputServer out;
        out.http = std::make_unique<detail::HttpServer>(handlers_for(outputs.size() + 1));
        out.port = out.http->bind(0);
        out.global = std::make_unique<detail::OutputGlobal>(
            project, [this](const ObjectInfo& o, const ObjectInfo& phase) { return project.active_in_by_id(o.id, phase.id); });
        out.http->start();
        outputs.push_back(std::move(out));
        return Value(static_cast<std::int64_t>(outputs.back().port));
    }

    json dispatch(const std::string& text, std::unique_lock<std::mutex>& lock, std::size_t server) {
        detail::OutputGlobal* output = server ? outputs.at(server - 1).global.get() : nullptr;
        const auto cost = tervano::codec::scan(text);
        if (cost.too_deep)
            return error_body("Request refused: values nested deeper than " +
                              std::to_string(tervano::codec::kMaxDepth) + " levels");
        if (!cost.too_big.empty())
            return error_body("Malformed value in the request: " + std::string(cost.too_big.substr(0, 40)));
        json op = json::parse(text, nullptr, false);
        if (!op.is_object() || !op.contains("op") || !op["op"].is_string() || !op.contains("target") ||
            !op["target"].is_string())
            return error_body("Malformed request");
        const std::string kind = op["op"].get<std::string>();
        const std::string target = op["target"].get<std::string>();
        const std::string name = op.contains("name") && op["name"].is_string() ? op["name"].get<std::string>() : "";

        CallRecord record;
        record.target = output ? output->display_name(target) : project.display_name(target);
        record.name = name;
        try {
            if (kind == "call") {
                record.kind = CallKind::call;
                if (!op.contains("args") || !op["args"].is_array()) throw detail::CallError("Malformed request");
                for (const auto& a : op["args"]) record.args.push_back(decode(a, output));
            } else if (kind == "get") {
                record.kind = CallKind::get;
            } else if (kind == "set") {
                record.kind = CallKind::set;
                record.args.push_back(decode(op.value("value", json()), output));
            } else if (kind == "index") {
                record.kind = CallKind::index;
                if (!op.contains("index") || !op["index"].is_number_integer())
                    throw detail::CallError("Malformed request");
                record.args.push_back(op["index"].get<std::int64_t>());
            } else if (kind == "slice") {
                record.kind = CallKind::slice;
            } else if (kind == "len") {
                record.kind = CallKind::length;
            } else {
                throw detail::CallError("Unknown operation '" + kind + "'");
            }
        } catch (const std::exception& e) {
            record.error = e.what();
            keep(record, describe(target, record, server), nullptr);
            return error_body(e.what());
        }

        nlohmann::ordered_json line = describe(target, record, server);
        bool command = record.kind == CallKind::call || record.kind == CallKind::set;
        if (record.kind == CallKind::call && hang_command && (hang_command->empty() || *hang_command == name)) {
            if (keep_log) log.push_back(record);  // seen while it hangs
            released.wait(lock, [&] { return stopping; });
            record.error = "The stand-in server stopped before answering";
            write_line(record, std::move(line), nullptr);
            return error_body(record.error);
        }
        if (record.kind == CallKind::call && target == "g" && name == "calculate" && calculation_time.count() > 0) {
            // Seen in the log while it "runs", with the lock released; the
            // entry is replaced by the served call's.
            if (keep_log) log.push_back(record);
            const std::size_t at = log.size();
            const bool stopped = released.wait_for(lock, calculation_time, [&] { return stopping; });
            if (keep_log && at > 0 && at <= log.size() && log[at - 1].name == name) log.erase(log.begin() + (at - 1));
            if (stopped) {
                const std::string why = "The stand-in server stopped before the calculation ended";
                record.error = why;
                keep(record, std::move(line), nullptr);
                return error_body(why);
            }
        }
        std::optional<std::string> injected;
        if (command) {
            if (auto it = failing_commands.find(name); it != failing_commands.end()) injected = it->second;
            if (fail_countdown > 0 && --fail_countdown == 0) injected = fail_countdown_message;
        }
        if (injected) {
            record.error = *injected;
            keep(record, std::move(line), nullptr);
            return error_body(*injected);
        }

        try {
            Value result;
            const auto& args = record.args;
            if (output) {
                if (output->closed()) throw detail::CallError("The TERVANO Output server was closed");
                switch (record.kind) {
                    case CallKind::call: result = output->call(target, name, args); break;
                    case CallKind::get: result = output->get(target, name); break;
                    case CallKind::set: throw detail::CallError("TERVANO Output is read only: " + name + " cannot be written");
                    case CallKind::index: result = output->index(target, args[0].as_int()); break;
                    case CallKind::slice: result = output->slice(target); break;
                    case CallKind::length: result = Value(output->length(target)); break;
                }
            } else {
                switch (record.kind) {
                    case CallKind::call: result = project.call(target, name, args); break;
                    case CallKind::get: result = project.get(target, name); break;
                    case CallKind::set: project.set(target, name, args[0]); break;
                    case CallKind::index: result = project.index(target, args[0].as_int()); break;
                    case CallKind::slice: result = project.slice(target); break;
                    case CallKind::length: result = Value(project.length(target)); break;
                }
            }
            json reply = {{"ok", true}, {"result", encode(result)}};
            keep(record, std::move(line), &result);
            if (output && output->closed() && !outputs.at(server - 1).stopping) {
                outputs.at(server - 1).stopping = true;
                closed_outputs.push_back(outputs.at(server - 1).http.get());
                closed_output.notify_one();
            }
            return reply;
        } catch (const std::exception& e) {
            record.error = e.what();
            keep(record, std::move(line), nullptr);
            return error_body(e.what());
        }
    }
};

StandIn::StandIn(std::string password, std::uint16_t port) : impl_(std::make_unique<Impl>()) {
    if (password.empty()) throw std::runtime_error("The stand-in TERVANO server needs a password that is not empty");
    Impl& d = *impl_;
    d.password = std::move(password);
    d.project.open_output = [&d](const std::string&) { return d.open_output(); };
    try {
        d.port = d.http.bind(port);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("The stand-in TERVANO server ") + e.what());
    }
    d.http.start();
    d.output_stopper = std::thread([&d] {
        std::unique_lock lock(d.mutex);
        for (;;) {
            d.closed_output.wait(lock, [&] { return d.stopping || !d.closed_outputs.empty(); });
            if (d.closed_outputs.empty()) return;
            detail::HttpServer* h = d.closed_outputs.back();
            d.closed_outputs.pop_back();
            lock.unlock();
            h->stop();  // the answer to "close" still goes out
            lock.lock();
        }
    });
}

StandIn::~StandIn() { stop(); }

std::uint16_t StandIn::port() const { return impl_->port; }

void StandIn::stop() {
    Impl& d = *impl_;
    {
        std::lock_guard lock(d.mutex);
        d.stopping = true;
        for (auto& [peer, budget] : d.budgets) d.log_failures(peer, budget, true);
    }
    d.released.notify_all();
    d.login_wake.notify_all();
    d.closed_output.notify_all();
    if (d.output_stopper.joinable()) d.output_stopper.join();
    d.http.stop();
    // The Output servers' handlers wait for the lock; stop them without it.
    for (auto* h : d.output_servers()) h->stop();
}

void StandIn::wait_until_idle() {
    Impl& d = *impl_;
    d.http.wait_until_idle();
    for (auto* h : d.output_servers()) h->wait_until_idle();
}

Mode StandIn::mode() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->project.mode();
}

OrderedMap<std::string, Value> StandIn::properties() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->project.properties();
}

std::vector<std::pair<double, double>> StandIn::contour() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->project.contour();
}

std::vector<ObjectInfo> StandIn::objects(std::string_view type) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->project.objects(type);
}

std::optional<ObjectInfo> StandIn::object_named(std::string_view name) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->project.object_named(name);
}

std::vector<ObjectInfo> StandIn::zones(std::size_t layer) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->project.zones(layer);
}

std::vector<CallRecord> StandIn::call_log() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

std::vector<std::string> StandIn::commands() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<std::string> out;
    for (const auto& r : impl_->log)
        if (r.kind == CallKind::call || r.kind == CallKind::set) out.push_back(r.text());
    return out;
}

void StandIn::write_call_log(const std::string& path) {
    auto file = std::make_unique<detail::CallLogFile>(path);
    std::lock_guard lock(impl_->mutex);
    impl_->log_file = std::move(file);
}

void StandIn::keep_call_log(bool keep) {
    std::lock_guard lock(impl_->mutex);
    impl_->keep_log = keep;
    if (!keep) impl_->log.clear();
}

void StandIn::clear_log() {
    std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
}

void StandIn::refuse_password(bool refuse) {
    std::lock_guard lock(impl_->mutex);
    impl_->refuse = refuse;
}

void StandIn::fail_nth_call(int n, std::string message) {
    std::lock_guard lock(impl_->mutex);
    impl_->fail_countdown = n > 0 ? n : 0;
    impl_->fail_countdown_message = std::move(message);
}

void StandIn::fail_command(std::string command, std::string message) {
    std::lock_guard lock(impl_->mutex);
    impl_->failing_commands[std::move(command)] = std::move(message);
}

void StandIn::never_answer(std::string command) {
    std::lock_guard lock(impl_->mutex);
    impl_->hang_command = std::move(command);
}

void StandIn::beam_returns_one_object(bool one) {
    std::lock_guard lock(impl_->mutex);
    impl_->project.set_beam_returns_one(one);
}

std::size_t StandIn::object_count() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->project.object_count();
}

void StandIn::clear_project() {
    std::lock_guard lock(impl_->mutex);
    impl_->project.reset();
}

std::uint64_t StandIn::failed_logins() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->failed_logins;
}

std::uint64_t StandIn::calls_served() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->served;
}

std::optional<bool> StandIn::active(std::string_view object, std::string_view phase) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->project.active_in(object, phase);
}

void StandIn::set_proximity_report(std::string text) {
    std::lock_guard lock(impl_->mutex);
    impl_->project.hooks().report = std::move(text);
}

void StandIn::add_proximity_rows(std::vector<std::string> rows) {
    std::lock_guard lock(impl_->mutex);
    auto& extra = impl_->project.hooks().extra_rows;
    extra.insert(extra.end(), rows.begin(), rows.end());
}

void StandIn::set_cut_dump(std::string text) {
    std::lock_guard lock(impl_->mutex);
    impl_->project.hooks().cut_dump = std::move(text);
}

void StandIn::set_calculation_time(std::chrono::milliseconds time) {
    std::lock_guard lock(impl_->mutex);
    impl_->calculation_time = time;
}

void StandIn::clear_failures() {
    std::lock_guard lock(impl_->mutex);
    impl_->project.hooks() = detail::StagingHooks{};
    impl_->calculation_time = std::chrono::milliseconds(0);
    impl_->refuse = false;
    impl_->fail_countdown = 0;
    impl_->failing_commands.clear();
    impl_->hang_command.reset();
}

}  // namespace halvora::standin
