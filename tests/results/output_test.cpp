#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

#include "conversion/xlsx.h"
#include "package_parts.h"
#include "results/results.h"
#include "stand_in_model.h"
#include "temp_dir.h"

namespace results_test {
namespace {

namespace fs = std::filesystem;
namespace xlsx = halvora::conversion::xlsx;
using halvora::standin::CallKind;
using halvora::standin::StandIn;
using ::testing::AnyOf;
using ::testing::HasSubstr;

using Posts = std::vector<std::pair<std::string, int>>;

// A failure is kept as text next to the output, so a test can check what was printed before the
// task failed.
struct Outcome {
    std::string error;    // empty when the task succeeded
    std::string printed;  // standard output of the task
};

// GoogleTest constructs the fixture anew for each test, so no model, post or saved file carries
// over from one test to the next.
class OutputTask : public ::testing::Test {
protected:
    StandIn server{kPassword};
    RecordingWindow window;
    TempWorkingDir dir;

    halvora::tervano::InputEndpoint endpoint() const {
        halvora::tervano::InputEndpoint e;
        // The port belongs to this fixture's own server, so it is read from there and not fixed.
        e.port = server.port();
        return e;
    }

    // Turns an exception into Outcome::error, so a test for a failure reads the message and a test
    // for success compares it with the empty string.
    Outcome run(const halvora::etabs::BottomLevel& base = kBase) {
        Outcome out;
        ::testing::internal::CaptureStdout();
        try {
            halvora::results::get_your_output(endpoint(), {}, kPassword, base, kBounds, window);
        } catch (const std::exception& e) {
            out.error = e.what();
        }
        // Reached after a failure too, because the catch above does not rethrow. The capture must
        // end here: GoogleTest allows one capture of standard output at a time, and the next run()
        // starts another.
        out.printed = ::testing::internal::GetCapturedStdout();
        return out;
    }

    // A connection of the test's own to Output on the last phase, to compare
    // the table with what the server answers.
    std::pair<halvora::tervano::TervanoServer, halvora::tervano::TervanoGlobal> output() {
        auto [s, g] = halvora::tervano::new_server("127.0.0.1", server.port(), kPassword);
        // The connection switches to the stages before it asks for the phases and the view.
        g.call("gotostages");
        // The index -1 takes the last phase. The view answers with a port number, and the Output
        // connection is then made to that port with the same password.
        auto port = g.call("view", {g.attr("Phases")[-1]}).as_int();
        return halvora::tervano::new_server("127.0.0.1", static_cast<std::uint16_t>(port), kPassword);
    }
};

// Looks at the folder itself, not below it. The order of the names is unspecified, so compare them
// only after sorting; the tests here just ask whether there are none.
std::vector<std::string> pngs_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".png") out.push_back(e.path().filename().string());
    return out;
}

