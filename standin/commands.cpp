#include "standin/commands.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace halvora::standin::detail {
namespace {

// Property arguments come either as one flat run name, value, name, value, ...
// or as one (name, value) pair per argument.
Properties property_args(const std::string& who, const std::vector<Value>& args) {
    Properties out;
    if (args.empty()) throw CallError(who + " needs property names and values, got no arguments");
    bool pairs = std::all_of(args.begin(), args.end(), [](const Value& v) {
        return v.kind() == Value::Kind::list && v.as_list().size() == 2 &&
               v.as_list()[0].kind() == Value::Kind::text;
    });
    if (pairs) {
        for (const auto& v : args) out.emplace_back(v.as_list()[0].as_text(), v.as_list()[1]);
        return out;
    }
    if (args.size() % 2 != 0)
        throw CallError(who + " takes (name, value) pairs or a flat run of names and values; got " +
                        std::to_string(args.size()) + " arguments, an odd count");
    for (std::size_t i = 0; i < args.size(); i += 2) {
        if (args[i].kind() != Value::Kind::text)
            throw CallError(who + ": argument " + std::to_string(i + 1) + " must be a property name, got " +
                            arg_text(args[i]));
        out.emplace_back(args[i].as_text(), args[i + 1]);
    }
    return out;
}

void check_arg(Project& project, const std::string& who, const Value& v, std::size_t pos, const Param& param) {
    const std::string where = who + ": argument " + std::to_string(pos + 1);
    switch (param.kind) {
        case ArgKind::any: return;
        case ArgKind::number:
            if (!v.is_number())
                throw CallError(where + " (" + param.name + ") must be a number, got " + arg_text(v));
            return;
        case ArgKind::object: project.object_arg(v, who, pos, param.type); return;
        case ArgKind::objects: objects_arg(project, v, who, param.type); return;
        case ArgKind::point_or_xyz: {
            double xyz[3];
            if (as_triple(v, xyz)) return;
            if (v.kind() != Value::Kind::object)
                throw CallError(where + " must be a point or (x, y, z), got " + arg_text(v));
            project.object_arg(v, who, pos, "Point");
            return;
        }
    }
}

std::string plural(std::size_t n) { return std::to_string(n) + (n == 1 ? " argument" : " arguments"); }

std::string count_text(std::size_t least, std::size_t most) {
    if (least == most) return plural(least);
    return std::to_string(least) + (most == least + 1 ? " or " : " to ") + std::to_string(most) + " arguments";
}

void check_repeated(Project& project, const std::string& who, const Signature& sig, const std::vector<Value>& args) {
    if (args.size() < sig.at_least)
        throw CallError(who + " takes at least " + std::to_string(sig.at_least) + " " + sig.shape + ", got " +
                        plural(args.size()));
    const std::size_t fixed = sig.params.size() - 1;
    for (std::size_t i = 0; i < args.size(); ++i)
        check_arg(project, who, args[i], i, sig.params[std::min(i, fixed)]);
}

void check_named_numbers(Project& project, const std::string& who, const Signature& sig,
                         const std::vector<Value>& args) {
    const std::size_t fixed = sig.params.size();
    if (args.size() < fixed + 2 || (args.size() - fixed) % 2 != 0)
        throw CallError(who + " takes " + sig.shape + "; got " + plural(args.size()));
    for (std::size_t i = 0; i < fixed; ++i) check_arg(project, who, args[i], i, sig.params[i]);
    const auto& names = sig.named_numbers;
    for (std::size_t k = fixed; k < args.size(); k += 2) {
        const Value& name = args[k];
        if (name.kind() != Value::Kind::text || std::find(names.begin(), names.end(), name.as_text()) == names.end()) {
            std::string list;
            for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
            throw CallError(who + ": argument " + std::to_string(k + 1) + " must be one of " + list + ", got " +
                            arg_text(name));
        }
        check_arg(project, who, args[k + 1], k + 1, {name.as_text().c_str(), ArgKind::number});
    }
}

void check_args(Project& project, const std::string& who, const Signature& sig, const std::vector<Value>& args) {
    if (sig.repeat) return check_repeated(project, who, sig, args);
    if (!sig.named_numbers.empty()) return check_named_numbers(project, who, sig, args);
    const auto& params = sig.params;
    auto least = static_cast<std::size_t>(
        std::count_if(params.begin(), params.end(), [](const Param& p) { return !p.optional; }));
    if (args.size() < least || args.size() > params.size())
        throw CallError(who + " takes " + count_text(least, params.size()) + " (" + sig.shape + "), got " +
                        std::to_string(args.size()));
    std::size_t left_out = params.size() - args.size();
    for (std::size_t i = 0; i < args.size(); ++i) check_arg(project, who, args[i], i, params[left_out + i]);
}

}  // namespace

std::string arg_text(const Value& v) { return std::string(kind_name(v.kind())) + " (" + v.text() + ")"; }

bool as_triple(const Value& v, double out[3]) {
    if (v.kind() != Value::Kind::list || v.as_list().size() != 3) return false;
    for (int k = 0; k < 3; ++k) {
        if (!v.as_list()[k].is_number()) return false;
        out[k] = v.as_list()[k].as_number();
    }
    return true;
}

