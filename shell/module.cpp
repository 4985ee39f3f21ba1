#include "shell/module.h"

#include <QApplication>

#include <clocale>
#include <optional>

#include "shell/keychain.h"
#include "shell/layout.h"
#include "shell/output_capture.h"
#include "shell/qt_window.h"
#include "shell/stages.h"

namespace halvora::shell {

ModuleState& module_state() {
    static ModuleState* state = new ModuleState;
    return *state;
}

ShellSeams real_seams() {
    return ShellSeams{real_runner_seams(), scan_etabs_file, [] { return read_scripting_password(); },
                      make_stage_table()};
}

void run_window(const ShellSeams& seams) {
    if (!QApplication::instance()) {
        // QApplication keeps a reference to argc: both live as long as the process.
        static int argc = 1;
        static char name[] = "halvora13";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    // QApplication sets the user's locale; numbers must stay "12.5" everywhere.
    std::setlocale(LC_NUMERIC, "C");
    apply_theme("DefaultNoMoreNagging");

    ModuleState& state = module_state();
    QtWindow window("ETABS to TERVANO Converter", create_layout(state.data_layout1), "./logo_kelvarn_32x32.ico");
    std::optional<OutputCapture> capture;
    try {
        capture.emplace([&window](const std::string& line) { window.append_output(line); });
    } catch (const std::exception&) {
        // Output then stays on the console; the window still works.
    }
    run_main_loop(window, state, seams);
}

void module_main() { run_window(real_seams()); }

}  // namespace halvora::shell