// Compares each cell of four pile rows with values worked out here from the server's raw node
// results.
TEST_F(OutputTask, PileTableMatchesTheOutputServer) {
    build_model(server.port(), {.piles = {{5, 5}, {25, 6}, {17, 14}, {8, 17}}});
    Outcome out = run();
    ASSERT_EQ(out.error, "");
    EXPECT_EQ(out.printed,
              "TERVANO connection established...\n['InitialPhase', 'Etabs_model_installed']\nInitialPhase\n"
              "Etabs_model_installed\n");

    auto book = xlsx::Workbook::open("output.xlsx");
    // One contour sheet follows for each result column. The coordinates and the three depth
    // columns N_loc, M2z_loc and M3z_loc get none.
    EXPECT_EQ(book.sheet_names(),
              (std::vector<std::string>{"piles", "Contours_N", "Contours_Uz", "Contours_Kz_avg", "Contours_M2_max",
                                        "Contours_M3_max", "Contours_Q12", "Contours_Q13"}));
    auto sheet = book.sheet(0);
    const char* headers[] = {"Pile_Name", "X",       "Y",      "N",       "N_loc", "Uz", "Kz_avg",
                             "M2_max",    "M2z_loc", "M3_max", "M3z_loc", "Q12",   "Q13"};
    // Cells count from 1, so header c stands in column c + 1 of row 1.
    for (std::size_t c = 0; c < 13; ++c) EXPECT_EQ(sheet.cell(1, c + 1).as_text(), headers[c]);
    // One header row and four piles make five rows.
    EXPECT_EQ(sheet.last_row(), 5u);
    EXPECT_EQ(sheet.last_column(), 13u);

    auto [s_o, g_o] = output();
    auto phase = g_o.attr("Phases")[-1];
    auto piles = g_o.attr("EmbeddedBeams").items();
    ASSERT_EQ(piles.size(), 4u);
    for (std::size_t p = 0; p < piles.size(); ++p) {
        // Fetches one quantity of pile p at its nodes. Values of different quantities share the
        // node index, which lets z be read at the node where N or a moment peaks; index 0 is taken
        // as the pile head.
        auto q = [&](const char* quantity) {
            std::vector<double> v;
            auto rt = g_o.attr("ResultTypes").attr("EmbeddedBeam").attr(quantity);
            const Value reply = g_o.call("getresults", {piles[p], phase, rt, "node"});
            for (const auto& x : reply.as_list()) v.push_back(x.as_number());
            return v;
        };
        auto z = q("Z"), n = q("N"), uz = q("Uz"), m2 = q("M2"), m3 = q("M3");
        // Returns the index of the largest magnitude, not the value, so the caller can read both
        // the signed force and the depth there. The strict comparison keeps the first of equals:
        // {-3, 3, 1} gives 0.
        auto at_max = [](const std::vector<double>& v) {
            std::size_t best = 0;
            for (std::size_t k = 1; k < v.size(); ++k)
                if (std::fabs(v[k]) > std::fabs(v[best])) best = k;
            return best;
        };
        double n_sum = 0, uz_sum = 0;
        for (double v : n) n_sum += v;
        for (double v : uz) uz_sum += v;
        // Row 1 holds the headers, so pile 0, named P1, is in row 2.
        const std::size_t row = p + 2;
        EXPECT_EQ(sheet.cell(row, 1).as_text(), "P" + std::to_string(p + 1));
        // EXPECT_EQ on doubles demands the identical number, so the workbook has to store enough
        // digits for an exact round trip.
        EXPECT_EQ(sheet.cell(row, 2).as_number(), q("X")[0]);
        EXPECT_EQ(sheet.cell(row, 3).as_number(), q("Y")[0]);
        EXPECT_EQ(sheet.cell(row, 4).as_number(), n[at_max(n)]);
        EXPECT_LT(sheet.cell(row, 4).as_number(), 0) << "compression keeps its sign";
        // The depth is a distance from the head, hence never negative: a head at -3 and a peak at
        // -7 give 4.
        EXPECT_EQ(sheet.cell(row, 5).as_number(), std::fabs(z[at_max(n)] - z[0]));
        EXPECT_EQ(sheet.cell(row, 6).as_number(), uz[0]);
        // Only the divisor loses its sign, so compression gives a negative ratio. Node forces of
        // -300 and -100 with settlements of -0.02 and -0.02 give -400 / 0.04 = -10000.
        EXPECT_EQ(sheet.cell(row, 7).as_number(), n_sum / std::fabs(uz_sum));
        EXPECT_EQ(sheet.cell(row, 8).as_number(), m2[at_max(m2)]);
        EXPECT_EQ(sheet.cell(row, 9).as_number(), std::fabs(z[at_max(m2)] - z[0]));
        EXPECT_GT(sheet.cell(row, 9).as_number(), 0) << "the moment peaks below the head";
        EXPECT_EQ(sheet.cell(row, 10).as_number(), m3[at_max(m3)]);
        EXPECT_EQ(sheet.cell(row, 11).as_number(), std::fabs(z[at_max(m3)] - z[0]));
        EXPECT_EQ(sheet.cell(row, 12).as_number(), q("Q12")[0]);
        EXPECT_EQ(sheet.cell(row, 13).as_number(), q("Q13")[0]);
    }
    // The table sheet has no drawing, so sheet 2 owns drawing1 and sheet 8 owns drawing7. Each
    // must hold exactly one picture.
    for (int k = 2; k <= 8; ++k)
        EXPECT_EQ(count_of(zip_part("output.xlsx", "xl/drawings/drawing" + std::to_string(k - 1) + ".xml"), "<xdr:pic>"), 1u);
    EXPECT_TRUE(pngs_in(dir.path()).empty()) << "the images are deleted after the save";

    // The whole sequence is compared, so an added, missing or reordered post fails here. With four
    // piles each one advances the bar by 25.
    EXPECT_EQ(window.posts(), (Posts{{"Starting coonecting to  TERVANO...", 100},
                                     {"Opening the TERVANO output window...", 0},
                                     {"Opening the TERVANO output window...Done!", 100},
                                     {"Retrieving the output...", 0},
                                     {"Retrieving the output...", 25},
                                     {"Retrieving the output...", 50},
                                     {"Retrieving the output...", 75},
                                     {"Retrieving the output...", 100},
                                     {"Retrieving the output...Done!", 100},
                                     {"Drawing the contours...Done!", 100}}));
}

