#pragma once
// Typed CSS values that the style records hold: colours, positions, images, shadows, font
// values, list styles and grid tracks. Lengths (`CssLength` and its payloads) come from
// css/value_types.h. Plain values: every string and list is owned and copied deeply.
// Header-only, so that the value parsers in css/ can build these types without linking style/.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <utility>
#include <vector>

#include "base/panic.h"
#include "canvas/calc_length.h"
#include "canvas/display_list.h"
#include "canvas/paint_values.h"
#include "canvas/pt.h"
#include "css/value_types.h"

namespace qm::style {

using canvas::Color;
using canvas::I32F32;
using canvas::LinearLength;
using canvas::Pt;
using canvas::ShadingStop;
using css::CssLength;

// --- Keyword codes shared by both records -----------------------------------------------------

enum class DisplayKind : std::uint8_t {
    Block = 0,
    FlowRoot = 1,
    Inline = 2,
    InlineBlock = 3,
    ListItem = 4,
    InlineListItem = 5,
    Table = 6,
    InlineTable = 7,
    TableRowGroup = 8,
    TableHeaderGroup = 9,
    TableFooterGroup = 10,
    TableRow = 11,
    TableCell = 12,
    TableColumnGroup = 13,
    TableColumn = 14,
    TableCaption = 15,
    Flex = 16,
    InlineFlex = 17,
    Grid = 18,
    InlineGrid = 19,
    None = 20,
    Contents = 21,
};
inline constexpr std::uint8_t kDisplayKindCount = 22;

enum class BorderStyle : std::uint8_t {
    Solid = 0,
    Dotted = 1,
    Dashed = 2,
    Double = 3,
    Groove = 4,
    Ridge = 5,
    Inset = 6,
    Outset = 7,
    None = 8,
    Hidden = 9,
};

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

// --- Colours ----------------------------------------------------------------------------------

// A resolved colour: gamma-encoded sRGB and alpha, each 0..1. currentcolor is not a CssColor.
struct CssColor {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
    friend bool operator==(const CssColor&, const CssColor&) = default;
};

// A declared colour of the border, outline and column-rule properties. The `Raw` case is the
// text of a value that holds var(); the records keep it in the field's raw slot instead.
struct CssColorValue {
    struct Opaque {
        Color rgb;
        friend bool operator==(const Opaque&, const Opaque&) = default;
    };
    struct Translucent {
        Color rgb;
        float alpha = 1.0f;
        friend bool operator==(const Translucent&, const Translucent&) = default;
    };
    struct Inherit {
        friend bool operator==(const Inherit&, const Inherit&) = default;
    };
    struct Initial {
        friend bool operator==(const Initial&, const Initial&) = default;
    };
    struct CurrentColor {
        friend bool operator==(const CurrentColor&, const CurrentColor&) = default;
    };
    struct Raw {
        std::string text;
        friend bool operator==(const Raw&, const Raw&) = default;
    };
    std::variant<Opaque, Translucent, Inherit, Initial, CurrentColor, Raw> value = Opaque{};
    friend bool operator==(const CssColorValue&, const CssColorValue&) = default;
};

// --- Positions --------------------------------------------------------------------------------

// One axis of a position: an offset from the start edge, the centre, or an offset from the end.
struct PositionComponent {
    enum class Kind : std::uint8_t { Start = 0, Center = 1, End = 2 };
    Kind kind = Kind::Start;
    CssLength offset = CssLength::percent(0.0f);  // unused for Center
    friend bool operator==(const PositionComponent&, const PositionComponent&) = default;
};

struct BackgroundPosition {
    PositionComponent x;
    PositionComponent y;
    friend bool operator==(const BackgroundPosition&, const BackgroundPosition&) = default;
};

struct TransformOrigin {
    CssLength x = CssLength::percent(0.5f);
    CssLength y = CssLength::percent(0.5f);
    CssLength z = CssLength::absolute(Pt{});
    friend bool operator==(const TransformOrigin&, const TransformOrigin&) = default;
};

// --- Images -----------------------------------------------------------------------------------

struct GradientRepeat {
    struct None {
        friend bool operator==(const None&, const None&) = default;
    };
    struct Fraction {
        float period = 1.0f;
        friend bool operator==(const Fraction&, const Fraction&) = default;
    };
    struct Length {
        Pt period;
        friend bool operator==(const Length&, const Length&) = default;
    };
    std::variant<None, Fraction, Length> value = None{};
    friend bool operator==(const GradientRepeat&, const GradientRepeat&) = default;
};

// length + fraction * (length of the gradient line).
struct GradientStopPosition {
    Pt length;
    float fraction = 0.0f;
    friend bool operator==(const GradientStopPosition&, const GradientStopPosition&) = default;
};

// One axis of a gradient centre.
struct GradientCenter {
    enum class Kind : std::uint8_t { Percent = 0, Length = 1, EndLength = 2 };
    Kind kind = Kind::Percent;
    float percent = 0.5f;  // Percent
    Pt length;             // Length, EndLength
    friend bool operator==(const GradientCenter&, const GradientCenter&) = default;
};

struct RadialSize {
    enum class Kind : std::uint8_t {
        ClosestSide = 0,
        ClosestCorner = 1,
        FarthestSide = 2,
        FarthestCorner = 3,
        Explicit = 4,
    };
    Kind kind = Kind::FarthestCorner;
    Pt first;                     // Explicit
    std::optional<Pt> second;     // Explicit; absent for a circle or a single length
    friend bool operator==(const RadialSize&, const RadialSize&) = default;
};

enum class RadialShape : std::uint8_t { Circle = 0, Ellipse = 1 };

using StopPositions = std::vector<std::optional<GradientStopPosition>>;

// An image value. An absent optional CssImage (no value) differs from `None` ("none" written).
struct CssImage {
    struct None {
        friend bool operator==(const None&, const None&) = default;
    };
    struct Image {
        std::string source;
        friend bool operator==(const Image&, const Image&) = default;
    };
    struct LinearGradient {
        float angle_deg = 180.0f;
        GradientRepeat repeat;
        std::vector<ShadingStop> stops;
        std::optional<StopPositions> stop_positions;
        friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
    };
    struct RadialGradient {
        RadialShape shape = RadialShape::Ellipse;
        RadialSize size;
        GradientCenter center_x;
        GradientCenter center_y;
        GradientRepeat repeat;
        std::vector<ShadingStop> stops;
        std::optional<StopPositions> stop_positions;
        friend bool operator==(const RadialGradient&, const RadialGradient&) = default;
    };
    struct ConicGradient {
        float start_angle_deg = 0.0f;
        GradientCenter center_x;
        GradientCenter center_y;
        GradientRepeat repeat;
        std::vector<ShadingStop> stops;
        friend bool operator==(const ConicGradient&, const ConicGradient&) = default;
    };
    std::variant<None, Image, LinearGradient, RadialGradient, ConicGradient> value = None{};
    friend bool operator==(const CssImage&, const CssImage&) = default;
};

// --- Background and mask layers ---------------------------------------------------------------

struct BackgroundSize {
    enum class Mode : std::uint8_t { Explicit = 0, Cover = 1, Contain = 2 };
    CssLength width;   // Auto unless given
    CssLength height;  // Auto unless given
    Mode mode = Mode::Explicit;
    friend bool operator==(const BackgroundSize&, const BackgroundSize&) = default;
};

enum class RepeatStyle : std::uint8_t { Repeat = 0, NoRepeat = 1, Space = 2, Round = 3 };

struct BackgroundRepeat {
    RepeatStyle x = RepeatStyle::Repeat;
    RepeatStyle y = RepeatStyle::Repeat;
    friend bool operator==(const BackgroundRepeat&, const BackgroundRepeat&) = default;
};

enum class BackgroundBox : std::uint8_t { BorderBox = 0, PaddingBox = 1, ContentBox = 2 };
enum class BackgroundAttachment : std::uint8_t { Scroll = 0, Fixed = 1, Local = 2 };
enum class MaskMode : std::uint8_t { MatchSource = 0, Alpha = 1, Luminance = 2 };
enum class MaskComposite : std::uint8_t {
    Add = 0,
    Subtract = 1,
    DestinationOut = 2,
    Intersect = 3,
    Exclude = 4,
};
enum class BorderImageRepeat : std::uint8_t { Stretch = 0, Repeat = 1, Round = 2, Space = 3 };

// --- Shadows ----------------------------------------------------------------------------------

// One box or text shadow. `color_raw` keeps a colour text that could be resolved only later.
struct CssShadow {
    CssLength offset_x = CssLength::absolute(Pt{});
    CssLength offset_y = CssLength::absolute(Pt{});
    CssLength blur = CssLength::absolute(Pt{});
    CssLength spread = CssLength::absolute(Pt{});
    std::optional<std::string> color_raw;
    Color color;
    float alpha = 1.0f;
    bool inset = false;
    friend bool operator==(const CssShadow&, const CssShadow&) = default;
};

// --- Fonts ------------------------------------------------------------------------------------

// A shared, immutable text (family names, running names): copies share one string. Two
// shared strings are equal when both are absent or their texts are equal.
class SharedString {
public:
    SharedString() = default;
    SharedString(std::nullptr_t) {}  // NOLINT: absent
    explicit SharedString(std::string text)
        : ptr_(std::make_shared<const std::string>(std::move(text))) {}

