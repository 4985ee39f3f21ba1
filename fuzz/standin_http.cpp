// The stand-in's HTTP request parser on any bytes from a local peer: an
// answer or a closed connection, never a crash or a hang.
#include "fuzz/exchange.h"
#include "standin/standin.h"

static halvora::standin::StandIn* server;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    server = new halvora::standin::StandIn("fuzz password");
    server->keep_call_log(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    halvora::fuzz::exchange(*server, halvora::fuzz::with_port({reinterpret_cast<const char*>(data), size}, server->port()));
    return 0;
}
