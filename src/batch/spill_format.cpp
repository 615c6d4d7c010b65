#include "batch/spill_format.h"

#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "base/utf8.h"
#include "canvas/command_walk.h"

namespace qm::batch {

namespace {

using namespace canvas;

// Tags of the command records.
enum Tag : std::uint8_t {
    kSaveState = 1, kRestoreState, kTranslate, kScale, kRotate, kMeta, kSetFillColor, kSetStrokeColor,
    kSetLineWidth, kSetLineCap, kSetLineJoin, kSetMiterLimit, kSetDash, kSetOpacity, kSetFontName, kSetFontSize,
    kClipRect, kClipPath, kShadingFill, kMoveTo, kLineTo, kCurveTo, kClosePath, kFill, kFillEvenOdd, kStroke,
    kFillStroke, kFillStrokeEvenOdd, kDrawString, kDrawRect, kDrawImage, kBeginTag, kEndTag, kDefineForm, kDrawForm,
    kBeginArtifact, kBeginOptionalContent, kEndMarkedContent, kDrawGlyphRun, kDrawStringTransformed, kConcatMatrix,
    kSetBlendMode, kApplyBackdropFilter, kDrawFilteredForm, kDefineIsolatedForm, kCssTransformOrigin,
    kSetTextRenderingMode, kDrawSyntheticBoldGlyphRun, kDrawMaskedForm, kDrawClippedImage, kBeginTagActualText,
    kBeginSpannedTag, kBeginTableTag,
    // Not a command: the place in the document of the tag record that follows.
    kTagDocumentOrder,
    kBeginActualText,
};
static_assert(kTagDocumentOrder == 54);

// The format's composite codes: Add, Subtract, Intersect, Exclude, DestinationOut.
constexpr MaskComposite kCompositeOfCode[] = {MaskComposite::Add, MaskComposite::Subtract, MaskComposite::Intersect,
                                              MaskComposite::Exclude, MaskComposite::DestinationOut};

std::uint8_t composite_code(MaskComposite composite) {
    for (std::uint8_t code = 0; code < std::size(kCompositeOfCode); ++code)
        if (kCompositeOfCode[code] == composite) return code;
    QM_PANIC("unknown mask composite");
}

constexpr std::uint8_t kMaxBlendCode = 17;
constexpr std::uint8_t kMaxTextRenderingMode = 7;

// ---- limits ---------------------------------------------------------------------------------

bool filter_within(const PaintFilterSpec& spec, const SpillLimits& limits) {
    if (spec.drop_shadows.size() > limits.drop_shadows || spec.operations.size() > limits.filter_operations)
        return false;
    for (const FilterOperation& operation : spec.operations) {
        const auto* svg = std::get_if<FilterOperation::Svg>(&operation.value);
        if (svg == nullptr) continue;
        if (svg->program.nodes.size() > limits.svg_filter_nodes) return false;
        for (const SvgFilterNode& node : svg->program.nodes) {
            const auto& primitive = node.primitive.value;
            if (const auto* merge = std::get_if<SvgFilterPrimitive::Merge>(&primitive);
                merge != nullptr && merge->inputs.size() > limits.merge_inputs)
                return false;
            if (const auto* transfer = std::get_if<SvgFilterPrimitive::ComponentTransfer>(&primitive)) {
                for (const SvgTransferFunction& function : transfer->functions) {
                    const auto* table = std::get_if<SvgTransferFunction::Table>(&function.value);
                    const auto* discrete = std::get_if<SvgTransferFunction::Discrete>(&function.value);
                    if ((table && table->values.size() > limits.transfer_values) ||
                        (discrete && discrete->values.size() > limits.transfer_values))
                        return false;
                }
            }
        }
    }
    return true;
}

bool commands_within(std::span<const CanvasCommand> commands, const SpillLimits& limits, std::uint32_t depth) {
    for (const CanvasCommand& command : commands) {
        const std::optional<canvas::FormDefinitionView> form = canvas::form_definition(command);
        if (form && (depth >= limits.form_nesting || !commands_within(form->commands, limits, depth + 1)))
            return false;
        if (const auto* filtered = command.get_if<DrawFilteredForm>(); filtered && !filter_within(filtered->filter, limits))
            return false;
        if (const auto* backdrop = command.get_if<ApplyBackdropFilter>(); backdrop && !filter_within(backdrop->filter, limits))
            return false;
    }
    return true;
}

}  // namespace

bool within_spill_limits(const Document& document, const SpillLimits& limits) {
    for (const Page& page : document.pages)
        if (!commands_within(page.commands, limits, 0)) return false;
    return true;
}

// ---- encoding -------------------------------------------------------------------------------

SpillEncoder::SpillEncoder(Flush flush, std::size_t flush_bytes) : flush_(std::move(flush)), flush_bytes_(flush_bytes) {}

void SpillEncoder::maybe_flush() {
    if (!flush_ || buffer_.size() < flush_bytes_) return;
    if (!error_) {
        if (auto flushed = flush_(buffer_); flushed.is_err()) error_ = flushed.error();
    }
    buffer_.clear();
}

Result<Unit, IoError> SpillEncoder::finish() {
    if (flush_ && !error_ && !buffer_.empty()) {
        if (auto flushed = flush_(buffer_); flushed.is_err()) error_ = flushed.error();
        buffer_.clear();
    }
    if (error_) return make_err(*error_);
    return Unit{};
}

void SpillEncoder::u8(std::uint8_t value) {
    buffer_.push_back(value);
    maybe_flush();
}
void SpillEncoder::u16(std::uint16_t value) {
    for (int i = 0; i < 2; ++i) buffer_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    maybe_flush();
}
void SpillEncoder::u32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) buffer_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    maybe_flush();
}
void SpillEncoder::u64(std::uint64_t value) {
    for (int i = 0; i < 8; ++i) buffer_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    maybe_flush();
}
void SpillEncoder::f32(float value) { u32(std::bit_cast<std::uint32_t>(value)); }
void SpillEncoder::flag(bool value) { u8(value ? 1 : 0); }
void SpillEncoder::milli(Pt value) { u64(static_cast<std::uint64_t>(pt_to_milli(value))); }
// Counts beyond 32 bits cannot be written; the limits check and the writer's callers keep
// them far below.
void SpillEncoder::count(std::size_t value) {
    QM_VERIFY(value <= std::numeric_limits<std::uint32_t>::max());
    u32(static_cast<std::uint32_t>(value));
}
void SpillEncoder::text(std::string_view value) {
    count(value.size());
    buffer_.insert(buffer_.end(), value.begin(), value.end());
    maybe_flush();
}

