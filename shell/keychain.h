#pragma once

#include <string>

namespace halvora::shell {

// The password setting from the system's credential store (service "halvora",
// key "scripting_password"); empty when none is stored or no store answers.
// Never printed or logged.
std::string read_scripting_password();

}  // namespace halvora::shell