// Twelve queries per pile in the fixed order, the view of Input's last phase
// first and the close of Output last.
TEST_F(OutputTask, CallsInOrder) {
    build_model(server.port(), {.piles = {{5, 5}, {25, 6}, {15, 15}}});
    // Building the model also goes through this server, so its calls are dropped before the run
    // that is to be examined.
    server.clear_log();
    server.write_call_log((dir.path() / "calls.jsonl").string());
    ASSERT_EQ(run().error, "");
    std::ifstream log_file(dir.path() / "calls.jsonl");
    // The extra parentheses around the first iterator matter: without them the line would declare
    // a function instead of a string.
    std::string log_text((std::istreambuf_iterator<char>(log_file)), std::istreambuf_iterator<char>());
    EXPECT_THAT(log_text, HasSubstr(R"({"server":"Input","target":"g_i","op":"call","name":"view")"));
    EXPECT_THAT(log_text, HasSubstr(R"({"server":"Output","target":"g_o","op":"call","name":"getresults")"));
    EXPECT_THAT(log_text, HasSubstr(R"({"server":"Output","target":"g_o","op":"call","name":"close")"));
    std::vector<std::string> input, results;
    std::string last_output;
    for (const auto& r : server.call_log()) {
        // Keeps the call name with its first argument, which shows that the task makes a single
        // call on g_i and for which phase.
        if (r.target == "g_i" && r.kind == CallKind::call) input.push_back(r.name + " " + r.args[0].text());
        if (r.target == "g_o" && r.kind == CallKind::call) {
            last_output = r.name;
            // Argument 0 is the pile and argument 2 the result type; the phase between them is
            // left out of the comparison.
            if (r.name == "getresults") results.push_back(r.args[0].text() + " " + r.args[2].text());
        }
    }
    EXPECT_EQ(input, std::vector<std::string>{"view Etabs_model_installed"});
    ASSERT_EQ(results.size(), 36u);
    const char* order[] = {"X", "Y", "Z", "N", "Q12", "Q13", "M1", "M2", "M3", "Ux", "Uy", "Uz"};
    // Twelve queries for each of three piles make 36. Entry 14 belongs to pile 14 / 12 + 1 = 2 and
    // to order[14 % 12], which is Z.
    for (std::size_t k = 0; k < 36; ++k)
        EXPECT_EQ(results[k], "P" + std::to_string(k / 12 + 1) + " ResultTypes.EmbeddedBeam." + order[k % 12]);
    EXPECT_EQ(last_output, "close");
}

