// The stand-in's Output server: the global object that Input's view of a
// phase opens on a port of its own. It reads the Input project live (same lock,
// same call log) and answers result queries from ElasticModel.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "standin/commands.h"
#include "standin/results_model.h"
#include "standin/standin.h"

namespace halvora::standin::detail {

class OutputGlobal;
using OutputCommand = Row<OutputGlobal>;

// Where Output commands are called: its global, g_o.
inline constexpr const char* kOutputGlobal = "g";
// The id of g_o.ResultTypes; a result type's id is <this>.<group>.<name>.
inline constexpr const char* kResultTypesId = "out:ResultTypes";

class OutputGlobal {
public:
    // The Output server's command table (output_commands.cpp).
    static const std::vector<OutputCommand>& commands();

    OutputGlobal(const Project& project, ElasticModel::Activity active) : project_(project), active_(std::move(active)) {}

    Value get(const std::string& target, const std::string& name);
    Value call(const std::string& target, const std::string& name, const std::vector<Value>& args);
    Value index(const std::string& target, std::int64_t i);
    Value slice(const std::string& target);
    std::int64_t length(const std::string& target);
    // What the call log shows: g_o, Phases, ResultTypes.Soil.Uz, Phase_1.Name.
    std::string display_name(const std::string& id) const;
    // A reference for an argument the client sent back.
    ObjectRef ref(const std::string& id) const;

    bool closed() const { return closed_; }

private:
    std::vector<ObjectInfo> collection(const std::string& id) const;
    // Checks the call against its row: the count, then the object arguments.
    Call checked_call(const OutputCommand& row, const std::vector<Value>& args) const;
    const ElasticModel& model(const ObjectInfo& phase);
    ObjectInfo object_arg(const Value& v, const std::string& command, std::size_t pos, const char* type) const;
    std::string result_type_arg(const Value& v, const std::string& command, std::size_t pos, const char* group) const;

    const Project& project_;
    ElasticModel::Activity active_;
    std::map<std::string, std::unique_ptr<ElasticModel>> models_;  // by phase id, built at the first query
    bool closed_ = false;
};

}  // namespace halvora::standin::detail
