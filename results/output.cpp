// The results task: the Output connection, the pile and raft tables, the save.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "results/results.h"
#include "results/table_rules.h"
#include "results/workbook.h"
#include "text/number.h"

namespace halvora::results {
namespace {

using tervano::Value;

// The phase loop compares whole strings with ==, so a phase whose name differs even in case or by
// one space does not match and the run ends with the error that quotes this name.
constexpr const char* kPhaseName = "Etabs_model_installed";
constexpr const char* kWorkbookName = "output.xlsx";

// A TERVANO value as a cell, kind kept: whole numbers stay whole.
Cell cell_of(const Value& v) {
    // Keeping the kind matters because the tables pass original values here, not the doubles used
    // for comparing: an integer 5 stays the integer 5. A boolean has no branch of its own in the
    // cell and becomes 1 or 0; a kind not listed is stored as its printed form.
    switch (v.kind()) {
        case Value::Kind::none: return {};
        case Value::Kind::boolean: return Cell(std::int64_t{v.as_bool() ? 1 : 0});
        case Value::Kind::integer: return Cell(v.as_int());
        case Value::Kind::real: return Cell(v.as_number());
        case Value::Kind::text: return Cell(v.as_text());
        default: return Cell(v.repr());
    }
}

// Used for pile and phase names. Text comes back through as_text rather than repr because the
// result is compared with kPhaseName, where any added quoting would prevent a match.
std::string text_of(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::text: return v.as_text();
        case Value::Kind::integer: return std::to_string(v.as_int());
        case Value::Kind::real: return text::format_number(v.as_number());
        default: return v.repr();
    }
}

// ['InitialPhase', 'Etabs_model_installed']
std::string list_text(const std::vector<std::string>& names) {
    std::string out = "[";
    for (std::size_t k = 0; k < names.size(); ++k) out += (k ? ", '" : "'") + names[k] + "'";
    return out + "]";
}

// Order and length are kept, so an index found in the result, such as Extreme::index, also
// addresses the list of values it came from.
std::vector<double> numbers(const std::vector<Value>& values) {
    std::vector<double> out;
    out.reserve(values.size());
    for (const auto& v : values) out.push_back(v.as_number());
    return out;
}

// State shared by one run's table and contour steps. It is filled positionally where it is
// created, so a change in member order must be repeated there. The window is held by reference and
// must outlive the Run.
struct Run {
    tervano::TervanoGlobal g_o;
    tervano::TervanoCollection Phases;
    // Index of the phase now being visited; phase() depends on it being in step with the loop over
    // the phase names.
    std::int64_t phase_count = 0;
    Workbook wb;
    std::vector<std::string> image_paths;
    Window& window;

    Value phase() const { return Phases[phase_count]; }
    // Walks the attributes by name: ("Soil", "Uz") reads ResultTypes, then Soil, then Uz.
    Value result_type(const char* group, const char* quantity) const {
        return g_o.attr("ResultTypes").attr(group).attr(quantity);
    }

