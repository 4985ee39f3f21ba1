// Drives the real window headless from inside its own event loop, as a user
// would: pick files with the file pickers, type, tick, press buttons, wait.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "shell/qt_window.h"

namespace halvora::e2e {

// Steps run one after the other, each polled every 20 ms until it returns true.
class WindowDriver {
public:
    using Step = std::function<bool(shell::QtWindow& window)>;

    explicit WindowDriver(std::chrono::seconds limit) : limit_(limit) {}

    void then(Step step) { steps_.push_back(std::move(step)); }

    // Starts polling; call before the window's loop runs.
    void start() {
        started_ = std::chrono::steady_clock::now();
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start();
    }

    bool finished() const { return next_ == steps_.size(); }
    bool timed_out() const { return timed_out_; }
    std::size_t step_reached() const { return next_; }

    static shell::QtWindow* find_window() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* q = qobject_cast<shell::QtWindow*>(w); q && q->isVisible()) return q;
        return nullptr;
    }
    static std::string pane(shell::QtWindow& w) { return w.output_pane()->toPlainText().toStdString(); }
    static std::string caption(shell::QtWindow& w) {
        return qobject_cast<QLabel*>(w.element("-TEXT1-"))->text().toStdString();
    }
    static bool is_blue(shell::QtWindow& w, const std::string& key) {
        return w.element(key)->palette().color(QPalette::WindowText) == QColor(Qt::blue);
    }
    // Chooses `path` with the file picker beside the input `key`.
    static void pick(shell::QtWindow& w, const char* key, const std::string& path) {
        w.set_file_chooser([path] { return path; });
        QWidget* input = w.element(key);
        QRect in(input->mapTo(&w, QPoint(0, 0)), input->size());
        for (auto* button : w.findChildren<QPushButton*>()) {
            QRect b(button->mapTo(&w, QPoint(0, 0)), button->size());
            // The picker of the same row: to the input's right, at its height.
            if (button->text() == QStringLiteral("Browse") && b.left() >= in.right() && b.top() < in.bottom() &&
                b.bottom() > in.top())
                return button->click();
        }
    }
    static void type(shell::QtWindow& w, const char* key, const std::string& text) {
        qobject_cast<QLineEdit*>(w.element(key))->setText(QString::fromStdString(text));
    }
    static void press(shell::QtWindow& w, const char* caption) {
        for (auto* button : w.findChildren<QPushButton*>())
            if (button->text() == QString::fromUtf8(caption)) return button->click();
    }

private:
    void tick() {
        if (finished()) return timer_.stop();
        if (std::chrono::steady_clock::now() - started_ > limit_) {
            // Closing ends the window's loop, so a stuck test fails instead of hanging.
            timed_out_ = true;
            timer_.stop();
            if (auto* w = find_window()) w->QWidget::close();
            return;
        }
        shell::QtWindow* w = find_window();
        if (w && steps_[next_](*w)) ++next_;
    }

    std::chrono::seconds limit_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool timed_out_ = false;
    std::chrono::steady_clock::time_point started_;
    QTimer timer_;
};

}  // namespace halvora::e2e
