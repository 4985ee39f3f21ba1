// Grids, materials, frame sections and shell properties.
#include <optional>
#include <unordered_map>

#include "etabs/names.h"
#include "etabs/passes.h"
#include "etabs/patterns.h"
#include "etabs/tokens.h"

namespace halvora::etabs::detail {

// The grids are gathered in a local list that replaces the model's list at the end, so an
// exception during the search leaves the old list untouched. Repeated labels all stay, in text
// order.
void read_grids(std::string_view content, ETABSModel& model) {
    std::vector<ETABSGrid> grids;
    grid_pattern().for_each(content, [&](const Match& m) {
        grids.push_back({std::string(m.group(1)), std::string(m.group(2)), std::string(m.group(3)),
                         std::string(m.group(4)), std::string(m.group(5))});
    });
    model.grids = std::move(grids);
}

void read_materials(std::string_view content, ETABSModel& model) {
    // A material takes the weight per volume given under its own name, wherever
    // that line stands; the weights are filled in once all lines are read.
    std::unordered_map<std::string, double> weight_per_volume;
    material_pattern().for_each(content, [&](const Match& m) {
        std::string_view text = m.group(1);
        auto tokens = split_tokens(text);
        // This test comes first, so a line that holds both keywords counts as a weight line and
        // makes no material.
        if (text.find("WEIGHTPERVOLUME") != std::string_view::npos) {
            // The name is the first token and the weight the last, whatever stands between them. A
            // repeated weight replaces the earlier one.
            weight_per_volume[unquote(tokens.front())] = safe_float(tokens.back());
            return;
        }
        if (text.find("SYMTYPE") == std::string_view::npos) return;
        // The fields are taken by position, name at 0, type at 2 and modulus at 4, hence at least
        // five.
        if (tokens.size() < 5)
            throw record_error(content, m.start(), "MATERIAL record with SYMTYPE has fewer than five fields");
        ETABSMaterial material;
        material.type = unquote(tokens[2]);
        material.Emod = safe_float(tokens[4]);
        model.materials.insert_or_assign(unquote(tokens[0]), std::move(material));
    });
    for (auto& [name, material] : model.materials) {
        auto it = weight_per_volume.find(name);
        // A material without a weight line gets 0.0, and a weight whose name matches no material
        // is dropped.
        material.weight = it == weight_per_volume.end() ? 0.0 : it->second;
    }
}

void read_frame_sections(std::string_view content, ETABSModel& model) {
    // D and B run on from section to section: a circle keeps the last B, a shape
    // that is neither keeps both. Never set means empty.
    std::optional<std::string> d_value, b_value;
    frame_section_pattern().for_each(content, [&](const Match& m) {
        std::string_view shape = m.group(3);
        ETABSFrameSection section;
        section.material = std::string(m.group(2));
        section.shape = std::string(shape);
        std::string_view run = m.group(4);
        // A section without a dimension run is not given the remembered values, and it leaves them
        // unchanged for later sections.
        if (!run.empty()) {
            auto tokens = split_tokens(run);
            // The run "D 0.6 B 0.3" splits into four tokens with the values at 1 and 3. They are
            // picked by position; the letters are not looked at.
            if (shape.find("Rectangular") != std::string_view::npos) {
                if (tokens.size() < 4)
                    throw record_error(content, m.start(),
                                       "FRAMESECTION \"" + std::string(m.group(1)) +
                                           "\" is rectangular but gives fewer than two dimensions");
                d_value = std::string(tokens[1]);
                b_value = std::string(tokens[3]);
            } else if (shape.find("Circle") != std::string_view::npos) {
                // The pattern's blanks are Unicode's, the tokens' ASCII only: "D\u00a00.6" is one token.
                if (tokens.size() < 2)
                    throw record_error(content, m.start(),
                                       "FRAMESECTION \"" + std::string(m.group(1)) +
                                           "\" is circular but gives no diameter");
                // Only D changes here: after a rectangle of 0.6 by 0.3, a circle with D 0.5 is
                // stored with D 0.5 and B 0.3.
                d_value = std::string(tokens[1]);
            }
            section.D = d_value.value_or("");
            section.B = b_value.value_or("");
        }
        // A repeated name replaces the whole section, including modifiers set on it before, so the
        // modifier pass has to come after this one.
        model.frame_sections.insert_or_assign(std::string(m.group(1)), std::move(section));
    });
}

// Fills in sections that read_frame_sections() has already stored. Both passes search for
// FRAMESECTION and a quoted name, but the next keyword, MATERIAL or JMOD, decides which of them
// takes a record.
void read_frame_modifiers(std::string_view content, ETABSModel& model) {
    frame_modifier_pattern().for_each(content, [&](const Match& m) {
        auto it = model.frame_sections.find(std::string(m.group(1)));
        if (it == model.frame_sections.end()) return;  // modifiers of a section not read
        it->second.JMOD = std::string(m.group(2));
        it->second.I2MOD = std::string(m.group(3));
        it->second.I3MOD = std::string(m.group(4));
    });
}

namespace {

// Both shell patterns match either a definition, in group 2, or a modifier list, in group 3. For a
// modifier list group 2 is empty, the keyword is not found and the record is passed over.
void read_shell(const Pattern& pattern, std::string_view keyword, std::string_view content, ETABSModel& model) {
    pattern.for_each(content, [&](const Match& m) {
        std::string_view definition = m.group(2);
        if (definition.find(keyword) == std::string_view::npos) return;  // a modifier line
        auto tokens = split_tokens(definition);
        // In PROPTYPE "Wall" MATERIAL "C40" MODELINGTYPE "M" WALLTHICKNESS 0.25, token 3 is the
        // material and the last token the thickness, which stays text.
        model.shell_properties.insert_or_assign(std::string(m.group(1)),
                                                ETABSShellProperty{std::string(tokens.back()), unquote(tokens[3])});
    });
}

}  // namespace

void read_slab_properties(std::string_view content, ETABSModel& model) {
    read_shell(slab_pattern(), "SLABTHICKNESS", content, model);
}

// Walls share the map with slabs and are read after them, so a wall replaces a slab of the same
// name.
void read_wall_properties(std::string_view content, ETABSModel& model) {
    read_shell(wall_pattern(), "WALLTHICKNESS", content, model);
}

// Supplies the property that area assignments marked OPENING "Yes" refer to, with thickness and
// material in the order read_shell() uses. It runs after the slab and wall passes, so it replaces
// any property of that name read from the text.
void add_opening_property(ETABSModel& model) {
    model.shell_properties.insert_or_assign(std::string("opening_Yes"), ETABSShellProperty{"0.001", "C70"});
}

}  // namespace halvora::etabs::detail