    // A column that cannot be contoured gets a note instead of ending the run,
    // so the table and the other sheets are still saved.
    void contour(const Sheet& sheet, int col0) {
        // The path is stored only once draw_contours has returned, so a skipped column leaves
        // nothing to delete later. An image that cannot be written is treated differently from a
        // column that cannot be contoured: its error leaves this method and ends the run before
        // the workbook is saved.
        try {
            image_paths.push_back(draw_contours(wb, sheet, col0));
        } catch (const ContourError& e) {
            // Row 1 holds the headers, so the note names the column by its heading.
            print_line("No contour sheet for column " + sheet.cell(1, static_cast<std::size_t>(col0)).text() + ": " +
                       e.what());
        } catch (const ImageWriteError& e) {
            // The images go where the workbook goes: name the file the user waits for.
            throw std::runtime_error(std::string("Cannot write ") + kWorkbookName + ": " + e.what());
        }
    }
};

// Writes one row per pile, reducing each list of node results to first-node values, extremes with
// their depths, and an average stiffness. Contours are drawn after the last row, since they read
// the finished sheet. Piles must not be empty; the caller takes the raft table in that case.
void pile_table(Run& run, const std::vector<Value>& Piles) {
    static const char* const headers[] = {"Pile_Name", "X",       "Y",      "N",       "N_loc", "Uz", "Kz_avg",
                                          "M2_max",    "M2z_loc", "M3_max", "M3z_loc", "Q12",   "Q13"};
    // This order must match the enum below, which indexes both the names and the result lists r. A
    // quantity added to one needs the same place in the other, and the array size and loop bound
    // of 12 changed too.
    static const char* const quantities[] = {"X", "Y", "Z", "N", "Q12", "Q13", "M1", "M2", "M3", "Ux", "Uy", "Uz"};
    enum { X, Y, Z, N, Q12, Q13, M1, M2, M3, Ux, Uy, Uz };
    const std::size_t nPiles = Piles.size();
    Sheet& sheet = run.wb.sheet("piles");
    for (std::size_t c = 0; c < 13; ++c) sheet.write(1, c + 1, headers[c]);
    update_progress(run.window, "Retrieving the output...", 0);
    for (std::size_t pile_count = 0; pile_count < nPiles; ++pile_count) {
        std::vector<Value> r[12];
        for (int q = 0; q < 12; ++q)
            r[q] = run.g_o.call("getresults", {Piles[pile_count], run.phase(), run.result_type("EmbeddedBeam", quantities[q]),
                                               "node"})
                       .as_list();
        // These five lists have their first or indexed value read without another check. N, M2 and
        // M3 need none here because extreme_of rejects an empty list, and depth_of rejects a Z
        // list that is too short.
        for (int q : {X, Y, Uz, Q12, Q13})
            if (r[q].empty()) throw std::runtime_error(std::string("getresults gave no ") + quantities[q] + " values for a pile");
        // The doubles serve only to find the node; the cells below take the original value at that
        // index, so its sign and number kind are kept.
        Extreme n = extreme_of(numbers(r[N])), m2 = extreme_of(numbers(r[M2])), m3 = extreme_of(numbers(r[M3]));
        const auto z = numbers(r[Z]);
        // Each extreme has its own node, so the three depths usually differ although all are
        // measured from the same first node.
        double Nz = depth_of(z, n.index), M2z = depth_of(z, m2.index), M3z = depth_of(z, m3.index);
        // A pile that did not settle has no stiffness to report: an empty cell.
        auto kz = kz_avg(numbers(r[N]), numbers(r[Uz]));
        Cell Kz = kz ? Cell(*kz) : Cell();

        // Row 1 is the header and rows count from 1, so pile 0 goes to row 2.
        const std::size_t row = pile_count + 2;
        sheet.write(row, 1, text_of(Piles[pile_count].attr("Name").attr("value")));
        // The order follows the headers from the second one on: cells[0] is X in column 2, and
        // cells[11] is Q13 in column 13.
        const Cell cells[] = {cell_of(r[X][0]), cell_of(r[Y][0]), cell_of(r[N][n.index]), Cell(Nz),
                              cell_of(r[Uz][0]), Kz,              cell_of(r[M2][m2.index]), Cell(M2z),
                              cell_of(r[M3][m3.index]), Cell(M3z),       cell_of(r[Q12][0]), cell_of(r[Q13][0])};
        for (std::size_t c = 0; c < 12; ++c) sheet.write(row, c + 2, cells[c]);
        update_progress(run.window, "Retrieving the output...", progress_of(pile_count + 1, nPiles));
    }
    // Columns count from 1: N, Uz, Kz_avg, M2_max, M3_max, Q12 and Q13. The depth columns 5, 9 and
    // 11 are left out.
    for (int c : {4, 6, 7, 8, 10, 12, 13}) run.contour(sheet, c);
    update_progress(run.window, "Retrieving the output...Done!", 100);
}

// The level arrives either as a whole number or as text. Text that does not parse stops the run
// instead of placing the query points at a wrong height.
double level_of(const etabs::BottomLevel& bottom_etabs) {
    if (const auto* n = std::get_if<std::int64_t>(&bottom_etabs)) return static_cast<double>(*n);
    const std::string& text = std::get<std::string>(bottom_etabs);
    if (auto v = text::parse_number(text)) return *v;
    throw std::runtime_error("The base level '" + text + "' read from the ETABS file is not a number");
}

// Samples single results on a 9 by 9 grid inside the plan bounds, one row per point. The bounds
// are read in the order xmin, xmax, ymin, ymax.
void raft_table(Run& run, const etabs::BottomLevel& bottom_etabs, const etabs::PlanBounds& bottom_bounds) {
    print_line("No piles found");
    Sheet& sheet = run.wb.sheet("raft");
    static const char* const headers[] = {"Point_No", "X", "Y", "Uz", "Nstress", "K(kN_m2_m)", "M11", "M22"};
    for (std::size_t c = 0; c < 8; ++c) sheet.write(1, c + 1, headers[c]);
    update_progress(run.window, "Retrieving the output...", 0);
    const double xmin = bottom_bounds[0], xmax = bottom_bounds[1], ymin = bottom_bounds[2], ymax = bottom_bounds[3];
    std::size_t k = 0;
    for (int ix = 1; ix <= 9; ++ix) {
        for (int iy = 1; iy <= 9; ++iy) {
            // The tenths run from 1 to 9, so no point lies on the edge: bounds 0 and 20 give x =
            // 2, 4, up to 18.
            const double xc = xmin + ix * (xmax - xmin) / 10;
            const double yc = ymin + iy * (ymax - ymin) / 10;
            const Value xyz = Value::point(xc, yc, level_of(bottom_etabs));
            auto query = [&](const char* group, const char* quantity) {
                return run.g_o.call("getsingleresult", {run.phase(), run.result_type(group, quantity), xyz, true});
            };
            Value uz = query("Soil", "Uz");
            Value nstress = query("Interface", "InterfaceEffectiveNormalStress");
            Value m11 = query("Plate", "M11");
            Value m22 = query("Plate", "M22");
            // k counts points with y running fastest: ix = 2, iy = 1 is the tenth point, so k = 9,
            // the row is 11 and Point_No is 10.
            const std::size_t row = k + 2;
            sheet.write(row, 1, static_cast<std::int64_t>(k + 1));
            sheet.write(row, 2, xc);
            sheet.write(row, 3, yc);
            sheet.write(row, 4, cell_of(uz));
            sheet.write(row, 5, cell_of(nstress));
            // No settlement, no subgrade modulus: an empty cell.
            double divisor = uz.as_number();
            // The divisor keeps its sign here, unlike in kz_avg: a stress of -50 over a Uz of -0.5
            // gives 100.
            sheet.write(row, 6, divisor == 0 ? Cell() : Cell(nstress.as_number() / divisor));
            sheet.write(row, 7, cell_of(m11));
            sheet.write(row, 8, cell_of(m22));
            ++k;
            update_progress(run.window, "Retrieving the output...", progress_of(k, 81));
        }
    }
    update_progress(run.window, "Retrieving the output...Done!", 100);
    for (int c = 4; c <= 8; ++c) run.contour(sheet, c);
}

// The range is checked on the wide integer before the cast, which would otherwise wrap: 65537
// would turn into port 1.
std::uint16_t port_of(const Value& v) {
    if (v.kind() != Value::Kind::integer || v.as_int() <= 0 || v.as_int() > 65535)
        throw std::runtime_error("TERVANO Input's view gave no port of an Output server: " + v.repr());
    return static_cast<std::uint16_t>(v.as_int());
}

}  // namespace

