#include "standin/call_log.h"

#include "platform/file.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace halvora::standin::detail {

namespace {

using json = nlohmann::ordered_json;

json handle_json(const Project& project, const std::string& id) {
    Project::HandleTag tag = project.handle_tag(id);
    json j = {{"kind", "handle"}};
    if (!tag.known) {
        // A handle of an earlier project (before "new") or one the server never gave out.
        j["id"] = id;
        return j;
    }
    j["type"] = tag.type;
    j["name"] = tag.name;
    if (tag.number) j["number"] = tag.number;
    return j;
}

json value_json(const Project& project, const Value& v) {
    switch (v.kind()) {
        case Value::Kind::none: return {{"kind", "none"}};
        case Value::Kind::boolean: return {{"kind", "bool"}, {"value", v.as_bool()}};
        case Value::Kind::integer: return {{"kind", "int"}, {"value", v.as_int()}};
        case Value::Kind::real: {
            double x = v.as_number();
            if (std::isfinite(x)) return {{"kind", "float"}, {"value", x}};
            return {{"kind", "float"}, {"value", std::isnan(x) ? "nan" : (x > 0 ? "inf" : "-inf")}};
        }
        case Value::Kind::text: return {{"kind", "text"}, {"value", v.as_text()}};
        case Value::Kind::list: {
            json items = json::array();
            for (const auto& item : v.as_list()) items.push_back(value_json(project, item));
            return {{"kind", "list"}, {"items", std::move(items)}};
        }
        case Value::Kind::object: return handle_json(project, v.as_object().id);
    }
    return {{"kind", "none"}};
}

const char* op_name(CallKind kind) {
    switch (kind) {
        case CallKind::call: return "call";
        case CallKind::get: return "get";
        case CallKind::set: return "set";
        case CallKind::index: return "index";
        case CallKind::slice: return "slice";
        case CallKind::length: return "len";
    }
    return "?";
}

}  // namespace

CallLogFile::CallLogFile(const std::string& path) : path_(path) {
    // The log holds the whole model: readable by its owner only.
    file_ = platform::open_private_file(path);
    if (!file_) throw std::runtime_error("cannot write the call log " + path + ": " + std::strerror(errno));
}

CallLogFile::~CallLogFile() {
    if (file_) std::fclose(file_);
}

nlohmann::ordered_json CallLogFile::describe(const Project& project, std::string_view server, const std::string& target_id,
                                    const CallRecord& record) {
    json line;
    line["server"] = server;
    Project::HandleTag target = project.handle_tag(target_id);
    line["target"] = target.known ? target.name : target_id;
    line["op"] = op_name(record.kind);
    if (!record.name.empty()) line["name"] = record.name;
    json args = json::array();
    for (const auto& a : record.args) args.push_back(value_json(project, a));
    line["args"] = std::move(args);
    return line;
}

bool CallLogFile::write(json line, const Project& project, const CallRecord& record, const Value* result) {
    if (result) line["reply"] = value_json(project, *result);
    else line["error"] = record.error;
    // Texts that are not UTF-8 are written with replacement characters, never refused.
    std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace);
    text += '\n';
    return std::fwrite(text.data(), 1, text.size(), file_) == text.size() && std::fflush(file_) == 0;
}

}  // namespace halvora::standin::detail
