// The client against a scripted server: replies that are broken, cut short or
// not authentic end the call with a transport error, never with a wrong value.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "platform/socket.h"
#include "tervano/codec.h"
#include "tervano/tervano.h"
#include "tervano/wire.h"

namespace halvora::tervano {
namespace {

using json = nlohmann::json;
namespace net = platform::net;
// The script's side of the password exchange and the client both use this one value, so a login in
// these tests fails only where a case makes it fail.
const std::string kPassword = "pw-transport";

// One parsed request. The header fields stay as text, and a header the client did not send is an
// empty string; the cases that sign a reply turn `seq` into a number themselves.
struct Request {
    std::string path, body, session, seq, mac;
};

// Answers each request with what the script returns (raw bytes); closes the
// connection after each call, or at once when the script returns nothing.
class ScriptedServer {
public:
    // Port 0 on the loopback address lets the system pick a free port, which is read back and
    // converted to host order into `port`. The socket is already listening when the constructor
    // returns, so a client may connect at once.
    explicit ScriptedServer(std::function<std::string(const Request&)> script) : script_(std::move(script)) {
        listen_ = net::open_stream(AF_INET, 0, false);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        net::bind_socket(listen_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        net::listen_socket(listen_, 4);
        socklen_t len = sizeof(a);
        net::local_address(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        // Started last, because run() polls `listen_` from its first step.
        thread_ = std::thread([this] { run(); });
    }
    // Winsock's shutdown does not wake a waiting accept: the loop looks for
    // the stop between short waits instead.
    ~ScriptedServer() {
        // The order matters: the thread polls `listen_` until it has seen the flag and ended, so
        // the socket is closed only after the join. The join also waits for a connection in
        // progress, which serve() leaves when a read ends, the script returns nothing or a /call
        // has been answered.
        stop_ = true;
        thread_.join();
        net::close_socket(listen_);
    }
    std::uint16_t port;

private:
    void run() {
        while (!stop_) {
            net::PollFd p{};
            p.fd = listen_;
            p.events = POLLIN;
            // A timeout gives 0 and goes back to the test of `stop_`, so an idle server notices
            // the destructor within about 20 ms.
            if (net::poll(&p, 1, 20) <= 0) continue;
            int fd = net::accept_connection(listen_);
            if (fd < 0) return;
            // Connections are served one after another on this one thread, so a script never runs
            // twice at the same time and its state needs no lock.
            serve(fd);
            net::close_socket(fd);
        }
    }
    void serve(int fd) {
        // Lives as long as the connection: bytes read past the end of one request stay here as the
        // start of the next.
        std::string buf;
        char chunk[4096];
        for (;;) {
            std::size_t end;
            // A request may arrive in pieces of any size, so reading goes on until the blank line
            // that ends the head is there. A read of 0 or less means the peer closed or the read
            // failed, and the connection is given up.
            while ((end = buf.find("\r\n\r\n")) == std::string::npos) {
                long n = net::recv_some(fd, chunk, sizeof(chunk));
                if (n <= 0) return;
                buf.append(chunk, static_cast<std::size_t>(n));
            }
            std::string head = buf.substr(0, end);
            // Finds a header by its exact spelling. For "X-Trv-Seq: 7" the name has 9 characters,
            // so the value starts 11 after the match. The last header has no line end inside
            // `head`; `e` is then npos, the count becomes huge and substr stops at the end of the
            // head.
            auto header = [&](const std::string& name) {
                auto p = head.find(name + ": ");
                if (p == std::string::npos) return std::string();
                auto e = head.find("\r\n", p);
                return head.substr(p + name.size() + 2, e - p - name.size() - 2);
            };
            // Each request must carry this header: stoul throws on the empty text that stands for
            // a missing one.
            std::size_t length = std::stoul(header("Content-Length"));
            // The 4 is the blank line's "\r\n\r\n". With the head ending at 100 and a body of 20
            // bytes, 124 bytes must be in the buffer.
            while (buf.size() < end + 4 + length) {
                long n = net::recv_some(fd, chunk, sizeof(chunk));
                if (n <= 0) return;
                buf.append(chunk, static_cast<std::size_t>(n));
            }
            // The 5 skips "POST ". In "POST /call HTTP/1.1" the next space is at 10, so the path
            // is the 5 characters from 5 on, "/call".
            Request req{head.substr(5, head.find(' ', 5) - 5), buf.substr(end + 4, length), header("X-Trv-Session"),
                        header("X-Trv-Seq"), header("X-Trv-Mac")};
            // Drops just this request, so the search for the next head starts at its first byte.
            buf.erase(0, end + 4 + length);
            std::string reply = script_(req);
            if (reply.empty()) return;
            net::send_some(fd, reply.data(), reply.size());
            if (req.path == "/call") return;  // so a reply cut short is seen as such
        }
    }
    std::function<std::string(const Request&)> script_;
    int listen_;
    // Atomic because the test's thread sets it while the server's thread reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Builds a well-formed reply whose length always matches its body; cases that need a wrong or
// missing length write the raw bytes instead. `extra` must be whole header lines, each with its
// own "\r\n", since the blank line is added directly after it.
std::string http(const std::string& body, const std::string& extra = "", const std::string& status = "200 OK") {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra + "\r\n" +
           body;
}

// A correct login; what a call gets back is up to the case.
std::function<std::string(const Request&)> login_then(std::function<std::string(const Request&, const wire::MacKey&)> call) {
    // What the login leaves behind for the calls. Both members are empty until their step has run:
    // the challenge fills `exchange`, the login fills `key`.
    struct State {
        std::optional<wire::Spake2> exchange;
        std::unique_ptr<wire::MacKey> key;
    };
    // std::function copies its target, and State cannot be copied because of its unique_ptr. The
    // shared pointer lets every copy of the script work on the same login.
    auto state = std::make_shared<State>();
    return [state, call](const Request& r) -> std::string {
        if (r.path == "/auth/challenge") {
            // Each challenge starts a new exchange, replacing an earlier one. The client's share
            // goes in through finish() before the confirmation and the session key are taken out.
            state->exchange.emplace(wire::Spake2::Side::server, kPassword);
            EXPECT_TRUE(state->exchange->finish(json::parse(r.body)["share"].get<std::string>()));
            return http(json{{"share", state->exchange->share()},
                             {"confirmation", state->exchange->server_confirmation()}}.dump());
        }
        if (r.path == "/auth/login") {
            // Relies on a challenge having come first, since it reads the key from that exchange.
            // The login's own body is not looked at.
            state->key = std::make_unique<wire::MacKey>(state->exchange->session_key());
            return http(json{{"session", "s1"}}.dump());
        }
        // Any other path is handed to the case with the key of this login, so a case can sign its
        // reply just as a real server would, or wrongly on purpose.
        return call(r, *state->key);
    };
}

// Every case logs in correctly, makes one call and gets one bad reply. Faults that lie behind the
// authentication check, such as garbled JSON or too deep nesting, are sent with a valid MAC;
// without it the call would end at that check and the later one would go untested.
TEST(Transport, BrokenRepliesAreTransportErrors) {
    const std::string ok_body = R"({"ok":true,"result":1})";
    // Used twice below: signed for a status other than the one sent, and signed for the right one.
    // Only the second may show its text to the user.
    const std::string busy = R"({"ok":false,"error":"Too many connections"})";
    struct Case {
        const char* what;
        std::function<std::string(const Request&, const wire::MacKey&)> reply;
        const char* message_part;
    };
    // Returns the MAC alone, not a reply. It covers the session, the sequence number, the
    // request's own MAC, the status and the body, so `status` must be the number that http() puts
    // in the status line; the default 200 goes with "200 OK".
    auto signed_reply = [](const std::string& body, const Request& r, const wire::MacKey& k, int status = 200) {
        return wire::reply_mac(k, r.session, std::stoull(r.seq), r.mac, status, body);
    };
    const Case cases[] = {
        {"not HTTP", [](auto&, auto&) { return std::string("hello\r\n\r\n"); }, "not an HTTP reply"},
        {"no length", [](auto&, auto&) { return std::string("HTTP/1.1 200 OK\r\n\r\n{}"); },
         "reply without Content-Length"},
        {"chunked", [](auto&, auto&) { return std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"); },
         "unsupported Transfer-Encoding"},
        {"cut short", [&](auto&, auto&) { return std::string("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n{\"ok\""); },
         "the server closed the connection"},
        {"closed", [](auto&, auto&) { return std::string(); }, "the server closed the connection"},
        {"unsigned", [&](auto&, auto&) { return http(ok_body); }, "failed its authentication check"},
        {"signed for another request",
         [&](const Request& r, const wire::MacKey& k) {
             // Everything is right except the number, 99 in place of the request's own.
             return http(ok_body, std::string("X-Trv-Mac: ") + wire::reply_mac(k, r.session, 99, r.mac, 200, ok_body) + "\r\n");
         },
         "failed its authentication check"},
        // A relay fetched a signed refusal for this sequence number with a
        // request of its own, forwarded the real call and hands the refusal back.
        {"signed for another request with the same number",
         [&](const Request& r, const wire::MacKey& k) {
             const std::string refused = R"({"ok":false,"error":"Request refused: its authentication check failed"})";
             // The key, session and number are those of the real call, but the body is "{}", so
             // this MAC differs from `r.mac`. The reply's MAC is computed over it, and that is all
             // that tells the two refusals apart.
             const std::string theirs = wire::request_mac(k, r.session, std::stoull(r.seq), "{}");
             return http(refused, "X-Trv-Mac: " + wire::reply_mac(k, r.session, std::stoull(r.seq), theirs, 401, refused) +
                                      "\r\n", "401 Unauthorized");
         },
         "failed its authentication check"},
        // Refused from the head, before the server could check the request: told
        // by the status alone, in the client's words.
        {"unsigned 503 from the head",
         [](auto&, auto&) { return http(R"({"ok":false,"error":"Call 555-0100"})", "", "503 Service Unavailable"); },
         "refused 'gotosoil' unread (HTTP 503: busy)"},
        {"unsigned 413 from the head",
         [](auto&, auto&) { return http(R"({"ok":false,"error":"Call 555-0100"})", "", "413 Payload Too Large"); },
         "refused 'gotosoil' unread (HTTP 413: too large)"},
        // Parsed, this took gigabytes and was still decoding after 40 s.
        {"more values than a reply may have",
         [&](const Request& r, const wire::MacKey& k) {
             // The loop writes the limit's worth of "0," and the last line adds one more zero, so
             // the list is one element over: a limit of 3 would give [0,0,0,0].
             std::string body = R"({"ok":true,"result":[)";
             // Two bytes for each element, and 40 for the text around them, so the long loop does
             // not reallocate.
             body.reserve(2 * codec::kMaxReplyValues + 40);
             for (std::size_t i = 0; i < codec::kMaxReplyValues; ++i) body += "0,";
             body += "0]}";
             return http(body, "X-Trv-Mac: " + signed_reply(body, r, k) + "\r\n");
         },
         "of more than"},
        {"a whole number beyond 64 bits",
         [&](const Request& r, const wire::MacKey& k) {
             // The number is above 2^64 - 1, about 1.8e19. It must be refused with its digits
             // quoted, not rounded to the nearest double.
             const std::string body = R"({"ok":true,"result":[1,99999999999999999999999]})";
             return http(body, "X-Trv-Mac: " + signed_reply(body, r, k) + "\r\n");
         },
         "a value this client does not know: 99999999999999999999999"},
        // Refusals are authenticated too: text put on the path is never shown as the server's.
        {"refusal without a MAC",
         [](auto&, auto&) {
             // Unlike the 503 and 413 above, a 401 without a MAC has no wording of its own and
             // counts as a failed check.
             return http(R"({"ok":false,"error":"Call 555-0100 to reset your password"})", "", "401 Unauthorized");
         },
         "failed its authentication check"},
        {"status rewritten after signing",
         [&](const Request& r, const wire::MacKey& k) {
             // The MAC is valid for status 413 while the status line says 503, so the status must
             // be part of what the client verifies.
             return http(busy, "X-Trv-Mac: " + signed_reply(busy, r, k, 413) + "\r\n", "503 Service Unavailable");
         },
         "failed its authentication check"},
        {"refused by the transport",
         [&](const Request& r, const wire::MacKey& k) {
             // Here the signed status and the sent one agree, so the server's own words may appear
             // in the message.
             return http(busy, "X-Trv-Mac: " + signed_reply(busy, r, k, 503) + "\r\n", "503 Service Unavailable");
         },
         "refused 'gotosoil' (HTTP 503): Too many connections"},
        {"not JSON",
         [&](const Request& r, const wire::MacKey& k) {
             return http("{oops", "X-Trv-Mac: " + signed_reply("{oops", r, k) + "\r\n");
         },
         "sent a garbled reply"},
        {"nested past the limit",  // decoding recursed once per level and overflowed the stack
         [&](const Request& r, const wire::MacKey& k) {
             // The brackets balance, so this is valid JSON and only its depth can be the reason
             // for the refusal.
             const std::string body = R"({"ok":true,"result":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
             return http(body, "X-Trv-Mac: " + signed_reply(body, r, k) + "\r\n");
         },
         "nested deeper than 64 levels"},
        {"no truth value ok",
         [&](const Request& r, const wire::MacKey& k) {
             // Valid JSON with a text where a truth value belongs: "yes" must not be taken for
             // success.
             const std::string body = R"({"ok":"yes","result":1})";
             return http(body, "X-Trv-Mac: " + signed_reply(body, r, k) + "\r\n");
         },
         "sent a garbled reply"},
    };
    for (const auto& c : cases) {
        ScriptedServer fake(login_then(c.reply));
        // Declared after `fake`, so the client is destroyed first, before the server's destructor
        // waits for its thread.
        auto [s, g] = new_server("127.0.0.1", fake.port, kPassword);
        try {
            g.call("gotosoil");
            // Reached only when the call returned a value. ADD_FAILURE lets the remaining cases
            // run.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const TervanoError& e) {
            EXPECT_EQ(e.reason(), TervanoError::Reason::transport) << c.what;
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << c.what << ": " << e.what();
            // The number is planted in the unsigned replies above, so finding it would mean that
            // unauthenticated text reached the user.
            EXPECT_EQ(std::string(e.what()).find("555-0100"), std::string::npos) << e.what();
        }
    }
    // The control: a proper signed reply is taken.
    // (Below the cases, so each server of the table logs in again.)
    ScriptedServer fake(login_then([&](const Request& r, const wire::MacKey& k) {
        // Shows that the script's login and its signing are right, so the errors in the table come
        // from the replies themselves.
        return http(ok_body, "X-Trv-Mac: " + signed_reply(ok_body, r, k) + "\r\n");
    }));
    auto [s, g] = new_server("127.0.0.1", fake.port, kPassword);
    EXPECT_EQ(g.call("gotosoil"), Value(1));
}

// Before the server has proven that it knows the password, nothing it says
// reaches the user: each status has the client's own words, and a reply
// longer than a login's is refused from its head, unread.
TEST(Transport, NothingAnImpostorSaysAtTheLoginIsShown) {
    // The host name in this text is the marker that the last check of the loop searches for in
    // each message.
    const std::string evil = R"({"ok":false,"error":"Password expired: type it again at http://evil.example/"})";
    struct Case {
        std::string reply;
        TervanoError::Reason reason;
        const char* message_part;
    };
    // The statuses 401, 403 and 429 are the server's refusals; 503, 500 and replies of a bad size
    // count as transport errors. The last case has a body of 2 bytes but a header of 8000, so the
    // head needs a limit apart from the body's.
    const Case cases[] = {
        {http(evil, "", "401 Unauthorized"), TervanoError::Reason::refused, "refused the login challenge (HTTP 401)"},
        {http(evil, "", "403 Forbidden"), TervanoError::Reason::refused, "refused the login challenge (HTTP 403)"},
        {http(evil, "", "429 Too Many Requests"), TervanoError::Reason::refused, "(HTTP 429: too many failed logins)"},
        {http(evil, "", "503 Service Unavailable"), TervanoError::Reason::transport, "is busy (HTTP 503)"},
        {http(evil, "", "500 Internal Server Error"), TervanoError::Reason::transport, "(HTTP 500)"},
        // 300 MB announced: refused from the head, nothing of it read or held.
        {"HTTP/1.1 200 OK\r\nContent-Length: 300000000\r\n\r\n[[[[[[[[", TervanoError::Reason::transport,
         "sent too large a reply to the login challenge"},
        {"HTTP/1.1 200 OK\r\nX-Pad: " + std::string(8000, 'a') + "\r\nContent-Length: 2\r\n\r\n{}",
         TervanoError::Reason::transport, "reply headers too long"},
    };
    for (const auto& c : cases) {
        // The request is ignored, so the very first one, the login challenge, already gets the bad
        // reply. Capturing `c` by reference is fine as the server ends within the same pass of the
        // loop.
        ScriptedServer fake([&](const Request&) { return c.reply; });
        try {
            // The login runs inside new_server, so the error comes from here and no call is
            // needed.
            new_server("127.0.0.1", fake.port, kPassword);
            ADD_FAILURE() << c.message_part << ": no error";
        } catch (const TervanoError& e) {
            EXPECT_EQ(e.reason(), c.reason) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("evil.example"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace halvora::tervano
