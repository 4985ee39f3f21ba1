// One Convert press as the stage tests make it: main's event loop over a fake
// window and the real stage table against a stand-in; and the real exports
// with the "C70" material appended that the opening section needs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fake_window.h"
#include "shell/app.h"
#include "shell/stages.h"
#include "tervano/tervano.h"

namespace halvora::shell::testing {

struct PressOutcome {
    std::vector<std::string> lines;    // what the pane showed
    std::vector<std::string> changes;  // the window's element changes
};

// Picks the ETABS file, presses Convert with the stages ticked and exits. The
// ground workbook is the example's; the stand-in's password is "secret".
inline PressOutcome press_convert(std::uint16_t port, const std::string& etabs_file,
                                  const std::vector<const char*>& ticked) {
    FakeWindow window;
    FakeClock clock;
    ModuleState module;
    ShellSeams seams{clock.seams(), scan_etabs_file, [] { return std::string(); }, make_stage_table(port)};
    window.texts = {{"-ETABS-", etabs_file},
                    {"-PILE_LOC-", std::string(HALVORA_SOURCE_DIR) + "/examples/ground.xlsx"},
                    {"-PASSWORD-", "secret"}};
    for (const char* key : ticked) window.checked[key] = true;
    // What the pick shows (base level, factor rows) is what Convert reads back.
    window.on_change = [&window] {
        for (const auto& [key, text] : window.shown) window.texts[key] = text;
    };
    window.push_idle("-ETABS-");
    window.push_idle("Convert");
    window.push_idle("Exit");
    PressOutcome out;
    out.lines = printed_lines([&] { run_main_loop(window, module, seams); });
    out.changes = window.changes;
    tervano::g_i = tervano::TervanoGlobal();
    return out;
}

// A real export from ../shared/fixtures/e2k with a "C70" material appended,
// in a folder of its own for the life of the object.
class ExportWithC70 {
public:
    explicit ExportWithC70(const std::string& name) {
        std::ifstream in(std::string(HALVORA_FIXTURES_DIR) + "/e2k/" + name, std::ios::binary);
        if (!in) return;
        std::stringstream text;
        text << in.rdbuf()
             << "\n  MATERIAL  \"C70\"    TYPE \"Concrete\"    WEIGHTPERVOLUME 25\n"
                "  MATERIAL  \"C70\"    SYMTYPE \"Isotropic\"  E 41000000  U 0.2  A 1E-05\n";
        dir_ = std::filesystem::temp_directory_path() /
               ("stage_export_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "model.e2k").string();
        std::ofstream(path_, std::ios::binary) << text.str();
    }
    ~ExportWithC70() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    ExportWithC70(const ExportWithC70&) = delete;
    ExportWithC70& operator=(const ExportWithC70&) = delete;

    bool present() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

private:
    std::filesystem::path dir_;
    std::string path_;
};

}  // namespace halvora::shell::testing