TEST_F(OutputTask, RaftTableOnTheLatticeAtTheFileLevel) {
    // A model without piles sends the task down the raft branch, which prints "No piles found"
    // first.
    build_model(server.port(), {});
    Outcome out = run();
    ASSERT_EQ(out.error, "");
    EXPECT_THAT(out.printed, HasSubstr("Etabs_model_installed\nNo piles found\n"));
    auto book = xlsx::Workbook::open("output.xlsx");
    EXPECT_EQ(book.sheet_names(), (std::vector<std::string>{"raft", "Contours_Uz", "Contours_Nstress",
                                                            "Contours_K(kN_m2_m)", "Contours_M11", "Contours_M22"}));
    auto sheet = book.sheet(0);
    // The lattice has 9 by 9 points, and with the header row that makes 82.
    EXPECT_EQ(sheet.last_row(), 82u);
    const char* headers[] = {"Point_No", "X", "Y", "Uz", "Nstress", "K(kN_m2_m)", "M11", "M22"};
    for (std::size_t c = 0; c < 8; ++c) EXPECT_EQ(sheet.cell(1, c + 1).as_text(), headers[c]);

    auto [s_o, g_o] = output();
    auto phase = g_o.attr("Phases")[-1];
    struct Point {
        std::size_t p;
        double x, y;
    };
    // These four points fix the numbering: y runs fastest in steps of 2, and x moves on by 3 after
    // nine points. Point 9 is therefore (3, 18) and point 10 is (6, 2).
    for (Point pt : {Point{1, 3, 2}, Point{9, 3, 18}, Point{10, 6, 2}, Point{81, 27, 18}}) {
        const std::size_t row = pt.p + 1;
        EXPECT_EQ(sheet.cell(row, 1).as_integer(), static_cast<std::int64_t>(pt.p));
        EXPECT_EQ(sheet.cell(row, 2).as_number(), pt.x);
        EXPECT_EQ(sheet.cell(row, 3).as_number(), pt.y);
        // Asks the server for one value at the lattice point, at the level -3.0 that the table has
        // to use as well.
        auto single = [&](const char* group, const char* quantity) {
            return g_o.call("getsingleresult",
                            {phase, g_o.attr("ResultTypes").attr(group).attr(quantity), Value::point(pt.x, pt.y, -3.0), true})
                .as_number();
        };
        double uz = single("Soil", "Uz"), ns = single("Interface", "InterfaceEffectiveNormalStress");
        EXPECT_EQ(sheet.cell(row, 4).as_number(), uz);
        EXPECT_LT(uz, 0);
        EXPECT_EQ(sheet.cell(row, 5).as_number(), ns);
        // Unlike the pile ratio, this one divides by the signed settlement, so a negative stress
        // over a negative settlement comes out positive.
        EXPECT_EQ(sheet.cell(row, 6).as_number(), ns / uz);
        EXPECT_EQ(sheet.cell(row, 7).as_number(), single("Plate", "M11"));
        EXPECT_EQ(sheet.cell(row, 8).as_number(), single("Plate", "M22"));
    }
    // Every point is queried at the level read from the file.
    for (const auto& r : server.call_log()) {
        // The log also holds the queries made by this test above; they use the same level, so they
        // pass the check too.
        if (r.target == "g_o" && r.name == "getsingleresult") {
            ASSERT_EQ(r.args[2].as_list()[2], halvora::standin::Value(-3.0));
        }
    }

    Posts posts = window.posts();
    // Three posts open the run, the retrieval posts 0 and then once for each of 81 points, and two
    // posts end it.
    ASSERT_EQ(posts.size(), 3u + 82u + 2u);
    EXPECT_EQ(posts[3], (std::pair<std::string, int>{"Retrieving the output...", 0}));
    EXPECT_EQ(posts[4].second, 1);
    EXPECT_EQ(posts[5].second, 2);
    // posts[3 + k] follows k finished points, so this is point 40: 100 * 40 / 81 is 49.38, posted
    // as 49.
    EXPECT_EQ(posts[43].second, 49);
    EXPECT_EQ(posts[84].second, 100);
    EXPECT_EQ(posts[85], (std::pair<std::string, int>{"Retrieving the output...Done!", 100}));
    EXPECT_EQ(posts[86], (std::pair<std::string, int>{"Drawing the contours...Done!", 100}));
}

// Results respond to the model: more load, more settlement; stiffer soil, less.
TEST_F(OutputTask, ResultsFollowTheModel) {
    // Builds the given model, runs the task and returns the settlement in the middle. Each call
    // replaces output.xlsx, so anything else wanted from a run has to be read before the next
    // call.
    auto centre_uz = [&](const ModelSpec& m) {
        build_model(server.port(), m);
        EXPECT_EQ(run().error, "");
        return xlsx::Workbook::open("output.xlsx").sheet(0).cell(42, 4).as_number();  // point 41, the middle
    };
    double base = centre_uz({});
    // Still reads the workbook of the base model, which is why it stands ahead of the other
    // centre_uz calls.
    double corner = xlsx::Workbook::open("output.xlsx").sheet(0).cell(2, 4).as_number();  // point 1
    // Settlement is negative, so the smaller number is the deeper one: LT means more settlement
    // and GT means less.
    EXPECT_LT(base, corner) << "settlement falls off from the middle of the load";
    EXPECT_LT(centre_uz({.sigz = -100.0}), base);
    EXPECT_GT(centre_uz({.soil_e = 80000.0}), base);
    EXPECT_GT(centre_uz({.activate_loads = false}), base) << "a load not active in the phase does not count";
}

