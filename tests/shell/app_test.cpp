// The Convert handler, the file-pick handler and main's event loop, on a fake window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <stdexcept>
#include <thread>

#include "fake_window.h"
#include "shell/app.h"

namespace halvora::shell {
namespace {

using testing::FakeClock;
using testing::FakeWindow;
using testing::printed_lines;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Keys of the fifteen stage checkboxes. press() walks this list so that a simulated read holds a
// state for every box, ticked or not.
const char* const kBoxes[] = {"-PARSE_ETABS-", "-READ_PILE_LOC-", "-SOIL_LAYERS-", "-CREATE_RAFT_PILE-",
                              "-CREATE_BEAMS-", "-CREATE_WALLS_FLOORS-", "-CREATE_BEAM_LOADS-",
                              "-CREATE_FLOOR_LOADS-", "-GENERATE_MESH-", "-ACTIVATE_WALLS_FLOORS-",
                              "-ACTIVATE_EMBEDDED_BEAMS-", "-ACTIVATE_BEAMS_LOADS-", "-ACTIVATE_FLOOR_LOADS-",
                              "-RUN_YOUR_MODEL-", "-GET_YOUR_OUTPUT-"};

// Row i gets the key "-i-", the pattern name "Pi" and the factor "i", so a test can tell from a
// value which row it came from. With n = 0 the scan has no rows but still has a base and bounds.
ScanResult scan_with_rows(int n, std::string base = "-14.7") {
    ScanResult s;
    s.base_text = base;
    s.bottom_etabs = base;
    for (int i = 1; i <= n; ++i)
        s.data_layout.insert_or_assign("-" + std::to_string(i) + "-",
                                       std::make_pair("P" + std::to_string(i), std::to_string(i)));
    s.bottom_bounds = std::vector<double>{0, 10, 0, 20};
    return s;
}

// Text fields not passed in stay absent from the read instead of being empty strings. Several
// tests rely on this to show that a missing field is handled like an empty one.
WindowRead press(std::set<std::string> ticked, std::map<std::string, std::string> texts) {
    WindowRead r;
    r.event = "Convert";
    for (const char* box : kBoxes) r.checked[box] = ticked.count(box) > 0;
    r.texts = std::move(texts);
    return r;
}

WindowRead press_all(std::map<std::string, std::string> texts) {
    return press(std::set<std::string>(std::begin(kBoxes), std::end(kBoxes)), std::move(texts));
}

// One window's worth of state for the Convert handler. The state and the shared data live across
// calls to run(), so two calls act like two presses in the same session, while the result is
// replaced each time.
struct Convert {
    FakeClock clock;
    ShellSeams seams;
    MainState state;
    SharedData shared = make_shared_data();
    std::string setting;
    std::optional<ConvertPress> result;

