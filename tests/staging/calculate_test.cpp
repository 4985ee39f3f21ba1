// The calculation task: the settings on the last phase, and a calculation that
// fails or takes longer than any per-call limit.
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixture.h"
#include "staging/staging.h"

namespace {

using namespace staging_test;
using halvora::staging::run_your_model;
using halvora::tervano::g_i;
using halvora::tervano::TervanoError;
using TV = halvora::tervano::Value;
using testing::ElementsAre;
using testing::HasSubstr;

using Posts = std::vector<std::pair<std::string, int>>;

// Meshed and staged with the initial phase and `later` phases in a row.
void stage(int later) {
    g_i.call("gotomesh");
    g_i.call("mesh", {"Coarseness", 0.1, "UseEnhancedRefinements", true, "EMRGlobalScale", 1.2,
                      "EMRMinElementSize", 0.0005, "UseSweptMeshing", false});
    g_i.call("gotostages");
    TV last = g_i.attr("InitialPhase");
    for (int i = 0; i < later; ++i) last = g_i.call("phase", {last});
}

TEST(RunYourModel, SetsTheLastPhaseOnlyThenCalculates) {
    Session session;
    stage(3);
    auto& server = session.server();
    // The handle it is given plays no part.
    const auto phase1_s = g_i.attr("InitialPhase").as_object();
    server.clear_log();
    RecordingWindow w;
    run_your_model(phase1_s, w);

    EXPECT_EQ(w.posts(), (Posts{{"Running the model...", 0}, {"Running the model...", 30},
                                {"Running the model...Done!", 100}}));
    std::vector<std::string> calls;
    for (const auto& r : server.call_log()) calls.push_back(r.text());
    EXPECT_THAT(calls, ElementsAre("g_i.Phases", "Phases[-1]", "Phase_3.Solver = 1", "Phase_3.Deform",
                                   "Phase_3.Deform.UseDefaultIterationParams = False", "Phase_3.Deform",
                                   "Phase_3.Deform.ArcLengthControl = 0", "Phase_3.Deform",
                                   "Phase_3.Deform.UseLineSearch = True", "Phase_3.Deform",
                                   "Phase_3.Deform.UseGradualError = True", "g_i.calculate()"));
    const auto phases = server.phases();
    EXPECT_EQ(phases.back().prop("Solver"), halvora::standin::Value(1));
    EXPECT_EQ(phases[2].prop("Solver"), halvora::standin::Value(0));
    EXPECT_EQ(server.object_named("Phase_3.Deform")->prop("UseLineSearch"), halvora::standin::Value(true));
    EXPECT_EQ(server.object_named("Phase_2.Deform")->prop("UseLineSearch"), halvora::standin::Value(false));
    for (const auto& p : phases) EXPECT_EQ(p.prop("Calculated"), halvora::standin::Value(true));
}

TEST(RunYourModel, FailuresEndTheTaskWithTheEventsSentSoFar) {
    {
        SCOPED_TRACE("no phases yet");
        Session session;
        RecordingWindow w;
        EXPECT_THROW(run_your_model({}, w), TervanoError);
        EXPECT_EQ(w.posts(), (Posts{{"Running the model...", 0}}));
    }
    {
        SCOPED_TRACE("the calculation fails");
        Session session;
        stage(1);
        session.server().fail_command("calculate", "The calculation did not converge");
        RecordingWindow w;
        try {
            run_your_model({}, w);
            ADD_FAILURE();
        } catch (const TervanoError& e) {
            EXPECT_STREQ(e.what(), "The calculation did not converge");
        }
        EXPECT_EQ(w.posts(), (Posts{{"Running the model...", 0}, {"Running the model...", 30}}));
        // The settings already written stay.
        EXPECT_EQ(session.server().phases().back().prop("Solver"), halvora::standin::Value(1));
    }
    {
        SCOPED_TRACE("not connected");
        RecordingWindow w;
        EXPECT_THROW(run_your_model({}, w), TervanoError);
    }
}

TEST(RunYourModel, WaitsForACalculationLongerThanTheCallLimit) {
    const std::string password = "calc-wait-password";
    halvora::standin::StandIn server(password);
    // Meshing under a sanitizer and a loaded machine can outlast any short
    // limit, so the model is staged on a connection with the default one.
    g_i = halvora::tervano::new_server("127.0.0.1", server.port(), password).second;
    stage(1);
    // The limit only has to stay well above an ordinary call and well below
    // the calculation.
    halvora::tervano::ConnectOptions options;
    options.read_timeout = std::chrono::seconds(1);
    g_i = halvora::tervano::new_server("127.0.0.1", server.port(), password, options).second;
    server.set_calculation_time(std::chrono::seconds(3));
    // An ordinary call gives up at the limit...
    try {
        g_i.call("calculate");
        ADD_FAILURE();
    } catch (const TervanoError& e) {
        EXPECT_EQ(e.reason(), TervanoError::Reason::timeout);
    }
    // ...the calculation waits for its answer.
    RecordingWindow w;
    EXPECT_NO_THROW(run_your_model({}, w));
    EXPECT_EQ(w.posts().back(), (std::pair<std::string, int>{"Running the model...Done!", 100}));
    g_i = halvora::tervano::TervanoGlobal();
}

}  // namespace
