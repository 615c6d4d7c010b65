#include "text/bidi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.h"

namespace qm::text {
namespace {

// The visual order of the text's characters (indices into the character list) for a line that
// is the whole of its first paragraph.
struct Reordered {
    std::uint8_t paragraph_level = 0;
    std::vector<std::uint8_t> char_levels;
    std::vector<std::size_t> visual;
};

Reordered reorder_chars(const std::vector<char32_t>& chars, std::optional<std::uint8_t> default_level) {
    std::string text;
    std::vector<std::size_t> starts;
    for (char32_t c : chars) {
        starts.push_back(text.size());
        append_utf8(text, c);
    }
    Reordered out;
    const BidiAnalysis analysis = analyze_bidi(text, default_level);
    if (analysis.paragraphs.empty()) return out;
    const BidiParagraph& p = analysis.paragraphs.front();
    out.paragraph_level = p.level;
    const BidiLine line = reorder_bidi_line(text, analysis, p, p.start, p.end);
    for (std::size_t s : starts) out.char_levels.push_back(line.levels[s]);
    // The characters of a run are those whose first byte lies in it; `starts` is sorted.
    for (const BidiRun& run : line.runs) {
        const std::size_t run_first = out.visual.size();
        auto start = std::lower_bound(starts.begin(), starts.end(), run.start);
        for (; start != starts.end() && *start < run.end; ++start)
            out.visual.push_back(static_cast<std::size_t>(start - starts.begin()));
        if (run.level & 1) std::reverse(out.visual.begin() + static_cast<std::ptrdiff_t>(run_first), out.visual.end());
    }
    return out;
}

TEST(Bidi, CharacterTypes) {
    EXPECT_EQ(bidi_class(U'a'), BidiClass::L);
    EXPECT_EQ(bidi_class(0x05D0), BidiClass::R);
    EXPECT_EQ(bidi_class(0x0628), BidiClass::AL);
    EXPECT_EQ(bidi_class(0x0660), BidiClass::AN);
    EXPECT_EQ(bidi_class(U'1'), BidiClass::EN);
    EXPECT_EQ(bidi_class(0x2067), BidiClass::RLI);
    EXPECT_EQ(bidi_class(0x202E), BidiClass::RLO);
    EXPECT_EQ(bidi_class(0x2029), BidiClass::B);
    EXPECT_EQ(bidi_class(U' '), BidiClass::WS);
    EXPECT_EQ(bidi_class(U'('), BidiClass::ON);
    // Unicode 14.0 classes: a symbol of Unicode 11 and unassigned code points by their block.
    EXPECT_EQ(bidi_class(0x1F97A), BidiClass::ON);
    EXPECT_EQ(bidi_class(0x05C8), BidiClass::R);
    EXPECT_EQ(bidi_class(0x086B), BidiClass::AL);
    EXPECT_EQ(bidi_class(0xFDD0), BidiClass::BN);
    EXPECT_EQ(bidi_class(0x30000 - 1), BidiClass::BN);
}

TEST(Bidi, StrongDirectionsOfTexts) {
    struct Case {
        const char* text;
        bool left_to_right;
        bool right_to_left;
    } cases[] = {
        {"", false, false},
        {"12 + (3)", false, false},
        {"Total: 12", true, false},
        {"Z", true, false},
        {"@[`{", false, false},  // the neighbours of the Latin letters
        {"\xC3\xA9", true, false},
        {"12 \xD7\x90", false, true},
        {"ab \xD7\x90", true, true},
        {"\xD8\xA8 ab", true, true},
    };
    for (const Case& c : cases) {
        const StrongDirections found = strong_directions(c.text);
        EXPECT_EQ(found.left_to_right, c.left_to_right) << c.text;
        EXPECT_EQ(found.right_to_left, c.right_to_left) << c.text;
    }
}

TEST(Bidi, VisualOrderOfLevels) {
    struct Case {
        std::vector<std::uint8_t> levels;
        std::vector<std::size_t> order;
    } cases[] = {
        {{}, {}},
        {{0, 0, 0}, {0, 1, 2}},
        {{0, 1, 1, 0}, {0, 2, 1, 3}},
        {{1, 1, 1}, {2, 1, 0}},
        // Left-to-right items inside a right-to-left run keep their own order.
        {{1, 2, 2, 1}, {3, 1, 2, 0}},
        // Reversed at level 2 and again at level 1.
        {{0, 2, 2, 0}, {0, 1, 2, 3}},
        {{0, 1, 2, 2, 1, 0}, {0, 4, 2, 3, 1, 5}},
    };
    for (const Case& c : cases) EXPECT_EQ(visual_order(c.levels), c.order);
}

TEST(Bidi, LineLayoutCases) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::uint8_t> level;
        std::uint8_t paragraph_level;
        std::vector<BidiRun> runs;
    } cases[] = {
        // Latin in a right-to-left paragraph: one left-to-right run at level 2.
        {"LatinInRtl", "ab cd", 1, 1, {{0, 5, 2}}},
        // A Hebrew word inside English: three runs in logical order, the middle one odd.
        {"HebrewInEnglish", "ab \xD7\x90\xD7\x91 cd", 0, 0, {{0, 3, 0}, {3, 7, 1}, {7, 10, 0}}},
        // Plaintext: the first strong character picks the level.
        {"AutoHebrew", "\xD7\x90 ab", std::nullopt, 1, {{3, 5, 2}, {0, 3, 1}}},
        {"AutoLatin", "ab \xD7\x90", std::nullopt, 0, {{0, 3, 0}, {3, 5, 1}}},
        {"Empty", "", 0, 0, {}},
    };
    for (const Case& c : cases) {
        const BidiAnalysis analysis = analyze_bidi(c.text, c.level);
        if (c.text.empty()) {
            EXPECT_TRUE(analysis.paragraphs.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(analysis.paragraphs.size(), 1u) << c.name;
        EXPECT_EQ(analysis.paragraphs[0].level, c.paragraph_level) << c.name;
        const BidiLine line = reorder_bidi_line(c.text, analysis, analysis.paragraphs[0], 0, c.text.size());
        EXPECT_EQ(line.runs, c.runs) << c.name;
    }
}

TEST(Bidi, PiecesOfALineTakeTheLowestLevelOfTheirCharacters) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;  // the line is their concatenation
        std::uint8_t base;
        std::vector<std::uint8_t> levels;
    } cases[] = {
        {"latin", {"ab", " ", "cd"}, 0, {0, 0, 0}},
        // Digits after Hebrew take its direction, and a hyphen between them too (rules W4, N1).
        {"digits after hebrew", {"ab ", "\xD7\x90", "-1", " cd"}, 0, {0, 1, 1, 0}},
        // A word of both directions is set at the lower level.
        {"mixed piece", {"\xD7\x90" "ab"}, 0, {0}},
        {"latin in right to left", {"ab", " ", "\xD7\x90"}, 1, {2, 1, 1}},
        // White space that ends the line takes the paragraph's level (rule L1).
        {"trailing space", {"\xD7\x90", " "}, 0, {1, 0}},
        // An isolate around Hebrew and Latin: its Latin word is embedded one level deeper.
        {"right-to-left isolate", {"1 \xE2\x81\xA7", "\xD7\x90", " ", "ab", "\xE2\x81\xA9 2"}, 0, {0, 1, 1, 2, 0}},
        {"no characters", {"ab", "", "\xD7\x90"}, 1, {2, 1, 1}},
    };
    for (const Case& c : cases) {
        std::string line;
        std::vector<TextPiece> pieces;
        for (const std::string& piece : c.pieces) {
            pieces.push_back({line.size(), line.size() + piece.size()});
            line += piece;
        }
        EXPECT_EQ(piece_levels(line_levels(line, c.base), pieces, c.base), c.levels) << c.name;
    }
}

