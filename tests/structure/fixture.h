// A small FE model builder, a recording window and a stand-in session for the
// structure tests.
#pragma once

#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "conversion/conversion.h"
#include "feedback/feedback.h"
#include "standin/standin.h"
#include "structure/structure.h"
#include "tervano/tervano.h"

namespace structure_test {

namespace conv = halvora::conversion;
using Posts = std::vector<std::pair<std::string, int>>;

// Adds a filter to the recorder of the same name in halvora. Inside this namespace the plain name
// means this class.
class RecordingWindow : public halvora::RecordingWindow {
public:
    // The posts whose caption starts with prefix.
    Posts posts_of(const std::string& prefix) const {
        Posts out;
        // rfind with position 0 can match only at the start of the caption. A phase's closing
        // caption begins like its others, so it is found as well.
        for (const auto& p : posts())
            if (p.first.rfind(prefix, 0) == 0) out.push_back(p);
        return out;
    }
};

// Counts the pauses instead of sleeping.
struct PauseLog {
    std::vector<std::chrono::milliseconds> pauses;
    halvora::structure::Pause pause() {
        // The callback keeps a pointer to this log, so the log must outlive it and stay in place.
        return [this](std::chrono::milliseconds d) { pauses.push_back(d); };
    }
};

// Model pieces, added in file order.
struct ModelBuilder {
    // Open to the tests, which pass it on or edit it directly.
    conv::TervanoModel m;

    // Returns the builder, like the methods below, so that calls can be chained.
    ModelBuilder& point(std::string name, double x, double y, double z) {
        m.geometry.points.push_back({std::move(name), x, y, z});
        return *this;
    }
    // The end points are names and are not looked up here, which lets a test name a missing one.
    // nextElev is text so that an unreadable level can be given too.
    ModelBuilder& line(std::string name, std::string start, std::string end, std::string type = "BEAM",
                       std::string nextElev = "0.0") {
        m.geometry.lines.push_back({std::move(name), std::move(start), std::move(end), std::move(type),
                                    std::move(nextElev)});
        return *this;
    }
    ModelBuilder& area(std::string name, std::vector<std::string> corners, std::string type = "FLOOR",
                       std::string nextElev = "0.0") {
        m.geometry.surfaces.push_back({std::move(name), std::move(corners), std::move(type), std::move(nextElev)});
        return *this;
    }
    // Neither the line nor the section has to exist; tests use this for assigns that must be
    // skipped.
    ModelBuilder& line_assign(std::string name, std::string section) {
        m.geometry.line_assigns.push_back({std::move(name), std::move(section)});
        return *this;
    }
    ModelBuilder& area_assign(std::string name, std::string section) {
        m.geometry.area_assigns.push_back({std::move(name), std::move(section)});
        return *this;
    }
    // Sections are kept by name, so adding one under a name already in use replaces it. D and B
    // stay texts, to be converted by the code under test.
    ModelBuilder& beam_section(std::string name, std::string material, std::string shape, std::string D,
                               std::string B, double Emod = 3e7, double gamma = 25.0) {
        m.structural_elements.beams.insert_or_assign(
            std::move(name), conv::BeamSection{std::move(material), std::move(shape), std::move(D), std::move(B),
                                               Emod, gamma});
        return *this;
    }
    ModelBuilder& plate_section(std::string name, std::string material, std::string thickness, double Emod = 3e7,
                                double gamma = 25.0) {
        m.structural_elements.plates.insert_or_assign(
            std::move(name), conv::PlateSection{std::move(material), std::move(thickness), Emod, gamma});
        return *this;
    }
    ModelBuilder& line_load(std::string key, double value, std::string load_case) {
        // The key is needed twice, for the map and inside the record, so it is copied rather than
        // moved.
        m.loads.line_loads.insert_or_assign(key, conv::FactoredLineLoad{key, std::move(load_case), "UNIFF", value});
        return *this;
    }
    ModelBuilder& surface_load(std::string key, double value, std::string load_case) {
        m.loads.surface_loads.insert_or_assign(key, conv::FactoredSurfaceLoad{key, std::move(load_case), "UNIFF",
                                                                               value});
        return *this;
    }
};

// A stand-in with a fresh project in Structures mode, g_i connected to it;
// the log starts empty.
class Session {
public:
    static constexpr const char* password = "structure-test-password";
    // The server has to be up first, as the client needs its port.
    Session() : server_(password) {
        auto [s_i, global] = halvora::tervano::new_server("127.0.0.1", server_.port(), password);
        s_i.new_project();
        // create_beams is handed no connection and works through this global, so only one Session
        // should be alive at a time.
        halvora::tervano::g_i = global;
        global.call("gotostructures");
        // Drops the setup calls above, which would otherwise appear among a test's commands.
        server_.clear_log();
    }
    // Runs before server_ is destroyed, so the global does not keep a connection to a server that
    // is gone.
    ~Session() { halvora::tervano::g_i = halvora::tervano::TervanoGlobal(); }
    halvora::standin::StandIn& server() { return server_; }
    // The commands sent since the last call, reads left out.
    std::vector<std::string> take_commands() {
        // A copy, taken before the log is emptied.
        auto out = server_.commands();
        server_.clear_log();
        return out;
    }

private:
    halvora::standin::StandIn server_;
};

template <class R>
struct Captured {
    // Default-constructed before the body runs, so R needs a default constructor and cannot be
    // void.
    R result;
    std::string printed;
    std::vector<std::string> commands;  // what body sent
    std::vector<std::string> calls;     // every call it made, reads included
};

// Runs body with standard output captured; rethrows what it throws.
template <class F>
auto captured(Session& s, F body) -> Captured<decltype(body())> {
    // Discards whatever was sent earlier, so that only the calls of body are reported.
    s.take_commands();
    Captured<decltype(body())> c;
    ::testing::internal::CaptureStdout();
    // The capture must be ended on a throw as well: gtest allows one at a time, and the next
    // CaptureStdout would abort the program. The text printed until then is dropped.
    try {
        c.result = body();
    } catch (...) {
        ::testing::internal::GetCapturedStdout();
        throw;
    }
    c.printed = ::testing::internal::GetCapturedStdout();
    // Must come before take_commands, which clears the log that the calls are read from.
    for (const auto& r : s.server().call_log()) c.calls.push_back(r.text());
    c.commands = s.take_commands();
    return c;
}

}  // namespace structure_test
