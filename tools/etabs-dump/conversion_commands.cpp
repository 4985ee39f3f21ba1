// etabs-dump convert FILE [--base LEVEL] [--factor NAME=TEXT]...
// etabs-dump ground WORKBOOK
#include <stdexcept>
#include <string>

#include "conversion/conversion.h"
#include "etabs/etabs.h"
#include "shell/progress.h"
#include "text/number.h"
#include "tools/etabs-dump/conversion_commands.h"

namespace halvora::tools {
namespace {

class NoWindow : public Window {
public:
    void post_event(std::string_view, const ProgressUpdate&) override {}
};

}  // namespace

int convert_command(std::span<const std::string_view> args) {
    std::string file;
    double base = 0.0;
    conversion::LoadFactors factors;  // in the order given, like the tab's rows
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--base") {
            if (i + 1 >= args.size()) throw std::runtime_error("--base needs a level");
            auto level = text::parse_number(args[++i]);
            if (!level) throw std::runtime_error("--base: '" + std::string(args[i]) + "' is not a number");
            base = *level;
        } else if (args[i] == "--factor") {
            if (i + 1 >= args.size()) throw std::runtime_error("--factor needs NAME=TEXT");
            std::string_view spec = args[++i];
            auto eq = spec.find('=');
            if (eq == std::string_view::npos || eq == 0)
                throw std::runtime_error("--factor: '" + std::string(spec) + "' is not NAME=TEXT");
            factors.insert_or_assign(std::string(spec.substr(0, eq)), std::string(spec.substr(eq + 1)));
        } else if (file.empty()) {
            file = std::string(args[i]);
        } else {
            throw std::runtime_error("unexpected argument '" + std::string(args[i]) + "'");
        }
    }
    if (file.empty()) throw std::runtime_error("no ETABS file given");
    NoWindow window;
    etabs::ETABSModel model = etabs::parse_etabs_file(file, base, window);
    write_json(to_json(conversion::convert_to_tervano(model, factors, window)));
    return 0;
}

int ground_command(std::span<const std::string_view> args) {
    if (args.size() != 1) throw std::runtime_error("give exactly one ground workbook");
    NoWindow window;
    write_json(to_json(conversion::read_pile_data(std::string(args[0]), window)));
    return 0;
}

}  // namespace halvora::tools
