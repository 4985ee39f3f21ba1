// The call log file: one JSON line per call a server serves, so a run can be
// checked call by call after the fact. The format is in PROTOCOL.md.
#pragma once

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "standin/project.h"
#include "standin/standin.h"

namespace halvora::standin::detail {

class CallLogFile {
public:
    // Creates or truncates the file; throws std::runtime_error when it cannot.
    explicit CallLogFile(const std::string& path);
    ~CallLogFile();
    CallLogFile(const CallLogFile&) = delete;
    CallLogFile& operator=(const CallLogFile&) = delete;

    // The line's call part, taken before the call runs, so objects the call
    // deletes are still named. With the server's lock held.
    static nlohmann::ordered_json describe(const Project& project, std::string_view server, const std::string& target_id,
                                   const CallRecord& record);
    // Adds the reply (result not null) or the record's error and writes the
    // line, flushed, so a killed server leaves every answered call behind.
    // False when the file cannot be written.
    bool write(nlohmann::ordered_json line, const Project& project, const CallRecord& record, const Value* result);

private:
    std::FILE* file_ = nullptr;
    std::string path_;
};

}  // namespace halvora::standin::detail