Extreme extreme_of(const std::vector<double>& values) {
    if (values.empty()) throw std::runtime_error("getresults gave no node values for a pile");
    Extreme e{0, values[0]};
    // The strict comparison keeps the first of equal magnitudes: {3, -5, 5} gives index 1 and
    // value -5.
    for (std::size_t k = 1; k < values.size(); ++k)
        if (std::fabs(values[k]) > std::fabs(e.value)) e = {k, values[k]};
    return e;
}

double depth_of(const std::vector<double>& z, std::size_t index) {
    // Passing this check also proves z has a first element, so z[0] is valid. With z = {-2, -5,
    // -9} and index 2 the result is 7.
    if (index >= z.size())
        throw std::runtime_error("the Z results of a pile are shorter than the node of one of its extremes");
    return std::fabs(z[index] - z[0]);
}

// The absolute value is taken of the sum, not of each term, so displacements of opposite sign
// cancel first. N of {-100, -200} with Uz of {-1, -2} gives -300 / 3 = -100.
std::optional<double> kz_avg(const std::vector<double>& n, const std::vector<double>& uz) {
    double num = 0, den = 0;
    for (double v : n) num += v;
    for (double v : uz) den += v;
    if (den == 0) return std::nullopt;
    return num / std::fabs(den);
}

