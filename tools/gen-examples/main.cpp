// gen-examples DIR: writes DIR/tower.e2k, a small ETABS text model (a
// basement of three storey heights down to the raft at -14.7, two storeys
// above ground,
// columns, beams, floors, basement walls, one opening, line and area loads and
// the load case "TERVANO"), and DIR/ground.xlsx, its ground workbook (nine
// piles under the columns, three soil layers of the types MC, HS and HS Small
// with their soil rows). The output is the same on every run.
#include <xlsxwriter.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

namespace {

// Top storey first, as ETABS writes them; the last one is the base.
struct Storey {
    const char* name;
    const char* keyword;
    double number;
};
constexpr Storey kStoreys[] = {{"ROOF", "HEIGHT", 3.5}, {"L1", "HEIGHT", 3.5}, {"GF", "HEIGHT", 4.9},
                               {"B1", "HEIGHT", 4.9},   {"B2", "HEIGHT", 4.9}, {"BASE", "ELEV", -14.7}};
constexpr const char* kAbove[] = {"ROOF", "L1", "GF", "B1", "B2"};  // every storey but the base
constexpr const char* kBasement[] = {"GF", "B1", "B2"};             // walls from the raft up to ground level
constexpr const char* kUpper[] = {"ROOF", "L1"};

constexpr double kGrid[] = {0.0, 8.0, 16.0};

std::string e2k() {
    std::string out;
    auto line = [&](const std::string& s) { out += s + "\n"; };
    line(R"($ File C:\Projects\Harbour Tower\tower.e2k saved 14/03/2025 10:12:40)");
    line("");
    line("$ PROGRAM INFORMATION");
    line(R"(  PROGRAM  "ETABS"  VERSION "20.3.0")");
    line("");
    line("$ CONTROLS");
    line(R"(  UNITS  "KN"  "M"  "C")");
    line(R"(  TITLE1  "Harbour Tower - foundation check")");
    line("");
    line("$ STORIES - IN SEQUENCE FROM TOP");
    for (const auto& s : kStoreys) line(fmt::format(R"(  STORY "{}"  {} {})", s.name, s.keyword, s.number));
    line("");
    line("$ GRIDS");
    line(R"(  GRIDSYSTEM "G1"  TYPE "CARTESIAN"  BUBBLESIZE 1.25)");
    const char* labels[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i)
        line(fmt::format(R"(  GRID "G1"  LABEL "{}"  DIR "X"  COORD {}  VISIBLE "Yes"  BUBBLELOC "End")", labels[i], kGrid[i]));
    for (int i = 0; i < 3; ++i)
        line(fmt::format(R"(  GRID "G1"  LABEL "{}"  DIR "Y"  COORD {}  VISIBLE "Yes"  BUBBLELOC "Start")", i + 1, kGrid[i]));
    line("");
    line("$ MATERIAL PROPERTIES");
    line(R"(  MATERIAL  "C35"    TYPE "Concrete"    GRADE "C35/45"    WEIGHTPERVOLUME 25)");
    line(R"(  MATERIAL  "C35"    SYMTYPE "Isotropic"  E 34000000  U 0.2  A 1E-05)");
    line(R"(  MATERIAL  "C35"    FC 35000)");
    line(R"(  MATERIAL  "C70"    TYPE "Concrete"    GRADE "C70/85"    WEIGHTPERVOLUME 25)");
    line(R"(  MATERIAL  "C70"    SYMTYPE "Isotropic"  E 41000000  U 0.2  A 1E-05)");
    line(R"(  MATERIAL  "C70"    FC 70000)");
    line("");
    line("$ FRAME SECTIONS");
    line(R"(  FRAMESECTION  "C600x600"  MATERIAL "C35"  SHAPE "Concrete Rectangular"  D 0.6 B 0.6 )");
    line(R"(  FRAMESECTION  "B400x700"  MATERIAL "C35"  SHAPE "Concrete Rectangular"  D 0.7 B 0.4 )");
    line(R"(  FRAMESECTION  "B400x700"  JMOD 0.35 I2MOD 0.35 I3MOD 0.35)");
    line("");
    line("$ SLAB PROPERTIES");
    line(R"(  SHELLPROP  "F250"  PROPTYPE  "Slab"  MATERIAL "C35"  MODELINGTYPE "ShellThin"  SLABTYPE "Slab"  SLABTHICKNESS 0.25)");
    line(R"(  SHELLPROP  "RAFT1200"  PROPTYPE  "Slab"  MATERIAL "C35"  MODELINGTYPE "ShellThick"  SLABTYPE "Mat"  SLABTHICKNESS 1.2)");
    line(R"(  SHELLPROP  "F250"  M11MOD 0.25  M22MOD 0.25  M12MOD 0.25)");
    line("");
    line("$ WALL PROPERTIES");
    line(R"(  SHELLPROP  "W400"  PROPTYPE  "Wall"  MATERIAL "C35"  MODELINGTYPE "ShellThin"  WALLTHICKNESS 0.4)");
    line("");
    line("$ POINT COORDINATES");
    int label = 1;
    for (double y : kGrid)
        for (double x : kGrid) line(fmt::format(R"(  POINT "{}"  {} {})", label++, x, y));
    // Corners of the stair opening in the north-east bay.
    for (auto [x, y] : {std::pair{10.5, 10.5}, {13.5, 10.5}, {13.5, 13.5}, {10.5, 13.5}})
        line(fmt::format(R"(  POINT "{}"  {} {})", label++, x, y));
    line("");
    line("$ LINE CONNECTIVITIES");
    for (int p = 1; p <= 9; ++p) line(fmt::format(R"(  LINE  "C{}"  COLUMN  "{}"  "{}"  1)", p, p, p));
    std::vector<std::pair<int, int>> beams;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) beams.push_back({r * 3 + c + 1, r * 3 + c + 2});  // along x
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 2; ++r) beams.push_back({r * 3 + c + 1, r * 3 + c + 4});  // along y
    for (std::size_t b = 0; b < beams.size(); ++b)
        line(fmt::format(R"(  LINE  "B{}"  BEAM  "{}"  "{}"  0)", b + 1, beams[b].first, beams[b].second));
    line("");
    line("$ AREA CONNECTIVITIES");
    const int floors[4][4] = {{1, 2, 5, 4}, {2, 3, 6, 5}, {4, 5, 8, 7}, {5, 6, 9, 8}};
    for (int f = 0; f < 4; ++f)
        line(fmt::format(R"(  AREA "F{}"  FLOOR  4  "{}"  "{}"  "{}"  "{}"  0  0  0  0)", f + 1, floors[f][0],
                         floors[f][1], floors[f][2], floors[f][3]));
    line(R"(  AREA "F5"  FLOOR  4  "10"  "11"  "12"  "13"  0  0  0  0)");
    const int walls[8][2] = {{1, 2}, {2, 3}, {3, 6}, {6, 9}, {9, 8}, {8, 7}, {7, 4}, {4, 1}};
    for (int w = 0; w < 8; ++w)
        line(fmt::format(R"(  AREA "W{}"  PANEL  4  "{}"  "{}"  "{}"  "{}"  1  1  0  0)", w + 1, walls[w][0], walls[w][1],
                         walls[w][1], walls[w][0]));
    line("");
    line("$ LINE ASSIGNS");
    for (const char* s : kAbove) {
        for (int p = 1; p <= 9; ++p)
            line(fmt::format(R"(  LINEASSIGN  "C{}"  "{}"  SECTION "C600x600"  MINNUMSTA 3 MESHATINTERSECTIONS "Yes")", p, s));
        for (std::size_t b = 0; b < beams.size(); ++b)
            line(fmt::format(R"(  LINEASSIGN  "B{}"  "{}"  SECTION "B400x700"  MINNUMSTA 3 MESHATINTERSECTIONS "Yes")", b + 1, s));
    }
    line("");
    line("$ AREA ASSIGNS");
    for (int f = 1; f <= 4; ++f) line(fmt::format(R"(  AREAASSIGN  "F{}"  "BASE"  SECTION "RAFT1200"  DIAPH "D1")", f));
    for (const char* s : kAbove) {
        for (int f = 1; f <= 4; ++f) line(fmt::format(R"(  AREAASSIGN  "F{}"  "{}"  SECTION "F250"  DIAPH "D1")", f, s));
        line(fmt::format(R"(  AREAASSIGN  "F5"  "{}"  SECTION "F250")", s));
        line(fmt::format(R"(  AREAASSIGN  "F5"  "{}"  OPENING "Yes")", s));
    }
    for (const char* s : kBasement)
        for (int w = 1; w <= 8; ++w) line(fmt::format(R"(  AREAASSIGN  "W{}"  "{}"  SECTION "W400"  PIER "P{}")", w, s, w));
    line("");
    line("$ LOAD PATTERNS");
    line(R"(  LOADPATTERN "DEAD"  TYPE  "Dead"  SELFWEIGHT  1)");
    line(R"(  LOADPATTERN "SDL"  TYPE  "Super Dead"  SELFWEIGHT  0)");
    line(R"(  LOADPATTERN "LIVE"  TYPE  "Live"  SELFWEIGHT  0)");
    line("");
    line("$ POINT OBJECT LOADS");
    line(R"(  POINTLOAD  "5"  "ROOF"  TYPE "FORCE"  LC "LIVE"    FZ -45)");
    line("");
    line("$ FRAME OBJECT LOADS");
    // Facade on the perimeter beams of the storeys above ground.
    const int perimeter[] = {1, 2, 5, 6, 7, 8, 11, 12};
    for (const char* s : kUpper)
        for (int b : perimeter)
            line(fmt::format(R"(  LINELOAD  "B{}"  "{}"  TYPE "UNIFF"  DIR "GRAV"  LC "SDL"  FVAL 6.5)", b, s));
    line("");
    line("$ SHELL OBJECT LOADS");
    for (const char* s : kAbove) {
        bool parking = std::string(s)[0] == 'B';  // the two basement decks
        for (int f = 1; f <= 4; ++f) {
            line(fmt::format(R"(  AREALOAD  "F{}"  "{}"  TYPE "UNIFF"  DIR "GRAV"  LC "SDL"  FVAL 1.5)", f, s));
            line(fmt::format(R"(  AREALOAD  "F{}"  "{}"  TYPE "UNIFF"  DIR "GRAV"  LC "LIVE"  FVAL {})", f, s,
                             parking ? "2.5" : "3"));
        }
    }
    line("");
    line("$ LOAD CASES");
    for (const char* p : {"DEAD", "SDL", "LIVE"}) {
        line(fmt::format(R"(  LOADCASE "{}"  TYPE  "Linear Static"  INITCOND  "PRESET")", p));
        line(fmt::format(R"(  LOADCASE "{}"  LOADPAT  "{}"  SF  1)", p, p));
    }
    line(R"(  LOADCASE "TERVANO"  TYPE  "Linear Static"  INITCOND  "PRESET")");
    line(R"(  LOADCASE "TERVANO"  LOADPAT  "DEAD"  SF  1)");
    line(R"(  LOADCASE "TERVANO"  LOADPAT  "SDL"  SF  1)");
    line(R"(  LOADCASE "TERVANO"  LOADPAT  "LIVE"  SF  1)");
    line("");
    line("$ END OF MODEL FILE");
    return out;
}

