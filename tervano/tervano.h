// Client of TERVANO's remote scripting servers (Input and Output).
//
// Every handle refers to an object that lives in the server's project; reading
// an attribute or calling a method is one round trip, but for `_trv_type` of a
// handle that came with its type. Failures of any kind
// (transport, password, unknown command or property, bad argument, wrong mode)
// arrive as TervanoError on the calling thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "feedback/feedback.h"
#include "tervano/typed_value.h"

namespace halvora::tervano {

namespace detail {
class Connection;
}

class TervanoObject;
class TervanoCollection;

class TervanoError : public std::runtime_error {
public:
    enum class Reason {
        not_connected,  // an empty handle, e.g. g_i before the first connection
        transport,      // nothing listening, connection lost, garbled reply
        timeout,        // the server did not answer within the read timeout
        refused,        // password or session refused
        server,         // the server refused the call (unknown name, bad argument, mode)
        usage,          // a local misuse: wrong kind of value for the operation
    };
    TervanoError(Reason reason, const std::string& message)
        : std::runtime_error(message), reason_(reason) {}
    Reason reason() const { return reason_; }

private:
    Reason reason_;
};

// Reference to one object of the server's project.
struct Handle {
    std::shared_ptr<detail::Connection> connection;
    std::string id;
    // What `_trv_type` reads, as the server handed it out with the handle;
    // null when it gave none (collections, Output's views). One shared copy
    // per type name: a model holds millions of handles and a few types.
    const std::string* type = nullptr;
    // The same object, whichever connection reached it.
    friend bool operator==(const Handle& a, const Handle& b) { return a.id == b.id; }
};

// A dynamic value as it crosses the wire: none, truth value, whole number,
// floating-point number, text, list (tuples are lists) or object handle.
class Value : public TypedValue<Value, Handle> {
public:
    Value() = default;
    Value(bool b) : TypedValue(Data(b)) {}
    template <typename T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    Value(T n) : TypedValue(Data(static_cast<std::int64_t>(n))) {}
    template <typename T>
        requires std::is_floating_point_v<T>
    Value(T x) : TypedValue(Data(static_cast<double>(x))) {}
    Value(const char* s) : TypedValue(Data(std::string(s))) {}
    Value(std::string s) : TypedValue(Data(std::move(s))) {}
    Value(std::string_view s) : TypedValue(Data(std::string(s))) {}
    Value(std::vector<Value> items) : TypedValue(Data(std::move(items))) {}
    Value(Handle h) : TypedValue(Data(std::move(h))) {}
    Value(const TervanoObject& object);

    static Value none() { return {}; }
    static Value list(std::initializer_list<Value> items) { return Value(std::vector<Value>(items)); }
    // One (name, value) argument.
    static Value pair(std::string_view name, Value value) { return list({Value(name), std::move(value)}); }
    static Value point(double x, double y, double z) { return list({x, y, z}); }

    bool is_object() const { return kind() == Kind::object; }

    // Typed reads (as_bool ... as_list, and these); a wrong kind throws
    // TervanoError(usage).
    const Handle& as_handle() const { return read<Handle>("an object handle"); }
    TervanoObject as_object() const;
    TervanoCollection as_collection() const;

    // On an object handle: one round trip each, but for `_trv_type` of a
    // handle that came with its type.
    Value attr(std::string_view name) const;
    void set(std::string_view name, Value value) const;
    Value call(std::string_view method, std::vector<Value> args = {}) const;
    void rename(std::string_view name) const;

    // On a list: local. On an object handle: the server's collection.
    Value operator[](std::int64_t index) const;  // -1 is the last item
    std::size_t size() const;
    std::vector<Value> items() const;  // the full slice as a plain list

    // Objects compare by identity in the project; lists element by element.
    // A whole number and a floating-point number are different values here.
    friend bool operator==(const Value& a, const Value& b);

    // Debugging text: None, True, 3, 2.5, "text", [a, b], <object id>.
    std::string repr() const;

    [[noreturn]] static void wrong_kind(const Value& v, const char* wanted);
};

// Handle of one object. A default-constructed one is empty and throws
// TervanoError(not_connected) at its first use.
class TervanoObject {
public:
    TervanoObject() = default;
    explicit TervanoObject(Handle handle) : handle_(std::move(handle)) {}

    bool empty() const { return handle_.connection == nullptr; }
    explicit operator bool() const { return !empty(); }
    const Handle& handle() const { return handle_; }

