// The four activation tasks against the stand-in: what each activates in the
// phase, the two plate groups, the phase's name, and what a failure leaves.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixture.h"
#include "staging/staging.h"

namespace {

using namespace staging_test;
using namespace halvora::staging;
using halvora::tervano::g_i;
using halvora::tervano::TervanoError;
using halvora::tervano::TervanoObject;
using TV = halvora::tervano::Value;
using testing::ElementsAre;

using Posts = std::vector<std::pair<std::string, int>>;

// Plates with the given names on surfaces of their own, one beam with a line
// load, one pile; meshed, staged, with one phase after the initial one.
TervanoObject staged_structure(const std::vector<std::string>& plate_names) {
    // Needs an open session, since everything goes through g_i. The tests rely on the automatic
    // names a fresh model gives, such as Beam_1, LineLoad_1 and Phase_1, so adding objects here
    // can shift them.
    g_i.call("gotostructures");
    std::vector<TV> surfaces;
    for (std::size_t i = 0; i < plate_names.size(); ++i) {
        // Surfaces start 10 apart and are 5 wide, so they never touch: the first spans x 0 to 5,
        // the second 10 to 15.
        const double x = static_cast<double>(i) * 10;
        surfaces.push_back(
            g_i.call("surface", {TV::point(x, 0, 0), TV::point(x + 5, 0, 0), TV::point(x + 5, 5, 0)}));
    }
    // Without plate names there is no surfaces[0] to load, so plates, interfaces and the surface
    // load are left out together. The beam, its load and the pile are made in any case.
    if (!surfaces.empty()) {
        const TV plates = g_i.call("plate", {TV(surfaces)});
        // Plates come back in the order of their surfaces, which is what ties each name to its
        // place.
        for (std::size_t i = 0; i < plate_names.size(); ++i) plates[static_cast<std::int64_t>(i)].rename(plate_names[i]);
        g_i.call("neginterface", {TV(surfaces)});
        g_i.call("surfload", {surfaces[0], "sigz", -10.0});
    }
    const TV line = g_i.call("line", {TV::point(0, 0, 3), TV::point(5, 0, 3)});
    // The reply to a line holds its two points and then the line itself, so index 2 is the line.
    g_i.call("beam", {line[2]});
    g_i.call("lineload", {line[2], "qz_start", -5.0});
    const TV pile = g_i.call("line", {TV::point(2, 2, 0), TV::point(2, 2, -10)});
    g_i.call("embeddedbeam", {pile[2]});
    g_i.call("gotomesh");
    g_i.call("mesh", {"Coarseness", 0.1, "UseEnhancedRefinements", true, "EMRGlobalScale", 1.2, "EMRMinElementSize",
                      0.0005, "UseSweptMeshing", false});
    g_i.call("gotostages");
    return g_i.call("phase", {g_i.attr("InitialPhase")}).as_object();
}

// Names in the order the group holds them. The group must exist, because the lookup result is used
// without a test.
std::vector<std::string> group_members(const halvora::standin::StandIn& server, const std::string& group) {
    std::vector<std::string> out;
    const auto info = server.object_named(group);
    for (const auto& m : info->prop("Members").as_list()) out.push_back(m.as_object().name);
    return out;
}

TEST(Activation, PlatesSplitIntoOpeningsAndTheRestInTheirOrder) {
    Session session;
    auto& server = session.server();
    // The names probe the match: lower-case "opening" counts anywhere in the name, as in
    // xopeningx, while W1_Opening and Slab_OPENING differ in case and land in the other group.
    const auto phase = staged_structure({"F1_opening_Yes_C70", "W1_Opening", "Slab_OPENING", "xopeningx", "Raft"});
    server.clear_log();
    RecordingWindow w;
    const std::string printed = printed_by([&] { activate_beams_plates_interfaces(phase, w); });

    EXPECT_EQ(printed, "Activating plates/interfaces...\n");
    EXPECT_EQ(w.posts(), (Posts{{"Activating the plates/interfaces...", 0},
                                {"Activating the plates/interfaces...is Done!", 100}}));
    EXPECT_THAT(group_members(server, "Openings"), ElementsAre("F1_opening_Yes_C70", "xopeningx"));
    EXPECT_THAT(group_members(server, "Plates_with_No_Opening"), ElementsAre("W1_Opening", "Slab_OPENING", "Raft"));
    for (const char* name : {"F1_opening_Yes_C70", "xopeningx"}) EXPECT_EQ(server.active(name, "Phase_1"), false);
    for (const char* name : {"W1_Opening", "Slab_OPENING", "Raft"}) EXPECT_EQ(server.active(name, "Phase_1"), true);
    // Interfaces are switched on everywhere, including those on the surfaces of the opening plates
    // that were just switched off.
    for (const auto& i : server.objects("NegativeInterface")) EXPECT_EQ(server.active(i.name, "Phase_1"), true);
    // The group is deactivated before it is named, the second activated before it is.
    std::vector<std::string> calls;
    // The search is case-sensitive and by substring: "activate" also finds deactivate, while
    // "group" finds g_i.group but not Group_1. The calls on Group_1 get in through activate and
    // rename.
    for (const auto& c : server.commands())
        if (c.find("group") != std::string::npos || c.find("activate") != std::string::npos ||
            c.find("rename") != std::string::npos)
            calls.push_back(c);
    // The group calls are compared by their beginning, the others in full. The second group is
    // Group_2 although the first has been renamed by then.
    EXPECT_THAT(calls, ElementsAre(testing::StartsWith("g_i.group([F1_opening_Yes_C70, xopeningx])"),
                                   "g_i.deactivate(Group_1, Phase_1)", "Group_1.rename(\"Openings\")",
                                   testing::StartsWith("g_i.group([W1_Opening, Slab_OPENING, Raft])"),
                                   "g_i.activate(Group_2, Phase_1)", "Group_2.rename(\"Plates_with_No_Opening\")",
                                   "Interfaces.activate(Phase_1)"));
}

TEST(Activation, EmptyGroupsAreMadeActivatedAndNamedAllTheSame) {
    // No plates leaves both groups empty, a lone a_opening leaves the second empty, and a lone
    // Raft the first. Each case has its own session, so a group from one cannot satisfy the checks
    // of the next.
    for (const auto& names : std::vector<std::vector<std::string>>{{}, {"a_opening"}, {"Raft"}}) {
        Session session;
        const auto phase = staged_structure(names);
        RecordingWindow w;
        // Wrapped just to keep the task's printed line out of the test output; the text is
        // dropped.
        printed_by([&] { activate_beams_plates_interfaces(phase, w); });
        EXPECT_TRUE(session.server().object_named("Openings").has_value());
        EXPECT_TRUE(session.server().object_named("Plates_with_No_Opening").has_value());
        EXPECT_EQ(w.posts().back().second, 100);
    }
}

TEST(Activation, BeamsPilesAndLoadsThenThePhaseIsNamed) {
    Session session;
    auto& server = session.server();
    const auto phase = staged_structure({"Raft"});
    RecordingWindow w;
    // The floor loads come last because that task renames the phase.
    const std::string printed = printed_by([&] {
        activate_embedded_beams(phase, w);
        activate_beams_loads(phase, w);
        activate_floor_loads(phase, w);
    });
    // The two load tasks print nothing; they report through the window alone.
    EXPECT_EQ(printed, "Activating beams/embedded beams...\n");
    EXPECT_EQ(w.posts(), (Posts{{"Activating the beams/embedded beams...", 0},
                                {"Activating the beams/embedded beams...Done!", 100},
                                {"Activating the beam loads...", 0},
                                {"Activating the beam loads...Done!", 100},
                                {"Activating the floor loads...", 0},
                                {"Activating the floor loads...Done!", 100}}));
    // The phase is asked for by its new name. What was activated while it was still Phase_1 is
    // found there too, because the rename changes the name and not the phase.
    for (const char* name : {"Beam_1", "EmbeddedBeam_1", "LineLoad_1", "SurfaceLoad_1"})
        EXPECT_EQ(server.active(name, "Etabs_model_installed"), true) << name;
    EXPECT_EQ(server.active("Beam_1", "InitialPhase"), false);
    EXPECT_EQ(server.phases().back().name, "Etabs_model_installed");
    // The handle was made before the rename and still gives the current name, so a caller need not
    // fetch the phase again.
    EXPECT_EQ(phase.name(), "Etabs_model_installed");
}

TEST(Activation, AFailureStopsTheTaskWithWhatWasDoneStanding) {
    {
        SCOPED_TRACE("piles fail after the beams");
        Session session;
        const auto phase = staged_structure({});
        // The first call activates the beams and the second the piles, so failing the second
        // leaves the task half done. Nothing is rolled back: the beam stays active and the closing
        // post is never sent.
        session.server().fail_nth_call(2, "Piles are locked");
        RecordingWindow w;
        // printed_by ends the capture before it rethrows, so the error still arrives here and a
        // later capture can start.
        EXPECT_THROW(printed_by([&] { activate_embedded_beams(phase, w); }), TervanoError);
        EXPECT_EQ(w.posts(), (Posts{{"Activating the beams/embedded beams...", 0}}));
        EXPECT_EQ(session.server().active("Beam_1", "Phase_1"), true);
        EXPECT_EQ(session.server().active("EmbeddedBeam_1", "Phase_1"), false);
    }
    {
        SCOPED_TRACE("surface loads fail: the phase keeps its name");
        Session session;
        const auto phase = staged_structure({"Raft"});
        // Fails by command name, so the activation breaks before the rename is reached.
        session.server().fail_command("activate", "Loads are locked");
        RecordingWindow w;
        EXPECT_THROW(activate_floor_loads(phase, w), TervanoError);
        EXPECT_EQ(session.server().phases().back().name, "Phase_1");
        EXPECT_EQ(w.posts(), (Posts{{"Activating the floor loads...", 0}}));
    }
    {
        SCOPED_TRACE("outside staged construction");
        Session session;
        const auto phase = staged_structure({"Raft"});
        // The phase handle is still held, but the model has left staged construction, and
        // activation is refused there.
        g_i.call("gotostructures");
        RecordingWindow w;
        EXPECT_THROW(activate_beams_loads(phase, w), TervanoError);
    }
}

}  // namespace
