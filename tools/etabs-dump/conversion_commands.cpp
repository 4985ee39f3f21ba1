// etabs-dump convert FILE [--base LEVEL] [--factor NAME=TEXT]...
// etabs-dump ground WORKBOOK
#include <stdexcept>
#include <string>

#include "conversion/conversion.h"
#include "etabs/etabs.h"
#include "tools/etabs-dump/commands.h"
#include "tools/etabs-dump/conversion_commands.h"

namespace halvora::tools {

int convert_command(std::span<const std::string_view> args) {
    conversion::LoadFactors factors;  // in the order given, like the tab's rows
    // The handler fills factors while the arguments are being parsed, so the list is complete
    // before the conversion below uses it.
    ModelArgs a = parse_model_args(args, [&](std::string_view option, std::string_view spec) {
        if (option != "--factor") return false;
        // Only the first '=' splits: "Live=1.5" gives Live and "1.5", and "Live=" gives an empty
        // text. An empty name, as in "=1.5", is refused.
        auto eq = spec.find('=');
        if (eq == std::string_view::npos || eq == 0)
            throw std::runtime_error("--factor: '" + std::string(spec) + "' is not NAME=TEXT");
        // A name given twice keeps the later text.
        factors.insert_or_assign(std::string(spec.substr(0, eq)), std::string(spec.substr(eq + 1)));
        return true;
    });
    SilentWindow window;
    etabs::ETABSModel model = etabs::parse_etabs_file(a.file, a.base, window);
    // Output comes last, so a failure in reading or converting leaves no partial JSON.
    write_json(to_json(conversion::convert_to_tervano(model, factors, window)));
    return 0;
}

int ground_command(std::span<const std::string_view> args) {
    if (args.size() != 1) throw std::runtime_error("give exactly one ground workbook");
    SilentWindow window;
    write_json(to_json(conversion::read_pile_data(std::string(args[0]), window)));
    return 0;
}

}  // namespace halvora::tools
