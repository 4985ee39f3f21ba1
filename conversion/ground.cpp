/*
 * Reads the ground workbook into column lists, one list per key, where equal indexes make up one
 * pile or one layer. The first word of a sheet's name selects the pass, and the passes run in
 * workbook order: a layer sheet adds layers, and a later soil sheet gives parameters to those
 * still waiting. GroundReader carries the count of matched layers from sheet to sheet, and
 * finish() rejects layers left over. The caller's tables are replaced only after everything has
 * been read.
 */
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "conversion/conversion.h"
#include "conversion/xlsx.h"
#include "feedback/feedback.h"
#include "text/split.h"

namespace halvora::conversion {

namespace {

// Soil-sheet columns from A on, in the order they stand in a row.
constexpr std::array<const char*, 20> kSoilColumns = {
    "model_type", "model_name", "gamma_unsat", "gamma_sat", "inter_type", "Rinter", "K0",
    "K0_value",   "drainage",   "phi",         "psi",       "C",          "E50",    "Eoed",
    "Eur",        "nu",         "power_m",     "Pref",      "G0_ref",     "gamma_0.7"};

// Ties a key of the pile table to its sheet column. The numbers are written out because the
// columns are not contiguous: 2, 12 and 13 are not read.
struct PileColumn {
    const char* key;
    std::size_t column;  // 1 = A
};
constexpr std::array<PileColumn, 11> kPileColumns = {{{"name", 1},
                                                      {"x1", 3},
                                                      {"y1", 4},
                                                      {"z1", 5},
                                                      {"x2", 6},
                                                      {"y2", 7},
                                                      {"z2", 8},
                                                      {"D", 9},
                                                      {"Emod", 10},
                                                      {"gamma", 11},
                                                      {"Fmax", 14}}};

// The position gives the column: "top" is in column 1 (A) and "GWT" in column 6 (F). Reordering
// the names changes which cells are read.
constexpr std::array<const char*, 6> kLayerColumns = {"top",         "bottom",           "layer_names",
                                                      "layer_model", "layer_model_name", "GWT"};

// Where a layer came from, for messages.
struct LayerOrigin {
    std::string sheet;
    // Sheet row counted from 1, as the messages print it.
    std::size_t row;
};

// Holds references to the path and both tables, so these must outlive it. The tables must start
// empty, because matched_ and origins_ count layers from index 0. Call finish() after the last
// pass.
class GroundReader {
public:
    GroundReader(const std::string& loc, LayerTable& layers, PileTable& piles)
        : loc_(loc), layers_(layers), piles_(piles) {}

    // Data starts in row 2. Each accepted row adds one cell to each of the eleven lists, which
    // keeps their indexes aligned.
    void pile_pass(const xlsx::Sheet& sheet) {
        for (std::size_t r = 2; r <= sheet.last_row(); ++r) {
            require_column(sheet, r, 3, "x1");
            if (sheet.cell(r, 3).is_empty()) break;  // an empty x1 ends the pile table
            // Column 14 is the highest one read, so this single check covers the whole row. It
            // tests the sheet's width only; an empty cell inside it is stored as empty.
            require_column(sheet, r, 14, "Fmax");
            for (const auto& [key, column] : kPileColumns) piles_.at(key).push_back(sheet.cell(r, column));
        }
    }

    // Data starts in row 3. Unlike the pile table, an empty row does not end this one: layers
    // below a gap are still read.
    void layer_pass(const xlsx::Sheet& sheet) {
        for (std::size_t r = 3; r <= sheet.last_row(); ++r) {
            bool all_empty = true;
            for (std::size_t c = 1; c <= kLayerColumns.size(); ++c) all_empty = all_empty && sheet.cell(r, c).is_empty();
            // Formatted but empty rows below the table are no layers.
            if (all_empty) continue;
            require_column(sheet, r, kLayerColumns.size(), "GWT");
            for (std::size_t c = 1; c <= kLayerColumns.size(); ++c)
                layers_.at(kLayerColumns[c - 1]).push_back(sheet.cell(r, c));
            // Added once per layer, so origins_[i] describes the layer at index i of the lists.
            origins_.push_back({sheet.name(), r});
        }
    }

