// etabs-dump: shows what the reader makes of an ETABS file, as JSON on
// standard output. What the reader prints goes to standard error.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "tools/etabs-dump/commands.h"
#include "tools/etabs-dump/conversion_commands.h"
#include "tools/etabs-dump/json_out.h"

namespace {

using halvora::tools::Command;

constexpr Command kCommands[] = {
    {"model", "FILE [--base LEVEL]", halvora::tools::model_command},
    {"scan", "FILE", halvora::tools::scan_command},
    {"convert", "FILE [--base LEVEL] [--factor NAME=TEXT]...", halvora::tools::convert_command},
    {"ground", "WORKBOOK", halvora::tools::ground_command},
};

// One line, like every other failure.
int usage() {
    std::string line = "usage:";
    for (const Command& c : kCommands) {
        if (line.size() > 6) line += " |";
        line += " etabs-dump " + std::string(c.name) + " " + std::string(c.usage);
    }
    std::cerr << line << std::endl;
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::vector<std::string_view> args(argv + 2, argv + argc);
    std::string_view name = argv[1];
    for (const Command& c : kCommands) {
        if (c.name != name) continue;
        try {
            halvora::tools::route_prints_to_stderr();
            return c.run(args);
        } catch (const std::exception& e) {
            std::string message = e.what();
            for (char& ch : message)
                if (ch == '\n') ch = ' ';
            std::cerr << "etabs-dump " << name << ": " << message << std::endl;
            return 1;
        }
    }
    return usage();
}
