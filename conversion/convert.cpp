#include <stdexcept>

#include "conversion/conversion.h"

namespace halvora::conversion {

TervanoModel convert_to_tervano(const etabs::ETABSModel&, const LoadFactors&, Window&) {
    throw std::runtime_error("convert_to_tervano is not built yet");
}

}  // namespace halvora::conversion
