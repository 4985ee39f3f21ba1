/*
 * Walks a sub-command's arguments once, taking the one bare argument as the ETABS file and pairing
 * each "--" argument with the one after it. It handles --base itself and hands other options to
 * the caller's handler.
 */
#include "tools/etabs-dump/commands.h"

#include <stdexcept>

#include "text/number.h"

namespace halvora::tools {

ModelArgs parse_model_args(std::span<const std::string_view> args, const OptionHandler& other) {
    ModelArgs out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg.starts_with("--")) {
            if (i + 1 >= args.size()) throw std::runtime_error(std::string(arg) + " needs a value");
            std::string_view value = args[++i];
            if (arg == "--base") {
                auto level = text::parse_number(value);
                if (!level) throw std::runtime_error("--base: '" + std::string(value) + "' is not a number");
                // A repeated --base overwrites the earlier level.
                out.base = *level;
            } else if (!other || !other(arg, value)) {
                // An empty handler ends here too, so a command that passes none accepts no option
                // but --base.
                throw std::runtime_error("unknown option '" + std::string(arg) + "'");
            }
        } else if (out.file.empty()) {
            out.file = std::string(arg);
        } else {
            throw std::runtime_error("unexpected argument '" + std::string(arg) + "'");
        }
    }
    if (out.file.empty()) throw std::runtime_error("no ETABS file given");
    return out;
}

}  // namespace halvora::tools