    Convert() {
        seams.runner = clock.seams();
        // The setting is read when the handler asks for it, so a test may assign it after
        // construction. The lambda holds this object's address, so the object must stay where it
        // is.
        seams.scripting_password = [this] { return setting; };
    }
    std::vector<std::string> run(const WindowRead& values) {
        return printed_lines([&] { result = handle_convert(values, state, shared, seams); });
    }
    // Looks an entry up by name in the latest result, so a press must have produced one first. The
    // reference points into that result and does not survive the next run().
    const TaskEntry& task(const std::string& name) const {
        for (const auto& t : result->tasks)
            if (t.task_name == name) return t;
        throw std::runtime_error("no entry " + name);
    }
};

TEST(Convert, AllStagesBuildSeventeenEntriesInOrderWithTheirPrerequisites) {
    Convert c;
    c.state.scan = scan_with_rows(1);
    c.run(press_all({{"-PASSWORD-", "pw"}, {"-ETABS-", "m.e2k"}, {"-PILE_LOC-", "g.xlsx"}, {"-BASE-", "-3"},
                     {"-1-", "1"}}));
    ASSERT_TRUE(c.result);
    std::vector<std::pair<std::string, std::set<std::string>>> got;
    for (const auto& t : c.result->tasks) got.emplace_back(t.task_name, t.prerequisites);
    using P = std::pair<std::string, std::set<std::string>>;
    // The fifteen boxes give seventeen entries. Both read_pile_data and initialize_tervano wait
    // for convert_to_tervano, and the four activation steps all wait for the mesh. The last two
    // wait for "done", which is not the name of an entry. Names and prerequisites are matched as
    // text, so the spelling "geneate_mesh" has to agree in both places.
    EXPECT_THAT(got, ElementsAre(P{"parse_etabs", {}}, P{"convert_to_tervano", {"parse_etabs"}},
                                 P{"read_pile_data", {"convert_to_tervano"}},
                                 P{"initialize_tervano", {"convert_to_tervano"}},
                                 P{"initiate_tervano_model", {"read_pile_data"}},
                                 P{"create_raft_pile", {"initiate_tervano_model"}},
                                 P{"create_beams", {"initiate_tervano_model"}},
                                 P{"create_walls_floors", {"create_beams"}}, P{"create_beam_loads", {"create_beams"}},
                                 P{"create_floor_loads", {"create_walls_floors"}},
                                 P{"geneate_mesh", {"create_floor_loads"}},
                                 P{"activate_beams_plates_interfaces", {"geneate_mesh"}},
                                 P{"activate_embedded_beams", {"geneate_mesh"}},
                                 P{"activate_beams_loads", {"geneate_mesh"}},
                                 P{"activate_floor_loads", {"geneate_mesh"}}, P{"run_your_model", {"done"}},
                                 P{"get_your_output", {"done"}}));
    const auto& parse = c.task("parse_etabs").args;
    EXPECT_EQ(std::any_cast<std::string>(parse.at(0)), "m.e2k");
    // The text "-3" from the base field arrives as a double, and the raft entry below gets the
    // same number.
    EXPECT_EQ(std::any_cast<double>(parse.at(1)), -3.0);
    EXPECT_EQ(std::any_cast<double>(c.task("create_raft_pile").args.at(2)), -3.0);
    EXPECT_EQ(std::any_cast<std::string>(c.task("read_pile_data").args.at(0)), "g.xlsx");
    EXPECT_EQ(std::any_cast<std::string>(c.task("initialize_tervano").args.at(0)), "pw");
    const auto& output = c.task("get_your_output").args;
    // Stops the test before the unchecked indexing below if the argument list is shorter.
    ASSERT_EQ(output.size(), 4u);
    EXPECT_EQ(std::any_cast<std::string>(output[1]), "pw");
    // The results task gets the level read from the file, not the edited field.
    EXPECT_EQ(std::any_cast<std::string>(output[2]), "-14.7");
    // The start time comes from the fake clock in the seams, so it can be compared exactly.
    EXPECT_EQ(c.result->start_time, 1000.0);
}

TEST(Convert, PressesThatEndWithAMessage) {
    struct Case {
        const char* what;
        std::set<std::string> ticked;
        std::map<std::string, std::string> texts;
        std::string setting;
        std::string message;
    };
    // Each case fills in what the other checks need, so the expected message comes from the one
    // check it is about. "nan" is refused although it can be parsed as a double, because the base
    // must be finite.
    const Case cases[] = {
        {"no password at all", {"-RUN_YOUR_MODEL-"}, {}, "", "Please enter the TERVANO server password!"},
        {"no ETABS path", {"-PARSE_ETABS-"}, {{"-PASSWORD-", "pw"}, {"-BASE-", "0"}}, "",
         "Please select an ETABS file."},
        {"no workbook path", {"-PARSE_ETABS-", "-READ_PILE_LOC-"},
         {{"-PASSWORD-", "pw"}, {"-ETABS-", "m.e2k"}, {"-BASE-", "0"}}, "", "Please select an PILE LOCATIONS file."},
        {"base is text", {"-PARSE_ETABS-"}, {{"-PASSWORD-", "pw"}, {"-ETABS-", "m.e2k"}, {"-BASE-", "abc"}}, "",
         "Bottom of Base (m) must be a number, not 'abc'."},
        {"base is empty", {"-PARSE_ETABS-"}, {{"-PASSWORD-", "pw"}, {"-ETABS-", "m.e2k"}}, "",
         "Bottom of Base (m) must be a number, not ''."},
        {"base is not finite", {"-PARSE_ETABS-"}, {{"-PASSWORD-", "pw"}, {"-ETABS-", "m.e2k"}, {"-BASE-", "nan"}},
         "", "Bottom of Base (m) must be a number, not 'nan'."},
        {"raft with no base ever taken and none typed", {"-CREATE_RAFT_PILE-"}, {{"-PASSWORD-", "pw"}}, "",
         "Bottom of Base (m) must be a number, not ''."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Convert c;
        c.setting = k.setting;
        auto lines = c.run(press(k.ticked, k.texts));
        EXPECT_FALSE(c.result);
        // Exactly one line: the press stops at the first problem and builds no task list.
        EXPECT_THAT(lines, ElementsAre(k.message));
    }
}

TEST(Convert, StoredPasswordReplacesTheTypedOne) {
    struct Case {
        std::string typed, setting, sent;
    };
    // A non-empty setting wins even over a typed password; the typed one is used when the setting
    // is empty.
    for (const Case& k : {Case{"", "stored", "stored"}, Case{"typed", "stored", "stored"},
                          Case{"typed", "", "typed"}}) {
        Convert c;
        c.setting = k.setting;
        // Ticking the soil layers box is enough to get initialize_tervano, whose first argument is
        // the password that will be sent.
        c.run(press({"-SOIL_LAYERS-"}, {{"-PASSWORD-", k.typed}}));
        ASSERT_TRUE(c.result);
        EXPECT_EQ(std::any_cast<std::string>(c.task("initialize_tervano").args.at(0)), k.sent);
    }
    // A store that fails counts as no setting.
    Convert c;
    // The exception must not leave the handler. The typed password is used as if the store had
    // returned nothing.
    c.seams.scripting_password = []() -> std::string { throw std::runtime_error("no store"); };
    c.run(press({"-SOIL_LAYERS-"}, {{"-PASSWORD-", "typed"}}));
    ASSERT_TRUE(c.result);
    EXPECT_EQ(std::any_cast<std::string>(c.task("initialize_tervano").args.at(0)), "typed");
}

TEST(Convert, LoadFactorsAreRebuiltFromTheCurrentRows) {
    Convert c;
    c.state.scan = scan_with_rows(2);
    c.run(press({}, {{"-PASSWORD-", "pw"}, {"-1-", "1.5"}, {"-2-", " -2e1 "}}));
    // Factors are kept as typed, including the spaces around -2e1, and are filed under the pattern
    // name from the scan instead of the row key.
    EXPECT_THAT(c.state.LD_factors, ElementsAre(std::pair<std::string, std::string>{"P1", "1.5"},
                                                std::pair<std::string, std::string>{"P2", " -2e1 "}));

    // A second file with other patterns: the first file's patterns are gone.
    c.state.scan = scan_with_rows(0);
    // Row "-1-" now belongs to DEAD. P1 and P2 must both go, or factors from the earlier file
    // would be applied to this one.
    c.state.scan->data_layout.insert_or_assign("-1-", std::make_pair(std::string("DEAD"), std::string("1")));
    c.run(press({}, {{"-PASSWORD-", "pw"}, {"-1-", "2"}}));
    EXPECT_THAT(c.state.LD_factors, ElementsAre(std::pair<std::string, std::string>{"DEAD", "2"}));

    // A failed password check leaves them as they were.
    c.run(press({}, {}));
    // The password is checked before the factors are rebuilt, so the DEAD entry is still there.
    EXPECT_EQ(c.state.LD_factors.size(), 1u);
}

TEST(Convert, AFactorThatIsNoNumberEndsAPressThatParses) {
    const std::string parse_texts[][2] = {{"-PASSWORD-", "pw"}, {"-ETABS-", "m.e2k"}, {"-BASE-", "-3"}};
    auto parse_press = [&](std::set<std::string> ticked, std::map<std::string, std::string> factors) {
        for (const auto& [key, text] : parse_texts) factors[key] = text;
        return press(std::move(ticked), std::move(factors));
    };
    Convert c;
    c.state.scan = scan_with_rows(2);
    // A valid press first, to leave factors in the state that the refused presses below must not
    // change.
    c.run(parse_press({"-PARSE_ETABS-"}, {{"-1-", "1.35"}, {"-2-", "1.5"}}));
    ASSERT_TRUE(c.result);
    const auto stored = c.state.LD_factors;
    const std::optional<double> base = c.state.base_bottom;

    // A decimal comma, a word and an emptied row; dummy rows (here -3-) are never read.
    auto lines = c.run(parse_press({"-PARSE_ETABS-", "-CREATE_BEAMS-"},
                                   {{"-1-", "1,35"}, {"-2-", ""}, {"-3-", "abc"}, {"-BASE-", "-9"}}));
    EXPECT_FALSE(c.result);
    // Both bad rows are reported by one press, in row order, so the user can correct them
    // together. The text in "-3-" draws no message because the scan has two rows.
    EXPECT_THAT(lines, ElementsAre("The P1 factor must be a number, not '1,35'.",
                                   "The P2 factor must be a number, not ''."));
    EXPECT_EQ(c.state.LD_factors, stored);
    EXPECT_EQ(c.state.base_bottom, base);

    lines = c.run(parse_press({"-PARSE_ETABS-"}, {{"-1-", "abc"}, {"-2-", "2"}}));
    // The valid second row is not mentioned.
    EXPECT_THAT(lines, ElementsAre("The P1 factor must be a number, not 'abc'."));

    // A press that does not convert takes the rows as typed.
    c.run(parse_press({"-CREATE_BEAMS-"}, {{"-1-", "abc"}, {"-2-", "2"}}));
    ASSERT_TRUE(c.result);
    // With the parse box unticked the factor is not checked as a number, so even a word is stored.
    EXPECT_EQ(c.state.LD_factors.at("P1"), "abc");
}

TEST(Convert, RowsBeyondTheTenthKeepTheirScannedFactors) {
    Convert c;
    c.state.scan = scan_with_rows(12);
    std::map<std::string, std::string> texts{{"-PASSWORD-", "pw"}};
    // The window has ten factor rows, so the read carries no text for "-11-" and "-12-". The "t"
    // prefix tells a typed value from a scanned one: P10 becomes "t10", while P11 keeps the
    // scanned "11".
    for (int i = 1; i <= 10; ++i) texts["-" + std::to_string(i) + "-"] = "t" + std::to_string(i);
    c.run(press({}, texts));
    ASSERT_EQ(c.state.LD_factors.size(), 12u);
    EXPECT_EQ(c.state.LD_factors.at("P10"), "t10");
    EXPECT_EQ(c.state.LD_factors.at("P11"), "11");
    EXPECT_EQ(c.state.LD_factors.at("P12"), "12");
}

TEST(Convert, PressBeforeAnyScanWorksWithEmptyScanResults) {
    Convert c;
    c.run(press({"-GET_YOUR_OUTPUT-", "-RUN_YOUR_MODEL-"}, {{"-PASSWORD-", "pw"}}));
    ASSERT_TRUE(c.result);
    EXPECT_TRUE(c.state.LD_factors.empty());
    const auto& args = c.task("get_your_output").args;
    // Values that come from a scan are passed as an empty std::any when there was none, not as
    // empty strings. A stage can therefore test has_value() before it casts.
    EXPECT_FALSE(args.at(0).has_value());
    EXPECT_FALSE(args.at(2).has_value());
    EXPECT_FALSE(args.at(3).has_value());
    // Nothing has been put into the shared data yet, so this argument is empty as well.
    EXPECT_FALSE(c.task("run_your_model").args.at(0).has_value());
}

TEST(Convert, RaftPileUsesTheLastBaseTakenElseThisPressField) {
    Convert c;
    c.run(press({"-CREATE_RAFT_PILE-"}, {{"-PASSWORD-", "pw"}, {"-BASE-", "-2.5"}}));
    EXPECT_EQ(std::any_cast<double>(c.task("create_raft_pile").args.at(2)), -2.5);
    // The raft press used its own field but did not store it. The stored base is set by a press
    // that parses.
    EXPECT_FALSE(c.state.base_bottom);

    c.run(press({"-PARSE_ETABS-"}, {{"-PASSWORD-", "pw"}, {"-ETABS-", "m.e2k"}, {"-BASE-", "-4"}}));
    // The stored -4 takes precedence and the field is not even parsed, so the text in it raises no
    // message.
    c.run(press({"-CREATE_RAFT_PILE-"}, {{"-PASSWORD-", "pw"}, {"-BASE-", "not read"}}));
    ASSERT_TRUE(c.result);
    EXPECT_EQ(std::any_cast<double>(c.task("create_raft_pile").args.at(2)), -4.0);
}

TEST(Convert, SharedValuesStandInTheEntriesAtBuildTime) {
    Convert c;
    // The value must be in the shared map before the press, because the entry's arguments are
    // filled while the list is being built.
    c.shared.insert_or_assign("phase1_s", std::string("phase"));
    c.run(press({"-ACTIVATE_FLOOR_LOADS-"}, {{"-PASSWORD-", "pw"}}));
    EXPECT_EQ(std::any_cast<std::string>(c.task("activate_floor_loads").args.at(0)), "phase");
}

TEST(Convert, AStageMissingFromTheTableFailsNamingItself) {
    Convert c;
    // No stages are registered in the seams, yet the press itself succeeds. The entry gets a
    // function that fails when it is run.
    c.run(press({"-CREATE_BEAMS-"}, {{"-PASSWORD-", "pw"}}));
    FakeWindow w;
    TaskOutcome outcome;
    // Called directly on the test's own thread. The failure comes back through the outcome, not as
    // an exception, and the text names the stage.
    printed_lines([&] { thread_function(c.task("create_beams").func, {}, outcome, w); });
    EXPECT_EQ(outcome.status, "error");
    EXPECT_EQ(outcome.error, "create_beams is not yet available in this build");
}

// ---- file pick ---------------------------------------------------------------

struct Pick {
    // Drives the file-pick handler with a map in place of the disk. A path missing from the map
    // throws like an unreadable file, and the counter goes up before the lookup, so failed scans
    // count too.
    FakeWindow window;
    MainState state;
    std::map<std::string, ScanResult> files;
    int scans = 0;
    ScanFunction scan = [this](const std::string& path) {
        ++scans;
        auto it = files.find(path);
        if (it == files.end()) throw std::runtime_error("cannot open " + path);
        return it->second;
    };
    std::vector<std::string> pick(const std::string& path) {
        return printed_lines([&] { handle_file_pick(path, window, state, scan); });
    }
};

TEST(FilePick, RowsAreFilledThenDummy) {
    Pick p;
    p.files["three.e2k"] = scan_with_rows(3, "-3.5");
    p.files["one.e2k"] = scan_with_rows(1, "4");
    p.pick("three.e2k");
    EXPECT_EQ(p.window.shown["-BASE-"], "-3.5");
    EXPECT_EQ(p.window.shown["-3-text-"], "P3 Factor");
    EXPECT_EQ(p.window.shown["-3-"], "3");
    EXPECT_EQ(p.window.shown["-4-text-"], "Dummy Factor");
    EXPECT_EQ(p.window.shown["-10-"], "0.0");
    // One change for the base field plus ten rows with a label and a value each: 1 + 10 * 2 = 21.
    // The base comes first, so row 1 sits at indexes 1 and 2.
    ASSERT_EQ(p.window.changes.size(), 21u);
    EXPECT_EQ(p.window.changes[1], "text -1-text- = P1 Factor");
    EXPECT_EQ(p.window.changes[2], "text -1- = 1");

    // A file with fewer patterns must reset the rows left over from the earlier one; otherwise P2
    // and P3 would stay on screen.
    p.pick("one.e2k");
    EXPECT_EQ(p.window.shown["-BASE-"], "4");
    EXPECT_EQ(p.window.shown["-2-text-"], "Dummy Factor");
    EXPECT_EQ(p.window.shown["-2-"], "0.0");
    EXPECT_EQ(p.state.scan->data_layout.size(), 1u);
}

TEST(FilePick, TenRowsLeaveNoDummyAndMoreShowTheFirstTenWithAWarning) {
    Pick p;
    p.files["ten.e2k"] = scan_with_rows(10);
    p.files["twelve.e2k"] = scan_with_rows(12);
    EXPECT_THAT(p.pick("ten.e2k"), IsEmpty());
    for (const auto& change : p.window.changes) EXPECT_THAT(change, ::testing::Not(HasSubstr("Dummy")));

    // Cleared so that the count below covers the second pick alone.
    p.window.changes.clear();
    auto lines = p.pick("twelve.e2k");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("Warning"));
    EXPECT_THAT(lines[0], HasSubstr("12 load patterns"));
    EXPECT_EQ(p.window.changes.size(), 21u);  // "-BASE-" and ten rows, nothing for "-11-"
    EXPECT_FALSE(p.window.shown.count("-11-"));
    // Only the display stops at ten. All twelve patterns stay in the scan, which is where Convert
    // finds the factors for rows 11 and 12.
    EXPECT_EQ(p.state.scan->data_layout.size(), 12u);
}

TEST(FilePick, EmptyOrUnreadablePathKeepsEverything) {
    Pick p;
    p.files["good.e2k"] = scan_with_rows(2);
    p.pick("good.e2k");
    // This is a copy, taken so that later changes to the window can be compared with it.
    auto rows_before = p.window.changes;

    EXPECT_THAT(p.pick(""), IsEmpty());
    // Still the one scan of good.e2k: an empty path is dropped before the scan function is called.
    EXPECT_EQ(p.scans, 1);

    auto first = p.pick("/mo");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], "Could not scan the ETABS file '/mo': cannot open /mo");
    // The same failing path again (a repeated event) says nothing more.
    EXPECT_THAT(p.pick("/mo"), IsEmpty());
    // A different failing path is reported again. The silence above applies to a repeat of the
    // same path, as happens when an event arrives twice while a path is being typed.
    EXPECT_EQ(p.pick("/mod").size(), 1u);
    EXPECT_EQ(p.window.changes, rows_before);
    // The failed picks leave the last good scan in place, so Convert can still use its rows.
    EXPECT_EQ(p.state.scan->data_layout.size(), 2u);
}