namespace {

// The record writers of the payloads, each after its tag.
struct CommandWriter {
    SpillEncoder& out;

    void rgb(const Color& color) {
        out.f32(color.r);
        out.f32(color.g);
        out.f32(color.b);
    }
    void rect(Pt x, Pt y, Pt width, Pt height) {
        out.milli(x);
        out.milli(y);
        out.milli(width);
        out.milli(height);
    }
    void pairs(const std::vector<PtPair>& values) {
        out.count(values.size());
        for (const auto& [first, second] : values) {
            out.milli(first);
            out.milli(second);
        }
    }
    void glyphs(const std::vector<std::uint16_t>& ids) {
        out.count(ids.size());
        for (const std::uint16_t id : ids) out.u16(id);
    }
    template <typename T, typename F>
    void opt(const std::optional<T>& value, F&& write) {
        out.flag(value.has_value());
        if (value) write(*value);
    }
    void opt_text(const std::optional<std::string>& value) {
        opt(value, [&](const std::string& v) { out.text(v); });
    }
    void opt_u32(const std::optional<std::uint32_t>& value) {
        opt(value, [&](std::uint32_t v) { out.u32(v); });
    }
    void opt_u64(const std::optional<std::uint64_t>& value) {
        opt(value, [&](std::uint64_t v) { out.u64(v); });
    }
    // Tags that carry no place keep their plain records.
    void document_order(const std::optional<DocumentOrder>& order) {
        if (!order) return;
        out.u8(kTagDocumentOrder);
        const std::vector<std::uint32_t> top;
        const std::vector<std::uint32_t>& path = order->path ? *order->path : top;
        out.count(path.size());
        for (const std::uint32_t index : path) out.u32(index);
        out.u32(order->sequence);
        opt_u32(order->parent);
    }
    void form(Tag tag, const std::string& id, Pt width, Pt height, const std::vector<CanvasCommand>& commands) {
        out.u8(tag);
        out.text(id);
        out.milli(width);
        out.milli(height);
        out.count(commands.size());
        for (const CanvasCommand& command : commands) out.command(command);
    }

