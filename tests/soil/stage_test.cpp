// The soil and pile stages as the window runs them: Convert with the ETABS,
// ground-workbook, soil-layer and raft-pile stages ticked, through the shell's
// runner, with the example model and ground workbook.
#include <any>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/app.h"
#include "shell/stages.h"
#include "soil/soil.h"
#include "standin/standin.h"
#include "tervano/tervano.h"

namespace {

using namespace halvora;
using testing::Contains;
using testing::HasSubstr;

// The window as the GUI thread sees it: elements hold what was set, and
// progress posts come back as events.
class ScriptedWindow : public shell::AppWindow {
public:
    std::map<std::string, std::string> texts;
    std::map<std::string, bool> checked;

    // Queues the event under the lock and wakes a waiting read. Element texts and ticks are left
    // out here: read fills them in when the event is taken, so they show the window as it is then
    // and not at the time of the post.
    void post_event(std::string_view key, const ProgressUpdate& payload) override {
        std::lock_guard lock(mutex_);
        shell::WindowRead r;
        r.event = std::string(key);
        r.progress = payload;
        queue_.push_back(std::move(r));
        cv_.notify_all();
    }
    // A timed read on an empty queue waits 5 ms at the longest, whatever the caller asks for,
    // which keeps the polling short. Still empty, it answers kTimeout. An untimed read does not
    // wait: it answers kWindowClosed, so a loop that reads until the window closes ends instead of
    // hanging.
    shell::WindowRead read(std::optional<std::chrono::milliseconds> timeout) override {
        std::unique_lock lock(mutex_);
        // The wait has no predicate. An early wake-up does no harm, because the queue is tested
        // again below and an empty one just gives a timeout event.
        if (queue_.empty() && timeout) cv_.wait_for(lock, std::min(*timeout, std::chrono::milliseconds(5)));
        shell::WindowRead r;
        if (queue_.empty()) {
            r.event = timeout ? std::string(shell::kTimeout) : std::string(shell::kWindowClosed);
        } else {
            r = std::move(queue_.front());
            queue_.pop_front();
            // Progress is recorded when it is read, not when it is posted, so a post still in the
            // queue is missing from this list until somebody reads it.
            if (r.event == shell::kProgress) progress.emplace_back(r.progress.text, r.progress.value);
        }
        r.texts = texts;
        r.checked = checked;
        return r;
    }
    void set_text(std::string_view key, std::string_view text) override { texts[std::string(key)] = text; }
    void set_value(std::string_view, int) override {}
    void set_text_color(std::string_view key, std::string_view color) override {
        colours[std::string(key)] = color;
    }
    void close() override {}

