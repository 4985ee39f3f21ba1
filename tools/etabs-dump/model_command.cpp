// etabs-dump model FILE [--base LEVEL]
#include "etabs/etabs.h"
#include "tools/etabs-dump/commands.h"
#include "tools/etabs-dump/model_json.h"

namespace halvora::tools {

int model_command(std::span<const std::string_view> args) {
    ModelArgs a = parse_model_args(args);
    SilentWindow window;
    // Reading finishes before writing starts, so a file that fails to parse throws without leaving
    // partial JSON on standard output.
    write_json(to_json(etabs::parse_etabs_file(a.file, a.base, window)));
    return 0;
}

}  // namespace halvora::tools