// ---- main's event loop -----------------------------------------------------------

struct Loop {
    // Runs the whole event loop on a fake window and clock. Events are queued beforehand, and
    // run() returns when the loop sees a closing event, so each test has to queue one.
    FakeWindow window;
    FakeClock clock;
    ModuleState module;
    ShellSeams seams;
    std::vector<std::string> scanned;

    Loop() {
        seams.runner = clock.seams();
        // No stored password, so the "pw" typed below is the one used.
        seams.scripting_password = [] { return std::string(); };
        // Records the path of each scan and answers with a single row, so a test can check both
        // that a scan took place and what it showed.
        seams.scan = [this](const std::string& path) {
            scanned.push_back(path);
            return scan_with_rows(1);
        };
        for (const char* box : kBoxes) window.checked[box] = false;
        window.texts["-PASSWORD-"] = "pw";
    }
    std::vector<std::string> run() {
        return printed_lines([&] { run_main_loop(window, module, seams); });
    }
};

TEST(EventLoop, ClosingWhileIdlePrintsNothing) {
    for (const char* event : {"-WINDOW CLOSED-", "Exit"}) {
        Loop l;
        l.window.push("-SOMETHING ELSE-");
        l.window.push(event);
        EXPECT_THAT(l.run(), IsEmpty());
        EXPECT_TRUE(l.window.closed);
        // One read for the unknown event, which is ignored, and one for the closing event. The
        // loop must not read again after that.
        EXPECT_EQ(l.window.reads, 2);
    }
}

