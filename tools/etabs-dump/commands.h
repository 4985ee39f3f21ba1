// The sub-commands of etabs-dump. Each takes the arguments after its name,
// writes its JSON with write_json and returns the exit status; a failure is
// thrown as an exception, which main turns into one line and status 1.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "feedback/feedback.h"

namespace halvora::tools {

struct Command {
    std::string_view name;
    std::string_view usage;  // the arguments after the name
    int (*run)(std::span<const std::string_view> args);
};

// FILE [--base LEVEL] and, through other, further options that take one value
// (other returns false for an option it does not know).
struct ModelArgs {
    std::string file;
    double base = 0.0;
};
using OptionHandler = std::function<bool(std::string_view option, std::string_view value)>;
ModelArgs parse_model_args(std::span<const std::string_view> args, const OptionHandler& other = {});

int model_command(std::span<const std::string_view> args);
int scan_command(std::span<const std::string_view> args);

}  // namespace halvora::tools
