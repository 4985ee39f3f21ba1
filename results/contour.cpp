#include "results/contour.h"

#include <plplot.h>

#include "results/results.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>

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

// A tick step of 1, 2 or 5 times a power of ten, at most max_intervals over span.
double tick_step(double span, int max_intervals) {
    if (!(span > 0) || !std::isfinite(span)) return 1;
    const double raw = span / max_intervals;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw * (1 - 1e-12)) return m * power;
    return 10 * power;
}

// The fewest decimals that write every multiple of step exactly enough to
// tell its neighbours apart.
int tick_decimals(double step) {
    for (int d = 0; d < 17; ++d) {
        double scaled = step * std::pow(10.0, d);
        if (std::fabs(scaled - std::round(scaled)) <= 1e-6 * scaled) return d;
    }
    return 17;
}

// A plain decimal with the given decimals, never "-0".
std::string decimal_text(double value, int decimals) {
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string s = ec == std::errc() ? std::string(buf, end) : std::string("?");
    if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

// A value by itself, with six significant digits at most, as a plain decimal.
std::string significant_text(double value) {
    if (value == 0 || !std::isfinite(value)) return decimal_text(value, 0);
    int decimals = std::max(0, 5 - static_cast<int>(std::floor(std::log10(std::fabs(value)))));
    std::string s = decimal_text(value, decimals);
    if (s.find('.') != std::string::npos) {
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

// One axis's ticks: their step and how many decimals their labels take.
struct AxisTicks {
    double step = 1;
    int decimals = 0;
};

// Ticks over [lo, hi] with at most max_intervals steps between them, fewer
// when a label would be wider than the room between two ticks (room_chars).
AxisTicks axis_ticks(double lo, double hi, int max_intervals, double room_chars = 0) {
    AxisTicks t;
    for (int n = max_intervals; n >= 1; --n) {
        t.step = tick_step(hi - lo, n);
        t.decimals = tick_decimals(t.step);
        if (room_chars <= 0) return t;
        std::size_t widest = std::max(decimal_text(lo, t.decimals).size(), decimal_text(hi, t.decimals).size());
        double intervals = (hi - lo) / t.step;
        if (static_cast<double>(widest + 2) * intervals <= room_chars) return t;
    }
    return t;
}

}  // namespace

std::vector<std::string> tick_labels(double lo, double hi, int max_intervals, double room_chars) {
    const AxisTicks t = axis_ticks(lo, hi, max_intervals, room_chars);
    std::vector<std::string> labels;
    const double slack = 1e-9 * t.step;
    for (double k = std::ceil((lo - slack) / t.step); k * t.step <= hi + slack; k += 1) {
        double value = k * t.step;
        labels.push_back(decimal_text(std::fabs(value) < slack ? 0 : value, t.decimals));
    }
    return labels;
}

namespace {

struct LabelForm {
    AxisTicks x, y;
};

// Tick labels as plain decimals: no separate multiplier, no exponent.
void plain_label(PLINT axis, PLFLT value, char* label, PLINT length, PLPointer data) {
    const auto& form = *static_cast<const LabelForm*>(data);
    const AxisTicks& t = axis == PL_Y_AXIS ? form.y : form.x;
    if (std::fabs(value) < 1e-9 * t.step) value = 0;
    std::snprintf(label, static_cast<std::size_t>(length), "%s", decimal_text(value, t.decimals).c_str());
}

// The label font: its character height in pixels at 800 x 600, and a digit's
// width in character heights.
constexpr double kCharPixels = 12.4;
constexpr double kDigitWidth = 0.7;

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
        errno = 0;
        std::FILE* probe = std::fopen(path.c_str(), "wb");
        if (!probe) throw ImageWriteError("the image " + path + " cannot be written: " + std::strerror(errno));
        std::fclose(probe);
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


    LabelForm plan{axis_ticks(xmin, xmax, kPlanIntervals, kAxisWidthChars),
                   axis_ticks(ymin, ymax, kPlanIntervals + 2)};
    // Long Y labels (far from the origin) push the axis title, and the axes, right.
    const std::size_t y_chars =
        std::max(decimal_text(ymin, plan.y.decimals).size(), decimal_text(ymax, plan.y.decimals).size());
    const double y_title = std::max(5.0, 2.0 + kDigitWidth * static_cast<double>(y_chars));
    plvpor(std::max(0.10, (y_title + 1.0) * kCharPixels / 800), 0.76, 0.10, 0.90);
    plwind(xmin, xmax, ymin, ymax);
    for (std::size_t i = 0; i + 1 < levels.size(); ++i)
        plshade(rows.data(), static_cast<PLINT>(grid.nx), static_cast<PLINT>(grid.ny), nullptr, xmin, xmax, ymin,
                ymax, levels[i], levels[i + 1], 1, band_colour(i), 1, 0, 0, 0, 0, plfill, 1, nullptr, nullptr);
    plcol0(1);  // shading leaves its own colour current
    plslabelfunc(plain_label, &plan);
    plbox("bcnsto", plan.x.step, 0, "bcnstvo", plan.y.step, 0);
    pllab(plot_text(text.x_label).c_str(), "", plot_text(text.title).c_str());
    plmtex("l", y_title, 0.5, 0.5, plot_text(text.y_label).c_str());

    plvpor(0.80, 0.83, 0.10, 0.90);
    plwind(0, 1, levels.front(), levels.back());
    for (std::size_t i = 0; i + 1 < levels.size(); ++i) {
        PLFLT bx[4] = {0, 1, 1, 0};
        PLFLT by[4] = {levels[i], levels[i], levels[i + 1], levels[i + 1]};
        plcol1(band_colour(i));
        plfill(4, bx, by);
    }
    plcol0(1);
    std::size_t bar_label_chars = 0;
    if (levels.size() == 2) {
        // One band: one tick, in its middle, labelled with the value it stands for.
        const double mid = 0.5 * (levels[0] + levels[1]);
        plbox("bc", 0, 0, "bc", 0, 0);
        const std::string label = significant_text(mid);
        pljoin(0, mid, 1, mid);
        plmtex("rv", 0.8, 0.5, 0.0, label.c_str());
        bar_label_chars = label.size();
    } else {
        LabelForm bar{{}, axis_ticks(levels.front(), levels.back(), kBarIntervals)};
        plslabelfunc(plain_label, &bar);
        plbox("bc", 0, 0, "bcmstvo", bar.y.step, 0);
        bar_label_chars = std::max(decimal_text(levels.front(), bar.y.decimals).size(),
                                   decimal_text(levels.back(), bar.y.decimals).size());
    }
    plslabelfunc(nullptr, nullptr);
    // Clear of the widest tick label.
    plmtex("r", std::max(6.0, 2.0 + kDigitWidth * static_cast<double>(bar_label_chars)), 0.5, 0.5,
           plot_text(text.bar_label).c_str());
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
