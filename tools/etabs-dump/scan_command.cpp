// etabs-dump scan FILE
#include <stdexcept>
#include <string>

#include "etabs/etabs.h"
#include "tools/etabs-dump/commands.h"
#include "tools/etabs-dump/model_json.h"

namespace halvora::tools {

int scan_command(std::span<const std::string_view> args) {
    // Options are not parsed here, so "--base 0" after the file raises the count to three and is
    // refused before any reading.
    if (args.size() != 1) throw std::runtime_error("expects exactly one ETABS file");
    write_json(to_json(etabs::read_bottom_of_etabs(std::string(args[0]))));
    return 0;
}

}  // namespace halvora::tools
