#include "css/value_gradient.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/keyword_text.h"
#include "css/value_angle.h"
#include "css/value_calc.h"
#include "css/value_split.h"

namespace qm::css {
namespace {

constexpr float kGapEpsilon = 1e-6f;

ShadingStop lerp_stop(const ShadingStop& a, const ShadingStop& b, float t, float offset) {
    auto mix = [t](float x, float y) { return x + (y - x) * t; };
    return ShadingStop{offset, canvas::Color{mix(a.color.r, b.color.r), mix(a.color.g, b.color.g), mix(a.color.b, b.color.b)},
                       mix(a.alpha, b.alpha)};
}

// The boundary stop at `edge` (0 or 1) for a clipped list.
void push_edge_stop(const std::vector<ShadingStop>& s, float edge, std::vector<ShadingStop>& out) {
    // Short of the first stop, also of two that coincide at a hard edge, the line has its colour.
    if (s[0].offset > edge) {
        ShadingStop first = s[0];
        first.offset = edge;
        out.push_back(first);
        return;
    }
    std::size_t next = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i].offset > edge) {
            next = i;
            break;
        }
    }
    if (next == 0) {
        ShadingStop last = s.back();
        last.offset = edge;
        out.push_back(last);
        return;
    }
    const ShadingStop& prev = s[next - 1];
    float gap = s[next].offset - prev.offset;
    if (gap <= kGapEpsilon) {
        out.push_back(s[next]);
        return;
    }
    float t = std::clamp((edge - prev.offset) / gap, 0.0f, 1.0f);
    out.push_back(lerp_stop(prev, s[next], t, edge));
}

std::vector<ShadingStop> clip_to_line(const std::vector<ShadingStop>& s) {
    std::vector<ShadingStop> out;
    out.reserve(s.size() + 2);
    auto has_exact = [&](float v) { return std::any_of(s.begin(), s.end(), [v](const ShadingStop& x) { return x.offset == v; }); };
    if (!has_exact(0.0f)) push_edge_stop(s, 0.0f, out);
    for (const auto& stop : s)
        if (stop.offset >= 0.0f && stop.offset <= 1.0f) out.push_back(stop);
    if (!has_exact(1.0f)) push_edge_stop(s, 1.0f, out);
    return out;
}

}  // namespace

std::optional<Pt> parse_color_stop_position(std::string_view token) {
    std::string t = ascii_lowercase(trim_white_space(token));
    if (t.empty()) return std::nullopt;
    if (t == "0") return Pt{};
    bool px = t.ends_with("px");
    if (!px && !t.ends_with("pt")) return std::nullopt;
    auto n = parse_plain_f32(trim_white_space(std::string_view(t).substr(0, t.size() - 2)));
    if (!n || !std::isfinite(*n) || *n < 0) return std::nullopt;
    return canvas::pt_from_f32(px ? *n * 0.75f : *n);
}

std::optional<GradientStopPosition> resolve_stop_position(const CssLength& l, Pt em_base, Pt rem_base) {
    using K = CssLength::Kind;
    GradientStopPosition out;
    switch (l.kind()) {
        case K::Absolute: out.length = l.absolute_value(); break;
        case K::Percent: out.fraction = l.factor(); break;
        case K::Em: out.length = canvas::pt_mul_f32(em_base, l.factor()); break;
        case K::Rem: out.length = canvas::pt_mul_f32(rem_base, l.factor()); break;
        case K::Calc: {
            const CalcLength& c = l.calc_value();
            out.length = canvas::pt_add(canvas::pt_add(c.abs, canvas::pt_mul_f32(em_base, c.em)),
                                        canvas::pt_mul_f32(rem_base, c.rem));
            out.fraction = c.percent;
            break;
        }
        default: return std::nullopt;
    }
    if (!std::isfinite(out.fraction)) return std::nullopt;
    return out;
}

std::optional<float> parse_conic_stop_fraction(std::string_view text) {
    if (auto p = parse_css_percentage(text)) return std::clamp(*p, 0.0f, 1.0f);
    if (auto d = parse_angle_degrees(text)) {
        float f = std::fmod(*d / 360.0f, 1.0f);
        if (f < 0) f += 1.0f;
        if (*d > 0 && f == 0.0f) f = 1.0f;
        return f;
    }
    auto n = parse_plain_f32(trim_white_space(text));
    if (n && *n >= 0.0f && *n <= 1.0f) return n;
    return std::nullopt;
}

std::optional<float> parse_conic_second_stop_fraction(std::string_view text) {
    auto tokens = split_top_level_ascii_whitespace(text);
    if (tokens.size() < 3) return std::nullopt;
    return parse_conic_stop_fraction(tokens[2]);
}

