#pragma once
// Typed values that only the style records hold (break keywords, background attachment, mask
// modes, grid placement, generated content and counters), and the names under which the records
// use the value grammar's types from css/. Plain values: every string and list is owned and
// copied deeply.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "canvas/calc_length.h"
#include "canvas/display_list.h"
#include "canvas/paint_values.h"
#include "canvas/pt.h"
#include "css/color_types.h"
#include "css/font_types.h"
#include "css/image_types.h"
#include "css/shape_types.h"
#include "css/transform_types.h"
#include "css/value_types.h"

namespace qm::style {

using canvas::Color;
using canvas::I32F32;
using canvas::LinearLength;
using canvas::Pt;
using canvas::ShadingStop;

// The value grammar's types, as the property table names them.
using css::AnonymousListStyleSymbols;
using css::AutoKeyword;
using css::BackgroundBox;
using css::BackgroundPosition;
using css::BackgroundRepeat;
using css::BackgroundSize;
using css::BasicShape;
using css::BorderImageRepeat;
using css::BorderStyle;
using css::ClipPathValue;
using css::CounterSystem;
using css::CssColor;
using css::CssColorValue;
using css::CssImage;
using css::CssLength;
using css::CssShadow;
using css::DecorationThickness;
using css::DisplayKind;
using css::FontFamilyValue;
using css::FontSizeValue;
using css::FontStyle;
using css::FontWeightValue;
using css::FromFontKeyword;
using css::GeometryBox;
using css::GradientCenter;
using css::GradientRepeat;
using css::GradientStopPosition;
using css::GridAreaRows;
using css::GridTrackSize;
using css::HyphenateCharacter;
using css::InheritKeyword;
using css::InitialKeyword;
using css::InsetShape;
using css::kDisplayKindCount;
using css::kListStyleKindCount;
using css::LineHeightValue;
using css::LineNameLists;
using css::ListStyleKind;
using css::ListStyleType;
using css::NoneKeyword;
using css::PositionComponent;
using css::RadialShape;
using css::RadialSize;
using css::RepeatStyle;
using css::SharedBasicShape;
using css::SharedString;
using css::StopPositions;
using css::TrackBreadth;
using css::TransformFunction;
using css::TransformList;
using css::TransformOrigin;
using css::TransformStyle;
using css::VerticalAlignKeyword;
using css::VerticalAlignValue;
using css::WhiteSpace;

// --- Break keywords -----------------------------------------------------------------------

enum class BreakValue : std::uint8_t {
    Auto = 0,
    Avoid = 1,
    Always = 2,
    All = 3,
    AvoidPage = 4,
    Page = 5,
    Left = 6,
    Right = 7,
    Recto = 8,
    Verso = 9,
    AvoidColumn = 10,
    Column = 11,
    AvoidRegion = 12,
    Region = 13,
};

enum class BreakInsideValue : std::uint8_t {
    Auto = 0,
    Avoid = 1,
    AvoidPage = 2,
    AvoidColumn = 3,
    AvoidRegion = 4,
};

// --- Background and mask layers ---------------------------------------------------------------

enum class BackgroundAttachment : std::uint8_t { Scroll = 0, Fixed = 1, Local = 2 };
// The style records and the display list's mask layers carry the same codes.
using canvas::MaskComposite;
using canvas::MaskMode;

// --- Grid -------------------------------------------------------------------------------------

// A grid placement line.
struct GridLine {
    enum class Kind : std::uint8_t {
        Auto = 0,
        Line = 1,
        Named = 2,
        NamedLine = 3,
        Span = 4,
        NamedSpan = 5,
    };
    Kind kind = Kind::Auto;
    std::int32_t number = 0;  // Line, NamedLine (never 0); Span, NamedSpan (>= 1)
    std::string name;         // Named, NamedLine, NamedSpan
    friend bool operator==(const GridLine&, const GridLine&) = default;
};

struct GridAutoRepeat {
    std::vector<GridTrackSize> tracks;
    bool auto_fit = false;
    // The tracks listed before and after the repetition.
    std::vector<GridTrackSize> leading;
    std::vector<GridTrackSize> trailing;
    friend bool operator==(const GridAutoRepeat&, const GridAutoRepeat&) = default;
};

// --- Generated content and counters -----------------------------------------------------------

struct QuotePair {
    std::string open;
    std::string close;
    friend bool operator==(const QuotePair&, const QuotePair&) = default;
};

struct CounterEntry {
    std::string name;
    std::int32_t value = 0;
    bool reversed = false;
    // reversed() without a value: the start is computed from the items.
    bool implicit_reversed = false;
    friend bool operator==(const CounterEntry&, const CounterEntry&) = default;
};

struct ContentItem {
    enum class Kind : std::uint8_t {
        Text = 0,
        Attr = 1,
        Url = 2,
        Leader = 3,
        Counter = 4,
        Counters = 5,
        TargetText = 6,
        TargetCounter = 7,
        OpenQuote = 8,
        CloseQuote = 9,
        NoOpenQuote = 10,
        NoCloseQuote = 11,
    };
    Kind kind = Kind::Text;
    std::string text;        // the string, attribute name, url, leader or target reference
    std::string name;        // counter name
    std::string separator;   // counters()
    std::optional<ListStyleType> style;  // counter(), counters(), target-counter()
    friend bool operator==(const ContentItem&, const ContentItem&) = default;
};

struct StringSetEntry {
    enum class Source : std::uint8_t { Content = 0, Attr = 1, String = 2 };
    std::string name;
    Source source = Source::Content;
    std::string text;  // the attribute name or the string
    friend bool operator==(const StringSetEntry&, const StringSetEntry&) = default;
};

}  // namespace qm::style
