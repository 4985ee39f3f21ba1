// How one stage of the task list is declared: its names, its checkbox, where
// its arguments come from, where its result goes, what it waits for, and a
// typed body. The rows themselves are in stages.cpp.
#pragma once

#include <any>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "shell/shell.h"

namespace halvora::shell {

// Where a task argument comes from when Convert is pressed.
struct StageInput {
    enum class Source { window, shared };
    Source source = Source::shared;
    // A value the press takes from the window (one of "etabs_file", "base_bottom",
    // "Zdepth", "pile_loc", "password", "LD_factors", "bottom_etabs",
    // "bottom_bounds"), or a shared_data key.
    std::string key;
};

inline StageInput from_window(std::string key) { return {StageInput::Source::window, std::move(key)}; }
// Taken at the press and again just before the task starts.
inline StageInput from_shared(std::string key) { return {StageInput::Source::shared, std::move(key)}; }

// What a row says besides its body; written with designated initializers.
struct StageDecl {
    std::string task{};
    std::string function{};  // the name the worker's error line gives; empty: the task name
    std::string checkbox{};  // the stage checkbox whose tick adds this task
    std::string label{};     // the checkbox's label; empty: a companion task that colours nothing
    std::vector<StageInput> inputs{};
    std::string result{};     // shared_data key of the result; empty: the result is dropped
    std::string waits_for{};  // the one task it needs first; "done" or empty: ready at once
};

struct StageRow {
    std::string task_name;
    std::string function_name;
    std::string checkbox_key;
    std::string checkbox_label;
    std::vector<StageInput> inputs;
    std::string result_key;
    std::string waits_for;
    TaskFunction body;
};

// Large results (the building model, the FE model) travel behind a shared
// pointer: the runner copies arguments and results. A body taking const T&
// accepts either form.
template <class T>
std::shared_ptr<const std::decay_t<T>> travels_shared(T&& value) {
    return std::make_shared<const std::decay_t<T>>(std::forward<T>(value));
}

namespace stage_detail {

template <class F>
struct body_traits : body_traits<decltype(&std::decay_t<F>::operator())> {};
template <class C, class R, class... A>
struct body_traits<R (C::*)(A...) const> {
    using result = R;
    using params = std::tuple<A...>;
};
template <class R, class... A>
struct body_traits<R (*)(A...)> {
    using result = R;
    using params = std::tuple<A...>;
};

inline std::string missing_text(const std::string& task, const StageInput& in) {
    return task + " needs " + in.key +
           (in.source == StageInput::Source::shared ? ", which no task has produced yet"
                                                    : ", which the window has not given");
}

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// The argument as the body's parameter type T. std::any parameters take the
// value as it stands, empty included; std::optional<T> ones take an empty
// value as nullopt.
template <class T>
decltype(auto) get(const std::vector<std::any>& args, std::size_t i, const std::string& task, const StageInput& in) {
    if constexpr (std::is_same_v<T, std::any>) {
        static const std::any none;
        return i < args.size() ? args[i] : none;
    } else if constexpr (is_optional<T>::value) {
        if (i >= args.size() || !args[i].has_value()) return T{};
        return T{get<typename T::value_type>(args, i, task, in)};
    } else {
        if (i >= args.size() || !args[i].has_value()) throw std::runtime_error(missing_text(task, in));
        if (const T* value = std::any_cast<T>(&args[i])) return *value;
        if (const auto* shared = std::any_cast<std::shared_ptr<const T>>(&args[i]); shared && *shared)
            return **shared;
        throw std::runtime_error(task + " got " + in.key + " of the wrong kind");
    }
}

template <class F, std::size_t... I>
std::any call(const F& body, const std::string& task, const std::vector<StageInput>& inputs,
              const std::vector<std::any>& args, Window& window, std::index_sequence<I...>) {
    using params = typename body_traits<F>::params;
    // Checked in order first, so the first bad argument is the one named.
    (get<std::decay_t<std::tuple_element_t<I, params>>>(args, I, task, inputs[I]), ...);
    if constexpr (std::is_void_v<typename body_traits<F>::result>) {
        body(get<std::decay_t<std::tuple_element_t<I, params>>>(args, I, task, inputs[I])..., window);
        return {};
    } else {
        return std::any(body(get<std::decay_t<std::tuple_element_t<I, params>>>(args, I, task, inputs[I])..., window));
    }
}

inline StageRow row_of(StageDecl decl) {
    StageRow row;
    row.function_name = decl.function.empty() ? decl.task : std::move(decl.function);
    row.task_name = std::move(decl.task);
    row.checkbox_key = std::move(decl.checkbox);
    row.checkbox_label = std::move(decl.label);
    row.inputs = std::move(decl.inputs);
    row.result_key = std::move(decl.result);
    row.waits_for = std::move(decl.waits_for);
    return row;
}

}  // namespace stage_detail

// One row: the body takes one parameter per input, in order, and the window
// last; it returns the result (or nothing). A parameter of the wrong kind at
// run time fails the task with a message naming the task and the input.
template <class F>
StageRow stage(StageDecl decl, F body) {
    using params = typename stage_detail::body_traits<F>::params;
    constexpr std::size_t n = std::tuple_size_v<params>;
    static_assert(n >= 1 && std::is_same_v<std::tuple_element_t<n - 1, params>, Window&>,
                  "a stage body takes the window as its last parameter");
    StageRow row = stage_detail::row_of(std::move(decl));
    if (row.inputs.size() != n - 1)
        throw std::logic_error(row.task_name + " declares " + std::to_string(row.inputs.size()) +
                               " inputs, but its body takes " + std::to_string(n - 1));
    row.body = TaskFunction{row.function_name, [task = row.task_name, inputs = row.inputs, body = std::move(body)](
                                                   const std::vector<std::any>& args, Window& window) {
                                return stage_detail::call(body, task, inputs, args, window,
                                                          std::make_index_sequence<n - 1>{});
                            }};
    return row;
}

}  // namespace halvora::shell
