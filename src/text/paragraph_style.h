#pragma once
// ParagraphStyle: the text style of a paragraph, a table cell or a run. Line layout, shaping
// and text painting read only this record; for HTML content it is derived from the element's
// computed style (text/computed_text_style.h), elsewhere it starts from the defaults below:
// "Helvetica" at 12 pt with a line height of 14.4 pt.
//
// Copying a ParagraphStyle copies every field; the family names and faces are shared strings
// and shared handles, so a copy never duplicates their text or face data.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "canvas/pt.h"
#include "style/computed_types.h"
#include "style/record_aliases.h"

namespace qm::text {

using canvas::Color;
using canvas::Pt;
using style::CssLength;
using style::SharedString;

// The default style's size and line height; its family is the computed style's default.
inline constexpr std::int64_t kDefaultFontSizeMilli = 12000;
inline constexpr std::int64_t kDefaultLineHeightMilli = 14400;

struct ParagraphStyle {
    // Fonts: the primary family, the other families in priority order, and the face already
    // resolved for each family (primary first; null where none is known yet) with the
    // unicode-range of the @font-face rule it came from (null, or past the end of the list:
    // every character).
    SharedString font_name = style::default_font_name();
    std::vector<SharedString> font_fallbacks;
    std::vector<style::FontFaceHandle> resolved_faces;
    std::vector<style::SharedUnicodeRanges> resolved_face_ranges;
    Pt font_size = canvas::pt_from_milli(kDefaultFontSizeMilli);
    Pt root_font_size = canvas::pt_from_milli(kDefaultFontSizeMilli);
    style::FontStyle font_style{};
    std::uint16_t font_weight = 400;
    // Whether the resolved faces already have the asked weight and style.
    bool face_weight_matched = false;
    bool face_style_matched = false;

    // The used line height; `line_height_normal` when it came from "normal" (1.2 times the
    // font size), so that font metrics may replace it.
    Pt line_height = canvas::pt_from_milli(kDefaultLineHeightMilli);
    bool line_height_normal = true;

    bool visible = true;
    Color color{};
    // Fully transparent text: drawn invisibly, so that it is selected and read but not seen.
    bool color_transparent = false;
    Pt letter_spacing{};
    Pt word_spacing{};
    CssLength text_indent = CssLength::absolute(Pt{});
    bool text_indent_hanging = false;
    bool text_indent_each_line = false;
    style::TabSize tab_size = style::TabSizeNumber{8.0f};

    // Decoration.
    bool underline = false;
    bool overline = false;
    bool line_through = false;
    Color text_decoration_color{};
    style::TextDecorationStyle text_decoration_style = style::TextDecorationStyle::Solid;
    style::DecorationThickness text_decoration_thickness = style::AutoKeyword{};
    // The decorations of the boxes around the text's own that reach it, drawn beneath its own.
    style::PropagatedDecorations outer_decorations;
    std::optional<CssLength> text_underline_offset;  // absent = auto
    style::UnderlinePosition text_underline_position{};
    style::TextDecorationSkipInk text_decoration_skip_ink = style::TextDecorationSkipInk::Auto;
    std::vector<style::CssShadow> text_shadows;
    std::uint8_t text_emphasis_style = 0;
    std::uint8_t text_emphasis_position = 0;
    Color text_emphasis_color{};

    // Lines and breaking.
    style::TextOverflow text_overflow = style::TextOverflow::Clip;
    style::Direction direction = style::Direction::Ltr;
    std::uint8_t bidi_mode = 0;  // unicode-bidi: 0 normal, 1 embed, 2 isolate, 3 bidi-override,
                                 // 4 isolate-override, 5 plaintext
    style::TextAlign text_align = style::TextAlign::Start;
    style::TextJustify text_justify = style::TextJustify::Auto;
    style::WordBreak word_break = style::WordBreak::Normal;
    style::OverflowWrap overflow_wrap = style::OverflowWrap::Normal;
    style::LineBreak line_break = style::LineBreak::Auto;
    style::Hyphens hyphens = style::Hyphens::Manual;
    std::optional<std::string> hyphenate_character;  // absent: "-"
    style::WritingMode writing_mode = style::WritingMode::HorizontalTb;
    style::TextOrientation text_orientation = style::TextOrientation::Mixed;
    std::optional<std::uint32_t> max_lines;  // line clamp

    // Shaping and synthesis switches.
    std::uint8_t kerning = 1;       // 0 leaves the kern feature out
    std::uint8_t ligatures = 1;     // 0 leaves the liga and clig features out
    std::uint8_t small_caps = 0;    // font-variant-caps
    // Bold is synthesised for a lighter face when `font_synthesis_weight` is 1 and
    // `no_synthetic_bold` is clear; italic unless `no_synthetic_italic` is set.
    std::uint8_t font_synthesis_weight = 1;
    bool no_synthetic_bold = false;
    bool no_synthetic_italic = false;
    bool stroke_small_text = false;

    // Set for a style derived from a computed CSS style: its line metrics and lengths follow
    // the 0.75 pt CSS pixel grid.
    bool css_derived = false;

    friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

// The hash a story build interns text styles by (see PartInterner): the fields that most often
// tell two runs apart.
struct ParagraphStyleHash {
    std::uint64_t operator()(const ParagraphStyle& style) const;
};

}  // namespace qm::text
