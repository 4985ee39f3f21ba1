#include "results/contour.h"

#include <plplot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/library.h"
#include "text/number.h"

#ifdef _WIN32
// Where PLplot looks for its fonts and palettes after its compiled-in folder,
// which does not exist on the user's machine.
extern "C" char* plplotLibDir;
#endif

namespace halvora::results {
namespace {

// 10 to the integer power e, correctly rounded: read from its decimal form,
// since some C libraries' pow is off in the last bits for negative powers.
double power_of_ten(double e) { return *text::parse_number("1e" + std::to_string(static_cast<int>(e))); }

// Python's float floor division and remainder, which the tick placement
// depends on down to the last bit.
void py_divmod(double x, double y, double& div_out, double& mod_out) {
    double mod = std::fmod(x, y);
    double div = (x - mod) / y;
    if (mod != 0) {
        if ((y < 0) != (mod < 0)) {
            mod += y;
            div -= 1.0;
        }
    } else {
        mod = std::copysign(0.0, y);
    }
    double floordiv;
    if (div != 0) {
        floordiv = std::floor(div);
        if (div - floordiv > 0.5) floordiv += 1.0;
    } else {
        floordiv = std::copysign(0.0, x / y);
    }
    div_out = floordiv;
    mod_out = mod;
}

// Widens an empty or invalid range so a locator can place ticks in it.
void nonsingular(double& vmin, double& vmax) {
    constexpr double expander = 1e-13, tiny = 1e-14;
    if (!std::isfinite(vmin) || !std::isfinite(vmax)) {
        vmin = -expander;
        vmax = expander;
        return;
    }
    if (vmax < vmin) std::swap(vmin, vmax);
    double maxabs = std::max(std::fabs(vmin), std::fabs(vmax));
    if (maxabs < (1e6 / tiny) * std::numeric_limits<double>::min()) {
        vmin = -expander;
        vmax = expander;
    } else if (vmax - vmin <= maxabs * tiny) {
        if (vmax == 0 && vmin == 0) {
            vmin = -expander;
            vmax = expander;
        } else {
            vmin -= expander * std::fabs(vmin);
            vmax += expander * std::fabs(vmax);
        }
    }
}

// Tick multiples n of step near an edge, with slop for a large offset.
struct EdgeInteger {
    double step, offset;
    bool close_to(double ms, double edge) const {
        double tol = 1e-10;
        if (offset > 0) {
            double digits = std::log10(offset / step);
            tol = std::min(0.4999, std::max(1e-10, std::pow(10.0, digits - 12)));
        }
        return std::fabs(ms - edge) < tol;
    }
    double le(double x) const {
        double d, m;
        py_divmod(x, step, d, m);
        return close_to(m / step, 1) ? d + 1 : d;
    }
    double ge(double x) const {
        double d, m;
        py_divmod(x, step, d, m);
        return close_to(m / step, 0) ? d : d + 1;
    }
};

std::vector<double> locator_ticks(double vmin, double vmax) {
    constexpr int nbins = 21;
    nonsingular(vmin, vmax);
    double dv = std::fabs(vmax - vmin);
    double meanv = (vmax + vmin) / 2;
    double offset = 0;
    if (!(std::fabs(meanv) / dv < 100)) offset = std::copysign(power_of_ten(std::floor(std::log10(std::fabs(meanv)))), meanv);
    double scale = power_of_ten(std::floor(std::log10(dv / nbins)));
    double lo = vmin - offset, hi = vmax - offset;
    double raw_step = (hi - lo) / nbins;
    const double base[] = {0.1, 0.15, 0.2, 0.25, 0.3, 0.4, 0.5, 0.6, 0.8, 1, 1.5, 2, 2.5, 3, 4, 5, 6, 8, 10, 15};
    std::vector<double> steps;
    for (double b : base) steps.push_back(b * scale);
    std::size_t istep = 0;
    while (istep + 1 < steps.size() && !(steps[istep] >= raw_step)) ++istep;
    std::vector<double> ticks;
    for (std::size_t k = istep + 1; k-- > 0;) {
        double step = steps[k];
        double q, r;
        py_divmod(lo, step, q, r);
        double best_vmin = q * step;
        EdgeInteger edge{step, std::fabs(offset)};
        double low = edge.le(lo - best_vmin);
        double high = edge.ge(hi - best_vmin);
        ticks.clear();
        for (double n = low; n < high + 1; n += 1) ticks.push_back(n * step + best_vmin);
        auto shown = std::count_if(ticks.begin(), ticks.end(), [&](double t) { return t <= hi && t >= lo; });
        if (shown >= 1) break;
    }
    for (double& t : ticks) t += offset;
    return ticks;
}

std::mutex plot_mutex;
std::string plot_abort_message;
void on_plot_abort(const char* message) { plot_abort_message = message ? message : "unknown error"; }

// '#' starts the plotting library's escape sequences.
std::string plot_text(const std::string& s) {
    std::string out;
    for (char c : s) {
        out += c;
        if (c == '#') out += '#';
    }
    return out;
}

}  // namespace

std::vector<double> contour_levels(double zmin, double zmax) {
    std::vector<double> lev = locator_ticks(zmin, zmax);
    std::size_t i0 = 0, i1 = lev.size();
    for (std::size_t k = 0; k < lev.size(); ++k)
        if (lev[k] < zmin) i0 = k;
    for (std::size_t k = 0; k < lev.size(); ++k)
        if (lev[k] > zmax) {
            i1 = k + 1;
            break;
        }
    if (i1 - i0 < 3) {
        i0 = 0;
        i1 = lev.size();
    }
    return {lev.begin() + static_cast<std::ptrdiff_t>(i0), lev.begin() + static_cast<std::ptrdiff_t>(i1)};
}

std::array<unsigned char, 3> red_yellow_green(double position) {
    static const unsigned char scheme[11][3] = {
        {0xa5, 0x00, 0x26}, {0xd7, 0x30, 0x27}, {0xf4, 0x6d, 0x43}, {0xfd, 0xae, 0x61},
        {0xfe, 0xe0, 0x8b}, {0xff, 0xff, 0xbf}, {0xd9, 0xef, 0x8b}, {0xa6, 0xd9, 0x6a},
        {0x66, 0xbd, 0x63}, {0x1a, 0x98, 0x50}, {0x00, 0x68, 0x37}};
    // A 256-entry table, looked up by floor(position * 256).
    double p = std::isnan(position) ? 0 : std::clamp(position, 0.0, 1.0);
    double k = std::min(std::floor(p * 256), 255.0) / 255.0;
    double at = k * 10;
    int lo = std::min(static_cast<int>(at), 9);
    double f = at - lo;
    std::array<unsigned char, 3> rgb{};
    for (int c = 0; c < 3; ++c)
        rgb[static_cast<std::size_t>(c)] =
            static_cast<unsigned char>(std::lround(scheme[lo][c] + f * (scheme[lo + 1][c] - scheme[lo][c])));
    return rgb;
}

std::string plot_contours(const Grid& grid, const std::vector<double>& levels, const PlotText& text,
                          const std::string& path) {
    if (levels.size() < 2) throw std::runtime_error("a filled contour plot needs at least two levels");
    {
        // The plotting library ends the process when it cannot open its file.
        std::ofstream probe(path, std::ios::binary | std::ios::trunc);
        if (!probe) throw std::runtime_error("Cannot write the image " + path);
    }
    std::lock_guard lock(plot_mutex);
    plot_abort_message.clear();
    plsabort(on_plot_abort);

    plsdev("pngcairo");
    // Bands drawn without edge smoothing: no hairline seams between
    // neighbouring fills, and ten times fewer pixels to blend.
    plsetopt("drvopt", "graphics_anti_aliasing=1");
    plsfnam(path.c_str());
    plspage(100, 100, 800, 600, 0, 0);
    plscolbg(255, 255, 255);
    plscol0(1, 0, 0, 0);
    PLINT r[256], g[256], b[256];
    for (int k = 0; k < 256; ++k) {
        auto c = red_yellow_green((k + 0.5) / 256);
        r[k] = c[0];
        g[k] = c[1];
        b[k] = c[2];
    }
    plscmap1n(256);
    plscmap1(r, g, b, 256);
#ifdef _WIN32
    // Its data files lie beside the module (or the program) that draws; without
    // them plinit ends the process.
    static std::string data_folder = platform::own_folder_for_fopen();
    plplotLibDir = data_folder.data();
#endif
    plinit();
    pladv(0);
    plschr(0, 0.9);

    const double xmin = grid.xs.front(), xmax = grid.xs.back();
    const double ymin = grid.ys.front(), ymax = grid.ys.back();
    std::vector<const PLFLT*> rows(grid.nx);
    for (std::size_t i = 0; i < grid.nx; ++i) rows[i] = &grid.z[i * grid.ny];
    const double span = levels.back() - levels.front();
    auto band_colour = [&](std::size_t i) {
        double mid = 0.5 * (levels[i] + levels[i + 1]);
        double p = std::min(std::floor((mid - levels.front()) / span * 256), 255.0);
        return (p + 0.5) / 256;
    };

    plvpor(0.10, 0.76, 0.10, 0.90);
    plwind(xmin, xmax, ymin, ymax);
    for (std::size_t i = 0; i + 1 < levels.size(); ++i)
        plshade(rows.data(), static_cast<PLINT>(grid.nx), static_cast<PLINT>(grid.ny), nullptr, xmin, xmax, ymin,
                ymax, levels[i], levels[i + 1], 1, band_colour(i), 1, 0, 0, 0, 0, plfill, 1, nullptr, nullptr);
    plcol0(1);  // shading leaves its own colour current
    plbox("bcnst", 0, 0, "bcnstv", 0, 0);
    pllab(plot_text(text.x_label).c_str(), plot_text(text.y_label).c_str(), plot_text(text.title).c_str());

    plvpor(0.80, 0.83, 0.10, 0.90);
    plwind(0, 1, levels.front(), levels.back());
    for (std::size_t i = 0; i + 1 < levels.size(); ++i) {
        PLFLT bx[4] = {0, 1, 1, 0};
        PLFLT by[4] = {levels[i], levels[i], levels[i + 1], levels[i + 1]};
        plcol1(band_colour(i));
        plfill(4, bx, by);
    }
    plcol0(1);
    plbox("bc", 0, 0, "bcmstv", 0, 0);
    plmtex("r", 6.0, 0.5, 0.5, plot_text(text.bar_label).c_str());
    plend();
    plsabort(nullptr);
    if (!plot_abort_message.empty()) throw std::runtime_error("Drawing " + path + " failed: " + plot_abort_message);

    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) throw std::runtime_error("Cannot read back the image " + path);
    if (bytes.size() < 8 || bytes.compare(1, 3, "PNG") != 0) throw std::runtime_error("Drawing " + path + " gave no PNG image");
    return bytes;
}

}  // namespace halvora::results
