#include "css/gradient_functions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/keyword_text.h"
#include "css/value_angle.h"
#include "css/value_calc.h"
#include "css/value_color.h"
#include "css/value_gradient.h"
#include "css/value_length.h"
#include "css/value_split.h"
#include "css/scanner.h"

namespace qm::css {
namespace {

// em and rem in stop positions resolve against the default paragraph font size: a gradient is
// parsed before any element's font is known.
constexpr std::int64_t kStopFontSizeMilli = 12000;

enum class GradientKind : std::uint8_t { Linear, Radial, Conic };

struct FunctionNames {
    std::string_view plain;
    std::string_view repeating;
};

FunctionNames names_of(GradientKind kind) {
    switch (kind) {
    case GradientKind::Linear: return {"linear-gradient(", "repeating-linear-gradient("};
    case GradientKind::Radial: return {"radial-gradient(", "repeating-radial-gradient("};
    case GradientKind::Conic: return {"conic-gradient(", "repeating-conic-gradient("};
    }
    QM_PANIC("unknown gradient kind");
}

// The argument list of one gradient function and whether it repeats.
struct GradientFrame {
    std::vector<std::string> parts;
    bool repeating = false;
};

// Finds the function anywhere in the value; fewer than two arguments are no gradient.
std::optional<GradientFrame> read_frame(std::string_view text, GradientKind kind) {
    std::string_view t = trim_white_space(text);
    const FunctionNames names = names_of(kind);
    GradientFrame frame;
    frame.repeating = ascii_lowercase(t).starts_with(names.repeating);
    auto args = extract_function_args(t, names.plain);
    if (!args) return std::nullopt;
    frame.parts = split_top_level_commas(*args);
    if (frame.parts.size() < 2) return std::nullopt;
    return frame;
}

GradientCenter center_percent(float fraction) {
    return GradientCenter{GradientCenter::Kind::Percent, fraction, Pt{}};
}
GradientCenter center_length(GradientCenter::Kind kind, Pt length) { return GradientCenter{kind, 0.0f, length}; }

// An angle in degrees with its unit, or a bare "0"; the number must be finite.
std::optional<float> parse_angle_or_zero(std::string_view text) {
    std::string t = ascii_lowercase(trim_white_space(text));
    if (t == "0") return 0.0f;
    auto d = parse_angle_degrees(t);
    if (!d || !std::isfinite(*d)) return std::nullopt;
    return d;
}

// The first word as the stops read it: a function's spaces stay inside it.
std::string first_top_level_word(std::string_view t) {
    std::vector<std::string> words = split_top_level_ascii_whitespace(t);
    return words.empty() ? std::string() : std::move(words.front());
}

// The angle of "to <side> [<side>]" from the sums of horizontal and vertical words.
std::optional<float> side_angle(std::string_view t) {
    int h = 0, v = 0;
    for (const auto& w : split_top_level_ascii_whitespace(t.substr(3))) {
        if (w == "right") ++h;
        else if (w == "left") --h;
        else if (w == "bottom") ++v;
        else if (w == "top") --v;
    }
    if (h == 0 && v == 0) return std::nullopt;
    if (h == 0) return v == -1 ? 0.0f : 180.0f;
    if ((h != 1 && h != -1) || v < -1 || v > 1) return 180.0f;
    static constexpr float kRight[3] = {45.0f, 90.0f, 135.0f};
    static constexpr float kLeft[3] = {315.0f, 270.0f, 225.0f};
    return (h == 1 ? kRight : kLeft)[v + 1];
}

struct CollectedStops {
    std::vector<AbsoluteStopEntry> absolute;
    std::vector<LengthPercentStop> mixed;
    std::vector<float> hints;
};

// A stop whose every position is a length with no percentage part, in any unit: it sets a
// repeating gradient's period as px and pt stops do, where counting it as 0 would lose it.
void add_length_stops(const std::vector<LengthPercentStop>& stops, std::vector<AbsoluteStopEntry>& absolute) {
    const bool lengths = std::all_of(stops.begin(), stops.end(), [](const LengthPercentStop& s) {
        return s.position && s.position->fraction == 0.0f && s.position->length >= Pt{};
    });
    if (!lengths) return;
    for (const auto& s : stops) absolute.push_back(AbsoluteStopEntry{s.color, s.alpha, s.position->length});
}

// Each stop argument is offered to every collector; one that none accepts is dropped.
CollectedStops collect_stops(const std::vector<std::string>& parts, std::size_t first) {
    CollectedStops c;
    for (std::size_t i = first; i < parts.size(); ++i) {
        if (auto mixed = parse_length_color_stop(parts[i])) {
            add_length_stops(*mixed, c.absolute);
            c.mixed.insert(c.mixed.end(), mixed->begin(), mixed->end());
        } else if (auto hint = parse_css_percentage(parts[i])) {
            c.hints.push_back(*hint);
        }
    }
    return c;
}

struct BuiltStops {
    GradientStops stops;
    std::optional<StopPositions> positions;
};

// The final stop list of a linear or radial gradient; nothing with fewer than two stops.
std::optional<BuiltStops> build_stops(const CollectedStops& c, bool repeating) {
    BuiltStops out;
    const bool has_length = std::any_of(c.mixed.begin(), c.mixed.end(), [](const LengthPercentStop& s) {
        return s.position && s.position->length != Pt{};
    });
    if (!repeating && c.hints.empty() && has_length) {
        // Offsets are placeholders: the painter places the stops once the line's length is known.
        const std::size_t n = c.mixed.size();
        if (n < 2) return std::nullopt;
        StopPositions positions;
        positions.reserve(n);
        out.stops.stops.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const float offset = static_cast<float>(i) / static_cast<float>(n - 1);
            out.stops.stops.push_back(ShadingStop{offset, c.mixed[i].color, c.mixed[i].alpha});
            positions.push_back(c.mixed[i].position);
        }
        out.positions = std::move(positions);
        return out;
    }
    std::vector<ColorStopEntry> entries;
    entries.reserve(c.mixed.size());
    for (const auto& s : c.mixed)
        entries.push_back(ColorStopEntry{s.color, s.alpha, s.position.has_value(),
                                         s.position ? s.position->fraction : 0.0f});
    out.stops = finish_gradient_stops(entries, c.hints, c.absolute, repeating);
    if (out.stops.stops.size() < 2) return std::nullopt;
    return out;
}

// The first part before the colour stops: where the prelude reads, the stops follow it.
std::size_t first_stop_index(bool prelude_read) { return prelude_read ? 1 : 0; }

}  // namespace