    Value attr(std::string_view name) const;
    void set(std::string_view name, Value value) const;
    Value call(std::string_view method, std::vector<Value> args = {}) const;
    // As call, but waits for the answer however long it takes: a calculation
    // may outlast any per-call limit. Only ending the process stops the wait.
    Value call_without_time_limit(std::string_view method, std::vector<Value> args = {}) const;
    void rename(std::string_view name) const;

    // Shorthands for the attributes every object has; type() asks the server
    // only when the handle came without its type.
    std::string name() const { return attr("Name").as_text(); }
    std::string type() const { return attr("_trv_type").as_text(); }

    friend bool operator==(const TervanoObject& a, const TervanoObject& b) { return a.handle_ == b.handle_; }

protected:
    // What an empty handle says at its first use.
    virtual const char* empty_message() const;
    const Handle& checked() const;

private:
    Handle handle_;
};

// List-like handle; a live view of the project, so every read asks the server.
class TervanoCollection : public TervanoObject {
public:
    using TervanoObject::TervanoObject;

    Value operator[](std::int64_t index) const;
    std::size_t size() const;
    std::vector<Value> list() const;
    // Activates every item in the phase.
    void activate(const Value& phase) const;

    // Iteration walks one snapshot taken when begin() is called.
    class iterator {
    public:
        using value_type = Value;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        const Value& operator*() const { return (*items_)[pos_]; }
        const Value* operator->() const { return &(*items_)[pos_]; }
        iterator& operator++() { ++pos_; return *this; }
        iterator operator++(int) { auto old = *this; ++pos_; return old; }
        // end() is a sentinel: the size is known only from begin()'s snapshot.
        friend bool operator==(const iterator& a, const iterator& b) {
            if (!a.items_) return b.at_end();
            if (!b.items_) return a.at_end();
            return a.pos_ == b.pos_;
        }

    private:
        friend class TervanoCollection;
        iterator(std::shared_ptr<const std::vector<Value>> items, std::size_t pos)
            : items_(std::move(items)), pos_(pos) {}
        bool at_end() const { return !items_ || pos_ >= items_->size(); }
        std::shared_ptr<const std::vector<Value>> items_;
        std::size_t pos_ = 0;
    };
    iterator begin() const;
    iterator end() const { return {}; }
};

// The global object of a server: modes, commands, collections, queries.
class TervanoGlobal : public TervanoObject {
public:
    using TervanoObject::TervanoObject;

protected:
    const char* empty_message() const override;
};

// The server side of a connection; on Input, new_project starts an empty project.
class TervanoServer {
public:
    TervanoServer() = default;
    explicit TervanoServer(std::shared_ptr<detail::Connection> connection)
        : connection_(std::move(connection)) {}

    // The server's "new".
    void new_project() const;
    Value call(std::string_view method, std::vector<Value> args = {}) const;

private:
    std::shared_ptr<detail::Connection> connection_;
};

struct ConnectOptions {
    // Opening the connection and logging in.
    std::chrono::milliseconds connect_timeout{5000};
    // How long one call may take; a calculation can run for hours.
    std::chrono::milliseconds read_timeout{std::chrono::hours(3)};
};

// Opens and authenticates a connection. Host is a name or address of the
// local machine. The password never leaves this process.
std::pair<TervanoServer, TervanoGlobal> new_server(const std::string& host, std::uint16_t port,
                                                   const std::string& password,
                                                   const ConnectOptions& options = {});

// Where Input's scripting server listens.
struct InputEndpoint {
    std::string host = "127.0.0.1";
    std::uint16_t port = 10000;
    ConnectOptions options{};
};

// The module-level Input handle: empty until the first successful connection,
// then replaced by each one. Tasks run one at a time, so no lock.
extern TervanoGlobal g_i;

// Connects without touching the project. Returns false on failure, after
// printing "Error connecting to TERVANO: " with the reason; g_i then stays.
bool connect_tervano(const std::string& password, Window& window);
bool connect_tervano(const InputEndpoint& endpoint, const std::string& password, Window& window);

// Connects and starts a new project. A failure is printed as above and then
// thrown, so no later task builds into a stale project.
bool initialize_tervano(const std::string& password, Window& window);
bool initialize_tervano(const InputEndpoint& endpoint, const std::string& password, Window& window);

}  // namespace halvora::tervano
