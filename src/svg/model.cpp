#include "svg/model.h"

#include "canvas/debug_text.h"

namespace qm::svg {

bool operator==(const CompiledGroup& a, const CompiledGroup& b) {
    return a.items == b.items && a.filter == b.filter && a.mask == b.mask && a.stroke_mask == b.stroke_mask &&
           a.source_id == b.source_id && a.opacity == b.opacity;
}

namespace {

// Slices handed to the hasher at a time.
constexpr std::size_t kCanonicalSlice = 4096;

void put(std::string& out, float value) {
    const std::size_t start = out.size();
    canvas::append_f32(out, value);
    if (out.find_first_of(".eni", start) == std::string::npos) out += ".0";
}
void put(std::string& out, bool value) { out += value ? "true" : "false"; }
void put(std::string& out, std::uint8_t value) { out += std::to_string(value); }
void put(std::string& out, std::uint16_t value) { out += std::to_string(value); }
void put(std::string& out, std::int16_t value) { out += std::to_string(value); }
void put(std::string& out, const std::string& value) { canvas::append_quoted(out, value); }
void put(std::string& out, const SharedString& value) { canvas::append_quoted(out, value.view()); }

void put(std::string& out, const Color& value) {
    out += "Color { r: ";
    put(out, value.r);
    out += ", g: ";
    put(out, value.g);
    out += ", b: ";
    put(out, value.b);
    out += " }";
}

void put(std::string& out, DominantBaseline value) {
    constexpr std::string_view kNames[] = {"Alphabetic", "Middle", "Central", "Hanging", "TextTop", "TextBottom"};
    const auto index = static_cast<std::size_t>(value);
    if (index < std::size(kNames)) out += kNames[index];
    else out += "DominantBaseline(" + std::to_string(index) + ")";
}

void put(std::string& out, TextAnchor value) {
    switch (value) {
        case TextAnchor::Start: out += "Start"; return;
        case TextAnchor::Middle: out += "Middle"; return;
        case TextAnchor::End: out += "End"; return;
    }
    out += "TextAnchor(" + std::to_string(static_cast<int>(value)) + ")";
}

void put(std::string& out, const FontStyle& value) {
    switch (value.kind) {
        case FontStyle::Kind::Normal: out += "Normal"; return;
        case FontStyle::Kind::Italic: out += "Italic"; return;
        case FontStyle::Kind::Oblique:
            out += "Oblique(";
            put(out, value.oblique_angle);
            out += ')';
            return;
    }
    out += "FontStyle(" + std::to_string(static_cast<int>(value.kind)) + ")";
}

void put(std::string& out, const Matrix& m) {
    out += "Matrix { a: ";
    put(out, m.a);
    out += ", b: ";
    put(out, m.b);
    out += ", c: ";
    put(out, m.c);
    out += ", d: ";
    put(out, m.d);
    out += ", e: ";
    put(out, m.e);
    out += ", f: ";
    put(out, m.f);
    out += " }";
}

void put(std::string& out, const Shading& value) { out += canvas::debug_text(value); }
void put(std::string& out, const PaintFilterSpec& value) { out += canvas::debug_text(value); }

void put(std::string& out, const Paint& value);
void put(std::string& out, const css::PathSeg& seg);
void put(std::string& out, const CompiledMask& mask);
void put(std::string& out, const SvgStyle& style);
void put(std::string& out, const std::pair<std::vector<css::PathSeg>, bool>& clip);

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

template <typename T>
void put(std::string& out, const std::vector<T>& values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ", ";
        put(out, values[i]);
    }
    out += ']';
}

void put(std::string& out, const std::pair<std::vector<css::PathSeg>, bool>& clip) {
    out += '(';
    put(out, clip.first);
    out += ", ";
    put(out, clip.second);
    out += ')';
}

// `Name { a: 1.0, b: ... }` built field by field.
class Record {
public:
    Record(std::string& out, std::string_view name) : out_(out) {
        out_ += name;
        out_ += " { ";
    }
    ~Record() { out_ += " }"; }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    // A field added after the form was frozen: written only when set, so that the text of every
    // record without it stays as it was.
    template <typename T>
    Record& later_field(std::string_view name, const std::optional<T>& value) {
        return value ? field(name, value) : *this;
    }

