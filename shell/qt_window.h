// The main window in Qt Widgets, rendered from the plain layout, read and
// changed through AppWindow. Only the GUI thread touches it, except post_event
// and append_output.
#pragma once

#include <QWidget>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/layout.h"
#include "shell/shell.h"

class QPlainTextEdit;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QCloseEvent;

namespace halvora::shell {

// Selects the toolkit theme by its name before any element exists.
void apply_theme(const std::string& name);

class QtWindow : public QWidget, public AppWindow {
    Q_OBJECT
public:
    // A missing or unreadable icon file leaves the toolkit's default icon.
    QtWindow(const std::string& title, const Layout& layout, const std::string& icon_path);

    WindowRead read(std::optional<std::chrono::milliseconds> timeout) override;
    void set_text(std::string_view key, std::string_view text) override;
    void set_value(std::string_view key, int value) override;
    void set_text_color(std::string_view key, std::string_view color) override;
    void close() override;
    // Thread-safe.
    void post_event(std::string_view key, const ProgressUpdate& payload) override;

    // Thread-safe: one line at the end of the output pane, scrolled into view.
    void append_output(const std::string& line);

    // The element with this key, or nullptr.
    QWidget* element(const std::string& key) const;
    QPlainTextEdit* output_pane() const { return output_; }
    // Replaces the file dialog (tests have no native dialogs); returns the chosen
    // path or empty when cancelled.
    void set_file_chooser(std::function<std::string()> chooser) { chooser_ = std::move(chooser); }

signals:
    void queued();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Pending {
        std::string event;
        ProgressUpdate progress;
        std::optional<std::string> etabs_text;  // the field's text as of its own event
    };

    QVBoxLayout* build(const Layout& layout);
    QWidget* build(const Element& element);
    void enqueue(Pending pending);
    std::optional<Pending> take();
    WindowRead snapshot() const;
    int char_width() const;
    // Widens every label of the column to its floor or its widest text.
    void fit_column(std::size_t column);

    std::map<std::string, QWidget*> elements_;
    QPlainTextEdit* output_ = nullptr;
    QLineEdit* last_input_ = nullptr;  // where a file picker in the same row writes
    std::vector<std::vector<QLabel*>> label_columns_;
    std::map<const QLabel*, std::size_t> label_column_;
    std::map<int, std::size_t> columns_being_built_;  // declared width -> column, in the layout being built
    std::function<std::string()> chooser_;
    std::mutex mutex_;
    std::deque<Pending> pending_;
    bool closed_ = false;
};

}  // namespace halvora::shell
