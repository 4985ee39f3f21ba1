// Opens the real window on an X server (Xvfb in the test), takes a screenshot
// of it and checks that it shows something, in text faces that have letters.
// Exit 0 on success, 1 on failure.
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QThread>
#include <QWindow>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <vector>

#include "shell/layout.h"
#include "shell/qt_window.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    using namespace halvora::shell;
    apply_theme("DefaultNoMoreNagging");
    QtWindow window("ETABS to TERVANO Converter", create_layout(make_data_layout1()), "./logo_kelvarn_32x32.ico");

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) &&
           std::chrono::steady_clock::now() < deadline)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // Give the first paint a moment to reach the server.
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 25);
        QThread::msleep(25);
    }
#ifdef _WIN32
    // Under wine Qt never hears that the window is exposed; the capture of the
    // screen below shows whether it was drawn.
    bool drawn = window.isVisible();
#else
    bool drawn = window.windowHandle() && window.windowHandle()->isExposed();
#endif
    if (!drawn) {
        std::fprintf(stderr, "the window was never exposed\n");
        return 1;
    }

#ifdef _WIN32
    // Wine's screen capture of a Qt window comes back black: Qt draws the
    // window into the image itself instead.
    QImage shot = window.grab().toImage();
#else
    QImage shot = window.screen()->grabWindow(window.winId()).toImage();
#endif
    if (shot.isNull() || shot.width() < 100 || shot.height() < 100) {
        std::fprintf(stderr, "screenshot is empty or tiny: %dx%d\n", shot.width(), shot.height());
        return 1;
    }
    if (argc > 1) shot.save(QString::fromLocal8Bit(argv[1]));

    // A blank capture has one colour; labels, boxes and frames give many.
    QSet<QRgb> colours;
    int dark = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) {
            QRgb p = shot.pixel(x, y);
            colours.insert(p);
            if (qGray(p) < 80) ++dark;
        }
    std::printf("screenshot %dx%d, %lld colours, %d dark samples\n", shot.width(), shot.height(),
                static_cast<long long>(colours.size()), dark);
    if (colours.size() < 8 || dark < 50) {
        std::fprintf(stderr, "the screenshot looks blank\n");
        return 1;
    }

    // The faces the system resolved: a missing family must not fall to a
    // symbol font (boxes and dingbats where the words should be).
    std::vector<QFont> fonts = {window.font()};
    for (auto* label : window.findChildren<QLabel*>()) fonts.push_back(label->font());
    QSet<QString> shown;
    for (const QFont& font : fonts) {
        QString family = QFontInfo(font).family();
        if (shown.contains(family)) continue;
        shown.insert(family);
        std::printf("font %s\n", family.toUtf8().constData());
        auto systems = QFontDatabase::writingSystems(family);
        if (!systems.contains(QFontDatabase::Latin) || systems.contains(QFontDatabase::Symbol)) {
            std::fprintf(stderr, "the face %s is a symbol face or has no Latin letters\n", family.toUtf8().constData());
            return 1;
        }
    }
    return 0;
}
