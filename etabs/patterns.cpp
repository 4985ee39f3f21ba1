#include "etabs/patterns.h"

// Notes that hold for several patterns:
// - A record "at the start of a line" is written ^[^\S\n]*KEYWORD rather than
//   ^\s*KEYWORD. Both find the same records, but \s* would let every line start
//   of a long run of blank lines scan the whole run again.
// - Numbers read whole, exponent included (1.5E-3, 4.176E+09).
// - Digits that are converted to integers are [0-9]: with Unicode classes on,
//   \d would also take digits of other scripts.

namespace halvora::etabs::detail {
#define EXP "(?:[eE][-+]?[0-9]+)?"
#define UNSIGNED "[0-9]+(?:\\.[0-9]+)?" EXP
#define SIGNED "-?[0-9]+\\.?[0-9]*" EXP

const Pattern& story_pattern() {
    static const Pattern p(R"re(STORY\s+"([^"]+)"\s+(HEIGHT|ELEV)\s+([-0-9.]+)re" EXP ")", "STORY");
    return p;
}

const Pattern& grid_pattern() {
    static const Pattern p(
        R"re(^[^\S\n]*GRID\s+"(.+?)"\s+LABEL\s+"(.+?)"\s+DIR\s+"(.+?)"\s+COORD\s+(.+?)\s+VISIBLE\s+"(.+?)")re",
        "GRID");
    return p;
}

const Pattern& material_pattern() {
    static const Pattern p(R"re(^[^\S\n]*MATERIAL\s+(.+)$)re", "MATERIAL");
    return p;
}

// The dimension run (group 4) may be missing: library shapes name only the
// shape, with or without FILE "...". Its last number may also end the text.
const Pattern& frame_section_pattern() {
    static const Pattern p(R"re(FRAMESECTION\s+"([^"]+)"\s+MATERIAL\s+"([^"]+)"\s+SHAPE\s+"([^"]+)"(?:\s+((?:[A-Z]\s+)re" UNSIGNED
                           R"re((?:\s+|\z))+))?)re",
                           "FRAMESECTION");
    return p;
}

const Pattern& frame_modifier_pattern() {
    static const Pattern p(R"re(FRAMESECTION\s+"([^"]+)"\s+JMOD\s+()re" UNSIGNED R"re()\s+I2MOD\s+()re" UNSIGNED
                           R"re()\s+I3MOD\s+()re" UNSIGNED ")",
                           "FRAMESECTION");
    return p;
}

// Further KEY "value" pairs may stand between MODELINGTYPE and SLABTYPE. They
// stay on their line: across line ends a record without SLABTYPE (a deck)
// would take the next slab record's keywords and thickness as its own.
const Pattern& slab_pattern() {
    static const Pattern p(
        R"re(SHELLPROP\s+"([^"]+)"\s+(?:(PROPTYPE\s+"[^"]+"\s+MATERIAL\s+"[^"]+"\s+MODELINGTYPE\s+"[^"]+"(?:[^\S\n]+[A-Z][A-Z0-9]*[^\S\n]+"[^"]*")*\s+SLABTYPE\s+"[^"]+"\s+SLABTHICKNESS\s+[0-9.]+)re" EXP
        R"re()|(M11MOD\s+[\d.]+\s+M22MOD\s+[\d.]+\s+M12MOD\s+[\d.]+)))re",
        "SHELLPROP");
    return p;
}

const Pattern& wall_pattern() {
    static const Pattern p(
        R"re(SHELLPROP\s+"([^"]+)"\s+(?:(PROPTYPE\s+"Wall"\s+MATERIAL\s+"[^"]+"\s+MODELINGTYPE\s+"[^"]+"\s+WALLTHICKNESS\s+[0-9.]+)re" EXP
        R"re()|(F11MOD\s+[\d.]+\s+F22MOD\s+[\d.]+\s+F12MOD\s+[\d.]+\s+M11MOD\s+[\d.]+\s+M22MOD\s+[\d.]+\s+M12MOD\s+[\d.]+)))re",
        "SHELLPROP");
    return p;
}

const Pattern& point_pattern() {
    static const Pattern p(R"re(^[^\S\n]*POINT\s+"(.+?)"\s+(.+?)\s+(.+?)\s*$)re", "POINT");
    return p;
}

const Pattern& line_pattern() {
    static const Pattern p(R"re(^[^\S\n]*LINE\s+(.+)$)re", "LINE");
    return p;
}

const Pattern& area_pattern() {
    static const Pattern p(R"re(^[^\S\n]*AREA\s+"(.+?)"\s+(.+?)\s+([0-9]+)\s+(.+))re", "AREA");
    return p;
}

const Pattern& area_section_pattern() {
    static const Pattern p(R"re(AREAASSIGN\s+"([^"]+)"\s+"([^"]+)"\s+SECTION\s+"([^"]+)")re", "AREAASSIGN");
    return p;
}

const Pattern& opening_pattern() {
    static const Pattern p(R"re(AREAASSIGN\s+"(\w+)"\s+"([^"]+)"\s+OPENING\s+"(\w+)")re", "AREAASSIGN");
    return p;
}

const Pattern& line_section_pattern() {
    static const Pattern p(R"re(LINEASSIGN\s+"([^"]+)"\s+"([^"]+)"\s+SECTION\s+"([^"]+)")re", "LINEASSIGN");
    return p;
}

const Pattern& load_pattern_pattern() {
    static const Pattern p(R"re(^[^\S\n]*LOADPATTERN\s+"(.+?)"\s+TYPE\s+"(.+?)"\s+SELFWEIGHT\s+(.+))re", "LOADPATTERN");
    return p;
}

const Pattern& point_load_pattern() {
    static const Pattern p(R"re(^[^\S\n]*POINTLOAD\s+"(.+?)"\s+"(.+?)"\s+TYPE\s+"(.+?)"\s+LC\s+"(.+?)"\s+(.+))re",
                           "POINTLOAD");
    return p;
}

// Line loads read like area loads: any quoted names, a signed value.
const Pattern& line_load_pattern() {
    static const Pattern p(R"re(LINELOAD\s+"([^"]+)"\s+"([^"]+)"\s+TYPE\s+"([^"]+)"\s+DIR\s+"([^"]+)"\s+LC\s+"([^"]+)"\s+FVAL\s+()re" SIGNED
                           ")",
                           "LINELOAD");
    return p;
}

const Pattern& area_load_pattern() {
    static const Pattern p(R"re(AREALOAD\s+"([^"]+)"\s+"([^"]+)"\s+TYPE\s+"([^"]+)"\s+DIR\s+"([^"]+)"\s+LC\s+"([^"]+)"\s+FVAL\s+()re" SIGNED
                           ")",
                           "AREALOAD");
    return p;
}

// The whole scale factor: sign, a leading point and exponent included.
const Pattern& tervano_load_pattern() {
    static const Pattern p(
        R"re(LOADCASE\s+"([^"]+)"\s+LOADPAT\s+"([^"]+)"\s+SF\s+([-+]?(?:[0-9]+\.?[0-9]*|\.[0-9]+))re" EXP ")",
        "LOADCASE");
    return p;
}

#undef EXP
#undef UNSIGNED
#undef SIGNED

}  // namespace halvora::etabs::detail