TEST(Bidi, APieceIsCutWhereTheLevelOfItsCharactersChanges) {
    struct Case {
        const char* name;
        std::string before, piece, after;  // the line is their concatenation
        std::uint8_t base;
        std::vector<std::string> runs;
    } cases[] = {
        {"latin word", "ab ", "cd", "", 0, {"cd"}},
        // Digits after Arabic are an Arabic number (rule W2); the sign after them reads with the
        // Latin text that follows.
        {"percent after arabic", "abc \u062e\u0635\u0645 ", "15%", " off", 0, {"15", "%"}},
        {"percent after arabic, right to left", "\u062e\u0635\u0645 ", "15%", " abc", 1, {"15", "%"}},
        {"arabic digits inside a latin word", "\u05d0 ", "abc\u0661\u0662def", "", 0, {"abc", "\u0661\u0662", "def"}},
        // Joiners at the edges of a word stay with its letters, whatever level they are given.
        {"joiners at the edges", "ab ", "\u200d\u062e\u0635\u200d", " cd", 0, {"\u200d\u062e\u0635\u200d"}},
        {"no characters", "ab", "", "\u05d0", 0, {}},
    };
    for (const Case& c : cases) {
        const std::string line = c.before + c.piece + c.after;
        const TextPiece piece{c.before.size(), c.before.size() + c.piece.size()};
        std::vector<std::string> runs;
        for (const TextPiece& run : level_runs(line, line_levels(line, c.base), piece))
            runs.push_back(line.substr(run.start, run.end - run.start));
        EXPECT_EQ(runs, c.runs) << c.name;
    }
}

