#include "etabs/etabs.h"

#include <stdexcept>

#include "shell/progress.h"

namespace halvora::etabs {

double PlanBounds::operator[](std::size_t i) const {
    switch (i) {
        case 0: return xmin;
        case 1: return xmax;
        case 2: return ymin;
        case 3: return ymax;
    }
    throw std::out_of_range("PlanBounds index");
}

ETABSModel& ETABSModel::parse_etabs_file(const std::string&, double, Window&) {
    throw std::runtime_error("ETABS reader not built yet");
}

ETABSModel parse_etabs_file(const std::string& filename, double base_bottom, Window& window) {
    ETABSModel model;
    model.parse_etabs_file(filename, base_bottom, window);
    return model;
}

double safe_float(std::string_view, double default_value) { return default_value; }
double safe_float(double value, double) { return value; }

PreScan read_bottom_of_etabs(const std::string&) {
    throw std::runtime_error("ETABS pre-scan not built yet");
}

}  // namespace halvora::etabs
