// The search convention every pass relies on.
#include "etabs/pattern.h"

#include "tests/etabs/support.h"

namespace halvora::etabs::testing {
namespace {

using detail::Match;
using detail::Pattern;

// Gathers groups 1 to group_count() - 1 of each match. Group 0, the whole match, is counted by
// group_count() but left out here.
std::vector<std::vector<std::string>> all_groups(const Pattern& p, std::string_view text) {
    std::vector<std::vector<std::string>> out;
    p.for_each(text, [&](const Match& m) {
        std::vector<std::string> groups;
        for (std::size_t i = 1; i < m.group_count(); ++i) groups.emplace_back(m.group(i));
        out.push_back(groups);
    });
    return out;
}

using Groups = std::vector<std::vector<std::string>>;

TEST(Pattern, CaretAndDollarAtEveryLine) {
    Pattern p(R"re(^\s*K\s+(.+)$)re", "K");
    // The trailing blank of "b c " stays, since the greedy .+ runs up to $. "x K d" gives nothing
    // because x stands between the line start and K.
    EXPECT_EQ(all_groups(p, "K a\n  K b c \nx K d\nK e"), (Groups{{"a"}, {"b c "}, {"e"}}));
}

TEST(Pattern, WhiteSpaceCrossesLineEndsButDotDoesNot) {
    Pattern p(R"re(K\s+"([^"]+)"\s+(.+))re", "K");
    EXPECT_EQ(all_groups(p, "K\n\"a\nb\"\n  rest\nmore"), (Groups{{"a\nb", "rest"}}));
}

TEST(Pattern, LazyGroupsTakeTheShortestFit) {
    Pattern p(R"re(^\s*P\s+"(.+?)"\s+(.+?)\s+(.+?)\s*$)re", "P");
    // The first group ends at the first fitting quote, and $ then forces the last group to
    // stretch: "3 4 5" splits into "3" and "4 5", with the two end blanks left to \s*.
    EXPECT_EQ(all_groups(p, "P \"1\" 3 4 5  \nP \"a\" \"b\" 1 2\n"), (Groups{{"1", "3", "4 5"}, {"a", "\"b\"", "1 2"}}));
}

TEST(Pattern, GroupThatTookNoPartIsEmpty) {
    Pattern p(R"re(S\s+(?:(A\d)|(B\d)))re", "S");
    EXPECT_EQ(all_groups(p, "S A1 S B2"), (Groups{{"A1", ""}, {"", "B2"}}));
}

TEST(Pattern, MatchesDoNotOverlapAndComeInTextOrder) {
    Pattern p(R"re(ab|ba)re", "X");
    std::vector<std::size_t> starts;
    p.for_each("ababa", [&](const Match& m) { starts.push_back(m.start()); });
    // After "ab" at 0 the search resumes at 2, so the "ba" at 1 is skipped; the lone "a" at 4
    // matches nothing.
    EXPECT_EQ(starts, (std::vector<std::size_t>{0, 2}));
}

TEST(Pattern, UnicodeTextAndWordClasses) {
    Pattern p(R"re(O\s+"(\w+)")re", "O");
    EXPECT_EQ(all_groups(p, "O \"Mur\xC3\xB1o\" O \"a-b\""), (Groups{{"Mur\xC3\xB1o"}}));
}

TEST(Pattern, RunawayBacktrackingFailsCleanlyWithTheLine) {
    // Nested quantifiers over a long line that cannot match: the engine's limit
    // must turn this into an error, not a hang.
    Pattern p(R"re(^(\s*a+)+b)re", "TEST");
    // The c blocks the match on the long line, while a b does occur later in the text, so the
    // search cannot be settled by that letter being absent.
    std::string text = "first\n" + std::string(5000, 'a') + "c\nb\n";
    try {
        p.for_each(text, [](const Match&) {});
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("TEST"), std::string::npos) << e.what();
    }
}

TEST(Pattern, LineOfOffset) {
    EXPECT_EQ(detail::line_of("a\nb\nc", 0), 1u);
    EXPECT_EQ(detail::line_of("a\nb\nc", 2), 2u);
    // Lines count from 1, and an offset past the end gives the last line.
    EXPECT_EQ(detail::line_of("a\nb\nc", 99), 3u);
}

}  // namespace
}  // namespace halvora::etabs::testing