    void operator()(const SaveState&) { out.u8(kSaveState); }
    void operator()(const RestoreState&) { out.u8(kRestoreState); }
    void operator()(const Translate& c) {
        out.u8(kTranslate);
        out.milli(c.x);
        out.milli(c.y);
    }
    void operator()(const CssTransformOrigin& c) {
        out.u8(kCssTransformOrigin);
        out.milli(c.x);
        out.milli(c.y);
        out.flag(c.inverse);
    }
    void operator()(const Scale& c) {
        out.u8(kScale);
        out.f32(c.sx);
        out.f32(c.sy);
    }
    void operator()(const Rotate& c) {
        out.u8(kRotate);
        out.f32(c.angle);
    }
    void operator()(const ConcatMatrix& c) {
        out.u8(kConcatMatrix);
        out.f32(c.a);
        out.f32(c.b);
        out.f32(c.c);
        out.f32(c.d);
        out.milli(c.e);
        out.milli(c.f);
    }
    void operator()(const Meta& c) {
        out.u8(kMeta);
        out.text(c.key);
        out.text(c.value);
    }
    void operator()(const SetFillColor& c) {
        out.u8(kSetFillColor);
        rgb(c.color);
    }
    void operator()(const SetStrokeColor& c) {
        out.u8(kSetStrokeColor);
        rgb(c.color);
    }
    void operator()(const SetLineWidth& c) {
        out.u8(kSetLineWidth);
        out.milli(c.width);
    }
    void operator()(const SetLineCap& c) {
        out.u8(kSetLineCap);
        out.u8(c.cap);
    }
    void operator()(const SetLineJoin& c) {
        out.u8(kSetLineJoin);
        out.u8(c.join);
    }
    void operator()(const SetMiterLimit& c) {
        out.u8(kSetMiterLimit);
        out.milli(c.limit);
    }
    void operator()(const SetDash& c) {
        out.u8(kSetDash);
        out.count(c.pattern.size());
        for (const Pt length : c.pattern) out.milli(length);
        out.milli(c.phase);
    }
    void operator()(const SetOpacity& c) {
        out.u8(kSetOpacity);
        out.f32(c.fill);
        out.f32(c.stroke);
    }
    void operator()(const SetBlendMode& c) {
        out.u8(kSetBlendMode);
        out.u8(static_cast<std::uint8_t>(c.mode));
    }
    void operator()(const ApplyBackdropFilter& c) {
        out.u8(kApplyBackdropFilter);
        rect(c.x, c.y, c.width, c.height);
        out.milli(c.radius);
        out.filter_spec(c.filter);
    }
    void operator()(const SetFontName& c) {
        out.u8(kSetFontName);
        out.text(c.name);
    }
    void operator()(const SetFontSize& c) {
        out.u8(kSetFontSize);
        out.milli(c.size);
    }
    void operator()(const SetTextRenderingMode& c) {
        out.u8(kSetTextRenderingMode);
        out.u8(std::min(c.mode, kMaxTextRenderingMode));
    }
    void operator()(const ClipRect& c) {
        out.u8(kClipRect);
        rect(c.x, c.y, c.width, c.height);
    }
    void operator()(const ClipPath& c) {
        out.u8(kClipPath);
        out.flag(c.evenodd);
    }
    void operator()(const ShadingFill& c) {
        out.u8(kShadingFill);
        const std::vector<ShadingStop>* stops = nullptr;
        if (const auto* axial = std::get_if<Shading::Axial>(&c.shading.value)) {
            out.u8(1);
            for (const float v : {axial->x0, axial->y0, axial->x1, axial->y1}) out.f32(v);
            stops = &axial->stops;
        } else if (const auto* radial = std::get_if<Shading::Radial>(&c.shading.value)) {
            out.u8(radial->hard_stops ? 3 : 2);
            for (const float v : {radial->x0, radial->y0, radial->r0, radial->x1, radial->y1, radial->r1}) out.f32(v);
            stops = &radial->stops;
        } else {
            const auto& conic = std::get<Shading::Conic>(c.shading.value);
            out.u8(conic.hard_stops ? 5 : 4);
            for (const float v : {conic.center_x, conic.center_y, conic.radius, conic.start_angle_deg}) out.f32(v);
            stops = &conic.stops;
        }
        out.count(stops->size());
        for (const ShadingStop& stop : *stops) {
            out.f32(stop.offset);
            rgb(stop.color);
            out.f32(stop.alpha);
        }
    }
    void operator()(const MoveTo& c) {
        out.u8(kMoveTo);
        out.milli(c.x);
        out.milli(c.y);
    }
    void operator()(const LineTo& c) {
        out.u8(kLineTo);
        out.milli(c.x);
        out.milli(c.y);
    }
    void operator()(const CurveTo& c) {
        out.u8(kCurveTo);
        for (const Pt v : {c.x1, c.y1, c.x2, c.y2, c.x, c.y}) out.milli(v);
    }
    void operator()(const ClosePath&) { out.u8(kClosePath); }
    void operator()(const Fill&) { out.u8(kFill); }
    void operator()(const FillEvenOdd&) { out.u8(kFillEvenOdd); }
    void operator()(const Stroke&) { out.u8(kStroke); }
    void operator()(const FillStroke&) { out.u8(kFillStroke); }
    void operator()(const FillStrokeEvenOdd&) { out.u8(kFillStrokeEvenOdd); }
    void operator()(const DrawString& c) {
        out.u8(kDrawString);
        out.milli(c.x);
        out.milli(c.y);
        out.text(c.text);
    }
    void operator()(const DrawStringTransformed& c) {
        out.u8(kDrawStringTransformed);
        out.milli(c.x);
        out.milli(c.y);
        out.text(c.text);
        for (const float v : {c.m00, c.m01, c.m10, c.m11}) out.f32(v);
    }
    void operator()(const DrawGlyphRun& c) {
        out.u8(kDrawGlyphRun);
        out.milli(c.x);
        out.milli(c.y);
        glyphs(c.glyph_ids);
        pairs(c.advances);
        for (const float v : {c.m00, c.m01, c.m10, c.m11}) out.f32(v);
    }
    void operator()(const DrawSyntheticBoldGlyphRun& c) {
        out.u8(kDrawSyntheticBoldGlyphRun);
        out.milli(c.x);
        out.milli(c.y);
        glyphs(c.glyph_ids);
        pairs(c.advances);
        pairs(c.offsets);
        out.milli(c.stroke_width);
    }
    void operator()(const DrawRect& c) {
        out.u8(kDrawRect);
        rect(c.x, c.y, c.width, c.height);
    }
    void operator()(const DrawImage& c) {
        out.u8(c.source_clip ? kDrawClippedImage : kDrawImage);
        rect(c.x, c.y, c.width, c.height);
        out.text(c.resource_id.view());
        out.flag(c.interpolate);
        if (c.source_clip) {
            rect(c.source_clip->left, c.source_clip->top, c.source_clip->right, c.source_clip->bottom);
            out.flag(c.source_clip->snap_target_origin_to_css_pixel);
        }
    }
    void operator()(const DefineForm& c) { form(kDefineForm, c.resource_id, c.width, c.height, c.commands); }
    void operator()(const DefineIsolatedForm& c) {
        form(kDefineIsolatedForm, c.resource_id, c.width, c.height, c.commands);
    }
    void operator()(const DrawForm& c) {
        out.u8(kDrawForm);
        rect(c.x, c.y, c.width, c.height);
        out.text(c.resource_id);
    }
    void operator()(const DrawFilteredForm& c) {
        out.u8(kDrawFilteredForm);
        rect(c.x, c.y, c.width, c.height);
        out.text(c.resource_id);
        out.filter_spec(c.filter);
        out.flag(c.css_shadow);
    }
    void operator()(const DrawMaskedForm& c) {
        out.u8(kDrawMaskedForm);
        rect(c.x, c.y, c.width, c.height);
        out.text(c.resource_id);
        out.count(c.layers.size());
        for (const CompiledMaskLayer& layer : c.layers) {
            out.text(layer.resource_id);
            out.u8(static_cast<std::uint8_t>(layer.mode));
            out.u8(composite_code(layer.composite));
        }
    }
    void operator()(const BeginTag& c) {
        document_order(c.document_order);
        const bool spanned = c.column_span || c.row_span;
        out.u8(c.table_semantics ? kBeginTableTag : spanned ? kBeginSpannedTag : kBeginTag);
        out.text(c.role);
        opt_u32(c.mcid);
        opt_text(c.alt);
        opt_text(c.lang);
        opt_text(c.scope);
        opt_u32(c.table_id);
        opt(c.col_index, [&](std::uint16_t v) { out.u16(v); });
        out.flag(c.group_only);
        opt_u64(c.fragment_key);
        if (!c.table_semantics && !spanned) return;
        opt_u32(c.column_span);
        opt_u32(c.row_span);
        if (!c.table_semantics) return;
        const TableSemanticNode& node = *c.table_semantics;
        out.u64(node.table_key);
        opt_u64(node.cell_key);
        opt_u64(node.row_key);
        opt_u64(node.group_key);
        opt_u64(node.row_span_end);
        const std::optional<std::vector<std::uint64_t>> header_cells =
            node.headers ? std::optional(node.headers->cells) : std::nullopt;
        opt(header_cells, [&](const std::vector<std::uint64_t>& cells) {
            out.count(cells.size());
            for (const std::uint64_t key : cells) out.u64(key);
        });
        out.count(node.header_issues().size());
        for (const std::string& issue : node.header_issues()) out.text(issue);
    }
    void operator()(const BeginTagActualText& c) {
        document_order(c.document_order);
        out.u8(kBeginTagActualText);
        out.text(c.role);
        out.u32(c.mcid);
        out.text(c.actual_text);
        out.u8(c.element_only ? 1 : 0);
    }
    void operator()(const EndTag&) { out.u8(kEndTag); }
    void operator()(const BeginArtifact& c) {
        out.u8(kBeginArtifact);
        opt_text(c.subtype);
    }
    void operator()(const BeginOptionalContent& c) {
        out.u8(kBeginOptionalContent);
        out.text(c.name);
    }
    void operator()(const EndMarkedContent&) { out.u8(kEndMarkedContent); }
    void operator()(const BeginActualText& c) {
        out.u8(kBeginActualText);
        out.text(c.text);
    }
};

struct FilterWriter {
    SpillEncoder& out;

