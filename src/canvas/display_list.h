#pragma once
// The display list: the 50 CanvasCommand kinds that painters record and that the PDF writers,
// the rasteriser, the compiled-content encoder and the traces replay, the value types they
// carry, and the Page and Document records. Commands own their texts and lists; the default
// copy is a deep copy, except for the table semantics of a BeginTag, the source of a DrawImage
// and the key of a Meta, which are shared and read-only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/shared_string.h"
#include "canvas/box.h"
#include "canvas/filter_spec.h"
#include "canvas/paint_values.h"
#include "canvas/pt.h"
#include "canvas/table_semantics.h"

namespace qm::canvas {

class CanvasCommand;

// A width and a height.
struct Size {
    Pt width;
    Pt height;
    friend constexpr bool operator==(const Size&, const Size&) = default;
};

struct ShadingStop {
    float offset = 0.0f;
    Color color;
    float alpha = 1.0f;
    friend bool operator==(const ShadingStop&, const ShadingStop&) = default;
};

// A gradient painted over the current clip.
struct Shading {
    struct Axial {
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
        std::vector<ShadingStop> stops;
        friend bool operator==(const Axial&, const Axial&) = default;
    };
    struct Radial {
        float x0 = 0.0f, y0 = 0.0f, r0 = 0.0f;
        float x1 = 0.0f, y1 = 0.0f, r1 = 0.0f;
        std::vector<ShadingStop> stops;
        bool hard_stops = false;
        friend bool operator==(const Radial&, const Radial&) = default;
    };
    struct Conic {
        float center_x = 0.0f, center_y = 0.0f, radius = 0.0f, start_angle_deg = 0.0f;
        std::vector<ShadingStop> stops;
        bool hard_stops = false;
        friend bool operator==(const Conic&, const Conic&) = default;
    };
    std::variant<Axial, Radial, Conic> value = Axial{};
    friend bool operator==(const Shading&, const Shading&) = default;
};

// The visible part of an image: edges in points from the top-left corner of the image's
// full rectangle.
struct ImageSourceClip {
    Pt left;
    Pt top;
    Pt right;
    Pt bottom;
    bool snap_target_origin_to_css_pixel = false;
    friend constexpr bool operator==(const ImageSourceClip&, const ImageSourceClip&) = default;
};

enum class MaskMode : std::uint8_t { MatchSource = 0, Alpha = 1, Luminance = 2 };
enum class MaskComposite : std::uint8_t {
    Add = 0,
    Subtract = 1,
    DestinationOut = 2,
    Intersect = 3,
    Exclude = 4,
};

// One mask layer: the defined form that supplies the mask, and how it is applied.
struct CompiledMaskLayer {
    std::string resource_id;
    MaskMode mode = MaskMode::MatchSource;
    MaskComposite composite = MaskComposite::Add;
    friend bool operator==(const CompiledMaskLayer&, const CompiledMaskLayer&) = default;
};

using PtPair = std::pair<Pt, Pt>;

// ---- Command payloads, in kind order -------------------------------------------------------

#define QM_CANVAS_EQ(T) friend bool operator==(const T&, const T&) = default

struct SaveState { QM_CANVAS_EQ(SaveState); };
struct RestoreState { QM_CANVAS_EQ(RestoreState); };
struct Translate { Pt x, y; QM_CANVAS_EQ(Translate); };
struct CssTransformOrigin { Pt x, y; bool inverse = false; QM_CANVAS_EQ(CssTransformOrigin); };
struct Scale { float sx = 1.0f, sy = 1.0f; QM_CANVAS_EQ(Scale); };
// Radians.
struct Rotate { float angle = 0.0f; QM_CANVAS_EQ(Rotate); };
// x' = a·x + c·y + e, y' = b·x + d·y + f.
struct ConcatMatrix {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f;
    Pt e, f;
    QM_CANVAS_EQ(ConcatMatrix);
};
// A marker's key. The canvas shares one copy of each key among the markers of a document, since
// long runs of boxes write several markers each with a handful of keys.
class MetaKey {
public:
    MetaKey() = default;
    MetaKey(std::string_view key) : text_(std::string(key)) {}  // NOLINT: implicit by design
    MetaKey(const std::string& key) : MetaKey(std::string_view(key)) {}  // NOLINT: implicit by design
    MetaKey(const char* key) : MetaKey(std::string_view(key)) {}  // NOLINT: implicit by design
    explicit MetaKey(SharedString shared) : text_(std::move(shared)) {}