// Multiplying as doubles avoids integer division: 2 of 81 gives 2.46 and so 2, while 81 of 81
// gives 100. total must not be zero; both tables call this only after at least one item.
int progress_of(std::size_t done, std::size_t total) {
    return static_cast<int>(std::trunc(100.0 * static_cast<double>(done) / static_cast<double>(total)));
}

void get_tervano_output(const tervano::InputEndpoint& input, const std::any&, const std::string& password,
                        const etabs::BottomLevel& bottom_etabs, const etabs::PlanBounds& bottom_bounds, Window& window) {
    update_progress(window, "Opening the TERVANO output window...", 0);
    auto& g_i = tervano::g_i;
    const Value phase = g_i.attr("Phases")[-1];
    // The view call on Input answers with the port of the Output server, which the next line needs
    // to connect.
    const std::uint16_t output_port = port_of(g_i.call("view", {phase}));
    auto [s_o, g_o] = tervano::new_server(input.host, output_port, password, input.options);
    update_progress(window, "Opening the TERVANO output window...Done!", 100);

    Run run{g_o, {}, 0, {}, {}, window};
    const std::string file_name = kWorkbookName;
    if (run.wb.has_sheet("Sheet")) run.wb.remove_sheet("Sheet");

    // Must be set before a table is built, because phase() indexes this collection.
    run.Phases = g_o.attr("Phases").as_collection();
    std::vector<std::string> Phase_names;
    const Value names = g_o.attr("Phases").attr("Name").attr("value");
    for (const auto& name : names.as_list()) Phase_names.push_back(text_of(name));
    print_line(list_text(Phase_names));

    bool found = false;
    for (const auto& phase_name : Phase_names) {
        print_line(phase_name);
        if (phase_name == kPhaseName) {
            found = true;
            std::vector<Value> Piles;
            try {
                Piles = g_o.attr("EmbeddedBeams").items();
            } catch (...) {
                Piles.clear();  // a model without piles: the raft table
            }
            // An empty list, whether returned or set in the handler above, selects the raft table,
            // so one run fills either the piles sheet or the raft sheet for a phase.
            if (!Piles.empty()) pile_table(run, Piles);
            else raft_table(run, bottom_etabs, bottom_bounds);
        }
        // Advances for phases that do not match as well; otherwise phase() would point at the
        // wrong phase once the name is found.
        ++run.phase_count;
    }
    // Without it there is nothing to save; say which stage names the phase.
    if (!found)
        throw std::runtime_error(std::string("No phase of TERVANO Output is named \"") + kPhaseName +
                                 "\"; the stage \"Activate Floor Loads\" (activate_floor_loads) gives the "
                                 "construction phase that name, so run it before getting the output");

    // Reached only when the phase was found, so a run without results writes no workbook.
    run.wb.save(file_name);
    g_o.call("close");
    update_progress(window, "Drawing the contours...Done!", 100);
    // The workbook is already saved here, so a failed deletion is reported without losing the
    // tables. Each path must be listed once, as removing the same file a second time would fail.
    for (const auto& image_path : run.image_paths)
        if (std::remove(image_path.c_str()) != 0)
            throw std::runtime_error("Cannot delete " + image_path + ": " + std::strerror(errno));
}

void get_tervano_output(const std::any& phase1_s, const std::string& password, const etabs::BottomLevel& bottom_etabs,
                        const etabs::PlanBounds& bottom_bounds, Window& window) {
    get_tervano_output(tervano::InputEndpoint{}, phase1_s, password, bottom_etabs, bottom_bounds, window);
}

void get_your_output(const tervano::InputEndpoint& input, const std::any& phase1_s, const std::string& password,
                     const etabs::BottomLevel& bottom_etabs, const etabs::PlanBounds& bottom_bounds, Window& window) {
    // The reconnect comes first because the next call reads the phases through the shared
    // tervano::g_i. Both calls get the same endpoint, so Output is sought on the host that Input
    // was reached on.
    tervano::connect_tervano(input, password, window);
    get_tervano_output(input, phase1_s, password, bottom_etabs, bottom_bounds, window);
}

void get_your_output(const std::any& phase1_s, const std::string& password, const etabs::BottomLevel& bottom_etabs,
                     const etabs::PlanBounds& bottom_bounds, Window& window) {
    get_your_output(tervano::InputEndpoint{}, phase1_s, password, bottom_etabs, bottom_bounds, window);
}

}  // namespace halvora::results
