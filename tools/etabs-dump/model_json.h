// The JSON form of the reader's results: maps as objects in map order, lists
// as arrays, records as objects with their fields in order, fixed records
// (grids, bounds, load-factor rows) as arrays.
#pragma once

#include "etabs/etabs.h"
#include "tools/etabs-dump/json_out.h"

namespace halvora::tools {

Json to_json(const etabs::ETABSModel& model);
Json to_json(const etabs::PreScan& scan);
// Bounds that still hold a start value come out as integers.
Json to_json(const etabs::PlanBounds& bounds);

}  // namespace halvora::tools
