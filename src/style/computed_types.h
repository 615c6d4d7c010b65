#pragma once
// Keyword enumerations and small records of the computed style. The numeric codes are the
// member positions; readers in layout and painting compare these codes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "style/slot_types.h"
#include "style/value_types.h"

namespace qm::style {

enum class Visibility : std::uint8_t { Visible = 0, Hidden = 1, Collapse = 2 };
enum class Position : std::uint8_t { Static = 0, Relative = 1, Sticky = 2, Absolute = 3, Fixed = 4 };
enum class FloatSide : std::uint8_t { None = 0, Left = 1, Right = 2, Footnote = 3 };
enum class ClearSide : std::uint8_t { None = 0, Left = 1, Right = 2, Both = 3 };
enum class ObjectFit : std::uint8_t { Fill = 0, Contain = 1, Cover = 2, None = 3, ScaleDown = 4 };
enum class TextTransform : std::uint8_t { None = 0, Uppercase = 1, Lowercase = 2, Capitalize = 3 };
// The case rules of the element's language where they differ from the default ones: Turkish and
// Azeri dotted and dotless i, Greek capitals without accents.
enum class CaseLanguage : std::uint8_t { Default = 0, Turkic = 1, Greek = 2 };
enum class TextAlign : std::uint8_t {
    Start = 0,
    End = 1,
    MatchParent = 2,
    Left = 3,
    Center = 4,
    Right = 5,
    Justify = 6,
    JustifyAll = 7,
};
enum class TextAlignLast : std::uint8_t {
    Auto = 0,
    Start = 1,
    End = 2,
    Left = 3,
    Center = 4,
    Right = 5,
    Justify = 6,
};
enum class TextJustify : std::uint8_t { Auto = 0, None = 1, InterWord = 2, InterCharacter = 3 };
enum class Hyphens : std::uint8_t { None = 0, Manual = 1, Auto = 2 };
enum class Direction : std::uint8_t { Ltr = 0, Rtl = 1 };
enum class WritingMode : std::uint8_t {
    HorizontalTb = 0,
    VerticalRl = 1,
    VerticalLr = 2,
    SidewaysRl = 3,
    SidewaysLr = 4,
};
enum class TextOrientation : std::uint8_t { Mixed = 0, Upright = 1, Sideways = 2 };
enum class TextWrapMode : std::uint8_t { Wrap = 0, NoWrap = 1 };
enum class TextWrapStyle : std::uint8_t { Auto = 0, Balance = 1, Stable = 2, Pretty = 3, AvoidOrphans = 4 };
enum class WordBreak : std::uint8_t { Normal = 0, BreakWord = 1, BreakAll = 2, KeepAll = 3, Anywhere = 4 };
enum class OverflowWrap : std::uint8_t { Normal = 0, BreakWord = 1, Anywhere = 2 };
enum class LineBreak : std::uint8_t { Auto = 0, Loose = 1, Normal = 2, Strict = 3, Anywhere = 4 };
enum class TextOverflow : std::uint8_t { Clip = 0, Ellipsis = 1 };
enum class TextDecorationStyle : std::uint8_t { Solid = 0, Double = 1, Dotted = 2, Dashed = 3, Wavy = 4 };
enum class TextDecorationSkipInk : std::uint8_t { Auto = 0, None = 1, All = 2 };
enum class BorderCollapse : std::uint8_t { Collapse = 0, Separate = 1 };
enum class CaptionSide : std::uint8_t { Top = 0, Bottom = 1 };
enum class TableLayout : std::uint8_t { Auto = 0, Fixed = 1 };
enum class EmptyCells : std::uint8_t { Show = 0, Hide = 1 };
enum class BoxSizing : std::uint8_t { ContentBox = 0, BorderBox = 1 };
enum class FlexDirection : std::uint8_t { Row = 0, RowReverse = 1, Column = 2, ColumnReverse = 3 };
enum class FlexWrap : std::uint8_t { NoWrap = 0, Wrap = 1, WrapReverse = 2 };
enum class JustifyContent : std::uint8_t {
    FlexStart = 0,
    FlexEnd = 1,
    Center = 2,
    SafeCenter = 3,
    SpaceBetween = 4,
    SpaceAround = 5,
    SpaceEvenly = 6,
    // Sides named by the writing mode or the page, taken to the main axis when a container is built.
    Start = 7,
    End = 8,
    Left = 9,
    Right = 10,
};
enum class AlignItems : std::uint8_t {
    FlexStart = 0,
    FlexEnd = 1,
    Center = 2,
    Stretch = 3,
    FirstBaseline = 4,
    LastBaseline = 5,
};
enum class AlignSelf : std::uint8_t {
    Auto = 0,
    FlexStart = 1,
    FlexEnd = 2,
    Center = 3,
    Stretch = 4,
    FirstBaseline = 5,
    LastBaseline = 6,
};
enum class AlignContent : std::uint8_t {
    FlexStart = 0,
    FlexEnd = 1,
    Center = 2,
    Stretch = 3,
    SpaceBetween = 4,
    SpaceAround = 5,
    SpaceEvenly = 6,
};
enum class Overflow : std::uint8_t { Visible = 0, Hidden = 1, Clip = 2 };
enum class ListStylePosition : std::uint8_t { Outside = 0, Inside = 1 };
// container-type. ElementInfo's own container type is mapped from it member by member.
enum class ContainerTypeKeyword : std::uint8_t { Normal = 0, InlineSize = 1, Size = 2, ScrollState = 3 };

// Underline, overline, line-through: the parsed text-decoration-line value.
using TextDecorationLines = css::TextDecorationLine;
// Vertical 0 none (auto), 1 from-font, 2 under; side 0 left, 1 right, 2 none.
using UnderlinePosition = css::TextUnderlinePosition;

// The decoration lines of one box, drawn on the text inside it in that box's colour, style and
// thickness, and placed by the box's own font size and underline offset, so that they run at one
// height over descendants in other sizes; `outer` holds the decorations of the boxes around it
// that reach the same text.
struct PropagatedDecoration {
    TextDecorationLines lines;
    Color color{};
    TextDecorationStyle style = TextDecorationStyle::Solid;
    DecorationThickness thickness = AutoKeyword{};
    I32F32 font_size{};
    std::optional<CssLength> underline_offset;
    std::shared_ptr<const PropagatedDecoration> outer;
};
using PropagatedDecorations = std::shared_ptr<const PropagatedDecoration>;

struct InitialLetter {
    float size = 1.0f;
    std::uint32_t sink = 1;
    friend bool operator==(const InitialLetter&, const InitialLetter&) = default;
};

// The computed border-image or mask-border: slice 100%, no source, outsets 0, widths 1,
// repeat stretch unless declared.
struct BorderImageStyle {
    std::array<BorderImageValue::Slice, 4> slice{};
    bool fill = false;
    std::optional<CssImage> source;
    std::array<BorderImageValue::NumberOrLength, 4> outset{0.0f, 0.0f, 0.0f, 0.0f};
    std::array<BorderImageValue::WidthValue, 4> width{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<BorderImageRepeat, 2> repeat{BorderImageRepeat::Stretch, BorderImageRepeat::Stretch};
    friend bool operator==(const BorderImageStyle&, const BorderImageStyle&) = default;
};

// The outcome of the last font-face selection of the element, inherited with the family list.
struct FontFaceSelection {
    SharedString key;         // the @font-face family key matched; absent when none was
    std::uint32_t count = 0;  // entries the match put at the head of font_families
    bool face_weight_matched = false;  // every chosen face's weight range holds the request
    bool face_style_matched = false;   // every chosen face agrees on normal versus italic/oblique
    friend bool operator==(const FontFaceSelection&, const FontFaceSelection&) = default;
};

// A declaration of an inherited property of SVG content (fill, stroke, markers, the text anchor)
// on an HTML element, kept as written for the svg drawings inside it: HTML boxes have no such
// property.
struct SvgPaintDeclaration {
    std::string name;  // ASCII lower case
    std::string value;
    friend bool operator==(const SvgPaintDeclaration&, const SvgPaintDeclaration&) = default;
};

using css::FontFaceHandle;
using css::SharedUnicodeRanges;

// Faces already resolved for an element's font families: one slot per entry of
// `font_families` (null until that family is resolved) and the face resolved for the element
// itself (null until cached). A copy shares the faces; it never copies face data.
struct FontFaceCache {
    std::vector<FontFaceHandle> slots;
    FontFaceHandle resolved;
    // The unicode-range of the @font-face rule each slot came from, aligned with `slots`: null
    // restricts nothing, and slots past the end of the list are unrestricted.
    std::vector<SharedUnicodeRanges> slot_ranges;

    // One empty slot per family and no resolved face.
    static FontFaceCache empty_for(std::size_t family_count) {
        return FontFaceCache{std::vector<FontFaceHandle>(family_count), nullptr, {}};
    }

    friend bool operator==(const FontFaceCache&, const FontFaceCache&) = default;
};

}  // namespace qm::style
