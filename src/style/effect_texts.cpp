#include "style/effect_texts.h"

#include <cmath>
#include <vector>

#include "base/angles.h"
#include "base/decimal_text.h"
#include "style/value_texts.h"

namespace qm::style {

namespace {

using css::BasicShape;
using css::ShapeCommand;

std::string f6(float value) { return format_fixed_f32(value, 6); }

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::string numbers_text(std::initializer_list<float> values) {
    std::vector<std::string> parts;
    for (const float v : values) parts.push_back(f6(v));
    return joined(parts, ", ");
}

struct TransformText {
    std::string operator()(const TransformFunction::Translate& t) const {
        return "translate(" + css_length_text(t.x) + ", " + css_length_text(t.y) + ")";
    }
    std::string operator()(const TransformFunction::Scale& s) const { return "scale(" + numbers_text({s.sx, s.sy}) + ")"; }
    std::string operator()(const TransformFunction::Rotate& r) const { return "rotate(" + f6(r.angle) + "rad)"; }
    std::string operator()(const TransformFunction::Skew& s) const {
        return "skew(" + f6(s.ax) + "rad, " + f6(s.ay) + "rad)";
    }
    std::string operator()(const TransformFunction::Matrix& m) const {
        return "matrix(" + numbers_text({m.a, m.b, m.c, m.d}) + ", " + css_length_text(CssLength::absolute(m.e)) + ", " +
               css_length_text(CssLength::absolute(m.f)) + ")";
    }
    std::string operator()(const TransformFunction::Translate3d& t) const {
        return "translate3d(" + css_length_text(t.x) + ", " + css_length_text(t.y) + ", " + css_length_text(t.z) + ")";
    }
    std::string operator()(const TransformFunction::Scale3d& s) const {
        return "scale3d(" + numbers_text({s.sx, s.sy, s.sz}) + ")";
    }
    std::string operator()(const TransformFunction::Rotate3d& r) const {
        return "rotate3d(" + numbers_text({r.x, r.y, r.z}) + ", " + f6(r.angle) + "rad)";
    }
    std::string operator()(const TransformFunction::Perspective& p) const {
        return "perspective(" + css_length_text(p.distance) + ")";
    }
    std::string operator()(const TransformFunction::Matrix3d& m) const {
        std::vector<std::string> parts;
        for (const float v : m.m) parts.push_back(f6(v));
        return "matrix3d(" + joined(parts, ", ") + ")";
    }
};

bool differs_from(float amount, float neutral) { return std::fabs(amount - neutral) > 1e-6f; }

std::string radii_text(const css::RoundRadii& round) { return corner_radii_text(round.horizontal, round.vertical); }

std::string round_suffix(const std::optional<css::RoundRadii>& round) {
    return round ? " round " + radii_text(*round) : std::string();
}

// "evenodd", "nonzero" when written explicitly, or nothing.
std::optional<std::string> fill_rule_word(css::FillRule rule, bool is_explicit) {
    if (rule == css::FillRule::Evenodd) return "evenodd";
    if (is_explicit) return "nonzero";
    return std::nullopt;
}

std::string by_or_to(bool by) { return by ? "by" : "to"; }

struct CommandText {
    std::string operator()(const ShapeCommand::Move& c) const {
        return "move " + by_or_to(c.by) + " " + css_length_text(c.x) + " " + css_length_text(c.y);
    }
    std::string operator()(const ShapeCommand::Line& c) const {
        return "line " + by_or_to(c.by) + " " + css_length_text(c.x) + " " + css_length_text(c.y);
    }
    std::string operator()(const ShapeCommand::HLine& c) const { return "hline " + by_or_to(c.by) + " " + css_length_text(c.x); }
    std::string operator()(const ShapeCommand::VLine& c) const { return "vline " + by_or_to(c.by) + " " + css_length_text(c.y); }
    std::string operator()(const ShapeCommand::Curve& c) const {
        std::string text = "curve " + by_or_to(c.by) + " " + css_length_text(c.x) + " " + css_length_text(c.y) + " with " +
                           control_point_text(c.control1);
        if (c.control2) text += " / " + control_point_text(*c.control2);
        return text;
    }
    std::string operator()(const ShapeCommand::Smooth& c) const {
        std::string text = "smooth " + by_or_to(c.by) + " " + css_length_text(c.x) + " " + css_length_text(c.y);
        if (c.control) text += " with " + control_point_text(*c.control);
        return text;
    }
    std::string operator()(const ShapeCommand::Arc& c) const {
        std::string text = "arc " + by_or_to(c.by) + " " + css_length_text(c.x) + " " + css_length_text(c.y) + " of " +
                           css_length_text(c.radius_x);
        if (!(c.radius_y == c.radius_x)) text += " " + css_length_text(c.radius_y);
        if (c.large) text += " large";
        if (c.cw) text += " cw";
        if (std::fabs(c.rotation) > 0.0005f) text += " rotate " + three_decimals(c.rotation) + "deg";
        return text;
    }
    std::string operator()(const ShapeCommand::Close&) const { return "close"; }
};

std::string point_text(const CssLength& x, const CssLength& y) { return css_length_text(x) + " " + css_length_text(y); }

struct ShapeText {
    std::string operator()(const BasicShape::Inset& s) const {
        return "inset(" + four_lengths_text({s.top, s.right, s.bottom, s.left}) + round_suffix(s.round) + ")";
    }
    std::string operator()(const BasicShape::Circle& s) const {
        return "circle(" + shape_radius_text(s.radius) + " at " + point_text(s.center_x, s.center_y) + ")";
    }
    std::string operator()(const BasicShape::Ellipse& s) const {
        return "ellipse(" + shape_radius_text(s.radius_x) + " " + shape_radius_text(s.radius_y) + " at " +
               point_text(s.center_x, s.center_y) + ")";
    }
    std::string operator()(const BasicShape::Xywh& s) const {
        return "xywh(" + four_lengths_text({s.x, s.y, s.width, s.height}) + round_suffix(s.round) + ")";
    }
    std::string operator()(const BasicShape::Rect& s) const {
        return "rect(" + four_lengths_text({s.top, s.right, s.bottom, s.left}) + round_suffix(s.round) + ")";
    }
    std::string operator()(const BasicShape::Polygon& s) const {
        std::vector<std::string> parts;
        if (auto rule = fill_rule_word(s.fill_rule, s.fill_rule_explicit)) parts.push_back(std::move(*rule));
        for (const css::ShapePoint& p : s.points) parts.push_back(point_text(p.x, p.y));
        return "polygon(" + joined(parts, ", ") + ")";
    }
    std::string operator()(const BasicShape::Path& s) const {
        const std::string data = "\"" + escape_css_string(s.source) + "\"";
        const auto rule = fill_rule_word(s.fill_rule, s.fill_rule_explicit);
        return "path(" + (rule ? *rule + ", " : std::string()) + data + ")";
    }
    std::string operator()(const BasicShape::Shape& s) const {
        std::vector<std::string> parts;
        const auto rule = fill_rule_word(s.fill_rule, s.fill_rule_explicit);
        parts.push_back((rule ? *rule + " " : std::string()) + "from " + point_text(s.start_x, s.start_y));
        for (const ShapeCommand& command : s.commands) parts.push_back(std::visit(CommandText{}, command.value));
        return "shape(" + joined(parts, ", ") + ")";
    }
    std::string operator()(const BasicShape::Url& s) const { return "url(\"" + escape_css_string(s.url) + "\")"; }
    std::string operator()(const BasicShape::BoxOnly&) const { return std::string(); }
};

}  // namespace

std::string transform_list_text(const TransformList& list) {
    if (list.empty()) return "none";
    std::vector<std::string> parts;
    parts.reserve(list.size());
    for (const TransformFunction& function : list) parts.push_back(std::visit(TransformText{}, function.value));
    return joined(parts, " ");
}

std::string filter_chain_text(const canvas::PaintFilterSpec& filter) {
    std::vector<std::string> parts;
    if (filter.blur_radius > Pt{}) parts.push_back("blur(" + pt_text(filter.blur_radius, 3) + "pt)");
    for (const canvas::FilterDropShadowSpec& shadow : filter.drop_shadows)
        parts.push_back("drop-shadow(" + pt_text(shadow.offset_x, 3) + "pt " + pt_text(shadow.offset_y, 3) + "pt " +
                        pt_text(shadow.blur_radius, 3) + "pt " + drop_shadow_rgba_text(shadow.color, shadow.opacity) + ")");
    if (differs_from(filter.brightness, 1.0f)) parts.push_back("brightness(" + three_decimals(filter.brightness) + ")");
    if (differs_from(filter.contrast, 1.0f)) parts.push_back("contrast(" + three_decimals(filter.contrast) + ")");
    if (differs_from(filter.invert, 0.0f)) parts.push_back("invert(" + three_decimals(filter.invert) + ")");
    if (differs_from(filter.sepia, 0.0f)) parts.push_back("sepia(" + three_decimals(filter.sepia) + ")");
    if (differs_from(filter.hue_rotate, 0.0f)) parts.push_back("hue-rotate(" + three_decimals(filter.hue_rotate * kRadToDeg) + "deg)");
    if (differs_from(filter.opacity, 1.0f)) parts.push_back("opacity(" + three_decimals(filter.opacity) + ")");
    if (differs_from(filter.saturate, 1.0f)) parts.push_back("saturate(" + three_decimals(filter.saturate) + ")");
    if (parts.empty()) return "none";
    return joined(parts, " ");
}

std::string basic_shape_text(const css::BasicShape& shape) { return std::visit(ShapeText{}, shape.value); }

std::string inset_shape_text(const css::InsetShape& inset) {
    std::string text = four_lengths_text(inset.insets);
    if (inset.radii) {
        const auto& r = *inset.radii;
        text += " round " + corner_radii_text({r[0], r[1], r[2], r[3]}, {r[4], r[5], r[6], r[7]});
    }
    return text;
}

std::string shape_radius_text(const css::ShapeRadius& radius) {
    if (const auto* length = std::get_if<CssLength>(&radius.value)) return css_length_text(*length);
    switch (std::get<css::ShapeRadius::Keyword>(radius.value)) {
        case css::ShapeRadius::Keyword::ClosestSide: return "closest-side";
        case css::ShapeRadius::Keyword::FarthestSide: return "farthest-side";
        case css::ShapeRadius::Keyword::ClosestCorner: return "closest-corner";
        case css::ShapeRadius::Keyword::FarthestCorner: return "farthest-corner";
    }
    return "closest-side";
}

std::string control_point_text(const css::ControlPoint& point) {
    std::string text = point_text(point.x, point.y);
    if (point.anchor == css::ControlPointAnchor::End) text += " from end";
    if (point.anchor == css::ControlPointAnchor::Origin) text += " from origin";
    return text;
}

std::string escape_css_string(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\a "; break;
            case '\r': out += "\\d "; break;
            case '\t': out += "\\9 "; break;
            default: out.push_back(c);
        }
    }
    return out;
}

}  // namespace qm::style