std::vector<ShadingStop> fix_up_stop_positions(const std::vector<ColorStopEntry>& entries) {
    const std::size_t n = entries.size();
    std::vector<ShadingStop> out;
    if (n < 2) return out;
    out.reserve(n);
    std::vector<std::optional<float>> pos(n);
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (entries[i].has_position) {
            pos[i] = entries[i].position;
            any = true;
        }
    }
    std::vector<float> p(n);
    if (!any) {
        for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<float>(i) / static_cast<float>(n - 1);
    } else {
        if (!pos[0]) pos[0] = 0.0f;
        if (!pos[n - 1]) pos[n - 1] = 1.0f;
        std::size_t g = 0;
        for (std::size_t j = 1; j < n; ++j) {
            if (!pos[j]) continue;
            float pg = *pos[g];
            float b = std::fmax(*pos[j], pg);  // a NaN maximum takes p(j)
            if (std::isnan(pg) || std::isnan(*pos[j])) b = *pos[j];
            for (std::size_t k = g + 1; k < j; ++k)
                pos[k] = pg + (b - pg) * (static_cast<float>(k - g) / static_cast<float>(j - g));
            g = j;
        }
        float running = -std::numeric_limits<float>::infinity();
        for (std::size_t i = 0; i < n; ++i) {
            running = std::fmax(running, *pos[i]);
            p[i] = running;
        }
    }
    for (std::size_t i = 0; i < n; ++i) out.push_back(ShadingStop{p[i], entries[i].color, entries[i].alpha});
    return out;
}

std::vector<ShadingStop> apply_color_hints(const std::vector<ShadingStop>& stops, const std::vector<float>& hints) {
    if (stops.size() < 2 || hints.empty()) return stops;
    std::vector<ShadingStop> out;
    out.reserve(stops.size() + 9 * hints.size());
    out.push_back(stops[0]);
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
        const ShadingStop& a = stops[i];
        const ShadingStop& b = stops[i + 1];
        auto h = std::find_if(hints.begin(), hints.end(), [&](float x) { return a.offset < x && x < b.offset; });
        if (h == hints.end()) {
            out.push_back(b);
            continue;
        }
        float l = std::clamp((*h - a.offset) / (b.offset - a.offset), 0.00001f, 0.99999f);
        if (std::fabs(l - 0.5f) <= kGapEpsilon) {
            out.push_back(b);
            continue;
        }
        float t = 1.0f - l;
        float rel[9];
        if (l <= 0.5f) {
            float tmp[9] = {l / 3.0f, 2.0f * l / 3.0f, l, l + t / 13.0f, l + 2.0f * t / 13.0f, l + 3.0f * t / 13.0f,
                            l + 4.0f * t / 13.0f, l + 5.0f * t / 13.0f, l + 6.0f * t / 13.0f};
            std::copy(std::begin(tmp), std::end(tmp), rel);
        } else {
            float tmp[9] = {7.0f * l / 13.0f, 8.0f * l / 13.0f, 9.0f * l / 13.0f, 10.0f * l / 13.0f, 11.0f * l / 13.0f,
                            12.0f * l / 13.0f, l, l + t / 3.0f, l + 2.0f * t / 3.0f};
            std::copy(std::begin(tmp), std::end(tmp), rel);
        }
        float exponent = -0.6931472f / std::log(l);
        for (float p : rel) {
            float w = std::clamp(std::pow(p, exponent), 0.0f, 1.0f);
            out.push_back(lerp_stop(a, b, w, a.offset + (b.offset - a.offset) * p));
        }
        out.push_back(b);
    }
    return out;
}

GradientStops finish_gradient_stops(const std::vector<ColorStopEntry>& entries, const std::vector<float>& hints,
                                    const std::vector<AbsoluteStopEntry>& absolute, bool repeating) {
    GradientStops out;
    if (repeating && absolute.size() >= 2) {
        Pt first = absolute.front().position;
        Pt period = canvas::pt_sub(canvas::pt_max(first, absolute.back().position), first);
        if (period > Pt{}) {
            Pt r{};
            out.stops.reserve(absolute.size());
            for (const auto& e : absolute) {
                r = canvas::pt_max(r, canvas::pt_sub(e.position, first));
                out.stops.push_back(ShadingStop{canvas::pt_to_f32(r) / canvas::pt_to_f32(period), e.color, e.alpha});
            }
            out.repeat = GradientRepeat{GradientRepeat::Length{period}};
            return out;
        }
    }
    if (repeating) {
        out.stops = apply_color_hints(fix_up_stop_positions(entries), hints);
        if (out.stops.size() >= 2)
            out.repeat = GradientRepeat{
                GradientRepeat::Fraction{std::fmax(out.stops.back().offset - out.stops.front().offset, 0.0f)}};
        return out;
    }
    std::vector<ShadingStop> s = fix_up_stop_positions(entries);
    if (s.size() >= 2) s = clip_to_line(s);
    out.stops = apply_color_hints(s, hints);
    return out;
}

}  // namespace qm::css
