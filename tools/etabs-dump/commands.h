// The sub-commands of etabs-dump. Each takes the arguments after its name,
// writes its JSON with write_json and returns the exit status; a failure is
// thrown as an exception, which main turns into one line and status 1.
#pragma once

#include <span>
#include <string_view>

namespace halvora::tools {

struct Command {
    std::string_view name;
    std::string_view usage;  // the arguments after the name
    int (*run)(std::span<const std::string_view> args);
};

int model_command(std::span<const std::string_view> args);
int scan_command(std::span<const std::string_view> args);

}  // namespace halvora::tools
