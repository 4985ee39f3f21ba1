// The real window, headless, while the scripting server misbehaves in the
// middle of a stage: the window stays usable, and closing it during a hung
// call returns at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "shell/module.h"
#include "shell/stages.h"
#include "standin/standin.h"
#include "tervano/tervano.h"
#include "tests/e2e/window_driver.h"

namespace halvora::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Clock = std::chrono::steady_clock;

const std::string kPassword = "pw window faults";
const std::string kExamples = HALVORA_SOURCE_DIR "/examples/";

shell::ShellSeams seams_for(const standin::StandIn& server) {
    shell::ShellSeams seams = shell::real_seams();
    seams.runner.pause = [](std::chrono::milliseconds) {};  // the two seconds per task add nothing here
    seams.scripting_password = [] { return std::string(); };
    seams.stages = shell::make_stage_table(server.port());
    return seams;
}

// Picks the examples, types the password and presses Convert, all stages ticked.
void fill_in_and_convert(WindowDriver& driver) {
    driver.then([](shell::QtWindow& w) {
        WindowDriver::pick(w, "-ETABS-", kExamples + "tower.e2k");
        WindowDriver::pick(w, "-PILE_LOC-", kExamples + "ground.xlsx");
        WindowDriver::type(w, "-PASSWORD-", kPassword);
        return true;
    });
    driver.then([](shell::QtWindow& w) {
        if (WindowDriver::pane(w).find("data_layout=") == std::string::npos) return false;  // the scan ran
        WindowDriver::press(w, "Convert");
        return true;
    });
}

TEST(WindowFaults, ClosingTheWindowDuringAHungCallReturnsAtOnce) {
    standin::StandIn server(kPassword);
    server.never_answer("soillayer");
    WindowDriver driver(std::chrono::seconds(240));
    fill_in_and_convert(driver);
    Clock::time_point closed_at;
    driver.then([&](shell::QtWindow&) {
        // Hung in the soil stage: its first layer has been sent and gets no answer.
        for (const auto& call : server.commands())
            if (call.rfind("g_i.soillayer(", 0) == 0) return true;
        return false;
    });
    driver.then([&](shell::QtWindow& w) {
        // The window keeps serving its events while the call hangs: the stage's caption arrives.
        if (WindowDriver::caption(w) != "Create the TERVANO Soil layers...") return false;
        closed_at = Clock::now();
        w.QWidget::close();
        return true;
    });
    driver.start();
    shell::run_window(seams_for(server));
    auto took = Clock::now() - closed_at;
    EXPECT_TRUE(driver.finished()) << "stopped at step " << driver.step_reached();
    // The hung call never answers: a window that waited for it would not have
    // closed at all. The bound only has to hold on a loaded machine.
    EXPECT_LT(took, std::chrono::seconds(30));
    server.stop();  // releases the hung call; the detached worker ends quietly
    tervano::g_i = {};
}

TEST(WindowFaults, AfterARefusedStageTheNextPressRunsIt) {
    standin::StandIn server(kPassword);
    server.fail_command("soillayer", "Injected refusal");
    WindowDriver driver(std::chrono::seconds(240));
    fill_in_and_convert(driver);
    std::string first_run;
    driver.then([&](shell::QtWindow& w) {
        std::string pane = WindowDriver::pane(w);
        if (pane.find("Conversion process completed!") == std::string::npos) return false;
        first_run = pane;
        EXPECT_FALSE(WindowDriver::is_blue(w, "-SOIL_LAYERS-"));
        EXPECT_TRUE(WindowDriver::is_blue(w, "-READ_PILE_LOC-"));
        server.clear_failures();
        // Only the stages from the failed one on; the earlier results stand.
        for (const char* key : {"-PARSE_ETABS-", "-READ_PILE_LOC-"})
            qobject_cast<QCheckBox*>(w.element(key))->setChecked(false);
        WindowDriver::press(w, "Convert");
        return true;
    });
    driver.then([&](shell::QtWindow& w) {
        std::string pane = WindowDriver::pane(w);
        if (pane.rfind("Conversion process completed!") == pane.find("Conversion process completed!")) return false;
        EXPECT_TRUE(WindowDriver::is_blue(w, "-SOIL_LAYERS-"));
        EXPECT_TRUE(WindowDriver::is_blue(w, "-CREATE_RAFT_PILE-"));
        w.QWidget::close();
        return true;
    });
    driver.start();
    shell::run_window(seams_for(server));
    EXPECT_TRUE(driver.finished()) << "stopped at step " << driver.step_reached();
    EXPECT_THAT(first_run, HasSubstr("Error in initiate_tervano_model: Injected refusal"));
    EXPECT_THAT(first_run, Not(HasSubstr("Starting create_raft_pile...")));
    EXPECT_EQ(server.embedded_beams().size(), 9u);
    tervano::g_i = {};
}

}  // namespace
}  // namespace halvora::e2e
