// Collections: live views with indexing, -1, full slice, iteration, length and
// attribute reads across all items.
#include <gtest/gtest.h>

#include <string>

#include "standin/standin.h"
#include "tervano/tervano.h"

namespace halvora::tervano {
namespace {

const std::string kPassword = "pw-collections";

class Collections : public ::testing::Test {
protected:
    void SetUp() override {
        g.call("gotostructures");
        for (int i = 0; i < 3; ++i) g.call("point", {i, 0, 0});
    }
    standin::StandIn server{kPassword};
    TervanoGlobal g = new_server("127.0.0.1", server.port(), kPassword).second;
};

TEST_F(Collections, IndexFromTheFrontAndFromTheBack) {
    TervanoCollection points = g.attr("Points").as_collection();
    EXPECT_EQ(points[0].attr("Name").as_text(), "Point_1");
    EXPECT_EQ(points[2].attr("Name").as_text(), "Point_3");
    EXPECT_EQ(points[-1].attr("Name").as_text(), "Point_3");
    EXPECT_EQ(points[-3].attr("Name").as_text(), "Point_1");
    EXPECT_EQ(points[-1], points[2]);
    for (std::int64_t bad : {3, -4}) {
        try {
            points[bad];
            ADD_FAILURE() << bad;
        } catch (const TervanoError& e) {
            EXPECT_EQ(e.reason(), TervanoError::Reason::server);
            EXPECT_NE(std::string(e.what()).find("out of range for Points, which holds 3 items"), std::string::npos)
                << e.what();
        }
    }
}

TEST_F(Collections, SliceIterationAndLengthAgree) {
    TervanoCollection points = g.attr("Points").as_collection();
    std::vector<Value> all = points.list();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(points.size(), 3u);
    std::size_t i = 0;
    for (const Value& p : points) {
        EXPECT_EQ(p, all[i]);
        ++i;
    }
    EXPECT_EQ(i, 3u);
    // The Value forms reach the same collection.
    Value v = g.attr("Points");
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(v[-1], all[2]);
    EXPECT_EQ(v.items(), all);
}

TEST_F(Collections, AViewSeesObjectsCreatedAfterItWasTaken) {
    TervanoCollection lines = g.attr("Lines").as_collection();
    EXPECT_EQ(lines.size(), 0u);
    EXPECT_TRUE(lines.list().empty());
    EXPECT_EQ(lines.begin(), lines.end());
    Value drawn = g.call("line", {Value::point(0, 0, 0), Value::point(0, 0, -10)});
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], drawn[2]);
    EXPECT_EQ(g.attr("Points").size(), 5u);
}

TEST_F(Collections, AttributeOfTheWholeCollection) {
    g.attr("Points")[1].rename("Middle");
    Value names = g.attr("Points").attr("Name");
    EXPECT_EQ(names, Value(std::vector<Value>{"Point_1", "Middle", "Point_3"}));
    EXPECT_EQ(g.attr("Points").attr("_trv_type")[0].as_text(), "Point");
}

TEST_F(Collections, ZonesOfALayerAndLayersInCreationOrder) {
    g.call("gotosoil");
    Value bh = g.call("borehole", {0, 0});
    g.call("soillayer", {bh, 0});
    g.call("soillayer", {bh, 0});
    Value layers = g.attr("Soillayers");
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[1].attr("Name").as_text(), "Soillayer_2");
    Value zone = layers[1].attr("Zones")[0];
    EXPECT_EQ(zone.attr("_trv_type").as_text(), "Zone");
    EXPECT_EQ(zone.attr("Borehole"), bh);
    EXPECT_EQ(layers[0].attr("Zones").size(), 1u);
}

TEST_F(Collections, ActivateGoesOutInTheCollectionForm) {
    // The collection form of a call goes out; the stand-in names what it lacks.
    TervanoCollection points = g.attr("Points").as_collection();
    try {
        points.activate(Value());
        ADD_FAILURE();
    } catch (const TervanoError& e) {
        EXPECT_STREQ(e.what(), "Points.activate is not available in Structures mode; it needs Staged construction mode");
    }
    EXPECT_EQ(server.commands().back(), "Points.activate(None)");
}

}  // namespace
}  // namespace halvora::tervano