    std::string_view view() const noexcept { return text_.view(); }
    operator std::string_view() const noexcept { return view(); }  // NOLINT: implicit by design
    bool starts_with(std::string_view prefix) const noexcept { return view().starts_with(prefix); }
    std::size_t size() const noexcept { return view().size(); }

    friend bool operator==(const MetaKey& a, const MetaKey& b) { return a.view() == b.view(); }
    friend bool operator==(const MetaKey& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const MetaKey& a, const std::string& b) { return a.view() == b; }
    friend bool operator==(const MetaKey& a, const char* b) { return a.view() == std::string_view(b); }

private:
    SharedString text_;
};

// A marker that draws nothing.
struct Meta { MetaKey key; std::string value; QM_CANVAS_EQ(Meta); };
struct SetFillColor { Color color; QM_CANVAS_EQ(SetFillColor); };
struct SetStrokeColor { Color color; QM_CANVAS_EQ(SetStrokeColor); };
struct SetLineWidth { Pt width; QM_CANVAS_EQ(SetLineWidth); };
// 0 butt, 1 round, 2 projecting square.
struct SetLineCap { std::uint8_t cap = 0; QM_CANVAS_EQ(SetLineCap); };
// 0 miter, 1 round, 2 bevel.
struct SetLineJoin { std::uint8_t join = 0; QM_CANVAS_EQ(SetLineJoin); };
struct SetMiterLimit { Pt limit; QM_CANVAS_EQ(SetMiterLimit); };
struct SetDash { std::vector<Pt> pattern; Pt phase; QM_CANVAS_EQ(SetDash); };
struct SetOpacity { float fill = 1.0f, stroke = 1.0f; QM_CANVAS_EQ(SetOpacity); };
struct SetBlendMode { BlendMode mode = BlendMode::Normal; QM_CANVAS_EQ(SetBlendMode); };
struct ApplyBackdropFilter {
    Pt x, y, width, height, radius;
    PaintFilterSpec filter;
    QM_CANVAS_EQ(ApplyBackdropFilter);
};
struct SetFontName { std::string name; QM_CANVAS_EQ(SetFontName); };
struct SetFontSize { Pt size; QM_CANVAS_EQ(SetFontSize); };
// 0 fill, 1 stroke, 2 fill then stroke, 3 invisible; 4 to 7 also clip by the outlines at the next ClipPath.
struct SetTextRenderingMode { std::uint8_t mode = 0; QM_CANVAS_EQ(SetTextRenderingMode); };
struct ClipRect { Pt x, y, width, height; QM_CANVAS_EQ(ClipRect); };
struct ClipPath { bool evenodd = false; QM_CANVAS_EQ(ClipPath); };
struct ShadingFill { Shading shading; QM_CANVAS_EQ(ShadingFill); };
struct MoveTo { Pt x, y; QM_CANVAS_EQ(MoveTo); };
struct LineTo { Pt x, y; QM_CANVAS_EQ(LineTo); };
struct CurveTo { Pt x1, y1, x2, y2, x, y; QM_CANVAS_EQ(CurveTo); };
struct ClosePath { QM_CANVAS_EQ(ClosePath); };
struct Fill { QM_CANVAS_EQ(Fill); };
struct FillEvenOdd { QM_CANVAS_EQ(FillEvenOdd); };
struct Stroke { QM_CANVAS_EQ(Stroke); };
struct FillStroke { QM_CANVAS_EQ(FillStroke); };
struct FillStrokeEvenOdd { QM_CANVAS_EQ(FillStrokeEvenOdd); };
struct DrawString { Pt x, y; std::string text; QM_CANVAS_EQ(DrawString); };
// y is the baseline measured from the bottom edge of the page.
struct DrawStringTransformed {
    Pt x, y;
    std::string text;
    float m00 = 1.0f, m01 = 0.0f, m10 = 0.0f, m11 = 1.0f;
    QM_CANVAS_EQ(DrawStringTransformed);
};
// Advances may be shorter than the glyph list.
struct DrawGlyphRun {
    Pt x, y;
    std::vector<std::uint16_t> glyph_ids;
    std::vector<PtPair> advances;
    float m00 = 1.0f, m01 = 0.0f, m10 = 0.0f, m11 = 1.0f;
    QM_CANVAS_EQ(DrawGlyphRun);
};
struct DrawSyntheticBoldGlyphRun {
    Pt x, y;
    std::vector<std::uint16_t> glyph_ids;
    std::vector<PtPair> advances;
    std::vector<PtPair> offsets;
    Pt stroke_width;
    QM_CANVAS_EQ(DrawSyntheticBoldGlyphRun);
};
struct DrawRect { Pt x, y, width, height; QM_CANVAS_EQ(DrawRect); };
// The resource id is the image's source text, shared with the flowable or style that draws it.
struct DrawImage {
    Pt x, y, width, height;
    SharedString resource_id;
    bool interpolate = false;
    std::optional<ImageSourceClip> source_clip;
    QM_CANVAS_EQ(DrawImage);
};
// A reusable form whose content is the nested list.
struct DefineForm {
    std::string resource_id;
    Pt width, height;
    std::vector<CanvasCommand> commands;
    friend bool operator==(const DefineForm&, const DefineForm&);
};
// A form painted as an isolated transparency group.
struct DefineIsolatedForm {
    std::string resource_id;
    Pt width, height;
    std::vector<CanvasCommand> commands;
    friend bool operator==(const DefineIsolatedForm&, const DefineIsolatedForm&);
};
struct DrawForm { Pt x, y, width, height; std::string resource_id; QM_CANVAS_EQ(DrawForm); };
struct DrawFilteredForm {
    Pt x, y, width, height;
    std::string resource_id;
    PaintFilterSpec filter;
    bool css_shadow = false;
    QM_CANVAS_EQ(DrawFilteredForm);
};
struct DrawMaskedForm {
    Pt x, y, width, height;
    std::string resource_id;
    std::vector<CompiledMaskLayer> layers;
    QM_CANVAS_EQ(DrawMaskedForm);
};
// Where a structure element was recorded, so that the structure tree can follow the document
// where painting reorders content: the document indices of the children being drawn by the
// containers that paint out of document order, outermost first, then the recording position.
struct DocumentOrder {
    std::shared_ptr<const std::vector<std::uint32_t>> path;
    std::uint32_t sequence = 0;
    // The sequence of the element open around this one when it was recorded: deferred painting
    // may move the content past that element's end, and the structure keeps it inside.
    std::optional<std::uint32_t> parent = std::nullopt;
};

// Document order of two elements of one page: by path, and by recording position where one path
// is a prefix of the other.
[[nodiscard]] bool document_order_before(const DocumentOrder& a, const DocumentOrder& b);

struct BeginTag {
    std::string role;
    // Absent for a group-only element.
    std::optional<std::uint32_t> mcid;
    std::optional<std::string> alt;
    // The element's language, set only where it differs from the document's.
    std::optional<std::string> lang;
    std::optional<std::string> scope;
    std::optional<std::uint32_t> table_id;
    std::optional<std::uint16_t> col_index;
    bool group_only = false;
    std::optional<std::uint32_t> column_span;
    std::optional<std::uint32_t> row_span;
    // Shared between commands; compared by value.
    std::shared_ptr<const TableSemanticNode> table_semantics;
    // Shared by the tags of the fragments of one element split across pages or columns: the
    // first one met opens the element, the others' content continues it.
    std::optional<std::uint64_t> fragment_key = std::nullopt;
    // Absent where the canvas does not track it; not part of the command's value.
    std::optional<DocumentOrder> document_order = std::nullopt;
    friend bool operator==(const BeginTag&, const BeginTag&);
};
struct BeginTagActualText {
    std::string role;
    std::uint32_t mcid = 0;
    std::string actual_text;
    std::optional<DocumentOrder> document_order = std::nullopt;
    // The actual text is the element's alone; its marked content keeps the text of its glyphs,
    // for readers that take text from where the glyphs sit.
    bool element_only = false;
    friend bool operator==(const BeginTagActualText&, const BeginTagActualText&);
};
struct EndTag { QM_CANVAS_EQ(EndTag); };
struct BeginArtifact { std::optional<std::string> subtype; QM_CANVAS_EQ(BeginArtifact); };
struct BeginOptionalContent { std::string name; QM_CANVAS_EQ(BeginOptionalContent); };
// A marked-content sequence whose drawing reads as `text`, closed by EndMarkedContent; no structure
// element of its own, so it may stand inside a tag's marked content.
struct BeginActualText { std::string text; QM_CANVAS_EQ(BeginActualText); };
struct EndMarkedContent { QM_CANVAS_EQ(EndMarkedContent); };

#undef QM_CANVAS_EQ

// The kind of a command; the value is its stable position in the display-list vocabulary.
enum class CommandKind : std::uint8_t {
    SaveState = 0, RestoreState = 1, Translate = 2, CssTransformOrigin = 3, Scale = 4,
    Rotate = 5, ConcatMatrix = 6, Meta = 7, SetFillColor = 8, SetStrokeColor = 9,
    SetLineWidth = 10, SetLineCap = 11, SetLineJoin = 12, SetMiterLimit = 13, SetDash = 14,
    SetOpacity = 15, SetBlendMode = 16, ApplyBackdropFilter = 17, SetFontName = 18,
    SetFontSize = 19, SetTextRenderingMode = 20, ClipRect = 21, ClipPath = 22,
    ShadingFill = 23, MoveTo = 24, LineTo = 25, CurveTo = 26, ClosePath = 27, Fill = 28,
    FillEvenOdd = 29, Stroke = 30, FillStroke = 31, FillStrokeEvenOdd = 32, DrawString = 33,
    DrawStringTransformed = 34, DrawGlyphRun = 35, DrawSyntheticBoldGlyphRun = 36,
    DrawRect = 37, DrawImage = 38, DefineForm = 39, DefineIsolatedForm = 40, DrawForm = 41,
    DrawFilteredForm = 42, DrawMaskedForm = 43, BeginTag = 44, BeginTagActualText = 45,
    EndTag = 46, BeginArtifact = 47, BeginOptionalContent = 48, EndMarkedContent = 49,
    BeginActualText = 50,
};

constexpr std::size_t kCommandKindCount = 51;

// Commands that draw text.
[[nodiscard]] bool is_text_command(CommandKind kind);
// Commands that paint or build a path to paint, other than text.
[[nodiscard]] bool is_painting_command(CommandKind kind);

// The kind's name as written in debug text ("MoveTo").
std::string_view command_kind_name(CommandKind kind);

namespace detail {

// Payloads larger than this live in a Box, so that a command stays small.
constexpr std::size_t kInlinePayloadBytes = 48;

template <typename T>
using StoredPayload = std::conditional_t<(sizeof(T) > kInlinePayloadBytes), Box<T>, T>;

template <typename... Ts>
struct PayloadList {
    using Variant = std::variant<StoredPayload<Ts>...>;
    template <typename T>
    static constexpr std::size_t index_of() {
        constexpr bool same[] = {std::is_same_v<T, Ts>...};
        for (std::size_t i = 0; i < sizeof...(Ts); ++i)
            if (same[i]) return i;
        return sizeof...(Ts);
    }
};

using Payloads = PayloadList<
    SaveState, RestoreState, Translate, CssTransformOrigin, Scale, Rotate, ConcatMatrix, Meta,
    SetFillColor, SetStrokeColor, SetLineWidth, SetLineCap, SetLineJoin, SetMiterLimit, SetDash,
    SetOpacity, SetBlendMode, ApplyBackdropFilter, SetFontName, SetFontSize,
    SetTextRenderingMode, ClipRect, ClipPath, ShadingFill, MoveTo, LineTo, CurveTo, ClosePath,
    Fill, FillEvenOdd, Stroke, FillStroke, FillStrokeEvenOdd, DrawString, DrawStringTransformed,
    DrawGlyphRun, DrawSyntheticBoldGlyphRun, DrawRect, DrawImage, DefineForm,
    DefineIsolatedForm, DrawForm, DrawFilteredForm, DrawMaskedForm, BeginTag,
    BeginTagActualText, EndTag, BeginArtifact, BeginOptionalContent, EndMarkedContent, BeginActualText>;

template <typename T>
constexpr bool is_payload = Payloads::index_of<T>() < kCommandKindCount;

template <typename T>
T& unbox(T& value) { return value; }
template <typename T>
const T& unbox(const T& value) { return value; }
template <typename T>
T& unbox(Box<T>& value) { return value.get(); }
template <typename T>
const T& unbox(const Box<T>& value) { return value.get(); }

}  // namespace detail

// One display-list command: exactly one of the 50 payloads. Built implicitly from a payload
// (canvas_push_command(canvas, Stroke{})); read with kind(), get_if<T>(), get<T>() or visit().
class CanvasCommand {
public:
    template <typename T, typename = std::enable_if_t<detail::is_payload<std::decay_t<T>>>>
    CanvasCommand(T&& payload)  // NOLINT: implicit by design
        : storage_(std::in_place_index<detail::Payloads::index_of<std::decay_t<T>>()>,
                   std::forward<T>(payload)) {}