    void rgb(const Color& color) {
        out.f32(color.r);
        out.f32(color.g);
        out.f32(color.b);
    }
    void shadow(const FilterDropShadowSpec& s) {
        out.milli(s.offset_x);
        out.milli(s.offset_y);
        out.milli(s.blur_radius);
        rgb(s.color);
        out.f32(s.opacity);
        out.flag(s.color_is_current_color);
    }
    void input(const SvgFilterInput& in) {
        out.u8(static_cast<std::uint8_t>(in.value.index()));
        if (const auto* named = std::get_if<SvgFilterInput::Named>(&in.value)) out.text(named->name);
    }
    void transfer(const SvgTransferFunction& function) {
        out.u8(static_cast<std::uint8_t>(function.value.index()));
        std::visit(
            [&](const auto& f) {
                using F = std::decay_t<decltype(f)>;
                if constexpr (std::is_same_v<F, SvgTransferFunction::Table> ||
                              std::is_same_v<F, SvgTransferFunction::Discrete>) {
                    out.count(f.values.size());
                    for (const float v : f.values) out.f32(v);
                } else if constexpr (std::is_same_v<F, SvgTransferFunction::Linear>) {
                    out.f32(f.slope);
                    out.f32(f.intercept);
                } else if constexpr (std::is_same_v<F, SvgTransferFunction::Gamma>) {
                    out.f32(f.amplitude);
                    out.f32(f.exponent);
                    out.f32(f.offset);
                }
            },
            function.value);
    }
    void primitive(const SvgFilterPrimitive& p) {
        using P = SvgFilterPrimitive;
        out.u8(static_cast<std::uint8_t>(p.value.index()));
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, P::GaussianBlur>) {
                    input(v.input);
                    out.milli(v.std_deviation_x);
                    out.milli(v.std_deviation_y);
                } else if constexpr (std::is_same_v<V, P::Offset>) {
                    input(v.input);
                    out.milli(v.dx);
                    out.milli(v.dy);
                } else if constexpr (std::is_same_v<V, P::ColorMatrix>) {
                    input(v.input);
                    for (const float m : v.matrix) out.f32(m);
                } else if constexpr (std::is_same_v<V, P::ComponentTransfer>) {
                    input(v.input);
                    for (const SvgTransferFunction& f : v.functions) transfer(f);
                } else if constexpr (std::is_same_v<V, P::Flood>) {
                    rgb(v.color);
                    out.f32(v.opacity);
                } else if constexpr (std::is_same_v<V, P::CompositeIn>) {
                    input(v.input);
                    input(v.input2);
                } else if constexpr (std::is_same_v<V, P::Morphology>) {
                    input(v.input);
                    out.u8(static_cast<std::uint8_t>(v.op));
                    out.milli(v.radius_x);
                    out.milli(v.radius_y);
                } else if constexpr (std::is_same_v<V, P::DropShadow>) {
                    input(v.input);
                    shadow(v.shadow);
                } else if constexpr (std::is_same_v<V, P::Merge>) {
                    out.count(v.inputs.size());
                    for (const SvgFilterInput& in : v.inputs) input(in);
                } else {
                    static_assert(std::is_same_v<V, P::Blend>);
                    input(v.input);
                    input(v.input2);
                    out.u8(static_cast<std::uint8_t>(v.mode));
                }
            },
            p.value);
    }
    void operation(const FilterOperation& op) {
        using O = FilterOperation;
        out.u8(static_cast<std::uint8_t>(op.value.index()));
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, O::HueRotate>) {
                    out.f32(v.angle);
                } else if constexpr (std::is_same_v<V, O::Blur>) {
                    out.milli(v.radius);
                } else if constexpr (std::is_same_v<V, O::DropShadow>) {
                    shadow(v.shadow);
                } else if constexpr (std::is_same_v<V, O::Svg>) {
                    const SvgFilterProgram& program = v.program;
                    for (const float r : {program.region.x, program.region.y, program.region.width, program.region.height})
                        out.f32(r);
                    out.flag(program.linear_rgb);
                    out.count(program.nodes.size());
                    for (const SvgFilterNode& node : program.nodes) {
                        primitive(node.primitive);
                        out.flag(node.result.has_value());
                        if (node.result) out.text(*node.result);
                    }
                } else if constexpr (std::is_same_v<V, O::Url>) {
                    out.text(v.reference);
                } else {
                    out.f32(v.amount);
                }
            },
            op.value);
    }
};

}  // namespace

