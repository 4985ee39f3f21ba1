// The window's layout as plain data: which elements, keys, texts, sizes and
// options. The Qt window renders it; tests read it without a display.
#pragma once

#include <string>
#include <vector>

#include "ordered/ordered_map.h"

namespace halvora::shell {

enum class ElementKind { text, input, file_picker, checkbox, column, progress_bar, tab_group, button, output };

struct Element;
using Row = std::vector<Element>;
using Layout = std::vector<Row>;

struct Tab {
    std::string title;
    Layout layout;
};

struct Element {
    ElementKind kind = ElementKind::text;
    std::string key;   // empty: no key
    std::string text;  // label, caption or initial text
    int width = 0;     // characters (0: not set)
    int height = 0;    // lines; pixels for a progress bar
    bool change_events = false;
    char mask = 0;                  // input masking character
    bool default_checked = false;
    std::string justification;      // "center" or empty
    std::string font;               // e.g. "Helvetica 12"
    int maximum = 0;                // progress bar
    std::string orientation;        // "h"
    std::string bar_color, background_color;
    bool autoscroll = false;        // output pane
    bool captures_console = false;  // output pane takes over stdout and stderr
    std::string target_key;         // file picker: the input it writes into
    Layout layout;                  // column
    std::vector<Tab> tabs;          // tab group
};

// A new layout from the load-factor row keys (their order only).
Layout create_layout(const OrderedMap<std::string, std::string>& data_layout1);

}  // namespace halvora::shell