    bool has_value() const noexcept { return ptr_ != nullptr; }
    explicit operator bool() const noexcept { return has_value(); }
    // Reading an absent string is a fault of the caller.
    const std::string& operator*() const {
        QM_VERIFY(ptr_ != nullptr);
        return *ptr_;
    }
    const std::string* operator->() const { return &**this; }
    bool shares_storage_with(const SharedString& other) const noexcept {
        return ptr_ != nullptr && ptr_ == other.ptr_;
    }

    friend bool operator==(const SharedString& a, const SharedString& b) {
        if (a.ptr_ == b.ptr_) return true;
        return a.ptr_ && b.ptr_ && *a.ptr_ == *b.ptr_;
    }

private:
    std::shared_ptr<const std::string> ptr_;
};

struct FontSizeValue {
    struct ParentScale {
        I32F32 factor;
        friend bool operator==(const ParentScale&, const ParentScale&) = default;
    };
    struct Inherit {
        friend bool operator==(const Inherit&, const Inherit&) = default;
    };
    struct Initial {
        friend bool operator==(const Initial&, const Initial&) = default;
    };
    std::variant<Pt, ParentScale, LinearLength, css::FontRelativeLength, Inherit, Initial> value =
        Pt{};
    friend bool operator==(const FontSizeValue&, const FontSizeValue&) = default;
};

struct LineHeightValue {
    struct Normal {
        friend bool operator==(const Normal&, const Normal&) = default;
    };
    struct Number {
        float factor = 1.0f;
        friend bool operator==(const Number&, const Number&) = default;
    };
    struct Length {
        Pt length;
        friend bool operator==(const Length&, const Length&) = default;
    };
    struct FontScale {
        I32F32 factor;
        friend bool operator==(const FontScale&, const FontScale&) = default;
    };
    struct Inherit {
        friend bool operator==(const Inherit&, const Inherit&) = default;
    };
    struct Initial {
        friend bool operator==(const Initial&, const Initial&) = default;
    };
    std::variant<Normal, Number, Length, FontScale, LinearLength, Inherit, Initial> value =
        Normal{};
    friend bool operator==(const LineHeightValue&, const LineHeightValue&) = default;
};

struct FontStyle {
    enum class Kind : std::uint8_t { Normal = 0, Italic = 1, Oblique = 2 };
    Kind kind = Kind::Normal;
    std::int16_t oblique_angle = 1400;  // hundredths of a degree
    friend bool operator==(const FontStyle&, const FontStyle&) = default;
};

// --- List styles ------------------------------------------------------------------------------

enum class ListStyleKind : std::uint8_t {
    Auto, None, Disc, Circle, Square, Decimal, DecimalLeadingZero, ArabicIndic, Armenian,
    Bengali, Cambodian, CjkDecimal, CjkEarthlyBranch, CjkHeavenlyStem, Devanagari,
    EthiopicNumeric, Georgian, Gujarati, Gurmukhi, Hebrew, JapaneseInformal, JapaneseFormal,
    Kannada, KoreanHangulFormal, KoreanHanjaInformal, KoreanHanjaFormal, Lao, LowerArmenian,
    Malayalam, Mongolian, Myanmar, Oriya, Persian, SimpChineseInformal, SimpChineseFormal, Tamil,
    Telugu, Thai, Tibetan, TradChineseInformal, TradChineseFormal, LowerRoman, UpperRoman,
    LowerAlpha, UpperAlpha, LowerGreek, Hiragana, HiraganaIroha, Katakana, KatakanaIroha,
    DisclosureOpen, DisclosureClosed, CustomString, CustomCounterStyleName, AnonymousSymbols,
};
inline constexpr std::uint8_t kListStyleKindCount = 55;

enum class CounterSystem : std::uint8_t {
    Cyclic = 0,
    Numeric = 1,
    Alphabetic = 2,
    Symbolic = 3,
    Fixed = 4,
    Extends = 5,
};

struct AnonymousListStyleSymbols {
    CounterSystem system = CounterSystem::Symbolic;
    std::vector<std::string> symbols;
    std::string prefix;
    std::string suffix = " ";
    std::string negative_prefix = "-";
    std::string negative_suffix;
    std::uint32_t pad_width = 0;
    std::string pad_symbol;
    std::int32_t fixed_start = 1;
    friend bool operator==(const AnonymousListStyleSymbols&,
                           const AnonymousListStyleSymbols&) = default;
};

// A list-style-type value: the kind, the string of CustomString / the name of
// CustomCounterStyleName, and the definition of AnonymousSymbols.
struct ListStyleType {
    ListStyleKind kind = ListStyleKind::Auto;
    std::optional<std::string> marker;
    std::optional<AnonymousListStyleSymbols> symbols;
    friend bool operator==(const ListStyleType&, const ListStyleType&) = default;
};

// --- Grid -------------------------------------------------------------------------------------

struct TrackBreadth {
    enum class Kind : std::uint8_t {
        Auto = 0,
        Length = 1,
        Flex = 2,
        MinContent = 3,
        MaxContent = 4,
        FitContent = 5,
    };
    Kind kind = Kind::Auto;
    CssLength length;  // Length, FitContent
    float fr = 0.0f;   // Flex
    friend bool operator==(const TrackBreadth&, const TrackBreadth&) = default;
};

struct GridTrackSize {
    TrackBreadth min;
    TrackBreadth max;
    friend bool operator==(const GridTrackSize&, const GridTrackSize&) = default;
};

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
    friend bool operator==(const GridAutoRepeat&, const GridAutoRepeat&) = default;
};

