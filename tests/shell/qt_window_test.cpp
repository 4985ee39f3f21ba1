// The Qt window rendered from the layout, its events and the output pane.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <iostream>
#include <set>
#include <thread>

#include "shell/layout.h"
#include "shell/output_capture.h"
#include "shell/qt_window.h"
#include "shell/shell.h"

namespace halvora::shell {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The keys of all the checkboxes in the layout. The initial-state test looks up each one and also
// checks the total of 15, so a new box has to be added here and to that count.
const char* const kBoxes[] = {"-PARSE_ETABS-", "-READ_PILE_LOC-", "-SOIL_LAYERS-", "-CREATE_RAFT_PILE-",
                              "-CREATE_BEAMS-", "-CREATE_WALLS_FLOORS-", "-CREATE_BEAM_LOADS-",
                              "-CREATE_FLOOR_LOADS-", "-GENERATE_MESH-", "-ACTIVATE_WALLS_FLOORS-",
                              "-ACTIVATE_EMBEDDED_BEAMS-", "-ACTIVATE_BEAMS_LOADS-", "-ACTIVATE_FLOOR_LOADS-",
                              "-RUN_YOUR_MODEL-", "-GET_YOUR_OUTPUT-"};

// Builds the real layout into a window that the caller owns. The unique_ptr lets a test destroy
// the window midway, as the last test does.
std::unique_ptr<QtWindow> open_window() {
    apply_theme("DefaultNoMoreNagging");
    return std::make_unique<QtWindow>("ETABS to TERVANO Converter", create_layout(make_data_layout1()),
                                      "./no_such_icon.ico");
}

// qobject_cast gives null when the element is of another type. The expectation then logs the key
// but doesn't end the test, and null is returned, so callers must name an existing element and its
// right type.
template <class W>
W* get(QtWindow& w, const std::string& key) {
    auto* widget = qobject_cast<W*>(w.element(key));
    EXPECT_NE(widget, nullptr) << key;
    return widget;
}

// Events queued by the window itself, drained without waiting.
std::vector<std::string> drain(QtWindow& w) {
    std::vector<std::string> events;
    for (;;) {
        // Each read takes one event, and the first timeout ends the loop. Only event names are
        // kept; a test that needs the texts or the progress payload has to call read itself.
        WindowRead r = w.read(std::chrono::milliseconds(10));
        if (r.event == kTimeout) return events;
        events.push_back(r.event);
    }
}

TEST(QtWindow, OpensInItsInitialState) {
    auto w = open_window();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("ETABS to TERVANO Converter"));
    // With nothing queued the read times out, yet it still carries the current texts and check
    // marks, which the next checks rely on.
    WindowRead r = w->read(std::chrono::milliseconds(1));
    EXPECT_EQ(r.event, kTimeout);
    for (const char* box : kBoxes) {
        EXPECT_TRUE(r.checked.at(box)) << box;
    }
    EXPECT_EQ(r.checked.size(), 15u);
    for (const char* key : {"-ETABS-", "-PILE_LOC-", "-BASE-", "-PASSWORD-", "-1-", "-10-"}) EXPECT_EQ(r.text(key), "");
    EXPECT_EQ(get<QLabel>(*w, "-TEXT1-")->text(), QStringLiteral("Info:"));
    // alignment() also holds vertical flags, so the horizontal one is masked out before comparing.
    EXPECT_EQ(get<QLabel>(*w, "-TEXT1-")->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(get<QLabel>(*w, "-1-text-")->text(), QString());
    auto* bar = get<QProgressBar>(*w, "-PROGRESSBAR1-");
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(bar->orientation(), Qt::Horizontal);
    EXPECT_EQ(bar->height(), 10);
    EXPECT_THAT(bar->styleSheet().toStdString(), HasSubstr("background-color: white"));
    EXPECT_THAT(bar->styleSheet().toStdString(), HasSubstr("chunk { background-color: blue"));
    auto tabs = w->findChildren<QTabWidget*>();
    ASSERT_EQ(tabs.size(), 1);
    EXPECT_EQ(tabs[0]->currentIndex(), 0);
    EXPECT_EQ(tabs[0]->tabText(1), QStringLiteral("Load Factors"));
    EXPECT_TRUE(w->output_pane()->toPlainText().isEmpty());
    EXPECT_TRUE(w->output_pane()->isReadOnly());
}

TEST(QtWindow, PasswordIsMaskedWithStarsAndReadAsTyped) {
    auto w = open_window();
    auto* password = get<QLineEdit>(*w, "-PASSWORD-");
    password->setText(QStringLiteral("s3cr"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // The mask character comes from the style, so the style has to be applied before displayText
    // is compared. Four typed characters then show as four stars, while read still returns the
    // typed text.
    password->ensurePolished();
    EXPECT_EQ(password->displayText(), QStringLiteral("****"));
    EXPECT_EQ(w->read(std::chrono::milliseconds(1)).text("-PASSWORD-"), "s3cr");
}

TEST(QtWindow, OnlyTheEtabsFieldAndTheButtonsRaiseEvents) {
    auto w = open_window();
    // Stands in for the file dialog, so a click on either Browse button returns at once with this
    // path.
    w->set_file_chooser([] { return std::string("/models/a.e2k"); });
    auto pickers = w->findChildren<QPushButton*>();
    std::vector<QPushButton*> browse;
    for (auto* b : pickers)
        if (b->text() == QStringLiteral("Browse")) browse.push_back(b);
    // The two buttons are told apart by position alone: the ETABS row must come first in
    // findChildren's order.
    ASSERT_EQ(browse.size(), 2u);

    browse[0]->click();  // the ETABS row
    auto events = drain(*w);
    EXPECT_THAT(events, ElementsAre("-ETABS-"));
    EXPECT_EQ(get<QLineEdit>(*w, "-ETABS-")->text(), QStringLiteral("/models/a.e2k"));

    // The other fields change without raising an event. Their new values are picked up by the next
    // read, even one that times out.
    browse[1]->click();  // the pile-locations row
    get<QLineEdit>(*w, "-BASE-")->setText(QStringLiteral("-3"));
    get<QCheckBox>(*w, "-GET_YOUR_OUTPUT-")->setChecked(false);
    EXPECT_TRUE(drain(*w).empty());
    WindowRead r = w->read(std::chrono::milliseconds(1));
    EXPECT_EQ(r.text("-PILE_LOC-"), "/models/a.e2k");
    EXPECT_FALSE(r.checked.at("-GET_YOUR_OUTPUT-"));

    // Typing raises one event per change, each with the text as of that change.
    auto* etabs = get<QLineEdit>(*w, "-ETABS-");
    // All three edits happen before the first read. Getting "", "/" and "/m" back, and not "/m"
    // three times, shows that each event keeps the text from the moment of its change.
    etabs->clear();
    etabs->insert(QStringLiteral("/"));
    etabs->insert(QStringLiteral("m"));
    std::vector<std::string> texts;
    for (;;) {
        WindowRead e = w->read(std::chrono::milliseconds(10));
        if (e.event == kTimeout) break;
        texts.push_back(e.text("-ETABS-"));
    }
    EXPECT_THAT(texts, ElementsAre("", "/", "/m"));

    // Clicks every button that isn't a Browse button; the result pins both their events and their
    // order.
    for (auto* b : pickers)
        if (b->text() != QStringLiteral("Browse")) b->click();
    EXPECT_THAT(drain(*w), ElementsAre("Convert", "Exit"));
}

TEST(QtWindow, ElementsTakeTextsValuesAndColours) {
    auto w = open_window();
    w->set_text("-BASE-", "-14.7");
    w->set_text("-3-text-", "DEAD Factor");
    w->set_text("-TEXT1-", "Parsing...");
    w->set_value("-PROGRESSBAR1-", 40);
    w->set_text_color("-CREATE_BEAMS-", "blue");
    EXPECT_EQ(get<QLineEdit>(*w, "-BASE-")->text(), QStringLiteral("-14.7"));
    EXPECT_EQ(get<QLabel>(*w, "-3-text-")->text(), QStringLiteral("DEAD Factor"));
    EXPECT_EQ(get<QLabel>(*w, "-TEXT1-")->text(), QStringLiteral("Parsing..."));
    EXPECT_EQ(get<QProgressBar>(*w, "-PROGRESSBAR1-")->value(), 40);
    // The colour is read from the widget's palette, and the second checkbox shows that recolouring
    // one box leaves its neighbour alone.
    EXPECT_EQ(get<QCheckBox>(*w, "-CREATE_BEAMS-")->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_NE(get<QCheckBox>(*w, "-CREATE_WALLS_FLOORS-")->palette().color(QPalette::WindowText),
              QColor(Qt::blue));
    // Setting a value must not raise "-BASE-" or any other event.
    EXPECT_TRUE(drain(*w).empty());
}

// Whether the label shows its whole text inside the window, in its own font.
void expect_whole(QtWindow& w, const std::string& key) {
    auto* label = get<QLabel>(w, key);
    // Pending events and the layout are settled first, since a new text changes the label's
    // geometry only once the layout has run again.
    QApplication::processEvents();
    w.layout()->activate();
    const int needed = QFontMetrics(label->font()).horizontalAdvance(label->text());
    // The first check compares the room inside the label with the width of its text. The second
    // catches a label that is wide enough but runs past the window: at x = 10 and 400 wide it ends
    // at 410, which fails in a window 380 wide.
    EXPECT_GE(label->contentsRect().width(), needed) << key << ": " << label->text().toStdString();
    EXPECT_LE(label->mapTo(&w, QPoint(label->width(), 0)).x(), w.width()) << key;
}

TEST(QtWindow, LabelsAndTheCaptionShowTheirWholeText) {
    auto w = open_window();
    auto* tabs = w->findChildren<QTabWidget*>().at(0);
    // Taken while the caption is still the initial "Info:". The loop ends on that same text, so
    // the minimum width has to come back down after the long captions.
    const int floor = get<QLabel>(*w, "-TEXT1-")->minimumWidth();
    for (const char* caption : {"Converting all etabs data to TERVANO 3D data ...Done!",
                                "Importing Slabs/Walls surfaces to TERVANO...", "Info:"}) {
        w->set_text("-TEXT1-", caption);
        expect_whole(*w, "-TEXT1-");
    }
    // A short caption keeps the declared width.
    EXPECT_EQ(get<QLabel>(*w, "-TEXT1-")->minimumWidth(), floor);

    // Makes the factor rows the visible page before they are measured.
    tabs->setCurrentIndex(1);
    w->set_text("-1-text-", "DEAD Factor");
    w->set_text("-2-text-", "A_LONG_PATTERN_NAME Factor");
    for (int i = 3; i <= 10; ++i) w->set_text("-" + std::to_string(i) + "-text-", "Dummy Factor");
    // A set keeps distinct widths only, so a size of 1 means all ten labels are equally wide,
    // although the second has a much longer text than the others.
    std::set<int> widths;
    for (int i = 1; i <= 10; ++i) {
        const std::string key = "-" + std::to_string(i) + "-text-";
        expect_whole(*w, key);
        widths.insert(get<QLabel>(*w, key)->width());
    }
    // One column: the factor inputs stay aligned.
    EXPECT_EQ(widths.size(), 1u);
}

TEST(QtWindow, PostsFromAWorkerArriveInOrderWithTheirPayload) {
    auto w = open_window();
    // Joining each worker before the next step fixes the order of post, click, post. "one" must
    // survive the later "two" because the Convert event lies between them.
    std::thread([&] { update_progress(*w, "one", 10); }).join();
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Convert")) b->click();
    std::thread([&] { update_progress(*w, "two", 20); }).join();
    WindowRead a = w->read(std::nullopt);
    EXPECT_EQ(a.event, "-PROGRESS-");
    EXPECT_EQ(a.progress.text, "one");
    EXPECT_EQ(a.progress.value, 10);
    EXPECT_EQ(w->read(std::nullopt).event, "Convert");
    WindowRead b = w->read(std::nullopt);
    EXPECT_EQ(b.progress.text, "two");
    EXPECT_EQ(b.progress.value, 20);

    // A task that posts faster than the window reads: only the newest post
    // waits, so a close right after it is read next, not after the backlog.
    std::thread([&] {
        // There are 1001 posts, and the last has i = 1000, so its value is 1000 % 101 = 91. The
        // first read must return that post and the second the close.
        for (int i = 0; i <= 1000; ++i) update_progress(*w, "step " + std::to_string(i), i % 101);
    }).join();
    w->QWidget::close();
    WindowRead last = w->read(std::nullopt);
    EXPECT_EQ(last.progress.text, "step 1000");
    EXPECT_EQ(last.progress.value, 91);
    EXPECT_EQ(w->read(std::nullopt).event, kWindowClosed);
}

TEST(QtWindow, ClosingRaisesTheClosedEvent) {
    auto w = open_window();
    // The qualified call runs Qt's own close, which sends the widget a close event.
    w->QWidget::close();
    EXPECT_EQ(w->read(std::nullopt).event, kWindowClosed);
}

TEST(QtWindow, OutputPaneShowsWorkerLinesAndStandardErrorInWriteOrder) {
    auto w = open_window();
    {
        // The inner scope ends the capture before the pane is checked, so that every line has been
        // handed to append_output by then.
        OutputCapture capture([&](const std::string& line) { w->append_output(line); });
        print_line("Starting parse_etabs...");
        std::thread([] {
            print_line("Error in parse_etabs_file: boom");
            std::cerr << "Traceback (outermost first):\n  std::runtime_error: boom" << std::endl;
        }).join();
        print_line("Error in parse_etabs: boom");
    }
    // Lets updates still queued for the pane take effect before its text is read.
    QApplication::processEvents();
    // The single write to std::cerr holds a line break and so becomes two lines of the pane.
    EXPECT_EQ(w->output_pane()->toPlainText().toStdString(),
              "Starting parse_etabs...\nError in parse_etabs_file: boom\nTraceback (outermost first):\n"
              "  std::runtime_error: boom\nError in parse_etabs: boom");
    // The scroll bar at its maximum means the pane has followed the output to its end.
    auto* bar = w->output_pane()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(QtWindow, ClosingDuringATaskLeavesTheWorkerHarmless) {
    auto w = open_window();
    // go holds the worker back until the window is gone, and finished reports that it got through.
    // The future is shared because the task's lambda captures it by copy, which a plain future
    // doesn't allow.
    std::promise<void> go, finished;
    auto gate = go.get_future().share();
    TaskFunction slow{"run_your_model", [gate, &finished](const std::vector<std::any>&, Window& window) {
                          gate.wait();
                          update_progress(window, "late", 100);
                          print_line("late");
                          finished.set_value();
                          return std::any();
                      }};
    std::set<std::string> executed{"done"};
    SharedData shared = make_shared_data();
    // Fires while run_tasks is waiting on the blocked task, so run_tasks has to keep serving Qt
    // events for the close to happen and must return without the worker having finished.
    QTimer::singleShot(50, w.get(), [&] { w->QWidget::close(); });
    RunResult result;
    {
        // The capture's callback uses w, so the capture has to end before the window is reset
        // below.
        OutputCapture capture([&](const std::string& line) { w->append_output(line); });
        result = run_tasks({TaskEntry{"run_your_model", slow, {}, {"done"}}}, 0, *w, executed, shared,
                           make_checkbox_dict(), real_runner_seams());
    }
    EXPECT_TRUE(result.window_closed);
    EXPECT_FALSE(w->isVisible());
    w.reset();  // the window is gone before the worker posts
    go.set_value();
    // The worker holds finished by reference, so the test must not return and destroy it before
    // the worker has signalled.
    finished.get_future().wait();
}

}  // namespace
}  // namespace halvora::shell
