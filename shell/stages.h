// The subsystems' functions as the task list calls them: one binding per task.
#pragma once

#include <cstdint>
#include <string>

#include "shell/app.h"

namespace halvora::shell {

// Every task name of the task list -> its function; stages not in this build
// fail with a message naming them. Input's scripting server is on the local
// machine at input_port (10000; tests use a free one).
StageTable make_stage_table(std::uint16_t input_port = 10000);

// The file-pick scan of an ETABS file.
ScanResult scan_etabs_file(const std::string& path);

}  // namespace halvora::shell