TEST(Bidi, LeftToRightOverrideKeepsHebrewInOrder) {
    const std::string text = "\xE2\x80\xAD\xD7\x90\xD7\x91\xE2\x80\xAC";
    const BidiAnalysis analysis = analyze_bidi(text, 0);
    ASSERT_EQ(analysis.paragraphs.size(), 1u);
    const BidiLine line = reorder_bidi_line(text, analysis, analysis.paragraphs[0], 0, text.size());
    // The two letters get level 2 and share one run; the override and pop characters are the
    // callers' to drop.
    EXPECT_EQ(std::vector<std::uint8_t>(line.levels.begin() + 3, line.levels.begin() + 7),
              (std::vector<std::uint8_t>{2, 2, 2, 2}));
    const auto hebrew = std::find_if(line.runs.begin(), line.runs.end(), [](const BidiRun& r) { return r.start <= 3 && r.end >= 7; });
    ASSERT_NE(hebrew, line.runs.end());
    EXPECT_EQ(hebrew->level, 2);
}

TEST(Bidi, ParagraphSeparatorsSplitTheText) {
    const std::string text = "ab\xE2\x80\xA9\xD7\x90";
    const BidiAnalysis analysis = analyze_bidi(text, std::nullopt);
    ASSERT_EQ(analysis.paragraphs.size(), 2u);
    EXPECT_EQ(analysis.paragraphs[0], (BidiParagraph{0, 5, 0}));
    EXPECT_EQ(analysis.paragraphs[1], (BidiParagraph{5, 7, 1}));
    EXPECT_EQ(analysis.levels.size(), text.size());
}

TEST(Bidi, MalformedUtf8IsReadAsReplacementCharacters) {
    const std::string text = "a\xFF\xD7\x90";
    const BidiAnalysis analysis = analyze_bidi(text, 0);
    ASSERT_EQ(analysis.paragraphs.size(), 1u);
    const BidiLine line = reorder_bidi_line(text, analysis, analysis.paragraphs[0], 0, text.size());
    EXPECT_EQ(line.levels, (std::vector<std::uint8_t>{0, 0, 1, 1}));
}

// The conformance file of the Unicode Character Database, for the characters FriBidi knows
// (its tables are Unicode 10.0; later characters are left out).
class DerivedAges {
public:
    DerivedAges() {
        std::ifstream in("/usr/share/unicode/DerivedAge.txt");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            const auto semi = line.find(';');
            unsigned first = 0, last = 0, major = 0, minor = 0;
            if (std::sscanf(line.c_str(), "%x..%x", &first, &last) != 2) {
                if (std::sscanf(line.c_str(), "%x", &first) != 1) continue;
                last = first;
            }
            if (std::sscanf(line.c_str() + semi + 1, " %u.%u", &major, &minor) != 2) continue;
            if (major > 10) newer_.push_back({first, last});
        }
        std::sort(newer_.begin(), newer_.end());
    }
    // The ranges do not overlap: the one that could hold `c` is the last that starts at or before it.
    bool known(char32_t c) const {
        auto after = std::upper_bound(newer_.begin(), newer_.end(), c, [](char32_t v, const auto& r) { return v < r.first; });
        return after == newer_.begin() || c > std::prev(after)->second;
    }
    bool loaded() const { return !newer_.empty(); }

private:
    std::vector<std::pair<char32_t, char32_t>> newer_;
};

