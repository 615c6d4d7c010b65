#include "canvas/debug_text.h"

#include <charconv>
#include <cmath>

#include "base/siphash.h"

namespace qm::canvas {

namespace {

thread_local SharedTextDigests* t_digests = nullptr;

// Value writers. Every overload is declared before the templates that call it.
void put(std::string& out, Pt value);
void put(std::string& out, float value);
void put(std::string& out, bool value);
void put(std::string& out, std::uint8_t value);
void put(std::string& out, std::uint16_t value);
void put(std::string& out, std::uint32_t value);
void put(std::string& out, std::uint64_t value);
void put(std::string& out, const std::string& value);
void put(std::string& out, const Color& value);
void put(std::string& out, BlendMode value);
void put(std::string& out, MaskMode value);
void put(std::string& out, MaskComposite value);
void put(std::string& out, SvgMorphologyOperator value);
void put(std::string& out, const Size& value);
void put(std::string& out, const PtPair& value);
void put(std::string& out, const ShadingStop& value);
void put(std::string& out, const Shading& value);
void put(std::string& out, const ImageSourceClip& value);
void put(std::string& out, const CompiledMaskLayer& value);
void put(std::string& out, const FilterDropShadowSpec& value);
void put(std::string& out, const SvgFilterInput& value);
void put(std::string& out, const SvgTransferFunction& value);
void put(std::string& out, const SvgFilterPrimitive& value);
void put(std::string& out, const SvgFilterNode& value);
void put(std::string& out, const SvgFilterRegion& value);
void put(std::string& out, const SvgFilterProgram& value);
void put(std::string& out, const FilterOperation& value);
void put(std::string& out, const PaintFilterSpec& value);
void put(std::string& out, const TableSemanticNode& value);
void put(std::string& out, const std::shared_ptr<const TableSemanticNode>& value);
void put(std::string& out, const CanvasCommand& value);
void put(std::string& out, const Page& value);
void put(std::string& out, const SharedString& value) {
    if (t_digests == nullptr || !value) {
        append_quoted(out, value.view());
        return;
    }
    out += '#';
    put(out, t_digests->digest(value));
}
void put(std::string& out, const MetaKey& value) { append_quoted(out, value.view()); }
template <typename T, std::size_t N>
void put(std::string& out, const std::array<T, N>& values);

template <typename T>
void put(std::string& out, const std::vector<T>& values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ", ";
        put(out, values[i]);
    }
    out += ']';
}

template <typename T, std::size_t N>
void put(std::string& out, const std::array<T, N>& values) {
    out += '[';
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) out += ", ";
        put(out, values[i]);
    }
    out += ']';
}

template <typename T>
void put(std::string& out, const std::optional<T>& value) {
    if (!value) {
        out += "None";
        return;
    }
    out += "Some(";
    put(out, *value);
    out += ')';
}

// "Name { a: 1, b: 2 }"; a record without fields prints its name alone.
class Record {
public:
    Record(std::string& out, std::string_view name) : out_(out) { out_ += name; }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    ~Record() {
        if (!first_) out_ += " }";
    }

    template <typename V>
    Record& field(std::string_view name, const V& value) {
        out_ += first_ ? " { " : ", ";
        first_ = false;
        out_ += name;
        out_ += ": ";
        put(out_, value);
        return *this;
    }

private:
    std::string& out_;
    bool first_ = true;
};

// "Name(value)" for one-value variants.
template <typename V>
void put_tuple(std::string& out, std::string_view name, const V& value) {
    out += name;
    out += '(';
    put(out, value);
    out += ')';
}