std::optional<float> parse_linear_gradient_direction(std::string_view first_argument) {
    std::string t = ascii_lowercase(trim_white_space(first_argument));
    if (auto a = parse_angle_or_zero(first_top_level_word(t))) return a;
    if (t.size() < 3) return std::nullopt;
    if (t.ends_with("deg")) {
        // "45 deg": a space between the number and the unit is allowed here.
        auto n = parse_plain_f32(trim_white_space(std::string_view(t).substr(0, t.find("deg"))));
        if (!n || !std::isfinite(*n)) return std::nullopt;
        return n;
    }
    if (t.starts_with("to ")) return side_angle(t);
    return std::nullopt;
}

std::optional<std::pair<GradientCenter, GradientCenter>> parse_gradient_center(std::string_view text) {
    using K = GradientCenter::Kind;
    std::pair<GradientCenter, GradientCenter> out{center_percent(0.5f), center_percent(0.5f)};
    std::vector<GradientCenter> free;
    const auto words = split_top_level_whitespace(text);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string w = ascii_lowercase(words[i]);
        const bool x_axis = w == "left" || w == "right";
        if (x_axis || w == "top" || w == "bottom") {
            const bool start = w == "left" || w == "top";
            GradientCenter& axis = x_axis ? out.first : out.second;
            std::optional<Pt> offset;
            if (i + 1 < words.size()) offset = parse_color_stop_position(words[i + 1]);
            if (offset) {
                axis = center_length(start ? K::Length : K::EndLength, *offset);
                ++i;
            } else {
                axis = center_percent(start ? 0.0f : 1.0f);
            }
            continue;
        }
        if (w == "center") continue;
        if (auto p = parse_css_percentage(w)) {
            if (!std::isfinite(*p)) return std::nullopt;
            free.push_back(center_percent(*p));
        } else if (auto l = parse_color_stop_position(w)) {
            free.push_back(center_length(K::Length, *l));
        } else {
            return std::nullopt;
        }
    }
    if (!free.empty()) out.first = free[0];
    if (free.size() > 1) out.second = free[1];
    return out;
}