    CommandKind kind() const { return static_cast<CommandKind>(storage_.index()); }

    template <typename T>
    bool is() const {
        return storage_.index() == detail::Payloads::index_of<T>();
    }

    template <typename T>
    T* get_if() {
        auto* stored = std::get_if<detail::Payloads::index_of<T>()>(&storage_);
        return stored ? &detail::unbox(*stored) : nullptr;
    }
    template <typename T>
    const T* get_if() const {
        const auto* stored = std::get_if<detail::Payloads::index_of<T>()>(&storage_);
        return stored ? &detail::unbox(*stored) : nullptr;
    }

    // The payload of kind T; asking for another kind is a fault of the caller.
    template <typename T>
    T& get() {
        T* payload = get_if<T>();
        QM_VERIFY(payload != nullptr);
        return *payload;
    }
    template <typename T>
    const T& get() const {
        const T* payload = get_if<T>();
        QM_VERIFY(payload != nullptr);
        return *payload;
    }

    // Calls f with the payload (unboxed); every call must return the same type.
    template <typename F>
    decltype(auto) visit(F&& f) {
        return std::visit([&](auto& stored) -> decltype(auto) { return f(detail::unbox(stored)); },
                          storage_);
    }
    template <typename F>
    decltype(auto) visit(F&& f) const {
        return std::visit(
            [&](const auto& stored) -> decltype(auto) { return f(detail::unbox(stored)); },
            storage_);
    }