void put_unsigned(std::string& out, std::uint64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void put(std::string& out, Pt value) { out += debug_text(value); }
void put(std::string& out, float value) { append_f32(out, value); }
void put(std::string& out, bool value) { out += value ? "true" : "false"; }
void put(std::string& out, std::uint8_t value) { put_unsigned(out, value); }
void put(std::string& out, std::uint16_t value) { put_unsigned(out, value); }
void put(std::string& out, std::uint32_t value) { put_unsigned(out, value); }
void put(std::string& out, std::uint64_t value) { put_unsigned(out, value); }
void put(std::string& out, const std::string& value) { append_quoted(out, value); }

void put(std::string& out, const Color& value) {
    Record(out, "Color").field("r", value.r).field("g", value.g).field("b", value.b);
}

template <std::size_t N>
void put_enum(std::string& out, std::string_view type, const std::array<std::string_view, N>& names,
              std::uint8_t code) {
    if (code < N) {
        out += names[code];
        return;
    }
    // Out-of-range bytes still print distinctly.
    out += type;
    out += '(';
    put_unsigned(out, code);
    out += ')';
}

void put(std::string& out, BlendMode value) {
    put_enum(out, "BlendMode", kBlendModeNames, static_cast<std::uint8_t>(value));
}

void put(std::string& out, MaskMode value) {
    static constexpr std::array<std::string_view, 3> kNames = {"MatchSource", "Alpha",
                                                                "Luminance"};
    put_enum(out, "MaskMode", kNames, static_cast<std::uint8_t>(value));
}

void put(std::string& out, MaskComposite value) {
    static constexpr std::array<std::string_view, 5> kNames = {
        "Add", "Subtract", "DestinationOut", "Intersect", "Exclude"};
    put_enum(out, "MaskComposite", kNames, static_cast<std::uint8_t>(value));
}

void put(std::string& out, SvgMorphologyOperator value) {
    static constexpr std::array<std::string_view, 2> kNames = {"Erode", "Dilate"};
    put_enum(out, "SvgMorphologyOperator", kNames, static_cast<std::uint8_t>(value));
}

void put(std::string& out, const Size& value) {
    Record(out, "Size").field("width", value.width).field("height", value.height);
}

void put(std::string& out, const PtPair& value) {
    out += '(';
    put(out, value.first);
    out += ", ";
    put(out, value.second);
    out += ')';
}

void put(std::string& out, const ShadingStop& value) {
    Record(out, "ShadingStop")
        .field("offset", value.offset)
        .field("color", value.color)
        .field("alpha", value.alpha);
}

void put(std::string& out, const Shading& value) {
    struct Writer {
        std::string& out;
        void operator()(const Shading::Axial& s) const {
            Record(out, "Axial")
                .field("x0", s.x0).field("y0", s.y0).field("x1", s.x1).field("y1", s.y1)
                .field("stops", s.stops);
        }
        void operator()(const Shading::Radial& s) const {
            Record(out, "Radial")
                .field("x0", s.x0).field("y0", s.y0).field("r0", s.r0)
                .field("x1", s.x1).field("y1", s.y1).field("r1", s.r1)
                .field("stops", s.stops).field("hard_stops", s.hard_stops);
        }
        void operator()(const Shading::Conic& s) const {
            Record(out, "Conic")
                .field("center_x", s.center_x).field("center_y", s.center_y)
                .field("radius", s.radius).field("start_angle_deg", s.start_angle_deg)
                .field("stops", s.stops).field("hard_stops", s.hard_stops);
        }
    };
    std::visit(Writer{out}, value.value);
}

void put(std::string& out, const ImageSourceClip& value) {
    Record(out, "ImageSourceClip")
        .field("left", value.left).field("top", value.top)
        .field("right", value.right).field("bottom", value.bottom)
        .field("snap_target_origin_to_css_pixel", value.snap_target_origin_to_css_pixel);
}

void put(std::string& out, const CompiledMaskLayer& value) {
    Record(out, "CompiledMaskLayer")
        .field("resource_id", value.resource_id)
        .field("mode", value.mode)
        .field("composite", value.composite);
}

void put(std::string& out, const FilterDropShadowSpec& value) {
    Record(out, "FilterDropShadowSpec")
        .field("offset_x", value.offset_x).field("offset_y", value.offset_y)
        .field("blur_radius", value.blur_radius).field("color", value.color)
        .field("opacity", value.opacity)
        .field("color_is_current_color", value.color_is_current_color);
}

void put(std::string& out, const SvgFilterInput& value) {
    struct Writer {
        std::string& out;
        void operator()(const SvgFilterInput::SourceGraphic&) const { out += "SourceGraphic"; }
        void operator()(const SvgFilterInput::SourceAlpha&) const { out += "SourceAlpha"; }
        void operator()(const SvgFilterInput::Previous&) const { out += "Previous"; }
        void operator()(const SvgFilterInput::Named& n) const { put_tuple(out, "Named", n.name); }
    };
    std::visit(Writer{out}, value.value);
}

void put(std::string& out, const SvgTransferFunction& value) {
    struct Writer {
        std::string& out;
        void operator()(const SvgTransferFunction::Identity&) const { out += "Identity"; }
        void operator()(const SvgTransferFunction::Table& f) const {
            put_tuple(out, "Table", f.values);
        }
        void operator()(const SvgTransferFunction::Discrete& f) const {
            put_tuple(out, "Discrete", f.values);
        }
        void operator()(const SvgTransferFunction::Linear& f) const {
            Record(out, "Linear").field("slope", f.slope).field("intercept", f.intercept);
        }
        void operator()(const SvgTransferFunction::Gamma& f) const {
            Record(out, "Gamma")
                .field("amplitude", f.amplitude).field("exponent", f.exponent)
                .field("offset", f.offset);
        }
    };
    std::visit(Writer{out}, value.value);
}

void put(std::string& out, const SvgFilterPrimitive& value) {
    using P = SvgFilterPrimitive;
    struct Writer {
        std::string& out;
        void operator()(const P::GaussianBlur& p) const {
            Record(out, "GaussianBlur")
                .field("input", p.input)
                .field("std_deviation_x", p.std_deviation_x)
                .field("std_deviation_y", p.std_deviation_y);
        }
        void operator()(const P::Offset& p) const {
            Record(out, "Offset").field("input", p.input).field("dx", p.dx).field("dy", p.dy);
        }
        void operator()(const P::ColorMatrix& p) const {
            Record(out, "ColorMatrix").field("input", p.input).field("matrix", p.matrix);
        }
        void operator()(const P::ComponentTransfer& p) const {
            Record(out, "ComponentTransfer")
                .field("input", p.input)
                .field("functions", p.functions);
        }
        void operator()(const P::Flood& p) const {
            Record(out, "Flood").field("color", p.color).field("opacity", p.opacity);
        }
        void operator()(const P::CompositeIn& p) const {
            Record(out, "CompositeIn").field("input", p.input).field("input2", p.input2);
        }
        void operator()(const P::Morphology& p) const {
            Record(out, "Morphology")
                .field("input", p.input).field("operator", p.op)
                .field("radius_x", p.radius_x).field("radius_y", p.radius_y);
        }
        void operator()(const P::DropShadow& p) const {
            Record(out, "DropShadow").field("input", p.input).field("shadow", p.shadow);
        }
        void operator()(const P::Merge& p) const { Record(out, "Merge").field("inputs", p.inputs); }
        void operator()(const P::Blend& p) const {
            Record(out, "Blend")
                .field("input", p.input).field("input2", p.input2).field("mode", p.mode);
        }
    };
    std::visit(Writer{out}, value.value);
}

void put(std::string& out, const SvgFilterNode& value) {
    Record(out, "SvgFilterNode").field("primitive", value.primitive).field("result", value.result);
}

void put(std::string& out, const SvgFilterRegion& value) {
    Record(out, "SvgFilterRegion")
        .field("x", value.x).field("y", value.y)
        .field("width", value.width).field("height", value.height);
}

void put(std::string& out, const SvgFilterProgram& value) {
    Record(out, "SvgFilterProgram")
        .field("nodes", value.nodes)
        .field("region", value.region)
        .field("linear_rgb", value.linear_rgb);
}

void put(std::string& out, const FilterOperation& value) {
    using F = FilterOperation;
    struct Writer {
        std::string& out;
        void operator()(const F::Saturate& f) const { put_tuple(out, "Saturate", f.amount); }
        void operator()(const F::Brightness& f) const { put_tuple(out, "Brightness", f.amount); }
        void operator()(const F::Contrast& f) const { put_tuple(out, "Contrast", f.amount); }
        void operator()(const F::Invert& f) const { put_tuple(out, "Invert", f.amount); }
        void operator()(const F::Sepia& f) const { put_tuple(out, "Sepia", f.amount); }
        void operator()(const F::HueRotate& f) const { put_tuple(out, "HueRotate", f.angle); }
        void operator()(const F::Opacity& f) const { put_tuple(out, "Opacity", f.amount); }
        void operator()(const F::Blur& f) const { put_tuple(out, "Blur", f.radius); }
        void operator()(const F::DropShadow& f) const { put_tuple(out, "DropShadow", f.shadow); }
        void operator()(const F::Svg& f) const { put_tuple(out, "Svg", f.program); }
        void operator()(const F::Url& f) const { put_tuple(out, "Url", f.reference); }
    };
    std::visit(Writer{out}, value.value);
}

void put(std::string& out, const PaintFilterSpec& value) {
    Record(out, "PaintFilterSpec")
        .field("saturate", value.saturate).field("brightness", value.brightness)
        .field("contrast", value.contrast).field("invert", value.invert)
        .field("sepia", value.sepia).field("hue_rotate", value.hue_rotate)
        .field("opacity", value.opacity).field("blur_radius", value.blur_radius)
        .field("drop_shadows", value.drop_shadows).field("operations", value.operations);
}

void put(std::string& out, const TableSemanticNode& value) {
    Record(out, "TableSemanticNode")
        .field("table_key", value.table_key).field("cell_key", value.cell_key)
        .field("row_key", value.row_key).field("group_key", value.group_key)
        .field("row_span_end", value.row_span_end)
        .field("header_cells", value.headers ? std::optional(value.headers->cells) : std::nullopt)
        .field("header_issues", value.header_issues());
}

// The node is written by value: equal semantics give equal text, whoever shares them.
void put(std::string& out, const std::shared_ptr<const TableSemanticNode>& value) {
    if (!value) {
        out += "None";
        return;
    }
    out += "Some(";
    put(out, *value);
    out += ')';
}

struct CommandWriter {
    std::string& out;

    template <typename T>
    void empty(const T&, CommandKind kind) const {
        out += command_kind_name(kind);
    }

    void operator()(const SaveState& c) const { empty(c, CommandKind::SaveState); }
    void operator()(const RestoreState& c) const { empty(c, CommandKind::RestoreState); }
    void operator()(const Translate& c) const {
        Record(out, "Translate").field("x", c.x).field("y", c.y);
    }
    void operator()(const CssTransformOrigin& c) const {
        Record(out, "CssTransformOrigin").field("x", c.x).field("y", c.y).field("inverse", c.inverse);
    }
    void operator()(const Scale& c) const { Record(out, "Scale").field("sx", c.sx).field("sy", c.sy); }
    void operator()(const Rotate& c) const { Record(out, "Rotate").field("angle", c.angle); }
    void operator()(const ConcatMatrix& c) const {
        Record(out, "ConcatMatrix")
            .field("a", c.a).field("b", c.b).field("c", c.c).field("d", c.d)
            .field("e", c.e).field("f", c.f);
    }
    void operator()(const Meta& c) const {
        Record(out, "Meta").field("key", c.key).field("value", c.value);
    }
    void operator()(const SetFillColor& c) const { Record(out, "SetFillColor").field("color", c.color); }
    void operator()(const SetStrokeColor& c) const {
        Record(out, "SetStrokeColor").field("color", c.color);
    }
    void operator()(const SetLineWidth& c) const { Record(out, "SetLineWidth").field("width", c.width); }
    void operator()(const SetLineCap& c) const { Record(out, "SetLineCap").field("cap", c.cap); }
    void operator()(const SetLineJoin& c) const { Record(out, "SetLineJoin").field("join", c.join); }
    void operator()(const SetMiterLimit& c) const {
        Record(out, "SetMiterLimit").field("limit", c.limit);
    }
    void operator()(const SetDash& c) const {
        Record(out, "SetDash").field("pattern", c.pattern).field("phase", c.phase);
    }
    void operator()(const SetOpacity& c) const {
        Record(out, "SetOpacity").field("fill", c.fill).field("stroke", c.stroke);
    }
    void operator()(const SetBlendMode& c) const { Record(out, "SetBlendMode").field("mode", c.mode); }
    void operator()(const ApplyBackdropFilter& c) const {
        Record(out, "ApplyBackdropFilter")
            .field("x", c.x).field("y", c.y).field("width", c.width).field("height", c.height)
            .field("radius", c.radius).field("filter", c.filter);
    }
    void operator()(const SetFontName& c) const { Record(out, "SetFontName").field("name", c.name); }
    void operator()(const SetFontSize& c) const { Record(out, "SetFontSize").field("size", c.size); }
    void operator()(const SetTextRenderingMode& c) const {
        Record(out, "SetTextRenderingMode").field("mode", c.mode);
    }
    void operator()(const ClipRect& c) const {
        Record(out, "ClipRect")
            .field("x", c.x).field("y", c.y).field("width", c.width).field("height", c.height);
    }
    void operator()(const ClipPath& c) const { Record(out, "ClipPath").field("evenodd", c.evenodd); }
    void operator()(const ShadingFill& c) const {
        Record(out, "ShadingFill").field("shading", c.shading);
    }
    void operator()(const MoveTo& c) const { Record(out, "MoveTo").field("x", c.x).field("y", c.y); }
    void operator()(const LineTo& c) const { Record(out, "LineTo").field("x", c.x).field("y", c.y); }
    void operator()(const CurveTo& c) const {
        Record(out, "CurveTo")
            .field("x1", c.x1).field("y1", c.y1).field("x2", c.x2).field("y2", c.y2)
            .field("x", c.x).field("y", c.y);
    }
    void operator()(const ClosePath& c) const { empty(c, CommandKind::ClosePath); }
    void operator()(const Fill& c) const { empty(c, CommandKind::Fill); }
    void operator()(const FillEvenOdd& c) const { empty(c, CommandKind::FillEvenOdd); }
    void operator()(const Stroke& c) const { empty(c, CommandKind::Stroke); }
    void operator()(const FillStroke& c) const { empty(c, CommandKind::FillStroke); }
    void operator()(const FillStrokeEvenOdd& c) const { empty(c, CommandKind::FillStrokeEvenOdd); }
    void operator()(const DrawString& c) const {
        Record(out, "DrawString").field("x", c.x).field("y", c.y).field("text", c.text);
    }
    void operator()(const DrawStringTransformed& c) const {
        Record(out, "DrawStringTransformed")
            .field("x", c.x).field("y", c.y).field("text", c.text)
            .field("m00", c.m00).field("m01", c.m01).field("m10", c.m10).field("m11", c.m11);
    }
    void operator()(const DrawGlyphRun& c) const {
        Record(out, "DrawGlyphRun")
            .field("x", c.x).field("y", c.y).field("glyph_ids", c.glyph_ids)
            .field("advances", c.advances)
            .field("m00", c.m00).field("m01", c.m01).field("m10", c.m10).field("m11", c.m11);
    }
    void operator()(const DrawSyntheticBoldGlyphRun& c) const {
        Record(out, "DrawSyntheticBoldGlyphRun")
            .field("x", c.x).field("y", c.y).field("glyph_ids", c.glyph_ids)
            .field("advances", c.advances).field("offsets", c.offsets)
            .field("stroke_width", c.stroke_width);
    }
    void operator()(const DrawRect& c) const {
        Record(out, "DrawRect")
            .field("x", c.x).field("y", c.y).field("width", c.width).field("height", c.height);
    }
    void operator()(const DrawImage& c) const {
        Record(out, "DrawImage")
            .field("x", c.x).field("y", c.y).field("width", c.width).field("height", c.height)
            .field("resource_id", c.resource_id).field("interpolate", c.interpolate)
            .field("source_clip", c.source_clip);
    }
    void operator()(const DefineForm& c) const {
        Record(out, "DefineForm")
            .field("resource_id", c.resource_id).field("width", c.width)
            .field("height", c.height).field("commands", c.commands);
    }
    void operator()(const DefineIsolatedForm& c) const {
        Record(out, "DefineIsolatedForm")
            .field("resource_id", c.resource_id).field("width", c.width)
            .field("height", c.height).field("commands", c.commands);
    }
    void operator()(const DrawForm& c) const {
        Record(out, "DrawForm")
            .field("x", c.x).field("y", c.y).field("width", c.width).field("height", c.height)
            .field("resource_id", c.resource_id);
    }
    void operator()(const DrawFilteredForm& c) const {
        Record(out, "DrawFilteredForm")
            .field("x", c.x).field("y", c.y).field("width", c.width).field("height", c.height)
            .field("resource_id", c.resource_id).field("filter", c.filter)
            .field("css_shadow", c.css_shadow);
    }
    void operator()(const DrawMaskedForm& c) const {
        Record(out, "DrawMaskedForm")
            .field("x", c.x).field("y", c.y).field("width", c.width).field("height", c.height)
            .field("resource_id", c.resource_id).field("layers", c.layers);
    }
    void operator()(const BeginTag& c) const {
        Record(out, "BeginTag")
            .field("role", c.role).field("mcid", c.mcid).field("alt", c.alt)
            .field("lang", c.lang).field("scope", c.scope).field("table_id", c.table_id)
            .field("col_index", c.col_index).field("group_only", c.group_only)
            .field("column_span", c.column_span).field("row_span", c.row_span)
            .field("table_semantics", c.table_semantics).field("fragment", c.fragment_key.has_value());
    }
    void operator()(const BeginTagActualText& c) const {
        Record(out, "BeginTagActualText")
            .field("role", c.role).field("mcid", c.mcid).field("actual_text", c.actual_text)
            .field("element_only", c.element_only);
    }
    void operator()(const EndTag& c) const { empty(c, CommandKind::EndTag); }
    void operator()(const BeginArtifact& c) const {
        Record(out, "BeginArtifact").field("subtype", c.subtype);
    }
    void operator()(const BeginOptionalContent& c) const {
        Record(out, "BeginOptionalContent").field("name", c.name);
    }
    void operator()(const EndMarkedContent& c) const { empty(c, CommandKind::EndMarkedContent); }
    void operator()(const BeginActualText& c) const { Record(out, "BeginActualText").field("text", c.text); }
};

void put(std::string& out, const CanvasCommand& value) { value.visit(CommandWriter{out}); }

void put(std::string& out, const Page& value) { Record(out, "Page").field("commands", value.commands); }

template <typename T>
std::string text_of(const T& value) {
    std::string out;
    put(out, value);
    return out;
}

}  // namespace