std::optional<RadialPrelude> parse_radial_shape_position(std::string_view first_argument) {
    std::string_view part = trim_white_space(first_argument);
    const std::string lower = ascii_lowercase(part);
    // A part that opens with a colour is the first stop, whose lengths are no radii.
    if (parse_css_color(first_top_level_word(lower))) return std::nullopt;
    std::string_view shape_text = lower;
    std::optional<std::string_view> position;
    const bool leading_at = lower.starts_with("at ");
    if (leading_at) {
        shape_text = {};
        position = std::string_view(part).substr(3);
    } else if (std::size_t at = lower.find(" at "); at != std::string::npos) {
        shape_text = std::string_view(lower).substr(0, at);
        position = std::string_view(part).substr(at + 4);
    }
    shape_text = trim_white_space(shape_text);

    RadialPrelude out;
    auto has = [&](std::string_view s) { return shape_text.find(s) != std::string_view::npos; };
    out.shape = has("circle") ? RadialShape::Circle : RadialShape::Ellipse;
    using SK = RadialSize::Kind;
    out.size.kind = has("closest-side")     ? SK::ClosestSide
                    : has("closest-corner") ? SK::ClosestCorner
                    : has("farthest-side")  ? SK::FarthestSide
                                            : SK::FarthestCorner;
    std::vector<Pt> radii;
    for (const auto& w : split_top_level_whitespace(shape_text))
        if (auto r = parse_color_stop_position(w)) radii.push_back(*r);
    if (!radii.empty()) {
        out.size = RadialSize{SK::Explicit, radii[0], std::nullopt};
        out.shape = RadialShape::Circle;
        if (radii.size() > 1) {
            out.size.second = radii[1];
            out.shape = RadialShape::Ellipse;
        }
    } else if (shape_text.empty()) {
        if (!leading_at) return std::nullopt;
    } else if (!has("circle") && !has("ellipse") && !has("closest-") && !has("farthest-")) {
        return std::nullopt;
    }
    if (position) {
        auto center = parse_gradient_center(trim_white_space(*position));
        if (!center) return std::nullopt;
        out.center_x = center->first;
        out.center_y = center->second;
    }
    return out;
}

std::optional<ConicPrelude> parse_conic_gradient_prelude(std::string_view first_argument) {
    const std::string t = ascii_lowercase(trim_white_space(first_argument));
    if (t.size() < 3) return std::nullopt;
    const std::size_t from = t.find("from ");
    std::optional<std::string_view> position;
    if (t.starts_with("at ")) {
        position = std::string_view(t).substr(3);
    } else if (std::size_t at = t.find(" at "); at != std::string::npos) {
        position = std::string_view(t).substr(at + 4);
    }
    if (from == std::string::npos && !position) return std::nullopt;
    ConicPrelude out;
    if (from != std::string::npos) {
        const auto words = split_top_level_whitespace(std::string_view(t).substr(from + 5));
        if (words.empty()) return std::nullopt;
        auto angle = parse_angle_or_zero(words[0]);
        if (!angle) return std::nullopt;
        out.start_angle_deg = *angle;
    }
    if (position) {
        auto center = parse_gradient_center(trim_white_space(*position));
        if (!center) return std::nullopt;
        out.center_x = center->first;
        out.center_y = center->second;
    }
    return out;
}

std::optional<std::vector<LengthPercentStop>> parse_length_color_stop(std::string_view text) {
    const auto words = split_top_level_ascii_whitespace(text);
    if (words.empty() || words.size() > 3) return std::nullopt;
    auto color = parse_css_color(words[0]);
    if (!color) return std::nullopt;
    const Color rgb{color->r, color->g, color->b};
    std::vector<LengthPercentStop> out;
    if (words.size() == 1) {
        out.push_back(LengthPercentStop{rgb, color->a, std::nullopt});
        return out;
    }
    const Pt font = canvas::pt_from_milli(kStopFontSizeMilli);
    for (std::size_t i = 1; i < words.size(); ++i) {
        auto length = parse_css_length_strict(words[i]);
        if (!length) return std::nullopt;
        auto position = resolve_stop_position(*length, font, font);
        if (!position) return std::nullopt;
        out.push_back(LengthPercentStop{rgb, color->a, *position});
    }
    return out;
}