TEST_F(OutputTask, NoPhaseOfTheNameEndsWithAClearError) {
    // With name_phase off, no phase carries the name the task looks for.
    build_model(server.port(), {.piles = {{5, 5}, {25, 6}, {15, 15}}, .name_phase = false});
    Outcome out = run();
    EXPECT_THAT(out.error, HasSubstr("\"Etabs_model_installed\""));
    EXPECT_THAT(out.error, HasSubstr("activate_floor_loads"));
    EXPECT_FALSE(fs::exists("output.xlsx"));
    // The run has to stop before the drawing is reported as done, whatever it posted earlier.
    for (const auto& p : window.posts()) EXPECT_NE(p.first, "Drawing the contours...Done!");
}

// The failed run leaves its Output connection open; the next view opens a
// server of its own, so the next run is not held up by it.
TEST_F(OutputTask, AFailedRunDoesNotBlockTheNext) {
    build_model(server.port(), {.piles = {{5, 5}, {25, 6}, {15, 15}}, .name_phase = false});
    EXPECT_NE(run().error, "");
    auto [s, g] = halvora::tervano::new_server("127.0.0.1", server.port(), kPassword);
    // Gives the last phase the expected name through a fresh Input connection, so the second run
    // differs from the first in that name alone.
    g.attr("Phases")[-1].rename("Etabs_model_installed");
    EXPECT_EQ(run().error, "");
    EXPECT_TRUE(fs::exists("output.xlsx"));
}

// A single pile offers one point, which spans no triangle to interpolate on. Every contour column
// then gets a printed note instead of a sheet, and the task still counts as successful.
TEST_F(OutputTask, UncontourableColumnsGetANoteAndTheTableIsSaved) {
    build_model(server.port(), {.piles = {{5, 5}}});
    Outcome out = run();
    ASSERT_EQ(out.error, "");
    auto book = xlsx::Workbook::open("output.xlsx");
    EXPECT_EQ(book.sheet_names(), std::vector<std::string>{"piles"});
    EXPECT_EQ(book.sheet(0).last_row(), 2u);
    for (const char* column : {"N", "Uz", "Kz_avg", "M2_max", "M3_max", "Q12", "Q13"})
        EXPECT_THAT(out.printed, HasSubstr(std::string("No contour sheet for column ") + column + ": "));
    EXPECT_TRUE(pngs_in(dir.path()).empty());
}

// A model without load does not settle: the ratios have no divisor and stay
// empty instead of ending the task.
TEST_F(OutputTask, ZeroSettlementLeavesRatiosEmpty) {
    // Both the surface load and the raft's own weight are set to zero; either one alone would
    // still cause settlement.
    build_model(server.port(), {.sigz = 0.0, .raft_gamma = 0.0});
    Outcome out = run();
    ASSERT_EQ(out.error, "");
    auto sheet = xlsx::Workbook::open("output.xlsx").sheet(0);
    for (std::size_t row = 2; row <= 82; ++row) {
        ASSERT_EQ(sheet.cell(row, 4).as_number(), 0.0);
        // The cell must be empty and not 0, so that a missing ratio cannot be taken for a real
        // stiffness of zero.
        ASSERT_TRUE(sheet.cell(row, 6).is_empty()) << "row " << row;
        ASSERT_TRUE(sheet.cell(row, 7).is_number()) << "the row goes on after the empty ratio";
    }
    // A column with no values at all cannot be contoured, so it gets the same note as a column
    // with too few points.
    EXPECT_THAT(out.printed, HasSubstr("No contour sheet for column K(kN_m2_m): "));
}