    template <typename T>
    Record& field(std::string_view name, const T& value) {
        if (!first_) out_ += ", ";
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

void put(std::string& out, const Paint& value) {
    Record(out, "Paint").field("color", value.color).field("gradient_id", value.gradient_id);
}

void put(std::string& out, const css::PathSeg& seg) {
    switch (seg.kind) {
        case css::PathSeg::Kind::MoveTo:
        case css::PathSeg::Kind::LineTo:
            out += seg.kind == css::PathSeg::Kind::MoveTo ? "MoveTo(" : "LineTo(";
            put(out, seg.x);
            out += ", ";
            put(out, seg.y);
            out += ')';
            return;
        case css::PathSeg::Kind::CurveTo:
            out += "CurveTo(";
            for (float v : {seg.x1, seg.y1, seg.x2, seg.y2, seg.x}) {
                put(out, v);
                out += ", ";
            }
            put(out, seg.y);
            out += ')';
            return;
        case css::PathSeg::Kind::Close:
            out += "Close";
            return;
    }
}

void put(std::string& out, const CompiledMask& mask) {
    Record(out, "CompiledMask")
        .field("segs", mask.segs)
        .field("evenodd", mask.evenodd)
        .field("paints_anything", mask.paints_anything);
}

void put(std::string& out, const SvgStyle& s) {
    Record(out, "SvgStyle")
        .field("fill", s.fill)
        .field("stroke", s.stroke)
        .field("stroke_width", s.stroke_width)
        .field("line_cap", s.line_cap)
        .field("line_join", s.line_join)
        .field("miter_limit", s.miter_limit)
        .field("dash_pattern", s.dash_pattern)
        .field("dash_offset", s.dash_offset)
        .field("fill_rule_evenodd", s.fill_rule_evenodd)
        .field("fill_opacity", s.fill_opacity)
        .field("stroke_opacity", s.stroke_opacity)
        .field("fill_shading", s.fill_shading)
        .later_field("stroke_shading", s.stroke_shading)
        .field("font_family", s.font_family)
        .field("resolved_font_name", s.resolved_font_name)
        .field("font_size", s.font_size)
        .field("font_weight", s.font_weight)
        .field("font_style", s.font_style)
        .field("font_synthesis_weight", s.font_synthesis_weight)
        .field("font_face_satisfies_weight", s.font_face_satisfies_weight)
        .field("font_face_satisfies_style", s.font_face_satisfies_style)
        .field("text_anchor", s.text_anchor)
        .field("dominant_baseline", s.dominant_baseline)
        .field("visible", s.visible)
        .field("marker_start", s.marker_start)
        .field("marker_mid", s.marker_mid)
        .field("marker_end", s.marker_end);
}

void put(std::string& out, const CompiledText& t) {
    Record(out, "CompiledText")
        .field("x", t.x)
        .field("y", t.y)
        .field("text", t.text)
        .field("font_name", t.font_name)
        .field("font_size", t.font_size)
        .field("advance_width", t.advance_width)
        .field("synthetic_bold", t.synthetic_bold)
        .field("italic_shear", t.italic_shear)
        .field("fill", t.fill)
        .field("opacity", t.opacity)
        .field("anchor", t.anchor)
        .field("transform", t.transform);
}

void put(std::string& out, const CompiledImage& image) {
    Record(out, "CompiledImage")
        .field("x", image.x)
        .field("y", image.y)
        .field("width", image.width)
        .field("height", image.height)
        .field("source", image.source)
        .field("opacity", image.opacity)
        .field("transform", image.transform);
}

void put(std::string& out, const CompiledPath& path) {
    Record(out, "CompiledPath").field("style", path.style).field("segs", path.segs).field("clip", path.clip);
}

}  // namespace

void CanonicalWriter::settle() {
    if (hasher_ != nullptr && buffer_.size() >= kCanonicalSlice) {
        hasher_->write(buffer_);
        buffer_.clear();
    }
}

std::string CanonicalWriter::finish() {
    if (hasher_ == nullptr) return std::move(buffer_);
    hasher_->write(buffer_);
    buffer_.clear();
    return {};
}

void write_canonical(CanonicalWriter& out, const SvgStyle& style) {
    put(out.buffer(), style);
    out.settle();
}

void write_canonical(CanonicalWriter& out, const CompiledText& text) {
    put(out.buffer(), text);
    out.settle();
}

// Groups are written node by node so that the hasher takes the text in slices.
void write_canonical(CanonicalWriter& out, const CompiledGroup& group) {
    out.buffer() += "CompiledGroup { items: [";
    for (std::size_t i = 0; i < group.items.size(); ++i) {
        if (i > 0) out.buffer() += ", ";
        write_canonical(out, group.items[i]);
    }
    out.buffer() += "], filter: ";
    put(out.buffer(), group.filter);
    out.buffer() += ", mask: ";
    put(out.buffer(), group.mask);
    // Written only when set, so that the text of every other group stays what it was.
    if (group.stroke_mask) {
        out.buffer() += ", stroke_mask: ";
        put(out.buffer(), *group.stroke_mask);
    }
    out.buffer() += ", source_id: ";
    put(out.buffer(), group.source_id);
    // Only a translucent group writes its opacity, so that the text of every other group, and
    // the form ids hashed from it, stay what they were.
    if (group.opacity != 1.0f) {
        out.buffer() += ", opacity: ";
        put(out.buffer(), group.opacity);
    }
    out.buffer() += " }";
    out.settle();
}

void write_canonical(CanonicalWriter& out, const SvgNode& node) {
    std::visit(
        [&](const auto& payload) {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, CompiledGroup>) {
                out.buffer() += "Group(";
                write_canonical(out, payload);
            } else {
                if constexpr (std::is_same_v<T, CompiledPath>) out.buffer() += "Path(";
                else if constexpr (std::is_same_v<T, CompiledImage>) out.buffer() += "Image(";
                else out.buffer() += "Text(";
                put(out.buffer(), payload);
            }
            out.buffer() += ')';
            out.settle();
        },
        node.value);
}

}  // namespace qm::svg
