#include "shell/qt_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <utility>

namespace halvora::shell {

namespace {

// The width a label's declared size gives it, in pixels.
constexpr const char* kFloorWidth = "halvora_floor_width";

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// "Helvetica 12" -> family and point size. The families named are sans-serif
// ones; where the system lacks one (Helvetica on Windows) the window's own
// face follows, and then any sans-serif one, never the system's serif or
// symbol default.
QFont font_from(const std::string& spec, const QFont& base) {
    QFont font = base;
    font.setStyleHint(QFont::SansSerif);
    auto blank = spec.rfind(' ');
    std::string family = blank == std::string::npos ? spec : spec.substr(0, blank);
    font.setFamilies({qs(family), base.family()});
    if (blank == std::string::npos) return font;
    bool ok = false;
    int points = qs(spec.substr(blank + 1)).toInt(&ok);
    if (ok && points > 0) font.setPointSize(points);
    return font;
}

}  // namespace

void apply_theme(const std::string& name) {
    // The one theme the window asks for: the toolkit's plain look, no colours of its own.
    if (name == "DefaultNoMoreNagging") {
        if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);
    }
}

QtWindow::QtWindow(const std::string& title, const Layout& layout, const std::string& icon_path) {
    setWindowTitle(qs(title));
    QIcon icon(qs(icon_path));
    if (!icon.isNull() && !icon.availableSizes().isEmpty()) setWindowIcon(icon);
    setLayout(build(layout));
    chooser_ = [this] { return utf8(QFileDialog::getOpenFileName(this)); };
    setAttribute(Qt::WA_DeleteOnClose, false);
    show();
}

int QtWindow::char_width() const { return fontMetrics().averageCharWidth(); }

QVBoxLayout* QtWindow::build(const Layout& layout) {
    auto* rows = new QVBoxLayout;
    // Labels of one declared width in one layout stand in a column.
    auto outer = std::exchange(columns_being_built_, {});
    for (const Row& row : layout) {
        auto* line = new QHBoxLayout;
        last_input_ = nullptr;
        for (const Element& element : row) line->addWidget(build(element));
        line->addStretch(1);
        rows->addLayout(line);
    }
    columns_being_built_ = std::move(outer);
    return rows;
}

void QtWindow::fit_column(std::size_t column) {
    // A label's size hint is at least its minimum: back to the floor first.
    int width = 0;
    for (QLabel* label : label_columns_[column]) {
        label->setMinimumWidth(label->property(kFloorWidth).toInt());
        width = std::max(width, label->sizeHint().width());
    }
    for (QLabel* label : label_columns_[column]) label->setMinimumWidth(width);
}

QWidget* QtWindow::build(const Element& e) {
    QWidget* widget = nullptr;
    const int cw = char_width();
    switch (e.kind) {
        case ElementKind::text: {
            auto* label = new QLabel(qs(e.text));
            if (!e.font.empty()) label->setFont(font_from(e.font, label->font()));
            if (e.justification == "center") label->setAlignment(Qt::AlignCenter);
            if (e.width > 0) {
                // The declared size is a floor, in the label's own font: a longer
                // text widens it, and its column with it (fit_column).
                QFontMetrics fm(label->font());
                label->setMinimumSize(e.width * fm.averageCharWidth() + 4, e.height * fm.lineSpacing() + 4);
                label->setProperty(kFloorWidth, label->minimumWidth());
                auto [column, fresh] = columns_being_built_.try_emplace(e.width, label_columns_.size());
                if (fresh) label_columns_.emplace_back();
                label_columns_[column->second].push_back(label);
                label_column_[label] = column->second;
                fit_column(column->second);
            }
            widget = label;
            break;
        }
        case ElementKind::input: {
            auto* edit = new QLineEdit;
            if (e.mask) {
                edit->setEchoMode(QLineEdit::Password);
                edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }")
                                        .arg(static_cast<int>(static_cast<unsigned char>(e.mask))));
            }
            if (e.width > 0) edit->setFixedWidth(e.width * cw + 12);
            if (e.change_events) {
                std::string key = e.key;
                connect(edit, &QLineEdit::textChanged, this,
                        [this, key](const QString& text) { enqueue({key, {}, utf8(text)}); });
            }
            last_input_ = edit;
            widget = edit;
            break;
        }
        case ElementKind::file_picker: {
            auto* button = new QPushButton(QStringLiteral("Browse"));
            QLineEdit* target = last_input_;
            connect(button, &QPushButton::clicked, this, [this, target] {
                std::string path = chooser_ ? chooser_() : std::string();
                if (target && !path.empty()) target->setText(qs(path));
            });
            widget = button;
            break;
        }
        case ElementKind::checkbox: {
            auto* box = new QCheckBox(qs(e.text));
            box->setChecked(e.default_checked);
            widget = box;
            break;
        }
        case ElementKind::column: {
            auto* column = new QWidget;
            auto* inner = build(e.layout);
            inner->setContentsMargins(0, 0, 0, 0);
            column->setLayout(inner);
            widget = column;
            break;
        }
        case ElementKind::progress_bar: {
            auto* bar = new QProgressBar;
            bar->setRange(0, e.maximum);
            bar->setValue(0);
            bar->setOrientation(e.orientation == "v" ? Qt::Vertical : Qt::Horizontal);
            bar->setTextVisible(false);
            bar->setFixedSize(e.width * cw, e.height);
            bar->setStyleSheet(QStringLiteral("QProgressBar { background-color: %1; border: 1px solid gray; }"
                                              " QProgressBar::chunk { background-color: %2; }")
                                   .arg(qs(e.background_color), qs(e.bar_color)));
            widget = bar;
            break;
        }
        case ElementKind::tab_group: {
            auto* tabs = new QTabWidget;
            for (const Tab& tab : e.tabs) {
                auto* page = new QWidget;
                auto* inner = build(tab.layout);
                inner->addStretch(1);
                page->setLayout(inner);
                tabs->addTab(page, qs(tab.title));
            }
            widget = tabs;
            break;
        }
        case ElementKind::button: {
            auto* button = new QPushButton(qs(e.text));
            std::string caption = e.text;
            connect(button, &QPushButton::clicked, this, [this, caption] { enqueue({caption, {}, {}}); });
            widget = button;
            break;
        }
        case ElementKind::output: {
            auto* pane = new QPlainTextEdit;
            pane->setReadOnly(true);
            pane->setLineWrapMode(QPlainTextEdit::NoWrap);
            QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            pane->setFont(mono);
            QFontMetrics fm(mono);
            pane->setMinimumSize(e.width * fm.averageCharWidth() + 24, e.height * fm.lineSpacing() + 12);
            output_ = pane;
            widget = pane;
            break;
        }
    }
    if (!e.key.empty()) {
        elements_[e.key] = widget;
        // Found by its key through Qt alone, from outside the module too.
        widget->setObjectName(qs(e.key));
    }
    return widget;
}