std::vector<std::uint64_t> objects_arg(Project& project, const Value& v, const std::string& who,
                                       std::string_view type) {
    if (v.kind() != Value::Kind::list) return {project.object_arg(v, who, 0, type).num};
    std::vector<std::uint64_t> out;
    const auto& items = v.as_list();
    out.reserve(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
        try {
            out.push_back(project.object_arg(items[k], who, 0, type).num);
        } catch (const CallError&) {
            throw CallError(who + ": item " + std::to_string(k + 1) + " of the list must be a " + std::string(type) +
                            ", got " + arg_text(items[k]));
        }
    }
    return out;
}

Call checked_call(Project& project, const Command& row, std::string who, const std::vector<Value>& args,
                  const std::string& mode_who) {
    if (!row.modes.empty()) project.require_mode(row.modes, mode_who.empty() ? who : mode_who);
    Call call{std::move(who), args, {}, nullptr, {}};
    const Signature& sig = row.args;
    if (sig.properties) {
        call.props = property_args(call.who, args);
        return call;
    }
    if (sig.packed && args.size() == 1 && args[0].kind() == Value::Kind::list &&
        args[0].as_list().size() == sig.params.size()) {
        // Only when every item fits; otherwise the refusal speaks of the
        // arguments as sent.
        try {
            check_args(project, call.who, sig, args[0].as_list());
            call.args = args[0].as_list();
            return call;
        } catch (const CallError&) {
        }
    }
    check_args(project, call.who, sig, args);
    return call;
}

void check_props(const std::string& who, const Properties& props, const std::vector<PropSpec>& specs,
                 const char* what) {
    auto choices_text = [](const PropSpec& spec) {
        std::string out;
        for (std::size_t i = 0; i < spec.choices.size(); ++i) out += (i ? ", " : "") + std::string(spec.choices[i]);
        return out;
    };
    for (const auto& prop : props) {
        const std::string& name = prop.first;  // not a binding: clang 14 (the fuzz build) cannot capture those
        const Value& value = prop.second;
        auto spec = std::find_if(specs.begin(), specs.end(), [&](const PropSpec& s) { return name == s.name; });
        if (spec == specs.end()) throw CallError(who + ": " + what + " has no property '" + name + "'");
        auto bad = [&](const char* wanted) {
            return CallError(who + ": property '" + name + "' needs " + wanted + ", got " + arg_text(value));
        };
        switch (spec->kind) {
            case PropKind::text:
                if (value.kind() != Value::Kind::text) throw bad("a text");
                if (!spec->choices.empty() &&
                    std::none_of(spec->choices.begin(), spec->choices.end(),
                                 [&](const char* c) { return value.as_text() == c; }))
                    throw CallError(who + ": property '" + name + "' must be one of " + choices_text(*spec) +
                                    ", got " + value.text());
                break;
            case PropKind::integer:
                if (value.kind() != Value::Kind::integer) throw bad("a whole number");
                break;
            case PropKind::number:
                if (!value.is_number()) throw bad("a number");
                break;
            case PropKind::integer_or_text:
                if (value.kind() != Value::Kind::integer && value.kind() != Value::Kind::text)
                    throw bad("a whole number or a text");
                break;
            case PropKind::flag:
                if (value.kind() != Value::Kind::integer || (value.as_int() != 0 && value.as_int() != 1))
                    throw bad("0 or 1");
                break;
        }
    }
}

namespace {

// The groups, joined in one place; a new group file adds one line here.
const std::vector<CommandGroup>& groups() {
    static const std::vector<CommandGroup> all = {
        project_commands(),
        soil_commands(),
        structure_commands(),
        superstructure_commands(),
        material_commands(),
        output_commands(),
        staging_commands(),
    };
    return all;
}

// One member of every group, in group order.
template <typename T>
std::vector<T> joined(std::vector<T> CommandGroup::*member) {
    std::vector<T> out;
    for (const auto& g : groups()) out.insert(out.end(), (g.*member).begin(), (g.*member).end());
    return out;
}

}  // namespace

const std::vector<Command>& command_table() {
    static const std::vector<Command> table = joined(&CommandGroup::commands);
    return table;
}

const std::vector<CollectionDef>& collection_table() {
    static const std::vector<CollectionDef> table = joined(&CommandGroup::collections);
    return table;
}

const Command* find_command(const std::string& target_type, const std::string& name, bool project_object) {
    using Key = std::pair<std::string, std::string>;
    static const std::map<Key, const Command*> index = [] {
        std::map<Key, const Command*> out;
        // The first row of a (target, name) wins; a test keeps them unique.
        for (const auto& row : command_table()) out.emplace(Key{row.target, row.name}, &row);
        return out;
    }();
    if (auto it = index.find({target_type, name}); it != index.end()) return it->second;
    if (project_object)
        if (auto it = index.find({kAnyObject, name}); it != index.end()) return it->second;
    return nullptr;
}

}  // namespace halvora::standin::detail
