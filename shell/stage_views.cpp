// What the rest of the shell reads from the stage table.
#include "shell/stages.h"

#include <cstdint>
#include <variant>

#include "etabs/etabs.h"

namespace halvora::shell {

const std::vector<StageRow>& stage_rows() {
    static const std::vector<StageRow> rows = stage_rows(10000);
    return rows;
}

std::vector<std::pair<std::string, std::string>> stage_checkboxes() {
    std::vector<std::pair<std::string, std::string>> boxes;
    for (const StageRow& row : stage_rows())
        if (!row.checkbox_label.empty()) boxes.emplace_back(row.checkbox_label, row.checkbox_key);
    return boxes;
}

namespace {

StageTable table_of(std::vector<StageRow> rows) {
    StageTable table;
    for (StageRow& row : rows) table.insert_or_assign(row.task_name, std::move(row.body));
    return table;
}

}  // namespace

StageTable make_stage_table(std::uint16_t input_port) { return table_of(stage_rows(input_port)); }

StageTable make_stage_table(std::uint16_t input_port, std::chrono::milliseconds read_timeout) {
    return table_of(stage_rows(input_port, read_timeout));
}

ScanResult scan_etabs_file(const std::string& path) {
    etabs::PreScan scan = etabs::read_bottom_of_etabs(path);
    ScanResult result;
    if (const auto* text = std::get_if<std::string>(&scan.bottom_etabs)) result.base_text = *text;
    else result.base_text = std::to_string(std::get<std::int64_t>(scan.bottom_etabs));
    result.bottom_etabs = scan.bottom_etabs;
    for (const auto& [key, row] : scan.data_layout)
        result.data_layout.insert_or_assign(key, std::make_pair(row.load_pattern, row.factor));
    result.bottom_bounds = scan.bottom_bounds;
    return result;
}

}  // namespace halvora::shell