TEST(EventLoop, IdleProgressUpdatesCaptionThenBar) {
    Loop l;
    l.window.post_event("-PROGRESS-", {"Done!", 100});
    l.window.push("Exit");
    l.run();
    // The event carries the caption and the number together; the caption is written first.
    EXPECT_THAT(l.window.changes, ElementsAre("text -TEXT1- = Done!", "value -PROGRESSBAR1- = 100"));
}

TEST(EventLoop, ConvertRunsTheListAndFinishedTasksSpanPresses) {
    Loop l;
    std::vector<std::string> calls;
    // A stage registered under its name takes the place of the default one. This one just records
    // the call, so no server is needed.
    l.seams.stages["run_your_model"] = TaskFunction{"run_your_model", [&](const std::vector<std::any>&, Window&) {
                                                        calls.push_back("run");
                                                        return std::any();
                                                    }};
    l.window.checked["-RUN_YOUR_MODEL-"] = true;
    // Queued as idle events, so each press waits until the run before it has finished.
    l.window.push_idle("Convert");
    l.window.push_idle("Convert");
    l.window.push_idle("Exit");
    auto lines = l.run();
    // The second press runs the stage again although a task of the same name finished in the
    // first. The printed lines are added to the message for diagnosis.
    EXPECT_EQ(calls.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Conversion process completed!"), 2);
}

TEST(EventLoop, PathChangedDuringARunIsScannedAfterIt) {
    Loop l;
    std::promise<void> go;
    // A plain future can only be moved. The shared one can be copied, which keeps the lambda that
    // captures it copyable.
    auto gate = go.get_future().share();
    l.seams.stages["run_your_model"] = TaskFunction{"run_your_model", [gate](const std::vector<std::any>&, Window&) {
                                                        gate.wait();
                                                        return std::any();
                                                    }};
    l.window.checked["-RUN_YOUR_MODEL-"] = true;
    l.window.push("Convert");
    // The first pause gives the stage time to start and block at the gate. The path event then
    // arrives in the middle of the run, and the gate opens after a second pause.
    std::thread typing([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        l.window.push("-ETABS-", {{"-ETABS-", "/m/a.e2k"}});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        go.set_value();
    });
    // Exit is queued as an idle event, so it does not cut the run short before the path has been
    // handled.
    l.window.push_idle("Exit");
    l.run();
    // The thread uses the window and the promise, which are locals of this test, so it has to end
    // before they do.
    typing.join();
    // The path that arrived during the run is neither lost nor scanned twice.
    EXPECT_THAT(l.scanned, ElementsAre("/m/a.e2k"));
    EXPECT_EQ(l.window.shown["-1-text-"], "P1 Factor");
}

TEST(EventLoop, ClosingDuringATaskEndsTheLoopWithoutClosingLines) {
    Loop l;
    std::promise<void> go;
    auto gate = go.get_future().share();
    l.seams.stages["run_your_model"] = TaskFunction{"run_your_model", [gate](const std::vector<std::any>&, Window&) {
                                                        gate.wait();
                                                        return std::any();
                                                    }};
    l.window.checked["-RUN_YOUR_MODEL-"] = true;
    l.window.push("Convert");
    l.window.push("-WINDOW CLOSED-");
    auto lines = l.run();
    // Released after run() has returned, which shows that the loop ended while the task was still
    // waiting. The stage then gets to finish.
    go.set_value();
    // The start line is the whole output: no completion message may follow for a run that was cut
    // off by closing the window.
    EXPECT_THAT(lines, ElementsAre("Starting run_your_model..."));
    EXPECT_TRUE(l.window.closed);
}

}  // namespace
}  // namespace halvora::shell