    friend bool operator==(const CanvasCommand& a, const CanvasCommand& b) {
        return a.storage_ == b.storage_;
    }

private:
    detail::Payloads::Variant storage_;
};

// The drawing of a form for one page: its size and commands.
struct PageForm {
    Pt width;
    Pt height;
    std::vector<CanvasCommand> commands;
};

// A form whose content shows the numbers of the page it is drawn on (CSS counter(page) and
// counter(pages)): whoever paints a page draws it again for that page's numbers.
class PageDependentForm {
public:
    virtual ~PageDependentForm() = default;
    // None when the drawing has no size.
    [[nodiscard]] virtual std::optional<PageForm> form_for(std::int32_t page, std::int32_t pages) const = 0;
};

// Form id to the form's page-dependent drawing.
using PageDependentForms = std::vector<std::pair<std::string, std::shared_ptr<const PageDependentForm>>>;

// One finished page: its commands in recording order, and the page-dependent drawings of the
// forms it defines.
struct Page {
    std::vector<CanvasCommand> commands;
    PageDependentForms page_dependent_forms = {};
    friend bool operator==(const Page&, const Page&) = default;
};

// What the source of a render says about itself: its root element's language and its title,
// each trimmed and absent when missing or empty. Output that must carry both takes them from
// here when its settings give none.
struct DocumentDeclarations {
    std::optional<std::string> lang;
    std::optional<std::string> title;
    friend bool operator==(const DocumentDeclarations&, const DocumentDeclarations&) = default;
};

// A render's pages. page_size is the size the canvas was created with; later size changes
// of single pages travel as markers in their command lists.
struct Document {
    Size page_size;
    std::vector<Page> pages;
    DocumentDeclarations declared = {};
    friend bool operator==(const Document&, const Document&) = default;
};

// A Document with one page per command list, in order.
Document document_from_page_commands(Size page_size,
                                     std::vector<std::vector<CanvasCommand>> lists);

}  // namespace qm::canvas
