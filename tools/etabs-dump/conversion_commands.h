// The conversion sub-commands of etabs-dump: convert (the FE data structure)
// and ground (the ground tables), in the same JSON encoding as the model dump.
#pragma once

#include <span>
#include <string_view>

#include "conversion/conversion.h"
#include "tools/etabs-dump/json_out.h"

namespace halvora::tools {

int convert_command(std::span<const std::string_view> args);
int ground_command(std::span<const std::string_view> args);

Json to_json(const conversion::TervanoModel& model);
Json to_json(const conversion::CellValue& cell);
Json to_json(const conversion::SoilData& soil_data);

}  // namespace halvora::tools