void append_f32(std::string& out, float value) {
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void append_quoted(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        switch (byte) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case 0: out += "\\0"; break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    out += "\\u{";
                    if (byte >= 0x10) out += kHex[byte >> 4];
                    out += kHex[byte & 0xf];
                    out += '}';
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

std::string debug_text(const Color& color) { return text_of(color); }
std::string debug_text(BlendMode mode) { return text_of(mode); }
std::string debug_text(const Size& size) { return text_of(size); }
std::string debug_text(const Shading& shading) { return text_of(shading); }
std::string debug_text(const PaintFilterSpec& filter) { return text_of(filter); }
std::string debug_text(const TableSemanticNode& node) { return text_of(node); }
std::string debug_text(const CanvasCommand& command) { return text_of(command); }
std::string debug_text(const std::vector<CanvasCommand>& commands) { return text_of(commands); }

std::string debug_text(const Page& page) { return text_of(page); }

std::string debug_text(const Document& document) {
    std::string out;
    Record(out, "Document").field("page_size", document.page_size).field("pages", document.pages);
    return out;
}

void append_debug_text(std::string& out, const CanvasCommand& command) { put(out, command); }

SharedTextDigests::SharedTextDigests() : outer_(t_digests) { t_digests = this; }
SharedTextDigests::~SharedTextDigests() { t_digests = outer_; }

std::uint64_t SharedTextDigests::digest(const SharedString& text) {
    const auto [it, added] = digests_.try_emplace(text.storage().get(), 0);
    if (added) it->second = hash_str_siphash13(text.view());
    return it->second;
}

}  // namespace qm::canvas
