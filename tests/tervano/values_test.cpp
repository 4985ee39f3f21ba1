// What crosses the wire: the three argument styles and every value kind.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "standin/standin.h"
#include "tervano/tervano.h"

namespace halvora::tervano {
namespace {

const std::string kPassword = "pw-values";

// GoogleTest builds a new fixture for each test, so each starts with an empty server: names such
// as Borehole_1 and the counts of commands do not depend on other tests.
class Values : public ::testing::Test {
protected:
    // Must stay above `g`, whose initialiser needs the port and which has to be destroyed before
    // the server.
    standin::StandIn server{kPassword};
    TervanoGlobal g = new_server("127.0.0.1", server.port(), kPassword).second;

    // A copy of the newest call's record. At least one call must have been made, since back() on
    // an empty log is undefined.
    standin::CallRecord last() const { return server.call_log().back(); }
};

TEST_F(Values, PlainValuesKeepTheirKinds) {
    g.call("borehole", {1, 2.5});
    auto rec = last();
    EXPECT_EQ(rec.text(), "g_i.borehole(1, 2.5)");
    ASSERT_EQ(rec.args.size(), 2u);
    EXPECT_EQ(rec.args[0].kind(), standin::Value::Kind::integer);
    EXPECT_EQ(rec.args[1].kind(), standin::Value::Kind::real);

    g.call("gotostructures");
    // A list keeps the kind of each number, while a point turns all three into reals: the same 1
    // and 2 arrive as "1, 2" in the first and "1.0, 2.0" in the second.
    Value drawn = g.call("line", {Value::list({1, 2, -14.7}), Value::point(1, 2, -34.7)});
    EXPECT_EQ(last().text(), "g_i.line([1, 2, -14.7], [1.0, 2.0, -34.7])");
    // Handles and plain lists of handles go back as objects.
    Value pile = g.call("embeddedbeam", {drawn[-1]});
    Value mat = g.call("embeddedbeammat", {"Identification", "Piles"});
    g.call("setmaterial", {Value(std::vector<Value>{pile}), mat});
    // Objects are logged by their bare names; a text would stand in quotes, as in the next test.
    EXPECT_EQ(last().text(), "g_i.setmaterial([EmbeddedBeam_1], Piles)");
    EXPECT_EQ(last().args[0].as_list()[0].kind(), standin::Value::Kind::object);
    EXPECT_EQ(server.embedded_beams()[0].prop("Material").as_object().name, "Piles");
}

TEST_F(Values, FlatRunAndPairsReachTheServerAsSent) {
    // Names and values alternate as separate arguments. 25 is an int and stays "25", while 3.0e7
    // is a double and is logged as 30000000.0.
    g.call("embeddedbeammat", {"Identification", "Piles", "MaterialType", "Elastic", "Gamma", 25, "E", 3.0e7,
                               "Diameter", 0.8, "AxialSkinResistance", "Layer dependent", "FMax", 1000});
    EXPECT_EQ(last().text(),
              "g_i.embeddedbeammat(\"Identification\", \"Piles\", \"MaterialType\", \"Elastic\", \"Gamma\", 25, "
              "\"E\", 30000000.0, \"Diameter\", 0.8, \"AxialSkinResistance\", \"Layer dependent\", \"FMax\", 1000)");

    // Each pair becomes an argument of its own, a list of two, and not one list of pairs.
    std::vector<Value> pairs = {Value::pair("Identification", "Clay_Soft"), Value::pair("Colour", 5370613),
                                Value::pair("SoilModel", 2), Value::pair("ERef", 20000), Value::pair("nu", 0.3)};
    Value mat = g.call("soilmat", pairs);
    EXPECT_EQ(last().text(),
              "g_i.soilmat([\"Identification\", \"Clay_Soft\"], [\"Colour\", 5370613], [\"SoilModel\", 2], "
              "[\"ERef\", 20000], [\"nu\", 0.3])");
    EXPECT_EQ(mat.attr("Name").as_text(), "Clay_Soft");
    auto info = server.soil_materials().at(0);
    EXPECT_EQ(info.prop("ERef").kind(), standin::Value::Kind::integer);
    EXPECT_EQ(info.props.nth(0).first, "Identification");  // order kept
}

// Each value goes to the server inside a soil-material property and is read
// back through the client.
TEST_F(Values, ValuesRoundTripExactly) {
    struct Case {
        const char* property;
        Value value;
    };
    // Picked where a conversion through text or double could lose something: quotes, a backslash
    // and UTF-8 in a text, a whole number that a double would round, the sign of zero, infinity,
    // and a sum that needs 17 digits.
    const Case cases[] = {
        {"Identification", Value("Ton_\xc3\xa4 \"quoted\" \\ back")},
        {"Colour", Value(16777215)},
        {"SoilModel", Value(std::int64_t{9007199254740993})},  // beyond a double's exact range
        {"gammaUnsat", Value(18.5)},
        {"OCR", Value(1.0)},  // a real stays a real
        {"POP", Value(-0.0)},
        {"phi", Value(1e-300)},
        {"psi", Value(std::numeric_limits<double>::infinity())},
        {"nu", Value(0.1 + 0.2)},
    };
    for (const auto& c : cases) {
        Value mat = g.call("soilmat", {Value::pair(c.property, c.value)});
        Value back = mat.attr(c.property);
        EXPECT_EQ(back, c.value) << c.property << ": " << back.repr();
        // Checks the kind by name as well, so that 1.0 coming back as the integer 1 is reported as
        // a change of kind.
        EXPECT_EQ(back.kind(), c.value.kind()) << c.property;
        if (c.value.kind() == Value::Kind::real) {
            // -0.0 and 0.0 compare equal as doubles, so the sign needs a check of its own.
            EXPECT_EQ(std::signbit(back.as_number()), std::signbit(c.value.as_number())) << c.property;
        }
    }
}

TEST_F(Values, AttributesReadAndWrite) {
    Value borehole = g.call("borehole", {10.0, 5.0});
    EXPECT_EQ(borehole.attr("_trv_type").as_text(), "Borehole");
    EXPECT_EQ(borehole.as_object().name(), "Borehole_1");
    borehole.set("Head", -2);
    // as_number() takes integers and reals alike, so this holds whichever kind the server keeps.
    EXPECT_EQ(borehole.attr("Head").as_number(), -2.0);
    borehole.rename("BH_centre");
    EXPECT_EQ(borehole.attr("Name").as_text(), "BH_centre");
    auto cmds = server.commands();
    // The borehole, the assignment and the rename; the attribute reads in between are not
    // commands.
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[1], "Borehole_1.Head = -2");  // the name at the time of the call
    EXPECT_EQ(cmds[2], "Borehole_1.rename(\"BH_centre\")");
}

// A handle's type came with it: reading _trv_type asks the server nothing,
// wherever the handle came from. A collection's read still goes out, since it
// gives its items' types, and so does the global's.
TEST_F(Values, TypesComeWithTheirHandles) {
    g.call("gotostructures");
    Value drawn = g.call("line", {Value::point(0, 0, 0), Value::point(1, 0, 0)});
    Value lines = g.attr("Lines");
    struct Case {
        const char* from;
        Value handle;
        const char* type;
    };
    // Building this table sends requests itself, for the slice and the attributes, which is why
    // the counter is read after it.
    const Case cases[] = {
        {"a call's result", drawn[2], "Line"},
        {"an index", lines[0], "Line"},
        {"a slice", lines.items()[0], "Line"},
        {"an attribute", drawn[2].attr("First"), "Point"},
        {"an attribute of a collection", lines.attr("Second")[0], "Point"},
        {"the soil contour", g.attr("SoilContour"), "SoilContour"},
    };
    const auto served = server.calls_served();
    for (const auto& c : cases) {
        EXPECT_EQ(c.handle.attr("_trv_type").as_text(), c.type) << c.from;
        EXPECT_EQ(c.handle.as_object().type(), c.type) << c.from;
    }
    // Twelve type reads, two for each handle, must leave the counter where it was.
    EXPECT_EQ(server.calls_served(), served);

    // A collection answers with a list of its items' types, here a single "Line" for the one line
    // drawn.
    EXPECT_EQ(lines.attr("_trv_type"), Value(std::vector<Value>{"Line"}));
    EXPECT_EQ(g.attr("_trv_type").as_text(), "Global");
    EXPECT_EQ(server.calls_served(), served + 2);
}

// Needs no server: these values are built locally. An integer may be read as a number, but 2.5 is
// not cut to 2 for as_int(), and index -1 counts from the end while 2 is past the end of two
// items.
TEST(LocalValues, TypedReadsOfTheWrongKindThrow) {
    EXPECT_THROW(Value(3).as_text(), TervanoError);
    EXPECT_THROW(Value("x").as_int(), TervanoError);
    EXPECT_THROW(Value(2.5).as_int(), TervanoError);
    EXPECT_EQ(Value(3).as_number(), 3.0);
    EXPECT_THROW(Value(3).attr("Name"), TervanoError);
    EXPECT_THROW(Value::list({1, 2})[2], TervanoError);
    EXPECT_EQ(Value::list({1, 2})[-1], Value(2));
    // The kind is part of equality, which the comparisons in the other tests rely on.
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_EQ(Value::pair("a", 1).repr(), "[\"a\", 1]");
}

}  // namespace
}  // namespace halvora::tervano
