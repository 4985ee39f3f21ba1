/*
 * Checks the value that create_layout builds from make_data_layout1, as plain nested data and with
 * no window opened. Each test takes a new layout from make() and walks down it: rows hold
 * elements, a tab group holds tabs, and tabs and columns hold further layouts. The keys and
 * captions pinned here are strings that the window tests also use to find widgets and read values,
 * so a renamed key has to change in both places. Size assertions come before indexing, because a
 * wrong row count would otherwise turn into an out-of-range access.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/layout.h"
#include "shell/shell.h"

namespace halvora::shell {
namespace {

using ::testing::ElementsAre;

// Returns by value, so tests share no state. The references that the tests take point into their
// own local copy, which therefore has to be a named variable and not a temporary.
Layout make() { return create_layout(make_data_layout1()); }

TEST(Layout, ThreeRowsTabsButtonsAndOutputPane) {
    Layout layout = make();
    ASSERT_EQ(layout.size(), 3u);
    ASSERT_EQ(layout[0].size(), 1u);
    const Element& tabs = layout[0][0];
    EXPECT_EQ(tabs.kind, ElementKind::tab_group);
    ASSERT_EQ(tabs.tabs.size(), 2u);
    EXPECT_EQ(tabs.tabs[0].title, "Etabs data");
    EXPECT_EQ(tabs.tabs[1].title, "Load Factors");

    ASSERT_EQ(layout[1].size(), 2u);
    EXPECT_EQ(layout[1][0].text, "Convert");
    EXPECT_EQ(layout[1][1].text, "Exit");

    // at(0) throws on an empty row, which GoogleTest reports as a failure, so this row needs no
    // size assertion of its own.
    const Element& out = layout[2].at(0);
    EXPECT_EQ(out.kind, ElementKind::output);
    EXPECT_EQ(out.key, "-OUTPUT-");
    EXPECT_EQ(out.width, 80);
    EXPECT_EQ(out.height, 20);
    EXPECT_TRUE(out.autoscroll);
    EXPECT_TRUE(out.captures_console);
}

TEST(Layout, EtabsDataTab) {
    const Layout layout = make();
    const Layout& tab = layout[0][0].tabs[0].layout;
    ASSERT_EQ(tab.size(), 7u);
    // One expected input row. The seven rows of the tab are the four inputs at 0 to 3, the
    // checkbox columns at 4, the caption at 5 and the progress bar at 6.
    struct Input {
        std::size_t row;
        const char* label;
        const char* key;
        bool picker, events;
        char mask;
    };
    // A mask of 0 stands for an unmasked field. Only the ETABS row expects change events, and only
    // the password row expects a mask.
    for (const Input& in : {Input{0, "ETABS File", "-ETABS-", true, true, 0},
                            Input{1, "Pile Locations File", "-PILE_LOC-", true, false, 0},
                            Input{2, "Bottom of Base (m)", "-BASE-", false, false, 0},
                            Input{3, "TERVANO Server Password", "-PASSWORD-", false, false, '*'}}) {
        // Adds the key to each failure message, since all four rows fail on the same source lines.
        SCOPED_TRACE(in.key);
        const Row& row = tab[in.row];
        ASSERT_EQ(row.size(), in.picker ? 3u : 2u);
        EXPECT_EQ(row[0].kind, ElementKind::text);
        EXPECT_EQ(row[0].text, in.label);
        EXPECT_EQ(row[1].kind, ElementKind::input);
        EXPECT_EQ(row[1].key, in.key);
        EXPECT_EQ(row[1].text, "");
        EXPECT_EQ(row[1].change_events, in.events);
        EXPECT_EQ(row[1].mask, in.mask);
        // A picker row has a third element, whose target_key must equal the key of the input
        // beside it; that links the chosen path to its field.
        if (in.picker) {
            EXPECT_EQ(row[2].kind, ElementKind::file_picker);
            EXPECT_EQ(row[2].target_key, in.key);
        }
    }

    const Row& boxes = tab[4];
    ASSERT_EQ(boxes.size(), 3u);
    // Collects the boxes column by column, five from each of three columns, so the sixth entry,
    // "Import Walls/Floors", is the top of the second column.
    std::vector<std::pair<std::string, std::string>> seen;
    for (const Element& column : boxes) {
        EXPECT_EQ(column.kind, ElementKind::column);
        ASSERT_EQ(column.layout.size(), 5u);
        for (const Row& r : column.layout) {
            ASSERT_EQ(r.size(), 1u);
            EXPECT_EQ(r[0].kind, ElementKind::checkbox);
            EXPECT_TRUE(r[0].default_checked);
            seen.emplace_back(r[0].text, r[0].key);
        }
    }
    using P = std::pair<std::string, std::string>;
    // ElementsAre compares order and count too, so a box that is added, dropped or moved fails
    // here.
    EXPECT_THAT(seen, ElementsAre(P{"Read and Parse ETABS", "-PARSE_ETABS-"},
                                  P{"Read Pile-locations file", "-READ_PILE_LOC-"},
                                  P{"Create Soil layers", "-SOIL_LAYERS-"},
                                  P{"Create Raft-Pile System", "-CREATE_RAFT_PILE-"},
                                  P{"Import Beams", "-CREATE_BEAMS-"},
                                  P{"Import Walls/Floors", "-CREATE_WALLS_FLOORS-"},
                                  P{"Import Beam Loads", "-CREATE_BEAM_LOADS-"},
                                  P{"Import Floor Loads", "-CREATE_FLOOR_LOADS-"},
                                  P{"Generate Mesh", "-GENERATE_MESH-"},
                                  P{"Activate plates/Interfaces", "-ACTIVATE_WALLS_FLOORS-"},
                                  P{"Activate Beams/Piles", "-ACTIVATE_EMBEDDED_BEAMS-"},
                                  P{"Activate Beams Loads", "-ACTIVATE_BEAMS_LOADS-"},
                                  P{"Activate Floor Loads", "-ACTIVATE_FLOOR_LOADS-"},
                                  P{"Run the TERVANO model", "-RUN_YOUR_MODEL-"},
                                  P{"Get your output", "-GET_YOUR_OUTPUT-"}));

    const Element& caption = tab[5].at(0);
    EXPECT_EQ(caption.key, "-TEXT1-");
    EXPECT_EQ(caption.text, "Info:");
    EXPECT_EQ(caption.width, 40);
    EXPECT_EQ(caption.height, 1);
    EXPECT_EQ(caption.justification, "center");
    EXPECT_EQ(caption.font, "Helvetica 12");

    const Element& bar = tab[6].at(0);
    EXPECT_EQ(bar.kind, ElementKind::progress_bar);
    EXPECT_EQ(bar.key, "-PROGRESSBAR1-");
    EXPECT_EQ(bar.maximum, 100);
    EXPECT_EQ(bar.orientation, "h");
    EXPECT_EQ(bar.width, 41);
    EXPECT_EQ(bar.height, 10);
    EXPECT_EQ(bar.bar_color, "blue");
    EXPECT_EQ(bar.background_color, "white");
}

TEST(Layout, LoadFactorsTabHasOneRowPerRowKeyInOrder) {
    const Layout layout = make();
    const Layout& tab = layout[0][0].tabs[1].layout;
    ASSERT_EQ(tab.size(), 10u);
    for (std::size_t i = 0; i < tab.size(); ++i) {
        // Row keys count from 1 while the index counts from 0: i = 0 gives "-1-" for the input and
        // "-1-text-" for its label, and i = 9 gives "-10-".
        std::string key = "-" + std::to_string(i + 1) + "-";
        ASSERT_EQ(tab[i].size(), 2u);
        EXPECT_EQ(tab[i][0].key, key + "text-");
        EXPECT_EQ(tab[i][0].text, "");
        EXPECT_EQ(tab[i][0].width, 12);
        EXPECT_EQ(tab[i][1].key, key);
        EXPECT_EQ(tab[i][1].width, 7);
        EXPECT_EQ(tab[i][1].height, 1);
    }
}

}  // namespace
}  // namespace halvora::shell
