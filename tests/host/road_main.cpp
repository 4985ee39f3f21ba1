// host_road MODULE ETABS GROUND: a whole conversion through the loaded module,
// as the host program starts it and a user drives it. Loads the module the way
// halvora13 does, runs its main and, from a timer in the same event loop,
// fills in the two files and the password (TERVANO_PASSWORD), leaves every
// stage ticked and presses "Convert"; "output.xlsx" lands in the working
// folder. The window is found through Qt alone, the module's code being its
// own. Prints the output pane; exit 0 when every stage ran and turned blue.
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "host/loader.h"

namespace {

QWidget* converter_window() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("ETABS to TERVANO Converter")) return w;
    return nullptr;
}

std::string pane_of(QWidget* w) {
    auto* pane = w->findChild<QPlainTextEdit*>();
    return pane ? pane->toPlainText().toStdString() : std::string();
}

void type(QWidget* w, const char* key, const std::string& text) {
    if (auto* edit = w->findChild<QLineEdit*>(QString::fromUtf8(key))) edit->setText(QString::fromStdString(text));
    else std::fprintf(stderr, "host_road: the window has no %s\n", key);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: host_road MODULE ETABS GROUND (password in TERVANO_PASSWORD)\n");
        return 2;
    }
    const char* password = std::getenv("TERVANO_PASSWORD");
    const std::string etabs = argv[2], ground = argv[3];
    const auto limit = std::chrono::minutes(4);  // the whole run, its two seconds after each task included
    try {
        halvora::host::LoadedModule loaded = halvora::host::load_module(argv[1]);
        QApplication app(argc, argv);  // shared with the module: one per process

        std::vector<std::function<bool(QWidget*)>> steps = {
            [&](QWidget* w) {
                type(w, "-ETABS-", etabs);
                type(w, "-PILE_LOC-", ground);
                type(w, "-PASSWORD-", password ? password : "");
                return true;
            },
            [&](QWidget* w) {
                if (pane_of(w).find("data_layout=") == std::string::npos) return false;
                for (auto* button : w->findChildren<QPushButton*>())
                    if (button->text() == QStringLiteral("Convert")) button->click();
                return true;
            },
            [&](QWidget* w) { return pane_of(w).find("Time spent  ") != std::string::npos; },
        };
        std::size_t next = 0;
        std::string pane;
        int blue = 0;
        auto started = std::chrono::steady_clock::now();
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* w = converter_window();
            if (!w) return;
            bool late = std::chrono::steady_clock::now() - started > limit;
            if (!late && next < steps.size() && steps[next](w)) ++next;
            if (next < steps.size() && !late) return;
            pane = pane_of(w);
            for (auto* box : w->findChildren<QCheckBox*>())
                if (box->palette().color(QPalette::WindowText) == QColor(Qt::blue)) ++blue;
            timer.stop();
            w->close();
            // A window the platform gives no native window (offscreen under
            // wine) is not closed by close(): no close event, no exit. Deliver
            // the event the platform would.
            if (w->isVisible()) {
                QCloseEvent event;
                QCoreApplication::sendEvent(w, &event);
            }
        });
        timer.start();
        loaded.module->main();

        std::fputs(pane.c_str(), stdout);
        std::printf("\nsteps done: %zu of %zu; blue stages: %d\n", next, steps.size(), blue);
        bool ran = next == steps.size() && pane.find("Conversion process completed!") != std::string::npos &&
                   pane.find("Error in ") == std::string::npos && blue == 15;
        std::fflush(nullptr);
        // As the host: a task still running must not meet static destructors.
        std::_Exit(ran ? 0 : 1);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "host_road: %s\n", e.what());
        return 1;
    }
}
