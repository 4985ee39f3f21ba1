#include "tervano/tervano.h"

namespace halvora::tervano {
TervanoGlobal g_i;
bool connect_tervano(const std::string& password, Window& window) { return connect_tervano(InputEndpoint{}, password, window); }
bool connect_tervano(const InputEndpoint&, const std::string&, Window&) { return false; }
bool initialize_tervano(const std::string& password, Window& window) { return initialize_tervano(InputEndpoint{}, password, window); }
bool initialize_tervano(const InputEndpoint&, const std::string&, Window&) { return false; }
}  // namespace halvora::tervano
