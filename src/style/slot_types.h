#pragma once
// Slot types of the specified style record: what one declaration block says about a property,
// with its unset state and, where the property accepts them, the CSS-wide keywords as members
// of the slot itself. Each default-constructed slot is unset.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "canvas/filter_spec.h"
#include "style/value_types.h"

namespace qm::style {

// Unset state of a keyword byte and of a tri-state byte.
inline constexpr std::uint8_t kUnsetKeyword = 255;
inline constexpr std::uint8_t kUnsetTriState = 2;

// A raw text with the factor that the cascade multiplies its resolved length by (margins,
// paddings and border widths; setters write 1.0).
struct ScaledRawText {
    std::string text;
    float factor = 1.0f;
    friend bool operator==(const ScaledRawText&, const ScaledRawText&) = default;
};

// A declaration whose value holds var() and that its property's setter could not take as it
// stands, kept to be substituted and set again once the element's custom properties are known;
// the block's later declarations follow it, so that they still override it.
struct HeldDeclaration {
    std::string name;  // lower case
    std::string value;
    friend bool operator==(const HeldDeclaration&, const HeldDeclaration&) = default;
};

// Kind −1 unset, 0 RGBA colour, 1 transparent, 2 inherit, 3 initial, 4 currentcolor.
struct BackgroundColorValue {
    std::int8_t kind = -1;
    Color rgb;
    float alpha = 1.0f;
    bool is_unset() const { return kind == -1; }
    friend bool operator==(const BackgroundColorValue&, const BackgroundColorValue&) = default;
};

// Kind 255 unset, 0 auto, 1 integer, 2 inherit.
struct ZIndexValue {
    std::uint8_t kind = kUnsetKeyword;
    std::int32_t value = 0;
    bool is_unset() const { return kind == kUnsetKeyword; }
    friend bool operator==(const ZIndexValue&, const ZIndexValue&) = default;
};

// Kind −1 unset, 0 a value in 0..1, 1 inherit, 2 initial.
struct OpacityValue {
    std::int32_t kind = -1;
    float value = 1.0f;
    bool is_unset() const { return kind == -1; }
    friend bool operator==(const OpacityValue&, const OpacityValue&) = default;
};

// orphans / widows. Mode −1 unset, 0 count, 1 inherit, 2 initial.
struct CountValue {
    std::int32_t mode = -1;
    std::uint32_t count = 0;
    bool is_unset() const { return mode == -1; }
    friend bool operator==(const CountValue&, const CountValue&) = default;
};

// Kind −1 unset, 0 auto, 1 ratio (width / height), 2 inherit, 3 initial.
struct AspectRatioValue {
    std::int32_t kind = -1;
    float ratio = 0.0f;
    bool is_unset() const { return kind == -1; }
    friend bool operator==(const AspectRatioValue&, const AspectRatioValue&) = default;
};

// Kind 0 none, 1 count, 2 unset.
struct LineClampValue {
    std::uint8_t kind = 2;
    std::uint32_t count = 0;
    bool is_unset() const { return kind == 2; }
    friend bool operator==(const LineClampValue&, const LineClampValue&) = default;
};

// Mode 0 auto, 1 named (FNV-1a hash of the name), 2 unset.
struct PageValue {
    std::int32_t mode = 2;
    std::uint64_t name_hash = 0;
    bool is_unset() const { return mode == 2; }
    friend bool operator==(const PageValue&, const PageValue&) = default;
};

// The name of position: running(); written with `position`.
struct RunningName {
    enum class State : std::uint8_t { NotDeclared = 0, NoName = 1, Named = 2 };
    State state = State::NotDeclared;
    SharedString name;  // Named
    bool is_unset() const { return state == State::NotDeclared; }
    friend bool operator==(const RunningName&, const RunningName&) = default;
};

// Tag 0xFFFF unset, 0 given width (tenths of a percent), 1 inherit, 2 initial.
struct FontStretchValue {
    std::uint16_t tag = 0xFFFF;
    std::uint16_t width = 1000;
    bool is_unset() const { return tag == 0xFFFF; }
    friend bool operator==(const FontStretchValue&, const FontStretchValue&) = default;
};

// Kind −1 unset, 0 normal, 1 italic, 2 oblique; angle in hundredths of a degree.
struct FontStyleValue {
    std::int16_t kind = -1;
    std::int16_t angle = 1400;
    bool is_unset() const { return kind == -1; }
    friend bool operator==(const FontStyleValue&, const FontStyleValue&) = default;
};

// Tag −1 unset, 0 none, 1 number, 2 inherit, 3 initial.
struct FontSizeAdjustValue {
    std::int32_t tag = -1;
    I32F32 number;
    bool is_unset() const { return tag == -1; }
    friend bool operator==(const FontSizeAdjustValue&, const FontSizeAdjustValue&) = default;
};

// Mode −1 unset, 0 given, 1 inherit, 2 normal or initial.
struct InitialLetterValue {
    std::int32_t mode = -1;
    float size = 1.0f;
    std::uint32_t sink = 1;
    bool is_unset() const { return mode == -1; }
    friend bool operator==(const InitialLetterValue&, const InitialLetterValue&) = default;
};

// Underline, overline, line-through; the first byte is also 2 inherit, 3 initial, 255 unset.
struct TextDecorationLineValue {
    std::array<std::uint8_t, 3> lines{kUnsetKeyword, 0, 0};
    bool is_unset() const { return lines[0] == kUnsetKeyword; }
    friend bool operator==(const TextDecorationLineValue&,
                           const TextDecorationLineValue&) = default;
};

// Vertical 0 auto, 1 from-font, 2 under, 3 inherit, 4 initial (255 unset); side 0 left,
// 1 right, 2 none.
struct TextUnderlinePositionValue {
    std::uint8_t vertical = kUnsetKeyword;
    std::uint8_t side = 2;
    bool is_unset() const { return vertical == kUnsetKeyword; }
    friend bool operator==(const TextUnderlinePositionValue&,
                           const TextUnderlinePositionValue&) = default;
};

struct TabSizeNumber {
    float spaces = 8.0f;
    friend bool operator==(const TabSizeNumber&, const TabSizeNumber&) = default;
};
using TabSize = std::variant<CssLength, TabSizeNumber, InheritKeyword, InitialKeyword>;

using UnderlineOffset = std::variant<CssLength, AutoKeyword, InheritKeyword, InitialKeyword>;

using ContainerName = std::variant<InheritKeyword, NoneKeyword, std::vector<std::string>>;

// Kind 0 normal, 1 none, 2 text, 3 items, 4 inherit, 5 initial.
struct ContentValue {
    std::uint8_t kind = 0;
    std::string text;
    std::vector<ContentItem> items;
    friend bool operator==(const ContentValue&, const ContentValue&) = default;
};

// A quotes list ("none" is an empty list), auto, or inherit.
using QuotesValue = std::variant<std::vector<QuotePair>, AutoKeyword, InheritKeyword>;
using StringSetValue = std::variant<InheritKeyword, NoneKeyword, std::vector<StringSetEntry>>;

struct ListStyleImage {
    enum class Kind : std::uint8_t {
        Image = 0,
        UrlText = 1,
        GradientText = 2,
        None = 3,
        Inherit = 4,
        Initial = 5,
    };
    Kind kind = Kind::None;
    std::optional<CssImage> image;
    std::string text;  // the declared text, the url or the gradient
    friend bool operator==(const ListStyleImage&, const ListStyleImage&) = default;
};

// What a border declaration of the block set, in declaration order.
enum class BorderDeclarationKind : std::uint8_t { Color = 0, Style = 1, Width = 2 };
// all, top, right, bottom, left, inline-start, inline-end, block-start, block-end.
enum class SideKeyword : std::uint8_t {
    All = 0,
    Top = 1,
    Right = 2,
    Bottom = 3,
    Left = 4,
    InlineStart = 5,
    InlineEnd = 6,
    BlockStart = 7,
    BlockEnd = 8,
};
struct BorderDeclaration {
    BorderDeclarationKind kind = BorderDeclarationKind::Color;
    SideKeyword side = SideKeyword::All;
    // The declared value, or the raw text of a value that holds var().
    std::variant<CssColorValue, std::uint8_t, CssLength, std::string> value;
    friend bool operator==(const BorderDeclaration&, const BorderDeclaration&) = default;
};

// A border-radius value (eight radii: horizontal TL, TR, BR, BL, then vertical), or one corner
// (0 TL, 1 TR, 2 BR, 3 BL, 4 start-start, 5 start-end, 6 end-start, 7 end-end).
struct CornerRadiusDeclaration {
    struct Whole {
        std::array<CssLength, 8> radii;
        friend bool operator==(const Whole&, const Whole&) = default;
    };
    struct Corner {
        std::uint8_t corner = 0;
        CssLength horizontal;
        CssLength vertical;
        friend bool operator==(const Corner&, const Corner&) = default;
    };
    std::variant<Whole, Corner> value = Whole{};
    friend bool operator==(const CornerRadiusDeclaration&,
                           const CornerRadiusDeclaration&) = default;
};

// border-image and mask-border. Every member absent is the unset state.
struct BorderImageValue {
    struct Slice {
        std::uint8_t kind = 1;  // 0 number, 1 percentage
        float value = 1.0f;
        friend bool operator==(const Slice&, const Slice&) = default;
    };
    // A number (multiple of the border width) or a length.
    using NumberOrLength = std::variant<float, CssLength>;
    // auto, a number or a length.
    using WidthValue = std::variant<AutoKeyword, float, CssLength>;

