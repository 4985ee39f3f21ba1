#pragma once

#include <chrono>
#include <string>

namespace halvora::shell {

// The password setting from the system's credential store (service "halvora",
// key "scripting_password"); empty when none is stored or no store answers
// within `wait`. Never printed or logged.
std::string read_scripting_password(std::chrono::milliseconds wait = std::chrono::seconds(10));

}  // namespace halvora::shell