    // Each layer not yet matched takes the first row whose model type and model
    // name equal its own; a layer that finds none ends the reading, since later
    // layers would otherwise read their neighbours' parameters.
    void soil_pass(const xlsx::Sheet& sheet) {
        // These references stay usable while parameters are added, because soil_model_data appends
        // to other lists and inserts no keys.
        const CellList& models = layers_.at("layer_model");
        const CellList& names = layers_.at("layer_model_name");
        // Starts after the layers that earlier soil sheets served. With three layers matched and
        // two added since, this pass handles indexes 3 and 4.
        for (std::size_t i = matched_; i < models.size(); ++i) {
            const CellValue& model_type = models[i];
            const CellValue& model_name = names[i];
            print_line(fmt::format("reading soil_model= {} {}", cell_text(model_type), cell_text(model_name)));
            // 0 means not found; it cannot be a real match, as the search starts at row 3.
            std::size_t found = 0;
            for (std::size_t r = 3; r <= sheet.last_row() && found == 0; ++r) {
                require_column(sheet, r, 2, "model_name");
                // Compares by CellValue's rules: a model name 20 matches 20.0 but not the text
                // "20".
                if (sheet.cell(r, 1) == model_type && sheet.cell(r, 2) == model_name) found = r;
            }
            if (found == 0)
                fail(fmt::format("layer {} ('{}', row {} of sheet '{}') asks for the soil model type '{}' and "
                                 "model name '{}', which no row of sheet '{}' holds",
                                 i + 1, cell_text(layers_.at("layer_names")[i]), origins_[i].row, origins_[i].sheet,
                                 cell_text(model_type), cell_text(model_name), sheet.name()));
            // The inner message knows neither sheet nor row, so both are added here, and fail()
            // adds the workbook.
            try {
                soil_model_data(layers_, sheet.row(found), 0);
            } catch (const std::runtime_error& e) {
                fail(fmt::format("sheet '{}' row {}: {}", sheet.name(), found, e.what()));
            }
            // Advances only after all twenty parameters are in. As layers are served in order
            // without gaps, element i of each parameter list belongs to layer i.
            matched_ = i + 1;
        }
    }

    // Catches layers that no soil sheet came after. A workbook without layers passes.
    void finish() const {
        const CellList& models = layers_.at("layer_model");
        if (matched_ < models.size())
            fail(fmt::format("layer {} ('{}', row {} of sheet '{}') has no soil parameters for the soil model type "
                             "'{}' and model name '{}': no \"soil\" sheet follows its layer sheet",
                             matched_ + 1, cell_text(layers_.at("layer_names")[matched_]), origins_[matched_].row,
                             origins_[matched_].sheet, cell_text(models[matched_]),
                             cell_text(layers_.at("layer_model_name")[matched_])));
    }

private:
    [[noreturn]] void fail(std::string_view what) const {
        throw std::runtime_error(fmt::format("Ground workbook '{}': {}", loc_, what));
    }

    // Turns a sheet that is too narrow into an error naming the column, so that a missing column
    // is not taken for empty cells.
    void require_column(const xlsx::Sheet& sheet, std::size_t row, std::size_t column, std::string_view key) const {
        if (column <= sheet.last_column()) return;
        fail(fmt::format("sheet '{}' row {}: column {} ({}) lies beyond the sheet's last used column {}",
                         sheet.name(), row, xlsx::column_name(column), key,
                         sheet.last_column() ? xlsx::column_name(sheet.last_column()) : std::string("(none)")));
    }