TEST(Bidi, UnicodeCharacterConformanceFile) {
    std::ifstream in("/usr/share/unicode/BidiCharacterTest.txt");
    const DerivedAges ages;
    if (!in || !ages.loaded()) GTEST_SKIP() << "the unicode-data package is not installed";
    std::string line;
    std::size_t checked = 0, failed = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::stringstream ss(line);
        for (std::string f; std::getline(ss, f, ';');) fields.push_back(f);
        if (fields.size() < 5) continue;
        std::vector<char32_t> chars;
        std::stringstream cs(fields[0]);
        bool usable = true;
        for (std::string hex; cs >> hex;) {
            chars.push_back(static_cast<char32_t>(std::stoul(hex, nullptr, 16)));
            usable = usable && ages.known(chars.back()) && bidi_class(chars.back()) != BidiClass::B;
        }
        if (!usable) continue;
        const int direction = std::stoi(fields[1]);
        const std::optional<std::uint8_t> level =
            direction == 2 ? std::nullopt : std::optional<std::uint8_t>(static_cast<std::uint8_t>(direction));
        const Reordered r = reorder_chars(chars, level);
        std::vector<int> expected_levels, actual_levels;
        std::stringstream ls(fields[3]);
        std::size_t i = 0;
        for (std::string v; ls >> v; ++i) {
            if (v == "x") continue;
            expected_levels.push_back(std::stoi(v));
            actual_levels.push_back(i < r.char_levels.size() ? r.char_levels[i] : -1);
        }
        std::vector<std::size_t> expected_order, actual_order;
        std::stringstream os(fields[4]);
        for (std::string v; os >> v;) expected_order.push_back(std::stoul(v));
        for (std::size_t index : r.visual) {
            if (std::find(expected_order.begin(), expected_order.end(), index) != expected_order.end())
                actual_order.push_back(index);
        }
        ++checked;
        const bool ok = r.paragraph_level == std::stoi(fields[2]) && actual_levels == expected_levels &&
                        actual_order == expected_order;
        if (!ok && ++failed <= 5) ADD_FAILURE() << line;
    }
    EXPECT_GT(checked, 80000u);
    EXPECT_EQ(failed, 0u);
}

// One character of each bidirectional type, for the type-sequence conformance file.
char32_t representative(std::string_view type) {
    static const std::pair<std::string_view, char32_t> kTypes[] = {
        {"L", U'a'},      {"R", 0x05D0},    {"AL", 0x0627},   {"EN", U'1'},     {"ES", U'+'},     {"ET", U'$'},
        {"AN", 0x0660},   {"CS", U','},     {"NSM", 0x0300},  {"BN", 0x00AD},   {"B", 0x2029},    {"S", U'\t'},
        {"WS", U' '},     {"ON", U'!'},     {"LRE", 0x202A},  {"LRO", 0x202D},  {"RLE", 0x202B},  {"RLO", 0x202E},
        {"PDF", 0x202C},  {"LRI", 0x2066},  {"RLI", 0x2067},  {"FSI", 0x2068},  {"PDI", 0x2069},
    };
    for (const auto& [name, c] : kTypes)
        if (name == type) return c;
    return 0;
}

// Every test line of the type-sequence file when QM_BIDI_FULL is set (slow under the
// sanitizers); every 16th otherwise.
TEST(Bidi, UnicodeTypeSequenceConformanceFile) {
    std::ifstream in("/usr/share/unicode/BidiTest.txt");
    if (!in) GTEST_SKIP() << "the unicode-data package is not installed";
    const std::size_t stride = std::getenv("QM_BIDI_FULL") ? 1 : 16;
    std::vector<std::string> expected_levels, expected_order;
    std::string line;
    std::size_t line_number = 0, checked = 0, failed = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto split = [](const std::string& text) {
            std::vector<std::string> out;
            std::stringstream ss(text);
            for (std::string word; ss >> word;) out.push_back(word);
            return out;
        };
        if (line.rfind("@Levels:", 0) == 0) {
            expected_levels = split(line.substr(8));
            continue;
        }
        if (line.rfind("@Reorder:", 0) == 0) {
            expected_order = split(line.substr(9));
            continue;
        }
        if (line[0] == '@' || line_number++ % stride != 0) continue;
        const auto semi = line.find(';');
        const std::vector<std::string> types = split(line.substr(0, semi));
        const int bitset = std::stoi(line.substr(semi + 1));
        if (std::find(types.begin(), types.end(), "B") != types.end()) continue;
        std::vector<char32_t> chars;
        for (const std::string& t : types) chars.push_back(representative(t));
        const std::optional<std::uint8_t> directions[] = {std::nullopt, 0, 1};
        for (int bit = 0; bit < 3; ++bit) {
            if (!(bitset & (1 << bit))) continue;
            const Reordered r = reorder_chars(chars, directions[bit]);
            std::vector<std::string> levels;
            for (std::size_t i = 0; i < chars.size(); ++i)
                levels.push_back(expected_levels[i] == "x" ? "x" : std::to_string(i < r.char_levels.size() ? r.char_levels[i] : -1));
            std::vector<std::string> order;
            for (std::size_t index : r.visual)
                if (expected_levels[index] != "x") order.push_back(std::to_string(index));
            ++checked;
            if ((levels != expected_levels || order != expected_order) && ++failed <= 5) ADD_FAILURE() << line << " bit " << bit;
        }
    }
    EXPECT_GT(checked, stride == 1 ? 400000u : 25000u);
    EXPECT_EQ(failed, 0u);
}

}  // namespace
}  // namespace qm::text
