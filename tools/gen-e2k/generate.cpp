/*
 * Writes a synthetic ETABS text model of a regular building whose size depends on the grid and
 * storey counts. write_model emits the sections one after another through Out, a buffered file
 * writer. Points, lines, floors and walls get names computed from their grid position or a running
 * count, and the name lists are kept so that later assignments and loads refer to objects already
 * written. Section, storey and load pattern names have to agree between sections in the same way.
 * The last step is close, which writes out the rest and gives the byte count.
 */
#include "tools/gen-e2k/generate.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "text/number.h"

namespace halvora::gen_e2k {
namespace {

// Buffered writer; the model is far larger than what should sit in memory.
class Out {
public:
    // Binary mode keeps each "\n" a single byte on every platform, so the count of bytes written
    // equals the file size.
    explicit Out(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "wb")) {
        if (!file_) throw std::runtime_error("cannot write '" + path + "': " + std::strerror(errno));
        buf_.reserve(1 << 20);
    }
    ~Out() {
        // The file is still open here only if close was not reached, as after an exception. Text
        // left in the buffer is then dropped, because flush could throw inside a destructor.
        if (file_) std::fclose(file_);
    }
    Out& operator<<(std::string_view s) {
        buf_ += s;
        // The check comes after the append, so the buffer may pass 1 MiB by the length of the last
        // piece.
        if (buf_.size() > (1 << 20)) flush();
        return *this;
    }
    Out& operator<<(long v) { return *this << std::string_view(std::to_string(v)); }
    Out& operator<<(int v) { return *this << static_cast<long>(v); }
    Out& num(double v) {
        // ETABS writes whole values without a point.
        std::string s = text::format_number(v);
        // Cuts only a trailing ".0": "13.0" becomes "13" and "0.0" becomes "0", while "6.5" stays
        // as it is.
        if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
        return *this << std::string_view(s);
    }
    std::uint64_t close() {
        flush();
        // The C library may still hold bytes of its own, so a full disk can show up only here.
        // fclose gives up the stream even when it fails, so file_ is cleared on both paths to keep
        // the destructor from closing it again.
        if (std::fclose(file_) != 0) {
            file_ = nullptr;
            throw std::runtime_error("cannot write '" + path_ + "'");
        }
        file_ = nullptr;
        return written_;
    }

private:
    void flush() {
        // An empty buffer passes, since zero bytes written equals zero asked for.
        if (std::fwrite(buf_.data(), 1, buf_.size(), file_) != buf_.size())
            throw std::runtime_error("cannot write '" + path_ + "': " + std::strerror(errno));
        written_ += buf_.size();
        buf_.clear();
    }
    std::string path_;
    std::FILE* file_;
    std::string buf_;
    std::uint64_t written_ = 0;
};

std::string storey_name(int s) { return s == 0 ? "BASE" : "STORY" + std::to_string(s); }

}  // namespace