using Cell = std::variant<std::monostate, double, std::string>;
using Rows = std::vector<std::vector<Cell>>;

void write_sheet(lxw_workbook* wb, const char* name, const Rows& rows, lxw_format* head) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, name);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            auto row = static_cast<lxw_row_t>(r);
            auto col = static_cast<lxw_col_t>(c);
            lxw_format* f = r < 2 ? head : nullptr;
            if (const auto* d = std::get_if<double>(&rows[r][c])) worksheet_write_number(ws, row, col, *d, f);
            else if (const auto* s = std::get_if<std::string>(&rows[r][c])) worksheet_write_string(ws, row, col, s->c_str(), f);
        }
}

void ground(const std::filesystem::path& path) {
    lxw_workbook* wb = workbook_new(path.string().c_str());
    if (!wb) throw std::runtime_error("cannot create " + path.string());
    lxw_doc_properties props{};
    props.title = const_cast<char*>("Harbour Tower - ground model");
    props.created = 1735689600;  // fixed, so the file is the same on every run
    workbook_set_properties(wb, &props);
    lxw_format* head = workbook_add_format(wb);
    format_set_bold(head);

    using S = std::string;
    // Piles under the nine columns, heads at the raft underside.
    Rows piles = {{S("name"), S("group"), S("x1"), S("y1"), S("z1"), S("x2"), S("y2"), S("z2"), S("D"), S("Emod"),
                   S("gamma"), S("remark"), S("spare"), S("Fmax")}};
    int n = 1;
    for (double y : kGrid)
        for (double x : kGrid) {
            piles.push_back({S("P") + std::to_string(n++), S("G1"), x, y, -14.7, x, y, -34.7, 1.0, 30000000.0, 25.0,
                             S("bored"), Cell{}, 4500.0});
        }
    Rows layers = {{S("top"), S("bottom"), S("layer"), S("model"), S("model name"), S("GWT")},
                   {S("m"), S("m"), S("-"), S("-"), S("-"), S("m")},
                   {0.0, -6.0, S("Made ground"), S("MC"), S("Fill"), -2.5},
                   {-6.0, -22.0, S("Marine clay"), S("HS"), S("Clay"), Cell{}},
                   {-22.0, -50.0, S("Dense sand"), S("HS Small"), S("Sand"), Cell{}}};
    Rows soils = {{S("model_type"), S("model_name"), S("gamma_unsat"), S("gamma_sat"), S("inter_type"), S("Rinter"),
                   S("K0"), S("K0_value"), S("drainage"), S("phi"), S("psi"), S("C"), S("E50"), S("Eoed"), S("Eur"),
                   S("nu"), S("power_m"), S("Pref"), S("G0_ref"), S("gamma_0.7")},
                  {S("-"), S("-"), S("kN/m3"), S("kN/m3"), S("-"), S("-"), S("-"), S("-"), S("-"), S("deg"), S("deg"),
                   S("kPa"), S("MPa"), S("MPa"), S("MPa"), S("-"), S("-"), S("kPa"), S("MPa"), S("-")},
                  {S("MC"), S("Fill"), 17.0, 19.0, S("Manual"), 0.67, S("Automatic"), 0.5, 0.0, 28.0, 0.0, 2.0, 15.0,
                   15.0, 45.0, 0.3, 0.5, 100.0, 60.0, 0.0002},
                  {S("HS"), S("Clay"), 16.5, 17.5, S("Manual"), 0.6, S("Manual"), 0.62, 1.0, 24.0, 0.0, 8.0, 12.0,
                   9.0, 36.0, 0.2, 0.9, 100.0, 90.0, 0.00015},
                  {S("HS Small"), S("Sand"), 19.0, 21.0, S("Automatic"), 0.7, S("Automatic"), 0.45, 0.0, 36.0, 6.0,
                   0.5, 45.0, 45.0, 135.0, 0.2, 0.5, 100.0, 180.0, 0.0001}};
    write_sheet(wb, "embedded piles", piles, head);
    write_sheet(wb, "layer data", layers, head);
    write_sheet(wb, "soil parameters", soils, head);
    if (workbook_close(wb) != LXW_NO_ERROR) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: gen-examples DIR\n";
        return 1;
    }
    try {
        std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "tower.e2k", std::ios::binary) << e2k();
        ground(dir / "ground.xlsx");
    } catch (const std::exception& e) {
        std::cerr << "gen-examples: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