// Rows of grid-template-areas cells; an absent cell is a "." placeholder.
using GridAreaRows = std::vector<std::vector<std::optional<std::string>>>;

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

// --- Transforms and shapes --------------------------------------------------------------------

struct TransformFunction {
    struct Translate {
        CssLength x;
        CssLength y;
        friend bool operator==(const Translate&, const Translate&) = default;
    };
    struct Scale {
        float sx = 1.0f;
        float sy = 1.0f;
        friend bool operator==(const Scale&, const Scale&) = default;
    };
    // Angles in radians.
    struct Rotate {
        float angle = 0.0f;
        friend bool operator==(const Rotate&, const Rotate&) = default;
    };
    struct Skew {
        float ax = 0.0f;
        float ay = 0.0f;
        friend bool operator==(const Skew&, const Skew&) = default;
    };
    struct Matrix {
        float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f;
        Pt e, f;
        friend bool operator==(const Matrix&, const Matrix&) = default;
    };
    struct Translate3d {
        CssLength x;
        CssLength y;
        Pt z;
        friend bool operator==(const Translate3d&, const Translate3d&) = default;
    };
    struct Scale3d {
        float sx = 1.0f, sy = 1.0f, sz = 1.0f;
        friend bool operator==(const Scale3d&, const Scale3d&) = default;
    };
    struct Rotate3d {
        float x = 0.0f, y = 0.0f, z = 1.0f, angle = 0.0f;
        friend bool operator==(const Rotate3d&, const Rotate3d&) = default;
    };
    struct Perspective {
        Pt distance;
        friend bool operator==(const Perspective&, const Perspective&) = default;
    };
    struct Matrix3d {
        std::array<float, 16> m{};
        friend bool operator==(const Matrix3d&, const Matrix3d&) = default;
    };
    std::variant<Translate, Scale, Rotate, Skew, Matrix, Translate3d, Scale3d, Rotate3d,
                 Perspective, Matrix3d>
        value = Scale{};
    friend bool operator==(const TransformFunction&, const TransformFunction&) = default;
};
using TransformList = std::vector<TransformFunction>;

enum class GeometryBox : std::uint8_t {
    MarginBox = 0,
    BorderBox = 1,
    HalfBorderBox = 2,
    PaddingBox = 3,
    ContentBox = 4,
};

// A basic shape is built by the shape value parsers; the records only carry it, shared.
struct BasicShape;
using SharedBasicShape = std::shared_ptr<const BasicShape>;

// The inset() rectangle of a clip path: four insets and four corner radius pairs.
struct InsetShape {
    std::array<CssLength, 4> insets{};  // top, right, bottom, left
    std::optional<std::array<CssLength, 8>> radii;
    friend bool operator==(const InsetShape&, const InsetShape&) = default;
};

}  // namespace qm::style