// For a grid of n by n points there are 2n(n-1) beams, n*n columns, (n-1)*(n-1) floors and n-1
// walls. With n = 10 that is 180, 100, 81 and 9. Assignments repeat for every storey, so the file
// grows with storeys times n squared.
std::uint64_t write_model(const std::string& path, const Options& o) {
    const int n = o.grid;
    const double spacing = 6.5;
    Out out(path);
    out << "$ File D:\\Models\\generated.e2k saved 1/1/2026 12:00:00 PM\n\n"
        << "$ PROGRAM INFORMATION\n  PROGRAM  \"ETABS\"  VERSION \"20.3.0\"  \n\n"
        << "$ CONTROLS\n  UNITS  \"KN\"  \"M\"  \"C\"  \n  TITLE2  \"generated\"  \n\n";

    out << "$ STORIES - IN SEQUENCE FROM TOP\n";
    // Storeys run from the top down. The top one is the master that the others name, and STORY1 is
    // 4.5 high against 3.2 for the rest; a single storey is both master and 4.5 high.
    for (int s = o.storeys; s >= 1; --s) {
        out << "  STORY \"" << storey_name(s) << "\"  HEIGHT ";
        out.num(s == 1 ? 4.5 : 3.2);
        out << (s == o.storeys ? "  MASTERSTORY \"Yes\"  \n" : "  SIMILARTO \"" + storey_name(o.storeys) + "\"  \n");
    }
    out << "  STORY \"BASE\"  ELEV 0  \n\n$ GRIDS\n"
        << "  GRIDSYSTEM \"G1\"  TYPE \"CARTESIAN\"  BUBBLESIZE 1.25  \n";
    for (int axis = 0; axis < 2; ++axis)
        for (int i = 0; i < n; ++i) {
            out << "  GRID \"G1\"  LABEL \"" << (axis ? "Y" : "X") << (i + 1) << "\"  DIR \"" << (axis ? "Y" : "X")
                << "\"  COORD ";
            out.num(i * spacing);
            out << "  VISIBLE \"Yes\"  BUBBLELOC \"End\"  \n";
        }

    out << "\n$ MATERIAL PROPERTIES\n";
    const char* concretes[] = {"C30", "C35", "C40", "C70"};
    // Each concrete is spread over four records with the same name. The index supplies a digit of
    // E, so C40 at i = 2 gets E 3.2E+07 and FC 40000.
    for (int i = 0; i < 4; ++i) {
        out << "  MATERIAL  \"" << concretes[i] << "\"    TYPE \"Concrete\"    WEIGHTPERVOLUME 25\n"
            << "  MATERIAL  \"" << concretes[i] << "\"    SYMTYPE \"Isotropic\"  E 3." << i
            << "E+07  U 0.2  A 9.9E-06\n"
            << "  MATERIAL  \"" << concretes[i] << "\"    FC " << (30000 + 5000 * i) << "\n"
            << "  MATERIAL  \"" << concretes[i]
            << "\"    HYSTYPE \"Concrete\"  ENERGYDEGFACT 0  SSTYPE \"Simple\"  STRAINATFC 0.00221914  "
               "FINALSLOPE -0.1\n";
    }
    out << "  MATERIAL  \"A992Fy50\"    TYPE \"Steel\"    WEIGHTPERVOLUME 76.9729\n"
        << "  MATERIAL  \"A992Fy50\"    SYMTYPE \"Isotropic\"  E 1.999E+08  U 0.3  A 1.17E-05\n";

    out << "\n$ FRAME SECTIONS\n";
    for (int i = 0; i < 12; ++i) {
        // The name carries width and depth in hundredths: i = 0 gives B30X60 with D 0.6 and B 0.3,
        // i = 11 gives B85X170. The line assignments rebuild these names with the same formula, so
        // both places must change together.
        std::string name = "B" + std::to_string(30 + 5 * i) + "X" + std::to_string(60 + 10 * i);
        out << "  FRAMESECTION  \"" << name << "\"  MATERIAL \"C35\"  SHAPE \"Concrete Rectangular\"  D ";
        out.num((60 + 10 * i) / 100.0);
        out << "  B ";
        out.num((30 + 5 * i) / 100.0);
        out << "  NOTIONALUSERVALUE 0.1\n  FRAMESECTION  \"" << name << "\"  JMOD 0.35 I2MOD 0.35 I3MOD 0.35\n";
    }
    out << "  FRAMESECTION  \"C80\"  MATERIAL \"C40\"  SHAPE \"Concrete Circle\"  D 0.8\n"
        << "  FRAMESECTION  \"W24X55\"  MATERIAL \"A992Fy50\"  SHAPE \"W24X55\"  FILE \"AISC14\"\n";

    out << "\n$ SLAB PROPERTIES\n"
        << "  SHELLPROP  \"S200\"  PROPTYPE  \"Slab\"  MATERIAL \"C35\"  MODELINGTYPE \"ShellThin\"  SLABTYPE "
           "\"Slab\"  SLABTHICKNESS 0.2\n"
        << "  SHELLPROP  \"S200\"  M11MOD 0.25  M22MOD 0.25  M12MOD 0.25\n"
        << "\n$ WALL PROPERTIES\n"
        << "  SHELLPROP  \"W300\"  PROPTYPE  \"Wall\"  MATERIAL \"C40\"  MODELINGTYPE \"ShellThin\"  WALLTHICKNESS "
           "0.3\n";

    // Numbers points from 1, row by row: with n = 10, i = 3 and j = 2 give 24.
    auto point = [n](int i, int j) { return j * n + i + 1; };
    out << "\n$ POINT COORDINATES\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            out << "  POINT \"" << point(i, j) << "\"  ";
            // Rows are shifted by 0, 0.125 or 0.25 in turn, so the columns of points are not quite
            // straight. Point i = 1, j = 2 lies at x = 6.75, y = 3.
            out.num(i * spacing + (j % 3) * 0.125);
            out << "  ";
            out.num(j * spacing - 10.0);
            out << ((i + j) % 4 == 0 ? "  0.6 \n" : "  \n");
        }

    // Lines: x beams, y beams, columns; areas: one floor per cell and perimeter walls.
    struct Line {
        std::string name;
        // Selects section C80 instead of a beam section in the line assignments.
        bool column;
        // Marks the edge beams, which are the lines that receive a line load.
        bool perimeter;
    };
    std::vector<Line> lines;
    out << "\n$ LINE CONNECTIVITIES\n";
    // The beam counter runs on through both beam loops, so names do not repeat: with n = 10, B1 to
    // B90 run along x and B91 to B180 along y.
    long b = 0, c = 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            std::string name = "B" + std::to_string(++b);
            out << "  LINE  \"" << name << "\"  BEAM  \"" << point(i, j) << "\"  \"" << point(i + 1, j) << "\"  0\n";
            lines.push_back({name, false, j == 0 || j == n - 1});
        }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j + 1 < n; ++j) {
            std::string name = "B" + std::to_string(++b);
            out << "  LINE  \"" << name << "\"  BEAM  \"" << point(i, j) << "\"  \"" << point(i, j + 1) << "\"  0\n";
            lines.push_back({name, false, i == 0 || i == n - 1});
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            std::string name = "C" + std::to_string(++c);
            // A column has the same plan point at both ends and ends in 1, where beams end in 0.
            out << "  LINE  \"" << name << "\"  COLUMN  \"" << point(i, j) << "\"  \"" << point(i, j) << "\"  1\n";
            lines.push_back({name, true, false});
        }

    std::vector<std::string> floors, walls;
    out << "\n$ AREA CONNECTIVITIES\n";
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            std::string name = "F" + std::to_string(floors.size() + 1);
            // The corners go round the cell, not row by row: with n = 10 the first floor is 1, 2,
            // 12, 11.
            out << "  AREA \"" << name << "\"  FLOOR  4  \"" << point(i, j) << "\"  \"" << point(i + 1, j)
                << "\"  \"" << point(i + 1, j + 1) << "\"  \"" << point(i, j + 1) << "\"  0  0  0  0\n";
            floors.push_back(name);
        }
    // Walls stand only along the first row of points. Each names its two points forwards and then
    // backwards, so W1 is 1, 2, 2, 1.
    for (int i = 0; i + 1 < n; ++i) {
        std::string name = "W" + std::to_string(walls.size() + 1);
        out << "  AREA \"" << name << "\"  PANEL  4  \"" << point(i, 0) << "\"  \"" << point(i + 1, 0) << "\"  \""
            << point(i + 1, 0) << "\"  \"" << point(i, 0) << "\"  1  1  0  0\n";
        walls.push_back(name);
    }

    out << "\n$ LINE ASSIGNS\n";
    for (int s = o.storeys; s >= 1; --s)
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const Line& l = lines[k];
            // Beams cycle through the twelve sections by their place in the list, so k = 13 gets
            // B35X70.
            out << "  LINEASSIGN  \"" << l.name << "\"  \"" << storey_name(s) << "\"  SECTION \""
                << (l.column ? "C80" : "B" + std::to_string(30 + 5 * static_cast<int>(k % 12)) + "X" +
                                           std::to_string(60 + 10 * static_cast<int>(k % 12)))
                << "\"  MAXSTASPC 0.5  AUTOMESH \"YES\"  MESHATINTERSECTIONS \"YES\"  \n";
        }
    out << "\n$ AREA ASSIGNS\n";
    for (int s = o.storeys; s >= 1; --s) {
        for (std::size_t k = 0; k < floors.size(); ++k) {
            out << "  AREAASSIGN  \"" << floors[k] << "\"  \"" << storey_name(s) << "\"  SECTION \"S200\"  "
                << "OBJMESHTYPE \"DEFAULT\"  ADDRESTRAINT \"No\"  DIAPH \"D1\"  \n";
            // Floors at index 5, 102, 199 and so on (F6, F103, F200) get a second record that
            // marks an opening, after the one that gives the section. A grid with fewer than six
            // floors has none.
            if (k % 97 == 5)
                out << "  AREAASSIGN  \"" << floors[k] << "\"  \"" << storey_name(s) << "\"  OPENING \"Yes\"  \n";
        }
        for (const auto& w : walls)
            out << "  AREAASSIGN  \"" << w << "\"  \"" << storey_name(s) << "\"  SECTION \"W300\"  "
                << "OBJMESHTYPE \"DEFAULT\"  ADDRESTRAINT \"No\"  \n";
    }

    out << "\n$ LOAD PATTERNS\n"
        << "  LOADPATTERN \"Dead\"  TYPE  \"Dead\"  SELFWEIGHT  1\n"
        << "  LOADPATTERN \"Super Dead\"  TYPE  \"Super Dead\"  SELFWEIGHT  0\n"
        << "  LOADPATTERN \"Live\"  TYPE  \"Live\"  SELFWEIGHT  0\n"
        << "  LOADPATTERN \"Wind-X\"  TYPE  \"Wind\"  SELFWEIGHT  0\n";

    out << "\n$ POINT OBJECT LOADS\n";
    // Steps down five storeys at a time from the top: 12 storeys give loads on 12, 7 and 2, at the
    // points of the last row.
    for (int s = o.storeys; s >= 1; s -= 5)
        for (int i = 0; i < n; ++i)
            out << "  POINTLOAD  \"" << point(i, n - 1) << "\"  \"" << storey_name(s)
                << "\"  TYPE \"FORCE\"  LC \"Wind-X\"    FX 12.5\n";

    out << "\n$ FRAME OBJECT LOADS\n";
    for (int s = o.storeys; s >= 1; --s)
        for (const auto& l : lines)
            if (l.perimeter)
                out << "  LINELOAD  \"" << l.name << "\"  \"" << storey_name(s)
                    << "\"  TYPE \"UNIFF\"  DIR \"GRAV\"  LC \"Super Dead\"  FVAL 7.5  \n";

    out << "\n$ SHELL OBJECT LOADS\n";
    for (int s = o.storeys; s >= 1; --s)
        for (std::size_t k = 0; k < floors.size(); ++k) {
            out << "  AREALOAD  \"" << floors[k] << "\"  \"" << storey_name(s)
                << "\"  TYPE \"UNIFF\"  DIR \"GRAV\"  LC \"Super Dead\"  FVAL 1.5\n";
            // Live load alternates by floor index, 3 on even and 2.5 on odd.
            out << "  AREALOAD  \"" << floors[k] << "\"  \"" << storey_name(s)
                << "\"  TYPE \"UNIFF\"  DIR \"GRAV\"  LC \"Live\"  FVAL " << (k % 2 ? "2.5" : "3") << "\n";
        }

    out << "\n$ LOAD CASES\n";
    // These names must match the load patterns above, and factors pairs with them by index, so in
    // the TERVANO case Live gets 1.5 and Wind-X 0.9.
    const char* patterns[] = {"Dead", "Super Dead", "Live", "Wind-X"};
    const char* factors[] = {"1.35", "1.35", "1.5", "0.9"};
    for (int i = 0; i < 4; ++i)
        out << "  LOADCASE \"" << patterns[i] << "\"  TYPE  \"Linear Static\"  INITCOND  \"PRESET\"  \n"
            << "  LOADCASE \"" << patterns[i] << "\"  LOADPAT  \"" << patterns[i] << "\"  SF  1 \n";
    out << "  LOADCASE \"TERVANO\"  TYPE  \"Linear Static\"  INITCOND  \"PRESET\"  \n";
    for (int i = 0; i < 4; ++i)
        out << "  LOADCASE \"TERVANO\"  LOADPAT  \"" << patterns[i] << "\"  SF  " << factors[i] << " \n";

    out << "\n$ LOG\n";
    for (int i = 0; i < 200; ++i) out << "  STARTCOMMENT\n  ETABS 20.3.0 generated log line " << i << "\n  ENDCOMMENT\n";
    out << "\n  END\n$ END OF MODEL FILE\n";
    // The destructor does not flush, so this call is what puts the end of the model into the file.
    return out.close();
}

}  // namespace halvora::gen_e2k
