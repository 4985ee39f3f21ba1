// The whole conversion in the real window, headless, as a user runs it: pick
// the ETABS model and the ground workbook, type the password, leave all
// fifteen stages ticked, press Convert and wait; then read "output.xlsx".
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion/xlsx.h"
#include "platform/file.h"
#include "platform/process.h"
#include "shell/module.h"
#include "shell/stages.h"
#include "standin/standin.h"
#include "tervano/tervano.h"
#include "tests/e2e/window_driver.h"

namespace halvora::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string kPassword = "pw whole road";
const std::string kExamples = HALVORA_SOURCE_DIR "/examples/";

// The task list of all fifteen stages, in its order.
const char* const kTasks[] = {"parse_etabs", "convert_to_tervano", "read_pile_data", "initialize_tervano",
                              "initiate_tervano_model", "create_raft_pile", "create_beams",
                              "create_walls_floors", "create_beam_loads", "create_floor_loads", "geneate_mesh",
                              "activate_beams_plates_interfaces", "activate_embedded_beams",
                              "activate_beams_loads", "activate_floor_loads", "run_your_model",
                              "get_your_output"};

// A fresh working folder for the run, where "output.xlsx" lands.
class InFolder {
public:
    // The process id keeps parallel runs apart. old_ is read in the initializer list, before the
    // body changes the working directory, which belongs to the whole process.
    explicit InFolder(const std::string& name)
        : dir_(fs::temp_directory_path() / ("halvora-e2e-" + name + "-" + std::to_string(platform::current_process_id()))),
          old_(fs::current_path()) {
        // Leftovers of a run that ended early could otherwise pass for this run's output.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    ~InFolder() {
        // Leave the folder before deleting it: Windows refuses to remove a directory that is some
        // process's current one.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_, old_;
};

// The example's ground workbook without its pile rows: the raft-only ground.
std::string raft_only_ground(const fs::path& dir) {
    // Reads the example and writes it again cell by cell, with values only. The sheets keep their
    // names and order, and the one whose name starts with "embedded" is cut down to its heading
    // row.
    std::string out = (dir / "ground_raft_only.xlsx").string();
    auto in = conversion::xlsx::Workbook::open(kExamples + "ground.xlsx");
    lxw_workbook* wb = workbook_new(out.c_str());
    auto names = in.sheet_names();
    for (std::size_t s = 0; s < names.size(); ++s) {
        conversion::xlsx::Sheet sheet = in.sheet(s);
        lxw_worksheet* ws = workbook_add_worksheet(wb, names[s].c_str());
        std::size_t rows = names[s].rfind("embedded", 0) == 0 ? 1 : sheet.last_row();  // the heading only
        for (std::size_t r = 1; r <= rows; ++r)
            for (std::size_t c = 1; c <= sheet.last_column(); ++c) {
                const auto& v = sheet.cell(r, c);
                // The reader counts from 1 and the writer from 0, so A1 is cell(1, 1) on one side
                // and row 0, column 0 on the other.
                auto row = static_cast<lxw_row_t>(r - 1);
                auto col = static_cast<lxw_col_t>(c - 1);
                // An empty cell matches none of the three branches and is left out of the copy, so
                // it stays empty for the next reader.
                if (v.is_number()) worksheet_write_number(ws, row, col, v.as_number(), nullptr);
                else if (v.is_text()) worksheet_write_string(ws, row, col, v.as_text().c_str(), nullptr);
                else if (v.is_bool()) worksheet_write_boolean(ws, row, col, v.as_bool(), nullptr);
            }
    }
    EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
    return out;
}

// What the tests compare of an output workbook. Cell contents come through the xlsx reader, the
// two image counts from the entries of the zip archive.
struct Workbook {
    std::vector<std::string> sheets;
    std::vector<std::string> first_column;  // of the first sheet, from row 2
    std::vector<std::string> heading;       // of the first sheet
    int drawings_with_an_image = 0;
    int images = 0;
};

Workbook read_output(const fs::path& path) {
    Workbook out;
    auto wb = conversion::xlsx::Workbook::open(path.string());
    out.sheets = wb.sheet_names();
    if (!out.sheets.empty()) {
        auto sheet = wb.sheet(0);
        for (std::size_t c = 1; c <= sheet.last_column(); ++c) out.heading.push_back(conversion::cell_text(sheet.cell(1, c)));
        for (std::size_t r = 2; r <= sheet.last_row(); ++r) out.first_column.push_back(conversion::cell_text(sheet.cell(r, 1)));
    }
    int err = 0;
    // Pictures are not cells, so the file is opened a second time as an archive. If that fails,
    // both counts stay 0 and the expected image numbers do not match.
    zip_t* z = zip_open(path.string().c_str(), ZIP_RDONLY, &err);
    if (!z) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        std::string name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
        if (name.rfind("xl/media/", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".png") ++out.images;
        // The prefix leaves out the relationship parts under xl/drawings/_rels/. It is longer than
        // four characters, so the substr below stays in range without the size check used for
        // images.
        if (name.rfind("xl/drawings/drawing", 0) == 0 && name.substr(name.size() - 4) == ".xml") {
            zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
            // One read of at most 65536 bytes; the reference to the picture has to lie within that
            // part of the drawing.
            std::string text(1 << 16, '\0');
            auto n = zip_fread(f, text.data(), text.size());
            zip_fclose(f);
            // A failed read gives a negative count and is not searched. r:embed is the attribute
            // that ties a picture to its image part, and a drawing counts once however many it
            // has.
            if (n > 0 && text.substr(0, static_cast<std::size_t>(n)).find("r:embed") != std::string::npos)
                ++out.drawings_with_an_image;
        }
    }
    zip_close(z);
    return out;
}

struct RoadRun {
    std::string pane;
    std::vector<std::string> blue;  // stage checkbox keys whose label turned blue
    bool finished = false;
};

// Runs one conversion through the real window and returns once the window has closed. The driver's
// steps run in the order they are added, and a step that returns false is not done yet. The server
// must already be listening on the port, and output.xlsx lands in the current folder, so callers
// set up both first.
RoadRun convert_in_window(std::uint16_t port, const std::string& ground, const std::string& password = kPassword) {
    shell::ShellSeams seams = shell::real_seams();
    seams.runner.pause = [](std::chrono::milliseconds) {};  // the two seconds per task prove nothing here
    seams.scripting_password = [] { return std::string(); };
    seams.stages = shell::make_stage_table(port);
    RoadRun run;
    WindowDriver driver(std::chrono::seconds(240));
    driver.then([&](shell::QtWindow& w) {
        WindowDriver::pick(w, "-ETABS-", kExamples + "tower.e2k");
        WindowDriver::pick(w, "-PILE_LOC-", ground);
        WindowDriver::type(w, "-PASSWORD-", password);
        return true;
    });
    // Waits until the pane shows the layout read from the picked workbook before Convert is
    // pressed.
    driver.then([&](shell::QtWindow& w) {
        if (WindowDriver::pane(w).find("data_layout=") == std::string::npos) return false;
        WindowDriver::press(w, "Convert");
        return true;
    });
    driver.then([&](shell::QtWindow& w) {
        // Copied at every attempt, so after a timeout the result still holds the last text seen,
        // for the failure messages.
        run.pane = WindowDriver::pane(w);
        if (run.pane.find("Time spent  ") == std::string::npos) return false;
        // The labels must be read while the window is open, hence before the close below.
        for (const auto& [task, key] : shell::make_checkbox_dict())
            if (WindowDriver::is_blue(w, key)) run.blue.push_back(key);
        w.QWidget::close();
        return true;
    });
    // Started before run_window, which keeps control while the window is up. The steps hold
    // references to locals of this function, and they run before it returns.
    driver.start();
    shell::run_window(seams);
    run.finished = driver.finished();
    // This global outlives the call, so it is reset for the next test in the same process.
    tervano::g_i = {};
    return run;
}

// Every task ran and succeeded, in task-list order, and every stage turned blue.
void expect_stages_ran_in_order(const RoadRun& run) {
    EXPECT_TRUE(run.finished) << run.pane;
    // The search position only moves forward, so a line that appears earlier than its predecessor
    // is not found. After a miss it stays where it was, and the remaining lines are still checked.
    std::size_t at = 0;
    for (const char* task : kTasks) {
        for (const std::string& line : {std::string("Starting ") + task + "...",
                                       std::string(task) + " completed successfully!"}) {
            std::size_t found = run.pane.find(line + "\n", at);
            EXPECT_NE(found, std::string::npos) << line << "\n" << run.pane;
            if (found != std::string::npos) at = found;
        }
    }
    EXPECT_THAT(run.pane.substr(at), HasSubstr("Conversion process completed!\nTime spent  "));
    // There are 17 tasks but 15 labels, because blue is collected by checkbox key and not by task.
    EXPECT_EQ(run.blue.size(), 15u) << ::testing::PrintToString(run.blue);
}

TEST(WholeRoad, PileModelEndsWithThePileTableAndSevenContourSheets) {
    standin::StandIn server(kPassword);
    // Must exist before the run, as it makes its folder the current one, and must last until the
    // output has been read.
    InFolder folder("piles");
    RoadRun run = convert_in_window(server.port(), kExamples + "ground.xlsx");
    expect_stages_ran_in_order(run);
    Workbook out = read_output(folder.dir() / "output.xlsx");
    // One table sheet and seven contour sheets. Fatal on a mismatch, because the next line takes
    // the first sheet by index.
    ASSERT_EQ(out.sheets.size(), 8u) << ::testing::PrintToString(out.sheets);
    EXPECT_EQ(out.sheets[0], "piles");
    for (std::size_t i = 1; i < out.sheets.size(); ++i) EXPECT_THAT(out.sheets[i], StartsWith("Contours_"));
    EXPECT_THAT(out.heading, ::testing::Contains("Pile_Name"));
    EXPECT_EQ(out.first_column.size(), 9u);
    EXPECT_EQ(out.images, 7);
    EXPECT_EQ(out.drawings_with_an_image, 7);
}

TEST(WholeRoad, RaftOnlyModelEndsWithTheRaftTableAndFiveContourSheets) {
    standin::StandIn server(kPassword);
    InFolder folder("raft");
    // The ground workbook is written into the run's folder and goes away with it.
    RoadRun run = convert_in_window(server.port(), raft_only_ground(folder.dir()));
    expect_stages_ran_in_order(run);
    // Without pile rows the server must not have been asked for a single embedded beam.
    EXPECT_TRUE(server.embedded_beams().empty());
    Workbook out = read_output(folder.dir() / "output.xlsx");
    ASSERT_EQ(out.sheets.size(), 6u) << ::testing::PrintToString(out.sheets);
    EXPECT_EQ(out.sheets[0], "raft");
    for (std::size_t i = 1; i < out.sheets.size(); ++i) EXPECT_THAT(out.sheets[i], StartsWith("Contours_"));
    EXPECT_EQ(out.images, 5);
    EXPECT_EQ(out.drawings_with_an_image, 5);
}

// The same road against a stand-in started elsewhere (one built for the other
// system), when HALVORA_EXTERNAL_STANDIN_PORT names it; the workbook is kept
// where HALVORA_E2E_KEEP_OUTPUT says, for comparing the builds' workbooks.
TEST(WholeRoad, AgainstAnExternalStandInEndsWithThePileTable) {
    const char* port = std::getenv("HALVORA_EXTERNAL_STANDIN_PORT");
    const char* password = std::getenv("HALVORA_EXTERNAL_STANDIN_PASSWORD");
    // Both variables are needed; with one of them missing the test is skipped and does not fail.
    if (!port || !password) GTEST_SKIP() << "no external stand-in (HALVORA_EXTERNAL_STANDIN_PORT)";
    InFolder folder("external");
    RoadRun run = convert_in_window(static_cast<std::uint16_t>(std::stoi(port)), kExamples + "ground.xlsx", password);
    expect_stages_ran_in_order(run);
    Workbook out = read_output(folder.dir() / "output.xlsx");
    ASSERT_EQ(out.sheets.size(), 8u) << ::testing::PrintToString(out.sheets);
    EXPECT_EQ(out.sheets[0], "piles");
    EXPECT_EQ(out.images, 7);
    // The copy has to happen here, because the folder and its workbook are deleted when the test
    // ends. The variable names the target file itself, not a folder, and an older copy is
    // replaced.
    if (const char* keep = std::getenv("HALVORA_E2E_KEEP_OUTPUT"))
        fs::copy_file(folder.dir() / "output.xlsx", platform::native_path(keep), fs::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace halvora::e2e
