#pragma once
// The records of a document's @page rules: one PageStyle per page selector (all pages, :first,
// :left, :right, :blank, and the same five per named page), each with its descriptors, its
// margin boxes (@top-left and the fifteen others) and its footnote area (@footnote). Every
// field starts unset; the page template builder merges the styles that apply to a page.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "canvas/page_info.h"
#include "canvas/pt.h"
#include "css/color_types.h"
#include "css/value_types.h"

namespace qm::css {

using canvas::Pt;

// The merges of these records go field by field: a field the later record sets wins.
template <class T>
void take_if_set(std::optional<T>& into, const std::optional<T>& later) {
    if (later) into = later;
}

// Which running value a margin box shows when several were set on the page.
enum class RunningPick : std::uint8_t { Start = 0, First = 1, Last = 2, FirstExcept = 3 };

// One item of a margin box's `content`.
struct MarginContentItem {
    enum class Kind : std::uint8_t { Text = 0, PageNumber = 1, PageCount = 2, RunningElement = 3, RunningString = 4 };
    Kind kind = Kind::Text;
    std::string text;  // Text: the string; RunningElement, RunningString: the name as written
    RunningPick pick = RunningPick::First;  // RunningElement, RunningString
    ListStyleType counter_style;            // PageNumber, PageCount: Auto shows decimal digits
    friend bool operator==(const MarginContentItem&, const MarginContentItem&) = default;
};

// A line height given as a length or as a multiple of the font size.
struct NumberOrLength {
    enum class Tag : std::uint8_t { Length = 0, Number = 1, Unset = 2 };
    Tag tag = Tag::Unset;
    Pt length{};         // Length
    float number = 0.0f;  // Number: finite, not negative
    bool is_set() const { return tag != Tag::Unset; }
    friend bool operator==(const NumberOrLength&, const NumberOrLength&) = default;
};

// The sixteen margin boxes of a page, in the order of their numbering.
enum class MarginBoxId : std::uint8_t {
    TopLeftCorner = 0,
    TopLeft = 1,
    TopCenter = 2,
    TopRight = 3,
    TopRightCorner = 4,
    BottomLeftCorner = 5,
    BottomLeft = 6,
    BottomCenter = 7,
    BottomRight = 8,
    BottomRightCorner = 9,
    LeftTop = 10,
    LeftMiddle = 11,
    LeftBottom = 12,
    RightTop = 13,
    RightMiddle = 14,
    RightBottom = 15,
};
inline constexpr std::size_t kMarginBoxCount = 16;

struct MarginBoxStyle {
    std::optional<CssColor> color;
    std::optional<CssColor> background;
    std::optional<Pt> width;
    std::optional<Pt> font_size;
    NumberOrLength line_height;
    // Absent: not declared; empty: none or normal.
    std::optional<std::vector<MarginContentItem>> content;
    std::optional<std::string> font_family;  // the first name of the family list
    std::optional<std::uint16_t> font_weight;
    std::optional<MarginBoxId> box;
    friend bool operator==(const MarginBoxStyle&, const MarginBoxStyle&) = default;
};

// Border-top style of a footnote area: none or hidden, a drawn style, or not declared.
enum class FootnoteRuleStyle : std::uint8_t { None = 0, Drawn = 1, Unset = 2 };

struct FootnoteAreaStyle {
    std::optional<Pt> border_top_width;  // never negative
    std::optional<CssColor> border_top_color;
    std::optional<Pt> padding_top;  // never negative
    std::optional<Pt> max_height;   // never negative
    FootnoteRuleStyle border_top_style = FootnoteRuleStyle::Unset;
    friend bool operator==(const FootnoteAreaStyle&, const FootnoteAreaStyle&) = default;
};

// One margin side: an absolute length or a fraction of the page dimension (0.1 is 10%); a
// descriptor sets one and clears the other.
struct PageMarginSlot {
    std::optional<Pt> absolute;
    std::optional<float> fraction;  // finite
    bool is_set() const { return absolute.has_value() || fraction.has_value(); }
    friend bool operator==(const PageMarginSlot&, const PageMarginSlot&) = default;
};

struct PageMarks {
    bool crop = false;
    bool cross = false;
    friend bool operator==(const PageMarks&, const PageMarks&) = default;
};

struct PageStyle {
    std::optional<std::pair<Pt, Pt>> size;  // width, height
    std::optional<Pt> bleed;                // never negative
    std::array<PageMarginSlot, 4> margins;  // top, right, bottom, left
    std::optional<CssColor> background;
    std::optional<CssColor> color;
    std::optional<Pt> font_size;
    std::optional<std::int32_t> page_counter_reset;
    std::optional<std::int32_t> page_counter_increment;
    FootnoteAreaStyle footnote_area;
    NumberOrLength line_height;
    std::vector<MarginBoxStyle> margin_boxes;  // at most one per box, order of first appearance
    std::optional<std::string> font_family;
    std::optional<std::uint16_t> font_weight;
    std::optional<PageMarks> marks;
    std::optional<canvas::PageOrientation> page_orientation;
    friend bool operator==(const PageStyle&, const PageStyle&) = default;
};

// The page selector's pseudo-class; also the index of its style in a style array.
enum class PagePseudo : std::uint8_t { None = 0, First = 1, Left = 2, Right = 3, Blank = 4 };
inline constexpr std::size_t kPagePseudoCount = 5;

using PageStyles = std::array<PageStyle, kPagePseudoCount>;

struct NamedPageRules {
    std::string name;        // trimmed, letter case kept
    std::uint64_t hash = 0;  // FNV-1a 64 of the name, as the `page` property stores it
    PageStyles styles;       // indexed by PagePseudo
    friend bool operator==(const NamedPageRules&, const NamedPageRules&) = default;
};

struct PageRules {
    PageStyles styles;                  // indexed by PagePseudo
    std::vector<NamedPageRules> named;  // order of first appearance
    friend bool operator==(const PageRules&, const PageRules&) = default;
};

struct PageSelector {
    std::optional<std::string> name;  // trimmed, letter case kept
    PagePseudo pseudo = PagePseudo::None;
    friend bool operator==(const PageSelector&, const PageSelector&) = default;
};

}  // namespace qm::css