    // Text and value of the progress events, in the order they were read.
    std::vector<std::pair<std::string, int>> progress;
    std::map<std::string, std::string> colours;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<shell::WindowRead> queue_;
};

TEST(SoilStage, ConvertBuildsSoilAndPilesFromTheExampleGroundWorkbook) {
    const std::string password = "stage-test-password";
    standin::StandIn server(password);
    tervano::InputEndpoint endpoint;
    endpoint.port = server.port();

    shell::ShellSeams seams;
    // The clock stands still at 0.0 and the sleep returns at once, so the runner's pauses cost no
    // real time.
    seams.runner = {[] { return 0.0; }, [](std::chrono::milliseconds) {}};
    seams.scan = shell::scan_etabs_file;
    seams.scripting_password = [] { return std::string(); };
    seams.stages = shell::make_stage_table();
    // The real connection task, pointed at the stand-in instead of port 10000.
    seams.stages["initialize_tervano"] = shell::TaskFunction{
        "initialize_tervano", [endpoint](const std::vector<std::any>& args, Window& w) {
            return std::any(tervano::initialize_tervano(endpoint, std::any_cast<std::string>(args.at(0)), w));
        }};

    ScriptedWindow window;
    shell::ModuleState module;
    shell::MainState state;
    const std::string etabs_file = std::string(HALVORA_SOURCE_DIR) + "/examples/tower.e2k";
    // The pick comes before Convert because both work on the same state, which handle_convert is
    // given below.
    shell::handle_file_pick(etabs_file, window, state, seams.scan);
    window.texts["-ETABS-"] = etabs_file;
    window.texts["-PILE_LOC-"] = std::string(HALVORA_SOURCE_DIR) + "/examples/ground.xlsx";
    window.texts["-PASSWORD-"] = password;
    window.texts["-BASE-"] = "-14.7";
    for (const char* key : {"-PARSE_ETABS-", "-READ_PILE_LOC-", "-SOIL_LAYERS-", "-CREATE_RAFT_PILE-"})
        window.checked[key] = true;

    // This read is taken for its copy of the texts and ticks set above. Its own event is then
    // overwritten with the button press.
    shell::WindowRead press = window.read(std::chrono::milliseconds(0));
    press.event = "Convert";
    // Capturing starts before handle_convert, so whatever that prints is covered by the checks on
    // the output too.
    testing::internal::CaptureStdout();
    auto convert = shell::handle_convert(press, state, module.shared_data, seams);
    ASSERT_TRUE(convert.has_value());
    shell::run_tasks(std::move(convert->tasks), convert->start_time, window, state.executed_functions,
                     module.shared_data, module.checkbox_dict, seams.runner);
    // The last task's closing post can arrive after the run stopped reading;
    // the event loop would read it next, so read what is queued.
    while (window.read(std::chrono::milliseconds(0)).event != shell::kTimeout) {
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    tervano::g_i = tervano::TervanoGlobal();

    EXPECT_THAT(printed, testing::Not(HasSubstr("Error")));
    // One string with three lines: the layers must be printed in this order with nothing between
    // them.
    EXPECT_THAT(printed, HasSubstr("layer_name= Made ground\nlayer_name= Marine clay\nlayer_name= Dense sand\n"));
    EXPECT_THAT(printed, HasSubstr("Conversion process completed!"));
    EXPECT_EQ(window.colours["-SOIL_LAYERS-"], "blue");
    EXPECT_EQ(window.colours["-CREATE_RAFT_PILE-"], "blue");
    EXPECT_THAT(window.progress, Contains(std::pair<std::string, int>{"Create the TERVANO Soil layers...Done", 100}));
    // The pile stage closes with the value 0, where the soil stage closes with 100.
    EXPECT_THAT(window.progress,
                Contains(std::pair<std::string, int>{"Create the piles under the raft...Done!", 0}));

    // The runner keeps the outline for the mesh stage.
    const auto& stored = module.shared_data.at("pilecap_boundary");
    ASSERT_TRUE(stored.has_value());
    // The cast gives a reference into the stored value, and throws if another type was stored
    // under that key.
    const auto& cap = std::any_cast<const soil::PilecapBoundary&>(stored);
    for (const auto& corner : cap) EXPECT_EQ(corner.z, -14.7);
    // The corners run along x from 0 to 1 and then up y from 1 to 2. A change in that order would
    // show here.
    EXPECT_LT(cap[0].x, cap[1].x);
    EXPECT_LT(cap[1].y, cap[2].y);

    EXPECT_EQ(server.mode(), standin::Mode::structures);
    const auto materials = server.soil_materials();
    ASSERT_EQ(materials.size(), 3u);
    // A material is named after its layer plus an underscore and a further word: Made ground
    // becomes Made ground_Fill.
    EXPECT_EQ(materials[0].name, "Made ground_Fill");
    EXPECT_EQ(materials[1].name, "Marine clay_Clay");
    EXPECT_EQ(materials[2].name, "Dense sand_Sand");
    EXPECT_EQ(materials[2].number("G0ref"), 180000);
    EXPECT_EQ(server.zones(2).at(0).number("Bottom"), -50.0);
    EXPECT_EQ(server.boreholes().at(0).number("Head"), -2.5);

    const auto piles = server.embedded_beams();
    ASSERT_EQ(piles.size(), 9u);
    EXPECT_EQ(piles[0].name, "P1");
    EXPECT_EQ(piles[8].name, "P9");
    // Heads at the base level, tips 20 m below them.
    const auto line = server.lines().at(0);
    // A line refers to its end points as objects, so their coordinates are looked up by name. The
    // head keeps the base level as entered; the tip is calculated, -14.7 - 20 = -34.7, and is
    // therefore compared with a rounding tolerance.
    EXPECT_EQ(server.object_named(line.prop("First").as_object().name)->number("z"), -14.7);
    EXPECT_DOUBLE_EQ(server.object_named(line.prop("Second").as_object().name)->number("z"), -34.7);
    // Nine piles share a single material.
    EXPECT_EQ(server.embedded_beam_materials().size(), 1u);
}

}  // namespace
