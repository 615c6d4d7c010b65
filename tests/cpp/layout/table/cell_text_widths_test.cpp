// Cells set in one text style share the widths measured in it; sharing must never give a cell
// the width another style measured.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fonts/registry.h"
#include "layout/table/cell_text_drawing.h"
#include "layout/table/table_model.h"
#include "text/shared_text_widths.h"

namespace qm::layout {
namespace {

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

std::shared_ptr<const fonts::FontRegistry> real_faces() {
    auto registry = std::make_shared<fonts::FontRegistry>();
    for (const char* path : {kDejaVuSans, kDejaVuSansBold, kLiberationSans})
        fonts::register_font_file(*registry, path, fonts::FontSourceKind::ConfiguredFontFile);
    return registry;
}

text::ParagraphStyle base_style() {
    text::ParagraphStyle style;
    style.font_name = text::SharedString(std::string("DejaVu Sans"));
    style.font_size = canvas::pt_from_milli(10000);
    style.root_font_size = style.font_size;
    return style;
}

struct StyleCase {
    const char* name;
    std::function<void(text::ParagraphStyle&)> edit;
    // Some text measures apart from the base style. The kerning and ligature switches measure
    // these texts alike in these faces; they are still rows, the switches being part of a style.
    bool measures_apart = true;
};

const std::vector<StyleCase>& style_cases() {
    static const std::vector<StyleCase> cases = {
        {"base", [](text::ParagraphStyle&) {}},
        {"font size", [](text::ParagraphStyle& s) { s.font_size = canvas::pt_from_milli(10500); }},
        {"letter spacing", [](text::ParagraphStyle& s) { s.letter_spacing = canvas::pt_from_milli(500); }},
        {"word spacing", [](text::ParagraphStyle& s) { s.word_spacing = canvas::pt_from_milli(2000); }},
        {"no kerning", [](text::ParagraphStyle& s) { s.kerning = 0; }, false},
        {"no ligatures", [](text::ParagraphStyle& s) { s.ligatures = 0; }, false},
        {"small caps", [](text::ParagraphStyle& s) { s.small_caps = 1; }},
        {"bold", [](text::ParagraphStyle& s) { s.font_weight = 700; }},
        {"other family", [](text::ParagraphStyle& s) { s.font_name = text::SharedString(std::string("Liberation Sans")); }},
        {"fallback face",
         [](text::ParagraphStyle& s) {
             s.font_name = text::SharedString(std::string("No Such Family"));
             s.font_fallbacks = {text::SharedString(std::string("Liberation Sans"))};
         }},
        {"other fallback face",
         [](text::ParagraphStyle& s) {
             s.font_name = text::SharedString(std::string("No Such Family"));
             s.font_fallbacks = {text::SharedString(std::string("DejaVu Sans"))};
         }},
        {"tab size", [](text::ParagraphStyle& s) { s.tab_size = style::TabSizeNumber{3.0f}; }},
    };
    return cases;
}

// Kerning pairs, ligatures, spaces, a tab, lower case for small caps and characters beyond the
// width table (which are shaped, so that kerning and ligature switches tell). A text-transform is
// applied to the text before it reaches the cell, so the text itself is the key there.
const std::vector<std::string> kTexts = {"AVATAR Wa To", "office affine", "AVATAR Wa To ∑", "office affine ∑",
                                         "Occaecat anim ullamco.", "a\tbc\td", "4148.82", "x", "Ünïcödé — ok",
                                         "UPPER lower"};

TableCell cell_of(const std::string& text, CellTextStyle style,
                  const std::shared_ptr<const fonts::FontRegistry>& registry, bool preserve_spaces = false) {
    return TableCell::make(text, std::move(style), 0, CellVerticalAlign{}, kZeroSideLengths, kZeroSideLengths,
                           Color{}, std::nullopt, nullptr, "TD", std::nullopt, 1, canvas::pt_from_milli(10000),
                           registry, preserve_spaces, false);
}

// The width a cell measures with widths of its own.
Pt fresh_width(const text::ParagraphStyle& style, const std::string& text,
               const std::shared_ptr<const fonts::FontRegistry>& registry) {
    return cell_of(text, std::make_shared<const text::ParagraphStyle>(style), registry).text_width(text);
}

TEST(CellTextWidths, SharedWidthsAnswerAsMeasuringAlone) {
    if (!std::filesystem::exists(kDejaVuSans) || !std::filesystem::exists(kLiberationSans))
        GTEST_SKIP() << "missing DejaVu or Liberation fonts";
    const auto registry = real_faces();
    const text::ParagraphStyle base = base_style();

    // Each style row must measure some text apart from the base, or it would prove nothing.
    for (const StyleCase& c : style_cases()) {
        if (std::string_view(c.name) == "base" || !c.measures_apart) continue;
        text::ParagraphStyle style = base;
        c.edit(style);
        bool differs = false;
        for (const std::string& text : kTexts)
            differs = differs || fresh_width(style, text, registry) != fresh_width(base, text, registry);
        EXPECT_TRUE(differs) << c.name;
    }

    // Every style in turn over the same texts, twice, through one set of shared styles, so that
    // a style sharing widths it must not would read another style's entries.
    CellTextStyles styles;
    for (int round = 0; round < 2; ++round) {
        for (const StyleCase& c : style_cases()) {
            text::ParagraphStyle style = base;
            c.edit(style);
            for (const std::string& text : kTexts) {
                const TableCell cell = cell_of(text, styles.share(style), registry);
                const Pt expected = fresh_width(style, text, registry);
                EXPECT_EQ(cell.text_width(text).raw(), expected.raw()) << c.name << " / " << text << " / " << round;
                EXPECT_EQ(cell.widest_line_width().raw(), expected.raw()) << c.name << " / " << text;
            }
        }
    }
}

// A column as wide as a cell's max-content width holds its text on one line, in both modes that
// break lines: the pieces the breaker adds up can measure a milli-point wider than the whole.
TEST(CellTextWidths, TextAtItsMaxContentWidthStaysOnOneLine) {
    if (!std::filesystem::exists(kDejaVuSans)) GTEST_SKIP() << "missing DejaVu fonts";
    const auto registry = real_faces();
    for (const bool preserve_spaces : {false, true}) {
        for (std::int64_t size = 8000; size <= 14000; size += 250) {
            text::ParagraphStyle style = base_style();
            style.font_size = canvas::pt_from_milli(size);
            const auto shared = std::make_shared<const text::ParagraphStyle>(style);
            for (const std::string text : {"Aaaa bbbb", "W W W W W W", "A much longer cell content here", "4148.82 EUR"}) {
                const TableCell cell = cell_of(text, shared, registry, preserve_spaces);
                EXPECT_EQ(cell.lines(cell.text_extents().max_content)->size(), 1u)
                    << text << " at " << size << " milli-points, spaces kept " << preserve_spaces;
            }
        }
    }
}

// A cell as wide as its widest line sets its text on that one line in every style, though the
// line breaker adds up words and spaces that the widest line measures whole, kerned between them.
TEST(CellTextWidths, TextStaysOnOneLineAtItsWidestLine) {
    if (!std::filesystem::exists(kDejaVuSans) || !std::filesystem::exists(kLiberationSans))
        GTEST_SKIP() << "missing DejaVu or Liberation fonts";
    const auto registry = real_faces();
    std::vector<std::string> texts = kTexts;
    texts.emplace_back("Oak kitchen cabinet doors, shaker style, made to measure");
    for (const StyleCase& c : style_cases()) {
        text::ParagraphStyle style = base_style();
        c.edit(style);
        for (const std::string& text : texts) {
            const TableCell cell = cell_of(text, std::make_shared<const text::ParagraphStyle>(style), registry);
            EXPECT_EQ(cell.lines(cell.text_extents().max_content)->size(), 1U) << c.name << " / " << text;
        }
    }
}

TEST(CellTextWidths, CellsOfOneStyleShareWhatWasMeasured) {
    CellTextStyles styles;
    text::ParagraphStyle style = base_style();
    const TableCell first = cell_of("lorem ipsum", styles.share(style), nullptr);
    const TableCell second = cell_of("ipsum", styles.share(style), nullptr);
    style.color = canvas::Color{1, 0, 0};
    const TableCell red = cell_of("ipsum", styles.share(style), nullptr);
    EXPECT_EQ(first.text_style, second.text_style);
    EXPECT_EQ(first.style_measures, second.style_measures);
    EXPECT_NE(first.style_measures, red.style_measures);

    const Pt width = first.text_width("ipsum");
    ASSERT_TRUE(second.style_measures->widths.find("ipsum").has_value());
    EXPECT_EQ(second.style_measures->widths.find("ipsum")->raw(), width.raw());
    EXPECT_FALSE(red.style_measures->widths.find("ipsum").has_value());
    // A cell made from a bare style keeps widths of its own.
    const TableCell alone = cell_of("ipsum", first.text_style, nullptr);
    EXPECT_NE(alone.style_measures, first.style_measures);
}

// Baselines are remembered per line height for the cells of a style: more heights than are kept,
// in turn, with and without the CSS pixel grid, each against a cell measuring on its own.
TEST(CellTextWidths, RememberedBaselinesAnswerAsPlacingAlone) {
    if (!std::filesystem::exists(kDejaVuSans)) GTEST_SKIP() << "missing DejaVu fonts";
    const auto registry = real_faces();
    const text::ParagraphLine line{"Occaecat anim", Pt{}, Pt{}, Pt{}, 0, 0};
    for (const std::shared_ptr<const fonts::FontRegistry>& fonts : {registry, std::shared_ptr<const fonts::FontRegistry>()}) {
        for (const bool css : {false, true}) {
            text::ParagraphStyle style = base_style();
            style.css_derived = css;
            style.line_height_normal = false;
            CellTextStyles styles;
            for (int round = 0; round < 3; ++round) {
                for (const std::int64_t height : {9750, 12000, 12600, 13500, 14250, 15000, 21000}) {
                    TableCell shared = cell_of("Occaecat anim", styles.share(style), fonts);
                    TableCell alone = cell_of("Occaecat anim", std::make_shared<const text::ParagraphStyle>(style), fonts);
                    shared.line_height = alone.line_height = canvas::pt_from_milli(height);
                    const Pt top = canvas::pt_from_milli(50000);
                    EXPECT_EQ(place_cell_text_line(shared, Pt{}, Pt{}, top, line, false).baseline.raw(),
                              place_cell_text_line(alone, Pt{}, Pt{}, top, line, false).baseline.raw())
                        << height << " css " << css << " registry " << (fonts != nullptr);
                }
            }
        }
    }
}

TEST(SharedTextWidths, StaysBoundedAndNeverAnswersForAnotherText) {
    text::SharedTextWidths widths;
    const std::size_t count = 3 * text::kSharedTextWidthShards * text::kSharedTextWidthsPerShard;
    for (std::size_t i = 0; i < count; ++i)
        widths.insert("text " + std::to_string(i), canvas::pt_from_milli(static_cast<std::int64_t>(i)));
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<Pt> found = widths.find("text " + std::to_string(i));
        if (!found) continue;
        ++kept;
        EXPECT_EQ(canvas::pt_to_milli(*found), static_cast<std::int64_t>(i));
    }
    EXPECT_GT(kept, 0u);
    EXPECT_LE(kept, text::kSharedTextWidthShards * text::kSharedTextWidthsPerShard);
    EXPECT_FALSE(widths.find("never stored").has_value());
}

}  // namespace
}  // namespace qm::layout
