#include <exception>
#include <string>

#include "tervano/tervano.h"

namespace halvora::tervano {

TervanoGlobal g_i;

namespace {

// Opens Input and, when asked, starts a new project. g_i is replaced as soon
// as the connection stands, so a failing "new" leaves the new connection.
void open_input(const InputEndpoint& endpoint, const std::string& password, bool start_project) {
    auto [s_i, global] = new_server(endpoint.host, endpoint.port, password, endpoint.options);
    g_i = global;
    if (start_project) s_i.new_project();
}

}  // namespace

bool connect_tervano(const std::string& password, Window& window) {
    return connect_tervano(InputEndpoint{}, password, window);
}

bool connect_tervano(const InputEndpoint& endpoint, const std::string& password, Window& window) {
    // "coonecting" and the double blank are kept as users know them; do not correct them.
    update_progress(window, "Starting coonecting to  TERVANO...", 100);
    try {
        open_input(endpoint, password, false);
        print_line("TERVANO connection established...");
        return true;
    } catch (const std::exception& e) {
        print_line(std::string("Error connecting to TERVANO: ") + e.what());
        return false;
    }
}

bool initialize_tervano(const std::string& password, Window& window) {
    return initialize_tervano(InputEndpoint{}, password, window);
}

bool initialize_tervano(const InputEndpoint& endpoint, const std::string& password, Window& window) {
    // "cconnection" is kept as users know it; do not correct it.
    update_progress(window, "Starting cconnection to TERVANO with initialization...", 100);
    try {
        open_input(endpoint, password, true);
        print_line("TERVANO connection established with initialization...");
        return true;
    } catch (const std::exception& e) {
        print_line(std::string("Error connecting to TERVANO: ") + e.what());
        // Without a fresh project every later builder would build into a stale
        // one or fail on an empty g_i; fail this task instead.
        throw;
    }
}

}  // namespace halvora::tervano