void QtWindow::enqueue(Pending pending) {
    {
        std::lock_guard lock(mutex_);
        // Progress posted faster than the GUI reads keeps only the newest one
        // waiting: the ones between would never be painted, and a backlog
        // would hold a later close or Exit back for as long as it lasts.
        if (pending.event == kProgress && !pending_.empty() && pending_.back().event == kProgress)
            pending_.back() = std::move(pending);
        else
            pending_.push_back(std::move(pending));
    }
    // Wakes a read() waiting in its loop; queued so it is safe from any thread.
    QMetaObject::invokeMethod(this, [this] { emit queued(); }, Qt::QueuedConnection);
}

std::optional<QtWindow::Pending> QtWindow::take() {
    std::lock_guard lock(mutex_);
    if (pending_.empty()) return std::nullopt;
    Pending p = std::move(pending_.front());
    pending_.pop_front();
    return p;
}

void QtWindow::post_event(std::string_view key, const ProgressUpdate& payload) {
    enqueue({std::string(key), payload, {}});
}

WindowRead QtWindow::snapshot() const {
    WindowRead read;
    for (const auto& [key, widget] : elements_) {
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) read.texts[key] = utf8(edit->text());
        else if (auto* box = qobject_cast<QCheckBox*>(widget)) read.checked[key] = box->isChecked();
    }
    return read;
}

WindowRead QtWindow::read(std::optional<std::chrono::milliseconds> timeout) {
    // The toolkit gets its turn at every read, also when an event is already
    // waiting and the wait below is skipped: the window paints and notices
    // being closed however fast a task posts.
    QCoreApplication::processEvents();
    std::optional<Pending> next = take();
    if (!next) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &QtWindow::queued, &loop, &QEventLoop::quit);
        if (timeout) timer.start(static_cast<int>(timeout->count()));
        loop.exec();
        next = take();
    }
    WindowRead read = snapshot();
    if (!next) {
        read.event = std::string(kTimeout);
        return read;
    }
    read.event = std::move(next->event);
    read.progress = std::move(next->progress);
    if (next->etabs_text) read.texts[read.event] = *next->etabs_text;
    return read;
}

QWidget* QtWindow::element(const std::string& key) const {
    auto it = elements_.find(key);
    return it == elements_.end() ? nullptr : it->second;
}

void QtWindow::set_text(std::string_view key, std::string_view text) {
    QWidget* widget = element(std::string(key));
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->setText(qs(text));
    else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(qs(text));
        if (auto it = label_column_.find(label); it != label_column_.end()) fit_column(it->second);
    }
    else if (auto* box = qobject_cast<QCheckBox*>(widget)) box->setText(qs(text));
}

void QtWindow::set_value(std::string_view key, int value) {
    if (auto* bar = qobject_cast<QProgressBar*>(element(std::string(key)))) bar->setValue(value);
}

void QtWindow::set_text_color(std::string_view key, std::string_view color) {
    QWidget* widget = element(std::string(key));
    if (!widget) return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, QColor(qs(color)));
    widget->setPalette(palette);
}

void QtWindow::close() {
    closed_ = true;
    hide();
}

void QtWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (!closed_) enqueue({std::string(kWindowClosed), {}, {}});
}

void QtWindow::append_output(const std::string& line) {
    QMetaObject::invokeMethod(
        this,
        [this, text = qs(line)] {
            if (!output_) return;
            output_->appendPlainText(text);
            output_->verticalScrollBar()->setValue(output_->verticalScrollBar()->maximum());
        },
        Qt::QueuedConnection);
}

}  // namespace halvora::shell
