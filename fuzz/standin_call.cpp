// The stand-in's call parser and commands on any request body of a logged-in
// session: an answer, never a crash.
#include <nlohmann/json.hpp>

#include "fuzz/exchange.h"
#include "standin/standin.h"
#include "tervano/wire.h"

namespace wire = halvora::tervano::wire;
using halvora::fuzz::body_of;
using halvora::fuzz::post;

// Set once by LLVMFuzzerInitialize and kept for the whole process, so inputs share one login.
static halvora::standin::StandIn* server;
static std::string session;
static wire::MacKey* key;
static std::uint64_t seq = 0;

// Sends a body as the logged-in client. The MAC covers session, number and body, so it is computed
// anew for each request, after seq has moved on.
static std::string call(std::string_view body) {
    ++seq;
    std::string headers = std::string(wire::kSessionHeader) + ": " + session + "\r\n" + wire::kSeqHeader + ": " +
                          std::to_string(seq) + "\r\n" + wire::kMacHeader + ": " +
                          wire::request_mac(*key, session, seq, body) + "\r\n";
    return halvora::fuzz::exchange(*server, post(server->port(), wire::kCallPath, body, headers));
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string password = "fuzz password";
    server = new halvora::standin::StandIn(password);
    server->keep_call_log(false);
    // The login's two steps share one connection.
    int fd = halvora::fuzz::connect_to(server->port());
    wire::Spake2 me(wire::Spake2::Side::client, password);
    halvora::fuzz::send_all(fd, post(server->port(), wire::kChallengePath, nlohmann::json{{"share", me.share()}}.dump(), {}, true));
    auto challenge = nlohmann::json::parse(body_of(halvora::fuzz::read_answer(fd)));
    // The session key comes from this exchange; without it no input could be signed, so the run
    // stops here.
    if (!me.finish(challenge["share"].get<std::string>())) std::abort();
    halvora::fuzz::send_all(fd, post(server->port(), wire::kLoginPath,
                                     nlohmann::json{{"confirmation", me.client_confirmation()}}.dump(), {}, true));
    session = nlohmann::json::parse(body_of(halvora::fuzz::read_answer(fd)))["session"];
    ::close(fd);
    // Closing the kept-alive connection first lets the server finish with it before the inputs
    // start.
    server->wait_until_idle();
    key = new wire::MacKey(me.session_key());
    return 0;
}

// seq is 0 at the first input, so a run begins with a new project. That request takes a number
// too, so the next reset comes after 511 inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A fresh project now and then keeps the model, and the memory, small.
    if (seq % 512 == 0) call(R"({"op":"call","target":"s","name":"new","args":[]})");
    call({reinterpret_cast<const char*>(data), size});
    return 0;
}
