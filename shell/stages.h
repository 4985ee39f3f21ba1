// The task list's stages, each declared once as a row of one table (stages.cpp).
// The layout's checkboxes, Convert, the runner and the module state read it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shell/app.h"
#include "shell/stage_row.h"

namespace halvora::shell {

// Every stage in task-list order. Input's scripting server is on the local
// machine at input_port (10000; tests use a free one).
std::vector<StageRow> stage_rows(std::uint16_t input_port);
// The same with another time limit for each call of every connection the stages open.
std::vector<StageRow> stage_rows(std::uint16_t input_port, std::chrono::milliseconds read_timeout);
// The rows with port 10000, made once.
const std::vector<StageRow>& stage_rows();

// shared_data's keys in the module's creation order.
const std::vector<std::string>& shared_data_key_order();

// The stage checkboxes in layout order: (label, key).
std::vector<std::pair<std::string, std::string>> stage_checkboxes();

// Every task name of the task list -> its function; stages not in this build
// fail with a message naming them.
StageTable make_stage_table(std::uint16_t input_port = 10000);
StageTable make_stage_table(std::uint16_t input_port, std::chrono::milliseconds read_timeout);

// The file-pick scan of an ETABS file.
ScanResult scan_etabs_file(const std::string& path);

}  // namespace halvora::shell