void SpillEncoder::document(const Document& document) {
    milli(document.page_size.width);
    milli(document.page_size.height);
    count(document.pages.size());
    for (const Page& page : document.pages) {
        count(page.commands.size());
        for (const CanvasCommand& c : page.commands) command(c);
    }
}

void SpillEncoder::command(const CanvasCommand& command) {
    CommandWriter writer{*this};
    command.visit([&](const auto& payload) { writer(payload); });
}

void SpillEncoder::filter_spec(const PaintFilterSpec& spec) {
    for (const float v : {spec.saturate, spec.brightness, spec.contrast, spec.invert, spec.sepia, spec.hue_rotate,
                          spec.opacity})
        f32(v);
    milli(spec.blur_radius);
    FilterWriter writer{*this};
    count(spec.drop_shadows.size());
    for (const FilterDropShadowSpec& shadow : spec.drop_shadows) writer.shadow(shadow);
    count(spec.operations.size());
    for (const FilterOperation& operation : spec.operations) writer.operation(operation);
}

// ---- decoding -------------------------------------------------------------------------------

Result<Unit, IoError> MemorySpillSource::read(std::span<std::uint8_t> out) {
    if (out.size() > bytes_.size() - position_) {
        position_ = bytes_.size();
        return make_err(IoError::other("failed to fill whole buffer"));
    }
    std::memcpy(out.data(), bytes_.data() + position_, out.size());
    position_ += out.size();
    return Unit{};
}

namespace {

// A read failure unwinds to the decoding entry point, which turns it back into its error.
struct DecodeFailure {
    IoError error;
};

[[noreturn]] void fail(std::string message) { throw DecodeFailure{IoError::other(std::move(message))}; }

std::string invalid_utf8_message(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size()) {
        const auto decoded = decode_utf8_at(text, position);
        if (!decoded) break;
        position += decoded->length;
    }
    // A sequence cut off by the end of the text is as long as what is left of it.
    const auto lead = static_cast<unsigned char>(text[position]);
    const std::size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::size_t length = position + expected > text.size() ? text.size() - position : 1;
    return "invalid UTF-8 sequence of " + std::to_string(length) + " bytes from index " + std::to_string(position);
}

class Decoder {
public:
    Decoder(SpillSource& source, const SpillLimits& limits) : source_(source), limits_(limits) {}

    void bytes(std::span<std::uint8_t> out) {
        if (auto read = source_.read(out); read.is_err()) throw DecodeFailure{read.error()};
    }
    std::uint8_t u8() {
        std::uint8_t value = 0;
        bytes({&value, 1});
        return value;
    }
    template <typename T>
    T little_endian() {
        std::uint8_t raw[sizeof(T)];
        bytes(raw);
        T value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(T{raw[i]} << (8 * i));
        return value;
    }
    std::uint16_t u16() { return little_endian<std::uint16_t>(); }
    std::uint32_t u32() { return little_endian<std::uint32_t>(); }
    std::uint64_t u64() { return little_endian<std::uint64_t>(); }
    float f32() { return std::bit_cast<float>(u32()); }
    bool flag() { return u8() != 0; }
    Pt milli() { return pt_from_milli(static_cast<std::int64_t>(u64())); }
    Color rgb() {
        Color color;
        color.r = f32();
        color.g = f32();
        color.b = f32();
        return color;
    }
    // A list count: above the limit fails with its message; a count whose elements cannot all fit
    // in the bytes left is a cut file. Either way nothing is reserved.
    std::uint32_t count(std::uint64_t min_element_bytes, std::uint32_t limit = std::numeric_limits<std::uint32_t>::max(),
                        const char* over_limit = nullptr) {
        const std::uint32_t n = u32();
        if (n > limit) fail(over_limit);
        if (std::uint64_t{n} * min_element_bytes > source_.remaining()) fail("failed to fill whole buffer");
        return n;
    }
    std::string text() {
        std::string value(count(1), '\0');
        bytes({reinterpret_cast<std::uint8_t*>(value.data()), value.size()});
        if (!is_valid_utf8(value)) fail(invalid_utf8_message(value));
        return value;
    }
    template <typename F>
    auto opt(F&& read) -> std::optional<decltype(read())> {
        if (!flag()) return std::nullopt;
        return read();
    }
    std::optional<std::string> opt_text() {
        return opt([&] { return text(); });
    }
    std::optional<std::uint32_t> opt_u32() {
        return opt([&] { return u32(); });
    }
    std::optional<std::uint64_t> opt_u64() {
        return opt([&] { return u64(); });
    }
    std::vector<PtPair> pairs() {
        std::vector<PtPair> values(count(16));
        for (PtPair& pair : values) pair = {milli(), milli()};
        return values;
    }
    std::vector<std::uint16_t> glyphs() {
        std::vector<std::uint16_t> ids(count(2));
        for (std::uint16_t& id : ids) id = u16();
        return ids;
    }
    static BlendMode blend(std::uint8_t code) {
        return code >= 1 && code <= kMaxBlendCode ? static_cast<BlendMode>(code) : BlendMode::Normal;
    }