TEST_F(OutputTask, UnloadedPilesLeaveKzEmpty) {
    build_model(server.port(), {.piles = {{5, 5}, {25, 6}, {15, 15}}, .sigz = 0.0, .raft_gamma = 0.0});
    Outcome out = run();
    ASSERT_EQ(out.error, "");
    auto sheet = xlsx::Workbook::open("output.xlsx").sheet(0);
    // The three piles fill rows 2 to 4. Column 7 is Kz_avg, and column 8 after it must still hold
    // a number.
    for (std::size_t row = 2; row <= 4; ++row) {
        EXPECT_TRUE(sheet.cell(row, 7).is_empty());
        EXPECT_TRUE(sheet.cell(row, 8).is_number());
    }
}

TEST_F(OutputTask, UnwritableWorkbookNamesTheFileAndTheReason) {
    build_model(server.port(), {});
    // A folder of the same name blocks the file. Unlike a read-only permission, this also stops a
    // privileged user.
    fs::create_directory("output.xlsx");
    Outcome out = run();
    EXPECT_EQ(out.error, "Cannot write output.xlsx: Is a directory");
}

// Its images go first, to the same folder: their failure names the workbook too.
TEST_F(OutputTask, UnwritableImageNamesTheWorkbookTheImageAndTheReason) {
    build_model(server.port(), {});
    // Only the image's name is blocked here; output.xlsx itself could be written, so the error has
    // to come from the image.
    fs::create_directory("contour_plot_Uz.png");
    Outcome out = run();
#ifdef _WIN32
    // Windows refuses to open a folder for writing as access denied.
    const char* reason = "Permission denied";
#else
    const char* reason = "Is a directory";
#endif
    EXPECT_EQ(out.error, std::string("Cannot write output.xlsx: the image contour_plot_Uz.png cannot be written: ") + reason);
    EXPECT_FALSE(fs::exists("output.xlsx"));
}

TEST_F(OutputTask, PhaseNotCalculatedHasNoResults) {
    // The phase has its name but no results, so the run gets past the name search and fails on the
    // missing calculation.
    build_model(server.port(), {.piles = {{5, 5}, {25, 6}, {15, 15}}, .calculate = false});
    Outcome out = run();
    EXPECT_THAT(out.error, HasSubstr("has not been calculated"));
    EXPECT_FALSE(fs::exists("output.xlsx"));
}

// Each phase of the name is processed at its own position; the second
// removal of a drawn image finds it gone, after the save.
TEST_F(OutputTask, TwoPhasesOfTheNameEachProcessed) {
    build_model(server.port(), {.piles = {{5, 5}, {25, 6}, {15, 15}}, .phases_named = 2});
    Outcome out = run();
    EXPECT_THAT(out.error, HasSubstr("Cannot delete contour_plot_N.png"));
    // The name is printed once for each matching phase, which shows that the second one was
    // processed as well.
    EXPECT_THAT(out.printed, HasSubstr("Etabs_model_installed\nEtabs_model_installed\n"));
    auto book = xlsx::Workbook::open("output.xlsx");
    EXPECT_EQ(book.sheet_names().size(), 8u);
    // Both phases draw onto the same contour sheet, so its drawing holds two pictures while the
    // book still has eight sheets.
    EXPECT_EQ(count_of(zip_part("output.xlsx", "xl/drawings/drawing1.xml"), "<xdr:pic>"), 2u);
}

