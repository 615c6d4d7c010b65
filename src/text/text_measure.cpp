#include "text/text_measure.h"

#include <utility>

#include "fonts/font_runs.h"
#include "fonts/font_text.h"
#include "fonts/text_width.h"
#include "text/font_resolution.h"
#include "text/text_spacing.h"
#include "text/unicode_case.h"
#include "trace/event_log.h"

namespace qm::text {
namespace {

using canvas::Pt;

void count_width_lookup(bool hit) {
    trace::PerfContext::log_counts("layout.text.width", {trace::CountPair{hit ? "cache_hit" : "cache_miss", 1}});
}

Pt small_caps_width(const Paragraph& paragraph, std::string_view text) {
    Pt width{};
    for (SmallCapsRun& run : small_caps_runs(text)) {
        const Paragraph piece = paragraph.derive_with_text(std::move(run.text),
                                                           small_caps_run_style(paragraph.style, run.reduced), true);
        width = canvas::pt_add(width, measure_text_segment(piece, piece.text));
    }
    return width;
}

Pt tabbed_width(const Paragraph& paragraph, std::string_view text) {
    const Pt tab = resolve_tab_width(paragraph.style, measure_text_segment(paragraph, " "));
    const Pt min_distance = tab_stop_min_distance(measure_text_segment(paragraph, "0"));
    Pt x{};
    std::size_t start = 0;
    for (bool first = true;; first = false) {
        const std::size_t end = text.find('\t', start);
        const std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!first) x = next_tab_stop(Pt{}, pt_max(x, Pt{}), tab, min_distance);
        if (!piece.empty()) x = canvas::pt_add(x, measure_text_segment(paragraph, piece));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return pt_max(x, Pt{});
}

}  // namespace

Pt measure_style_glyph_width(const fonts::FontRegistry* registry, const ParagraphStyle& s, std::string_view text) {
    if (registry == nullptr) return fonts::unregistered_text_width(*primary_font_name(nullptr, s), s.font_size, text);
    // Measured in the font runs the text is drawn in, also without fallback families: a
    // character the primary lacks is drawn from another registered face.
    const ResolvedFonts resolved = resolve_text_style_fonts(*registry, s);
    return fonts::measure_text_width_with_fallback_list(*registry, *resolved.families, resolved.unicode_ranges,
                                                        s.font_size, text, s.kerning != 0, s.ligatures != 0,
                                                        resolved.fallback_request);
}

Pt measure_styled_text(const fonts::FontRegistry* registry, const ParagraphStyle& s, std::string_view text) {
    if (s.small_caps != 0 && has_lowercase(text)) {
        Pt width{};
        for (const SmallCapsRun& run : small_caps_runs(text))
            width = canvas::pt_add(width, measure_styled_text(registry, small_caps_run_style(s, run.reduced), run.text));
        return width;
    }
    return apply_text_spacing(measure_style_glyph_width(registry, s, text), s.letter_spacing, s.word_spacing, text);
}

std::vector<SmallCapsRun> small_caps_runs(std::string_view text) {
    std::vector<SmallCapsRun> runs;
    fonts::for_each_char(text, [&](char32_t c, std::size_t at, std::size_t length) {
        const bool lower = is_lowercase(c);
        if (runs.empty() || runs.back().reduced != lower) runs.push_back(SmallCapsRun{{}, lower});
        if (lower) append_upper_case(runs.back().text, c);
        else runs.back().text.append(text.substr(at, length));
    });
    return runs;
}

Pt reduced_small_caps_size(Pt font_size) {
    return canvas::pt_snap_to_css_pixel(canvas::pt_mul_div(font_size, 7, 10));
}

ParagraphStyle small_caps_run_style(const ParagraphStyle& style, bool reduced) {
    ParagraphStyle copy = style;
    copy.small_caps = 0;
    if (reduced) copy.font_size = reduced_small_caps_size(style.font_size);
    return copy;
}

Pt measure_text_segment(const Paragraph& paragraph, std::string_view text) {
    if (std::optional<std::string> stripped = strip_soft_hyphens(text)) return measure_text_segment(paragraph, *stripped);

    const std::optional<std::optional<Pt>> cached = paragraph.caches->widths.with_entries(
        [&](TextWidthEntries& entries) -> std::optional<Pt> {
            std::optional<Pt> hit = text_width_cache_find(entries, text);
            if (hit) count_width_lookup(true);
            return hit;
        });
    if (cached.has_value() && cached->has_value()) return **cached;

    Pt width{};
    if (paragraph.style->small_caps != 0 && has_lowercase(text)) {
        width = small_caps_width(paragraph, text);
    } else if (text.find('\t') != std::string_view::npos) {
        width = tabbed_width(paragraph, text);
    } else {
        width = measure_styled_text(paragraph.font_registry.get(), paragraph.style, text);
    }

    paragraph.caches->widths.with_entries([&](TextWidthEntries& entries) {
        text_width_cache_insert(entries, text, width);
        return true;
    });
    count_width_lookup(false);
    return width;
}

}  // namespace qm::text