    Document document() {
        Document document;
        document.page_size.width = milli();
        document.page_size.height = milli();
        document.pages.resize(count(4));
        for (Page& page : document.pages) page.commands = commands(0);
        return document;
    }

    std::vector<CanvasCommand> commands(std::uint32_t depth) {
        const std::uint32_t n = count(1);
        std::vector<CanvasCommand> list;
        list.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) list.push_back(command(depth));
        return list;
    }

    template <typename Form>
    Form form(std::uint32_t depth) {
        if (depth >= limits_.form_nesting)
            fail("spill form nesting exceeds " + std::to_string(limits_.form_nesting) + " levels");
        Form form;
        form.resource_id = text();
        form.width = milli();
        form.height = milli();
        form.commands = commands(depth + 1);
        return form;
    }

    CanvasCommand command(std::uint32_t depth) {
        const std::uint8_t tag = u8();
        switch (tag) {
            case kSaveState: return SaveState{};
            case kRestoreState: return RestoreState{};
            case kTranslate: return Translate{milli(), milli()};
            case kScale: return Scale{f32(), f32()};
            case kRotate: return Rotate{f32()};
            case kMeta: return Meta{text(), text()};
            case kSetFillColor: return SetFillColor{rgb()};
            case kSetStrokeColor: return SetStrokeColor{rgb()};
            case kSetLineWidth: return SetLineWidth{milli()};
            case kSetLineCap: return SetLineCap{u8()};
            case kSetLineJoin: return SetLineJoin{u8()};
            case kSetMiterLimit: return SetMiterLimit{milli()};
            case kSetDash: {
                SetDash dash;
                dash.pattern.resize(count(8));
                for (Pt& length : dash.pattern) length = milli();
                dash.phase = milli();
                return dash;
            }
            case kSetOpacity: return SetOpacity{f32(), f32()};
            case kSetFontName: return SetFontName{text()};
            case kSetFontSize: return SetFontSize{milli()};
            case kClipRect: return ClipRect{milli(), milli(), milli(), milli()};
            case kClipPath: return ClipPath{flag()};
            case kShadingFill: return ShadingFill{shading()};
            case kMoveTo: return MoveTo{milli(), milli()};
            case kLineTo: return LineTo{milli(), milli()};
            case kCurveTo: return CurveTo{milli(), milli(), milli(), milli(), milli(), milli()};
            case kClosePath: return ClosePath{};
            case kFill: return Fill{};
            case kFillEvenOdd: return FillEvenOdd{};
            case kStroke: return Stroke{};
            case kFillStroke: return FillStroke{};
            case kFillStrokeEvenOdd: return FillStrokeEvenOdd{};
            case kDrawString: return DrawString{milli(), milli(), text()};
            case kDrawRect: return DrawRect{milli(), milli(), milli(), milli()};
            case kDrawImage:
            case kDrawClippedImage: {
                DrawImage image;
                image.x = milli();
                image.y = milli();
                image.width = milli();
                image.height = milli();
                image.resource_id = SharedString(text());
                image.interpolate = flag();
                if (tag == kDrawClippedImage) {
                    ImageSourceClip clip;
                    clip.left = milli();
                    clip.top = milli();
                    clip.right = milli();
                    clip.bottom = milli();
                    clip.snap_target_origin_to_css_pixel = flag();
                    image.source_clip = clip;
                }
                return image;
            }
            case kBeginTag:
            case kBeginSpannedTag:
            case kBeginTableTag: return begin_tag(tag);
            case kEndTag: return EndTag{};
            case kDefineForm: return form<DefineForm>(depth);
            case kDefineIsolatedForm: return form<DefineIsolatedForm>(depth);
            case kDrawForm: {
                DrawForm form{milli(), milli(), milli(), milli(), {}};
                form.resource_id = text();
                return form;
            }
            case kBeginArtifact: return BeginArtifact{opt_text()};
            case kBeginOptionalContent: return BeginOptionalContent{text()};
            case kEndMarkedContent: return EndMarkedContent{};
            case kBeginActualText: return BeginActualText{text()};
            case kDrawGlyphRun: {
                DrawGlyphRun run;
                run.x = milli();
                run.y = milli();
                run.glyph_ids = glyphs();
                run.advances = pairs();
                run.m00 = f32();
                run.m01 = f32();
                run.m10 = f32();
                run.m11 = f32();
                return run;
            }
            case kDrawStringTransformed: {
                DrawStringTransformed s;
                s.x = milli();
                s.y = milli();
                s.text = text();
                s.m00 = f32();
                s.m01 = f32();
                s.m10 = f32();
                s.m11 = f32();
                return s;
            }
            case kConcatMatrix: {
                ConcatMatrix m;
                m.a = f32();
                m.b = f32();
                m.c = f32();
                m.d = f32();
                m.e = milli();
                m.f = milli();
                return m;
            }
            case kSetBlendMode: return SetBlendMode{blend(u8())};
            case kApplyBackdropFilter: {
                ApplyBackdropFilter backdrop;
                backdrop.x = milli();
                backdrop.y = milli();
                backdrop.width = milli();
                backdrop.height = milli();
                backdrop.radius = milli();
                backdrop.filter = filter_spec();
                return backdrop;
            }
            case kDrawFilteredForm: {
                DrawFilteredForm form;
                form.x = milli();
                form.y = milli();
                form.width = milli();
                form.height = milli();
                form.resource_id = text();
                form.filter = filter_spec();
                form.css_shadow = flag();
                return form;
            }
            case kCssTransformOrigin: return CssTransformOrigin{milli(), milli(), flag()};
            case kSetTextRenderingMode: return SetTextRenderingMode{std::min(u8(), kMaxTextRenderingMode)};
            case kDrawSyntheticBoldGlyphRun: {
                DrawSyntheticBoldGlyphRun run;
                run.x = milli();
                run.y = milli();
                run.glyph_ids = glyphs();
                run.advances = pairs();
                run.offsets = pairs();
                run.stroke_width = milli();
                return run;
            }
            case kDrawMaskedForm: {
                DrawMaskedForm form;
                form.x = milli();
                form.y = milli();
                form.width = milli();
                form.height = milli();
                form.resource_id = text();
                form.layers.resize(count(6));
                for (CompiledMaskLayer& layer : form.layers) {
                    layer.resource_id = text();
                    const std::uint8_t mode = u8();
                    if (mode >= 3) fail("unknown mask mode tag " + std::to_string(mode));
                    layer.mode = static_cast<MaskMode>(mode);
                    const std::uint8_t composite = u8();
                    if (composite >= std::size(kCompositeOfCode))
                        fail("unknown mask composite tag " + std::to_string(composite));
                    layer.composite = kCompositeOfCode[composite];
                }
                return form;
            }
            case kBeginTagActualText: return begin_tag_actual_text();
            case kTagDocumentOrder: {
                DocumentOrder order = document_order();
                const std::uint8_t next = u8();
                if (next == kBeginTag || next == kBeginSpannedTag || next == kBeginTableTag) {
                    BeginTag begin = begin_tag(next);
                    begin.document_order = std::move(order);
                    return begin;
                }
                if (next != kBeginTagActualText) fail("document order before spill command tag " + std::to_string(next));
                BeginTagActualText tagged = begin_tag_actual_text();
                tagged.document_order = std::move(order);
                return tagged;
            }
            default: fail("unknown spill command tag " + std::to_string(tag));
        }
    }

    BeginTagActualText begin_tag_actual_text() {
        BeginTagActualText tagged;
        tagged.role = text();
        tagged.mcid = u32();
        tagged.actual_text = text();
        tagged.element_only = flag();
        return tagged;
    }

    // Consecutive tags drawn by one container share their index path, as they did on the canvas.
    DocumentOrder document_order() {
        std::vector<std::uint32_t> path(count(4));
        for (std::uint32_t& index : path) index = u32();
        DocumentOrder order;
        if (!path.empty()) {
            if (!last_path_ || *last_path_ != path)
                last_path_ = std::make_shared<const std::vector<std::uint32_t>>(std::move(path));
            order.path = last_path_;
        }
        order.sequence = u32();
        order.parent = opt_u32();
        return order;
    }

    BeginTag begin_tag(std::uint8_t tag) {
        BeginTag begin;
        begin.role = text();
        begin.mcid = opt_u32();
        begin.alt = opt_text();
        begin.lang = opt_text();
        begin.scope = opt_text();
        begin.table_id = opt_u32();
        begin.col_index = opt([&] { return u16(); });
        begin.group_only = flag();
        begin.fragment_key = opt_u64();
        if (tag == kBeginTag) return begin;
        begin.column_span = opt_u32();
        begin.row_span = opt_u32();
        if (tag == kBeginSpannedTag) return begin;
        auto node = std::make_shared<TableSemanticNode>();
        node->table_key = u64();
        node->cell_key = opt_u64();
        node->row_key = opt_u64();
        node->group_key = opt_u64();
        node->row_span_end = opt_u64();
        std::optional<std::vector<std::uint64_t>> header_cells = opt([&] {
            std::vector<std::uint64_t> cells(count(8));
            for (std::uint64_t& key : cells) key = u64();
            return cells;
        });
        std::vector<std::string> header_issues(count(4));
        for (std::string& issue : header_issues) issue = text();
        if (!header_cells && !header_issues.empty()) fail("spill table header issues without header cells");
        if (header_cells)
            node->headers = std::make_shared<const TableHeaderReferences>(
                TableHeaderReferences{std::move(*header_cells), std::move(header_issues)});
        begin.table_semantics = std::move(node);
        return begin;
    }

    Shading shading() {
        const std::uint8_t kind = u8();
        Shading shading;
        std::vector<ShadingStop>* stops = nullptr;
        switch (kind) {
            case 1: {
                Shading::Axial axial;
                axial.x0 = f32();
                axial.y0 = f32();
                axial.x1 = f32();
                axial.y1 = f32();
                shading.value = std::move(axial);
                stops = &std::get<Shading::Axial>(shading.value).stops;
                break;
            }
            case 2:
            case 3: {
                Shading::Radial radial;
                radial.x0 = f32();
                radial.y0 = f32();
                radial.r0 = f32();
                radial.x1 = f32();
                radial.y1 = f32();
                radial.r1 = f32();
                radial.hard_stops = kind == 3;
                shading.value = std::move(radial);
                stops = &std::get<Shading::Radial>(shading.value).stops;
                break;
            }
            case 4:
            case 5: {
                Shading::Conic conic;
                conic.center_x = f32();
                conic.center_y = f32();
                conic.radius = f32();
                conic.start_angle_deg = f32();
                conic.hard_stops = kind == 5;
                shading.value = std::move(conic);
                stops = &std::get<Shading::Conic>(shading.value).stops;
                break;
            }
            default: fail("unknown shading tag " + std::to_string(kind));
        }
        stops->resize(count(20));
        for (ShadingStop& stop : *stops) {
            stop.offset = f32();
            stop.color = rgb();
            stop.alpha = f32();
        }
        return shading;
    }

    FilterDropShadowSpec shadow() {
        FilterDropShadowSpec s;
        s.offset_x = milli();
        s.offset_y = milli();
        s.blur_radius = milli();
        s.color = rgb();
        s.opacity = f32();
        s.color_is_current_color = flag();
        return s;
    }

    PaintFilterSpec filter_spec() {
        PaintFilterSpec spec;
        spec.saturate = f32();
        spec.brightness = f32();
        spec.contrast = f32();
        spec.invert = f32();
        spec.sepia = f32();
        spec.hue_rotate = f32();
        spec.opacity = f32();
        spec.blur_radius = milli();
        spec.drop_shadows.resize(count(41, limits_.drop_shadows, "too many filter drop shadows"));
        for (FilterDropShadowSpec& s : spec.drop_shadows) s = shadow();
        spec.operations.resize(count(5, limits_.filter_operations, "too many filter operations"));
        for (FilterOperation& operation : spec.operations) operation = filter_operation();
        return spec;
    }

    FilterOperation filter_operation() {
        using O = FilterOperation;
        const std::uint8_t tag = u8();
        switch (tag) {
            case 0: return {O::Saturate{f32()}};
            case 1: return {O::Brightness{f32()}};
            case 2: return {O::Contrast{f32()}};
            case 3: return {O::Invert{f32()}};
            case 4: return {O::Sepia{f32()}};
            case 5: return {O::HueRotate{f32()}};
            case 6: return {O::Opacity{f32()}};
            case 7: return {O::Blur{milli()}};
            case 8: return {O::DropShadow{shadow()}};
            case 9: {
                SvgFilterProgram program;
                program.region.x = f32();
                program.region.y = f32();
                program.region.width = f32();
                program.region.height = f32();
                program.linear_rgb = flag();
                program.nodes.resize(count(6, limits_.svg_filter_nodes, "too many SVG filter nodes"));
                for (SvgFilterNode& node : program.nodes) {
                    node.primitive = filter_primitive();
                    node.result = opt_text();
                }
                return {O::Svg{std::move(program)}};
            }
            case 10: return {O::Url{text()}};
            default: fail("unknown filter operation tag " + std::to_string(tag));
        }
    }

    SvgFilterInput input() {
        const std::uint8_t tag = u8();
        switch (tag) {
            case 0: return {SvgFilterInput::SourceGraphic{}};
            case 1: return {SvgFilterInput::SourceAlpha{}};
            case 2: return {SvgFilterInput::Previous{}};
            case 3: return {SvgFilterInput::Named{text()}};
            default: fail("unknown SVG filter input tag " + std::to_string(tag));
        }
    }

    std::vector<float> transfer_values() {
        std::vector<float> values(count(4, limits_.transfer_values, "too many component-transfer values"));
        for (float& v : values) v = f32();
        return values;
    }

    SvgTransferFunction transfer() {
        using T = SvgTransferFunction;
        const std::uint8_t tag = u8();
        switch (tag) {
            case 0: return {T::Identity{}};
            case 1: return {T::Table{transfer_values()}};
            case 2: return {T::Discrete{transfer_values()}};
            case 3: return {T::Linear{f32(), f32()}};
            case 4: return {T::Gamma{f32(), f32(), f32()}};
            default: fail("unknown component-transfer tag " + std::to_string(tag));
        }
    }

    SvgFilterPrimitive filter_primitive() {
        using P = SvgFilterPrimitive;
        const std::uint8_t tag = u8();
        switch (tag) {
            case 0: return {P::GaussianBlur{input(), milli(), milli()}};
            case 1: return {P::Offset{input(), milli(), milli()}};
            case 2: {
                P::ColorMatrix matrix{input(), {}};
                for (float& m : matrix.matrix) m = f32();
                return {matrix};
            }
            case 3: {
                P::ComponentTransfer transfer_primitive{input(), {}};
                for (SvgTransferFunction& f : transfer_primitive.functions) f = transfer();
                return {std::move(transfer_primitive)};
            }
            case 4: return {P::Flood{rgb(), f32()}};
            case 5: return {P::CompositeIn{input(), input()}};
            case 6: {
                P::Morphology morphology;
                morphology.input = input();
                morphology.op = u8() == 0 ? SvgMorphologyOperator::Erode : SvgMorphologyOperator::Dilate;
                morphology.radius_x = milli();
                morphology.radius_y = milli();
                return {std::move(morphology)};
            }
            case 7: return {P::DropShadow{input(), shadow()}};
            case 8: {
                P::Merge merge;
                merge.inputs.resize(count(1, limits_.merge_inputs, "too many SVG merge inputs"));
                for (SvgFilterInput& in : merge.inputs) in = input();
                return {std::move(merge)};
            }
            case 9: return {P::Blend{input(), input(), blend(u8())}};
            default: fail("unknown SVG filter primitive tag " + std::to_string(tag));
        }
    }

private:
    SpillSource& source_;
    const SpillLimits& limits_;
    std::shared_ptr<const std::vector<std::uint32_t>> last_path_;
};

template <typename F>
auto decode(F&& read) -> Result<decltype(read()), IoError> {
    try {
        return read();
    } catch (const DecodeFailure& failure) {
        return make_err(failure.error);
    }
}

}  // namespace

Result<Document, IoError> decode_spill_document(SpillSource& source, const SpillLimits& limits) {
    Decoder decoder(source, limits);
    return decode([&] { return decoder.document(); });
}

Result<CanvasCommand, IoError> decode_spill_command(SpillSource& source, const SpillLimits& limits) {
    Decoder decoder(source, limits);
    return decode([&] { return decoder.command(0); });
}

Result<PaintFilterSpec, IoError> decode_spill_filter_spec(SpillSource& source, const SpillLimits& limits) {
    Decoder decoder(source, limits);
    return decode([&] { return decoder.filter_spec(); });
}

}  // namespace qm::batch