// Output refuses what it cannot answer with a message naming the call, and
// nothing once it is closed.
TEST_F(OutputTask, OutputServerRefusals) {
    build_model(server.port(), {.piles = {{5, 5}, {25, 6}, {15, 15}}});
    auto [s_o, g_o] = output();
    Value phase = g_o.attr("Phases")[-1];
    Value pile = g_o.attr("EmbeddedBeams")[0];
    Value n = g_o.attr("ResultTypes").attr("EmbeddedBeam").attr("N");
    Value uz = g_o.attr("ResultTypes").attr("Soil").attr("Uz");
    // Runs the call and returns the error text. A call that goes through gives "no refusal", which
    // matches no expected text, so the test fails instead of passing silently.
    auto refusal = [&](auto call) {
        try {
            call();
        } catch (const halvora::tervano::TervanoError& e) {
            return std::string(e.what());
        }
        return std::string("no refusal");
    };
    struct Case {
        std::function<void()> call;
        const char* says;
    };
    // Every case calls through handles of the open connection, so the list has to run before the
    // close below; after it, calls are refused for another reason.
    const Case cases[] = {
        {[&] { g_o.call("getresults", {phase, phase, n, "node"}); }, "getresults: argument 1 must be an object of type EmbeddedBeam"},
        {[&] { g_o.call("getresults", {pile, phase, uz, "node"}); }, "must be a result type of ResultTypes.EmbeddedBeam"},
        {[&] { g_o.call("getresults", {pile, phase, n}); }, "getresults takes 4 arguments"},
        {[&] { g_o.call("getsingleresult", {phase, n, Value::point(1, 2, -3), true}); }, "soil, interface or plate"},
        {[&] { g_o.call("getsingleresult", {phase, uz, Value::list({1.0, 2.0}), true}); }, "(x, y, z)"},
        {[&] { g_o.call("getsingleresult", {phase, uz, Value::point(1, 2, -3)}); },
         "getsingleresult takes 4 arguments (phase, result type, (x, y, z), a truth value), got 3"},
        {[&] { g_o.call("close", {phase}); }, "close takes no arguments, got 1"},
        {[&] { g_o.call("getcurve", {}); }, "TERVANO Output has no command 'getcurve'"},
        {[&] { pile.call("getresults", {}); }, "has no command 'getresults' on TERVANO Output"},
        {[&] { g_o.attr("ResultTypes").attr("Soil").attr("M11"); }, "ResultTypes.Soil has no result type 'M11'"},
        {[&] { g_o.attr("Points"); }, "TERVANO Output has no property 'Points'"},
        {[&] { pile.set("Name", "Q"); }, "read only"},
    };
    for (const auto& c : cases) EXPECT_THAT(refusal(c.call), HasSubstr(c.says));
    auto [s_i, g_i] = halvora::tervano::new_server("127.0.0.1", server.port(), kPassword);
    // The view belongs to Input and takes a phase; a plate is refused with a message that names
    // the expected type.
    EXPECT_THAT(refusal([&] { g_i.call("view", {g_i.attr("Plates")[0]}); }), HasSubstr("Phase"));
    g_o.call("close");
    // Refused while the closed server stops, and no server at all after.
    EXPECT_THAT(refusal([&] { g_o.attr("Phases"); }),
                AnyOf(HasSubstr("was closed"), HasSubstr("No TERVANO scripting server is listening"),
                      HasSubstr("the server closed the connection")));
}

// Runs that close their Output never use up the stand-in's Output windows.
TEST_F(OutputTask, ClosedOutputsDoNotCountTowardTheLimit) {
    build_model(server.port(), {});
    auto [s_i, g_i] = halvora::tervano::new_server("127.0.0.1", server.port(), kPassword);
    g_i.call("gotostages");
    // Each pass closes its Output before the next view, so this test holds no more than one open
    // at a time.
    for (int k = 0; k < 70; ++k) {
        auto port = g_i.call("view", {g_i.attr("Phases")[-1]}).as_int();
        auto [s_o, g_o] = halvora::tervano::new_server("127.0.0.1", static_cast<std::uint16_t>(port), kPassword);
        // The assertion ends the test at the first failing pass and reports its number.
        ASSERT_NO_THROW(g_o.call("close")) << "view " << k;
    }
}

TEST_F(OutputTask, EmptyInputHandleFailsAtTheView) {
    // The handle is global and could still hold a connection from an earlier test, so it is
    // emptied to make the failed connection show.
    halvora::tervano::g_i = {};
    RecordingWindow w;
    // This server expects a different password from the one the task sends, so the connection is
    // refused although a server is listening.
    StandIn other{"another password"};
    halvora::tervano::InputEndpoint e;
    e.port = other.port();
    ::testing::internal::CaptureStdout();
    // The connection error is printed, not just thrown: the text is checked below, and the
    // exception ends the run.
    EXPECT_ANY_THROW(halvora::results::get_your_output(e, {}, kPassword, kBase, kBounds, w));
    std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(printed, HasSubstr("Error connecting to TERVANO: "));
}

}  // namespace
}  // namespace results_test