std::optional<CssImage> parse_linear_gradient(std::string_view text) {
    auto frame = read_frame(text, GradientKind::Linear);
    if (!frame) return std::nullopt;
    const auto angle = parse_linear_gradient_direction(frame->parts[0]);
    auto built = build_stops(collect_stops(frame->parts, first_stop_index(angle.has_value())), frame->repeating);
    if (!built) return std::nullopt;
    CssImage::LinearGradient g;
    g.angle_deg = angle.value_or(180.0f);
    g.repeat = built->stops.repeat;
    g.stops = std::move(built->stops.stops);
    g.stop_positions = std::move(built->positions);
    return CssImage{std::move(g)};
}

std::optional<CssImage> parse_radial_gradient(std::string_view text) {
    auto frame = read_frame(text, GradientKind::Radial);
    if (!frame) return std::nullopt;
    const auto prelude = parse_radial_shape_position(frame->parts[0]);
    auto built = build_stops(collect_stops(frame->parts, first_stop_index(prelude.has_value())), frame->repeating);
    if (!built) return std::nullopt;
    const RadialPrelude p = prelude.value_or(RadialPrelude{});
    CssImage::RadialGradient g;
    g.shape = p.shape;
    g.size = p.size;
    g.center_x = p.center_x;
    g.center_y = p.center_y;
    g.repeat = built->stops.repeat;
    g.stops = std::move(built->stops.stops);
    g.stop_positions = std::move(built->positions);
    return CssImage{std::move(g)};
}

std::optional<CssImage> parse_conic_gradient(std::string_view text) {
    auto frame = read_frame(text, GradientKind::Conic);
    if (!frame) return std::nullopt;
    const auto prelude = parse_conic_gradient_prelude(frame->parts[0]);
    std::vector<ColorStopEntry> entries;
    std::vector<float> hints;
    for (std::size_t i = first_stop_index(prelude.has_value()); i < frame->parts.size(); ++i) {
        std::string_view part = trim_white_space(frame->parts[i]);
        if (part.empty()) continue;
        // The colour ends at the first space outside parentheses, so rgb(0 0 0) stays whole.
        static constexpr ByteSet kSpace(" ");
        const TopLevelByte space = ComponentScanner(part, 0, kSpace, {true, false, false}).next();
        const std::size_t cut = space.kind == TopLevelByte::Kind::Found ? space.pos : part.size();
        if (auto color = parse_css_color(part.substr(0, cut))) {
            const Color rgb{color->r, color->g, color->b};
            std::optional<float> at;
            const std::string_view rest = trim_white_space(part.substr(cut));
            if (!rest.empty()) {
                const auto words = split_top_level_ascii_whitespace(rest);
                if (!words.empty()) at = parse_conic_stop_fraction(words[0]);
            }
            entries.push_back(ColorStopEntry{rgb, color->a, at.has_value(), at.value_or(0.0f)});
            if (auto second = parse_conic_second_stop_fraction(part))
                entries.push_back(ColorStopEntry{rgb, color->a, true, *second});
        } else if (auto hint = parse_conic_stop_fraction(part)) {
            hints.push_back(*hint);
        }
    }
    GradientStops stops = finish_gradient_stops(entries, hints, {}, frame->repeating);
    if (stops.stops.size() < 2) return std::nullopt;
    const ConicPrelude p = prelude.value_or(ConicPrelude{});
    CssImage::ConicGradient g;
    g.start_angle_deg = p.start_angle_deg;
    g.center_x = p.center_x;
    g.center_y = p.center_y;
    g.repeat = stops.repeat;
    g.stops = std::move(stops.stops);
    return CssImage{std::move(g)};
}

}  // namespace qm::css
