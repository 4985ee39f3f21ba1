// etabs-dump model FILE [--base LEVEL]
#include <stdexcept>
#include <string>

#include "etabs/etabs.h"
#include "shell/progress.h"
#include "text/number.h"
#include "tools/etabs-dump/commands.h"
#include "tools/etabs-dump/model_json.h"

namespace halvora::tools {
namespace {

// Progress posts have no window to go to here.
class NoWindow : public Window {
public:
    void post_event(std::string_view, const ProgressUpdate&) override {}
};

}  // namespace

int model_command(std::span<const std::string_view> args) {
    std::string file;
    double base = 0.0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--base") {
            if (i + 1 >= args.size()) throw std::runtime_error("--base needs a level");
            auto level = text::parse_number(args[++i]);
            if (!level) throw std::runtime_error("--base: '" + std::string(args[i]) + "' is not a number");
            base = *level;
        } else if (file.empty()) {
            file = std::string(args[i]);
        } else {
            throw std::runtime_error("unexpected argument '" + std::string(args[i]) + "'");
        }
    }
    if (file.empty()) throw std::runtime_error("no ETABS file given");
    NoWindow window;
    write_json(to_json(etabs::parse_etabs_file(file, base, window)));
    return 0;
}

}  // namespace halvora::tools
