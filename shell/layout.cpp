/*
 * Builds the window as plain data: rows of Elements, with no toolkit call. Small helpers make one
 * element or row each, and create_layout nests them into two tabs above the buttons and the output
 * pane. The keys set here are the contract with the event loop and handlers in shell/app.cpp,
 * which read and update elements by them, so a renamed key must change in both places.
 */
#include "shell/layout.h"

#include "shell/stages.h"

namespace halvora::shell {

namespace {

Element text(std::string label, std::string key = {}) {
    Element e;
    e.kind = ElementKind::text;
    e.text = std::move(label);
    e.key = std::move(key);
    return e;
}

Element input(std::string key) {
    Element e;
    e.kind = ElementKind::input;
    e.key = std::move(key);
    return e;
}

// The picker writes into the input to its left in the same row.
Row file_row(std::string label, std::string key, bool change_events) {
    // Takes a copy of the key, because the same string is moved into the picker's target_key
    // below.
    Element in = input(key);
    in.change_events = change_events;
    Element picker;
    picker.kind = ElementKind::file_picker;
    picker.target_key = std::move(key);
    return {text(std::move(label)), std::move(in), std::move(picker)};
}

Element checkbox(std::string label, std::string key) {
    Element e;
    e.kind = ElementKind::checkbox;
    e.text = std::move(label);
    e.key = std::move(key);
    e.default_checked = true;
    return e;
}

// The stage checkboxes in columns of five, in table order.
Row stage_columns() {
    constexpr std::size_t kPerColumn = 5;
    Row row;
    for (const auto& [label, key] : stage_checkboxes()) {
        // Testing for an empty row first keeps back() valid. Seven checkboxes, for instance, give
        // one column of five and one of two.
        if (row.empty() || row.back().layout.size() == kPerColumn) {
            Element e;
            e.kind = ElementKind::column;
            row.push_back(std::move(e));
        }
        // Each checkbox is a row of its own inside the column, which stacks them vertically.
        row.back().layout.push_back({checkbox(label, key)});
    }
    return row;
}

Element button(std::string caption) {
    Element e;
    e.kind = ElementKind::button;
    e.text = std::move(caption);
    return e;
}

}  // namespace

Layout create_layout(const OrderedMap<std::string, std::string>& data_layout1) {
    Element password = input("-PASSWORD-");
    password.mask = '*';

    // The loop in run_main_loop rewrites this text and the bar's value on each progress event.
    Element caption = text("Info:", "-TEXT1-");
    caption.width = 40;
    caption.height = 1;
    caption.justification = "center";
    caption.font = "Helvetica 12";

    Element bar;
    bar.kind = ElementKind::progress_bar;
    bar.key = "-PROGRESSBAR1-";
    bar.maximum = 100;
    bar.orientation = "h";
    bar.width = 41;
    bar.height = 10;
    bar.bar_color = "blue";
    bar.background_color = "white";

    Layout layout0 = {
        file_row("ETABS File", "-ETABS-", true),
        file_row("Pile Locations File", "-PILE_LOC-", false),
        {text("Bottom of Base (m)"), input("-BASE-")},
        {text("TERVANO Server Password"), password},
        stage_columns(),
        {caption},
        {bar},
    };

    Layout layout1;
    // Only the keys count here; the values go unused. Key "-1-" yields a label "-1-text-" and an
    // input "-1-", the pair that handle_file_pick fills after a scan.
    for (const auto& [key, unused] : data_layout1) {
        Element label = text("", key + "text-");
        label.width = 12;
        label.height = 1;
        Element factor = input(key);
        factor.width = 7;
        factor.height = 1;
        layout1.push_back({std::move(label), std::move(factor)});
    }

    Element tabs;
    tabs.kind = ElementKind::tab_group;
    tabs.tabs = {Tab{"Etabs data", std::move(layout0)}, Tab{"Load Factors", std::move(layout1)}};

    Element output;
    output.kind = ElementKind::output;
    output.key = "-OUTPUT-";
    output.width = 80;
    output.height = 20;
    output.autoscroll = true;
    output.captures_console = true;

    return {{std::move(tabs)}, {button("Convert"), button("Exit")}, {std::move(output)}};
}

}  // namespace halvora::shell
