// The client against a stand-in in another process, which may be built for the
// other operating system (tools/windows/cross.sh interop starts it): skipped
// unless HALVORA_EXTERNAL_STANDIN_PORT names its port.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tervano/tervano.h"

namespace halvora::tervano {
namespace {

struct External {
    std::uint16_t port = 0;
    std::string password;
};

External external() {
    External e;
    const char* port = std::getenv("HALVORA_EXTERNAL_STANDIN_PORT");
    const char* password = std::getenv("HALVORA_EXTERNAL_STANDIN_PASSWORD");
    if (port) e.port = static_cast<std::uint16_t>(std::atoi(port));
    if (password) e.password = password;
    return e;
}

TEST(ExternalServer, BuildsASoilLayerAndAPileAndReadsThemBack) {
    External server = external();
    if (server.port == 0) GTEST_SKIP() << "no external stand-in (HALVORA_EXTERNAL_STANDIN_PORT)";
    auto [s_i, g] = new_server("127.0.0.1", server.port, server.password);
    s_i.new_project();

    g.call("setproperties", {"Title", "ETABS to TERVANO 3D Conversion"});
    Value borehole = g.call("borehole", {10.0, 5.0});
    borehole.set("Head", -2.0);
    g.call("soillayer", {borehole, 0});
    Value zone = g.attr("Soillayers")[0].attr("Zones")[0];
    // Reals that need all their digits, and text beyond ASCII, cross unchanged.
    zone.set("Bottom", 0.1 + 0.2);
    EXPECT_EQ(zone.attr("Bottom"), Value(0.1 + 0.2));

    g.call("gotostructures");
    Value drawn = g.call("line", {Value::point(1.0, 2.0, -14.7), Value::point(1.0, 2.0, -34.7)});
    Value pile = g.call("embeddedbeam", {drawn[-1]});
    pile.rename("P_Geb\xc3\xa4ude_\xe6\x9d\xb1");
    EXPECT_EQ(pile.attr("Name"), Value("P_Geb\xc3\xa4ude_\xe6\x9d\xb1"));
}

TEST(ExternalServer, RefusesAWrongPassword) {
    External server = external();
    if (server.port == 0) GTEST_SKIP() << "no external stand-in (HALVORA_EXTERNAL_STANDIN_PORT)";
    try {
        new_server("127.0.0.1", server.port, server.password + "-wrong");
        FAIL() << "no error";
    } catch (const TervanoError& e) {
        EXPECT_EQ(e.reason(), TervanoError::Reason::refused) << e.what();
    }
}

}  // namespace
}  // namespace halvora::tervano
