#include "paint/gradient_stops.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/numeric.h"

namespace qm::paint {

namespace {

constexpr float kMinPeriod = 0.000001f;
constexpr float kSameOffset = 0.000001f;

float lerp(float a, float b, float t) { return a + t * (b - a); }

// Colour and alpha of b, or the straight interpolation of a and b at x (t clamped to 0..1).
ShadingStop blend_at(const ShadingStop& a, const ShadingStop& b, float x) {
    ShadingStop out;
    out.offset = x;
    if (b.offset - a.offset <= kSameOffset) {
        out.color = b.color;
        out.alpha = b.alpha;
        return out;
    }
    float t = (x - a.offset) / (b.offset - a.offset);
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    out.color = {lerp(a.color.r, b.color.r, t), lerp(a.color.g, b.color.g, t), lerp(a.color.b, b.color.b, t)};
    out.alpha = lerp(a.alpha, b.alpha, t);
    return out;
}

// The stop at x of a non-decreasing list of at least two stops: the first colour when the list
// starts past x (also when its first two stops coincide there), between the first stop past x
// and the one before it, else the last colour.
ShadingStop stop_at(const std::vector<ShadingStop>& e, float x) {
    if (e[0].offset > x) {
        ShadingStop first = e[0];
        first.offset = x;
        return first;
    }
    if (e[1].offset > x) return blend_at(e[0], e[1], x);
    for (std::size_t j = 2; j < e.size(); ++j)
        if (e[j].offset > x) return blend_at(e[j - 1], e[j], x);
    ShadingStop last = e.back();
    last.offset = x;
    return last;
}

bool has_offset(const std::vector<ShadingStop>& stops, float x) {
    for (const auto& s : stops)
        if (s.offset == x) return true;
    return false;
}

std::int64_t to_i32_saturating(float v) { return saturating_cast<std::int32_t>(v); }

}  // namespace

std::vector<ShadingStop> expand_repeating_gradient_stops(const std::vector<ShadingStop>& stops, float line_length,
                                                         const css::GradientRepeat& repeat) {
    if (stops.size() < 2 || std::holds_alternative<css::GradientRepeat::None>(repeat.value)) return stops;
    std::vector<ShadingStop> w = stops;
    float period = 0.0f;
    if (const auto* fraction = std::get_if<css::GradientRepeat::Fraction>(&repeat.value)) {
        period = fraction->period;
    } else {
        const auto& length = std::get<css::GradientRepeat::Length>(repeat.value);
        period = canvas::pt_to_f32(length.period) / std::fmax(line_length, kMinPeriod);
        for (auto& s : w) s.offset *= period;
    }
    if (!(period > kMinPeriod) || !std::isfinite(period)) return stops;

    const float first = w[0].offset;
    const std::int64_t k_first = to_i32_saturating(std::floor((0.0f - first) / period)) - 1;
    std::int64_t k_last = to_i32_saturating(std::ceil((1.0f - first) / period)) + 1;
    // A period far finer than anything visible would make the list huge: cut it at the cap.
    const auto repetitions_allowed = static_cast<std::int64_t>(kMaxExpandedGradientStops / w.size());
    if (k_last - k_first + 1 > repetitions_allowed) k_last = k_first + repetitions_allowed - 1;

    std::vector<ShadingStop> e;
    if (k_last >= k_first) e.reserve(static_cast<std::size_t>(k_last - k_first + 1) * w.size());
    for (std::int64_t k = k_first; k <= k_last; ++k) {
        const float shift = static_cast<float>(k) * period;
        for (const auto& s : w) {
            ShadingStop moved = s;
            moved.offset = s.offset + shift;
            e.push_back(moved);
        }
    }
    float running = -std::numeric_limits<float>::infinity();
    for (auto& s : e) {
        if (s.offset < running) s.offset = running;
        else running = s.offset;
    }
    if (e.size() < 2) return stops;

    std::vector<ShadingStop> out;
    out.reserve(e.size() + 2);
    if (!has_offset(e, 0.0f)) out.push_back(stop_at(e, 0.0f));
    for (const auto& s : e)
        if (s.offset >= 0.0f && s.offset <= 1.0f) out.push_back(s);
    if (!has_offset(e, 1.0f)) out.push_back(stop_at(e, 1.0f));
    if (out.size() < 2) return stops;
    return out;
}

std::vector<ShadingStop> normalize_gradient_stops(const std::vector<ShadingStop>& stops,
                                                  const std::optional<css::StopPositions>& stop_positions,
                                                  float line_length) {
    if (!stop_positions || stops.size() < 2 || stop_positions->size() != stops.size() ||
        !(line_length > kMinPeriod))
        return stops;
    const std::size_t n = stops.size();
    std::vector<float> offsets(n, 0.0f);
    std::vector<bool> placed(n, false);
    for (std::size_t k = 0; k < n; ++k) {
        if (const auto& p = (*stop_positions)[k]) {
            offsets[k] = canvas::pt_to_f32(p->length) / line_length + p->fraction;
            placed[k] = true;
        }
    }
    if (!placed[0]) offsets[0] = 0.0f, placed[0] = true;
    if (!placed[n - 1]) offsets[n - 1] = 1.0f, placed[n - 1] = true;
    float greatest = -std::numeric_limits<float>::infinity();
    for (std::size_t k = 0; k < n; ++k) {
        if (!placed[k]) continue;
        if (offsets[k] < greatest) offsets[k] = greatest;
        else greatest = offsets[k];
    }
    // Runs of auto stops spaced evenly between their placed neighbours.
    std::size_t p = 0;
    for (std::size_t k = 1; k < n; ++k) {
        if (!placed[k]) continue;
        for (std::size_t i = p + 1; i < k; ++i)
            offsets[i] = offsets[p] + (static_cast<float>(i - p) / static_cast<float>(k - p)) * (offsets[k] - offsets[p]);
        p = k;
    }
    std::vector<ShadingStop> s = stops;
    for (std::size_t k = 0; k < n; ++k) s[k].offset = offsets[k];

    std::vector<ShadingStop> out;
    out.reserve(n + 2);
    if (!has_offset(s, 0.0f)) out.push_back(stop_at(s, 0.0f));
    for (const auto& stop : s)
        if (stop.offset >= 0.0f && stop.offset <= 1.0f) out.push_back(stop);
    if (!has_offset(s, 1.0f)) out.push_back(stop_at(s, 1.0f));
    return out;
}

}  // namespace qm::paint