    std::optional<std::array<Slice, 4>> slice;
    std::optional<std::uint8_t> fill;
    std::optional<std::optional<CssImage>> source;  // outer: set; inner: none
    std::optional<std::array<NumberOrLength, 4>> outset;
    std::optional<std::array<WidthValue, 4>> width;
    std::optional<std::array<BorderImageRepeat, 2>> repeat;
    // 1 when the shorthand wrote the value (the mask-border reset marker).
    std::uint8_t shorthand = 0;
    bool is_unset() const {
        return !slice && !fill && !source && !outset && !width && !repeat && shorthand == 0;
    }
    friend bool operator==(const BorderImageValue&, const BorderImageValue&) = default;
};

// clip: rect(top, right, bottom, left), auto, inherit or initial.
struct ClipValue {
    enum class Kind : std::uint8_t { Rect = 0, Auto = 1, Inherit = 2, Initial = 3 };
    Kind kind = Kind::Auto;
    std::array<CssLength, 4> rect{};
    friend bool operator==(const ClipValue&, const ClipValue&) = default;
};

// A transform, translate, rotate or scale declaration.
struct TransformSlot {
    std::variant<TransformList, InheritKeyword, InitialKeyword> value;
    friend bool operator==(const TransformSlot&, const TransformSlot&) = default;
};

using TransformOriginValue = std::variant<TransformOrigin, InheritKeyword, InitialKeyword>;
using PerspectiveValue = std::variant<CssLength, NoneKeyword, InheritKeyword>;

// object-position: a position, inherit or initial.
using ObjectPositionValue = std::variant<BackgroundPosition, InheritKeyword, InitialKeyword>;

using TextShadowValue = std::variant<std::vector<CssShadow>, InheritKeyword, InitialKeyword>;

// Not set, none, or a repeat(auto-fill | auto-fit, ...) group.
using GridAutoRepeatSlot = std::variant<NoneKeyword, GridAutoRepeat>;
// Not set, none, or the raw text of a track list holding var().
using GridTemplateRaw = std::variant<NoneKeyword, std::string>;
// grid-area: none or an area name.
using GridAreaValue = std::variant<NoneKeyword, std::string>;

}  // namespace qm::style