    const std::string& loc_;
    LayerTable& layers_;
    PileTable& piles_;
    std::vector<LayerOrigin> origins_;
    std::size_t matched_ = 0;  // layers that have their soil parameters
};

}  // namespace

// Must hold each key of kLayerColumns and kSoilColumns: 6 + 20 = 26. The passes look lists up and
// do not create them.
LayerTable make_layer_table() {
    LayerTable t;
    for (const char* key :
         {"top", "bottom", "layer_names", "layer_model", "layer_model_name", "model_type", "model_name",
          "power_m", "Pref", "G0_ref", "gamma_0.7", "drainage", "gamma_unsat", "gamma_sat", "phi", "psi",
          "C", "E50", "Eoed", "Eur", "nu", "inter_type", "Rinter", "K0", "K0_value", "GWT"})
        t.insert_or_assign(std::string(key), CellList{});
    return t;
}

// The keys must match those of kPileColumns, through which pile_pass finds its lists.
PileTable make_pile_table() {
    PileTable t;
    for (const char* key : {"name", "x1", "y1", "z1", "x2", "y2", "z2", "D", "Emod", "gamma", "Fmax"})
        t.insert_or_assign(std::string(key), CellList{});
    return t;
}

// Filled during static initialization, so initializers in other source files cannot rely on
// finding the keys here.
LayerTable layer_data = make_layer_table();
PileTable pile_data = make_pile_table();

SoilData read_pile_data(const std::string& loc, Window& window) {
    return read_pile_data(loc, layer_data, pile_data, window);
}

// The result points at layers and piles, so both must outlive it.
SoilData read_pile_data(const std::string& loc, LayerTable& layers, PileTable& piles, Window& window) {
    update_progress(window, "Read the soil and pile data...", 0);
    auto workbook = xlsx::Workbook::open(loc);

    // Read into fresh tables and move them in at the end: a reading replaces
    // the previous one whole, and a failed one leaves it untouched.
    LayerTable new_layers = make_layer_table();
    PileTable new_piles = make_pile_table();
    GroundReader reader(loc, new_layers, new_piles);

    auto names = workbook.sheet_names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto words = text::split_whitespace(names[i]);
        // front() below needs at least one word.
        if (words.empty())
            throw std::runtime_error(
                fmt::format("Ground workbook '{}': sheet {} has a name without any word", loc, i + 1));
        // Only the first word counts, so "layer A" and "layer B" are both layer sheets. The
        // comparison is case-sensitive, and a sheet with another first word is printed but not
        // read.
        std::string data_name(words.front());
        print_line("data name= " + data_name);
        if (data_name == "embedded") reader.pile_pass(workbook.sheet(i));
        else if (data_name == "layer") reader.layer_pass(workbook.sheet(i));
        else if (data_name == "soil") reader.soil_pass(workbook.sheet(i));
    }
    // Must come before the moves below, so that an unmatched layer still leaves the caller's
    // tables as they were.
    reader.finish();

    // Assigns into the existing table objects, so pointers to them from earlier readings stay
    // valid and see the new contents.
    layers = std::move(new_layers);
    piles = std::move(new_piles);
    SoilData soil_data{&layers, &piles};
    update_progress(window, "Read the soil and pile data...Done!", 100);
    return soil_data;
}

void soil_model_data(LayerTable& layer_data, const Row& row, std::size_t col0) {
    for (std::size_t k = 0; k < kSoilColumns.size(); ++k) {
        auto list = layer_data.find(kSoilColumns[k]);
        if (list == layer_data.end())
            throw std::runtime_error(fmt::format("the soil-layer table has no list '{}'", kSoilColumns[k]));
        // col0 counts from 0 and column_name from 1, hence the + 1. With col0 = 0, a row of 19
        // cells fails at k = 19 and the message names column T.
        if (col0 + k >= row.size())
            throw std::runtime_error(fmt::format("the soil row has {} cells; column {} ({}) is missing", row.size(),
                                                 xlsx::column_name(col0 + k + 1), kSoilColumns[k]));
        list->second.push_back(row[col0 + k]);
    }
}

}  // namespace halvora::conversion
