#include "text/underline_skip_ink.h"

#include <algorithm>

#include "fonts/font_text.h"
#include "text/glyph_run_recording.h"
#include "text/synthetic_style_run.h"

namespace qm::text {
namespace {

using canvas::Pt;
using canvas::pt_add;
using canvas::pt_from_milli;
using canvas::pt_sub;

constexpr std::int64_t kBandInsetMilli = 375;
constexpr std::int64_t kMaxGapWideningMilli = 9750;
constexpr std::int64_t kOuterClipMarginMilli = 72000;

struct Piece {
    std::string_view text;
    bool single_char = false;
    char32_t c = 0;
};

std::vector<Piece> pieces_of(std::string_view run, bool whole) {
    std::vector<Piece> out;
    if (whole) {
        out.push_back({run, false, 0});
        return out;
    }
    fonts::for_each_char(run, [&](char32_t c, std::size_t at, std::size_t length) {
        out.push_back({run.substr(at, length), true, c});
    });
    return out;
}

std::vector<DecorationGap> widen_and_merge(std::vector<DecorationGap> raw, Pt t_ul, Pt width) {
    const Pt pad = canvas::pt_min(t_ul, pt_from_milli(kMaxGapWideningMilli));
    std::vector<DecorationGap> kept;
    for (const DecorationGap& g : raw) {
        const DecorationGap w{canvas::pt_max(pt_sub(g.start, pad), Pt{}), canvas::pt_min(pt_add(g.end, pad), width)};
        if (w.start < w.end) kept.push_back(w);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const DecorationGap& a, const DecorationGap& b) {
        return canvas::pt_to_milli(a.start) < canvas::pt_to_milli(b.start);
    });
    std::vector<DecorationGap> merged;
    for (const DecorationGap& g : kept) {
        if (!merged.empty() && g.start <= merged.back().end) merged.back().end = canvas::pt_max(merged.back().end, g.end);
        else merged.push_back(g);
    }
    return merged;
}

}  // namespace

std::vector<DecorationGap> measure_underline_ink_gaps(const fonts::FontRegistry* registry, const ParagraphStyle& style,
                                                      const ResolvedFonts& fonts, std::optional<std::string_view> text,
                                                      Pt width, Pt c_ul, Pt t_ul) {
    const Pt h = canvas::pt_from_f32(canvas::pt_to_f32(t_ul) * 0.5f);
    const Pt band_top = pt_add(pt_sub(c_ul, h), pt_from_milli(kBandInsetMilli));
    const Pt band_bottom = pt_sub(pt_add(c_ul, h), pt_from_milli(kBandInsetMilli));
    if (!text || text->empty() || !registry || t_ul <= Pt{} || !(band_top < band_bottom) ||
        style.text_decoration_skip_ink == style::TextDecorationSkipInk::None ||
        style.writing_mode != style::WritingMode::HorizontalTb || !fonts.families)
        return {};
    const bool any_ranges = std::any_of(fonts.unicode_ranges.begin(), fonts.unicode_ranges.end(),
                                        [](const fonts::SharedRanges& r) { return r != nullptr; });
    const auto runs = fonts::split_text_into_font_runs(*registry, *fonts.families,
                                                       any_ranges ? fonts.unicode_ranges : std::vector<fonts::SharedRanges>{}, *text,
                                                       fonts.fallback_request);
    const bool skip_all = style.text_decoration_skip_ink == style::TextDecorationSkipInk::All;
    const bool kerning = style.kerning != 0, ligatures = style.ligatures != 0;
    const bool spaced = style.letter_spacing != Pt{} || style.word_spacing != Pt{};
    const std::size_t text_end = text->size();
    std::size_t consumed = 0;
    Pt pen{};
    std::vector<DecorationGap> raw;
    for (const fonts::FontRun& run : runs) {
        const fonts::FontFaceEntry* face = run.face ? &registry->faces[*run.face] : nullptr;
        const Pt stroke = synthetic_bold_stroke(style, face);
        const float skew = synthetic_skew(style, face);
        bool has_east_asian = false;
        fonts::for_each_char(run.text, [&](char32_t c, std::size_t, std::size_t) { has_east_asian = has_east_asian || east_asian_char(c); });
        const bool whole = !spaced && (skip_all || !has_east_asian);
        for (const Piece& piece : pieces_of(run.text, whole)) {
            const bool ink = skip_all || !piece.single_char || !east_asian_char(piece.c);
            if (ink) {
                if (auto glyphs = fonts::shape_run_with_font(*registry, *run.font, piece.text, kerning, ligatures))
                    position_decoration_gaps(raw, *glyphs, skew, style.font_size, pen, band_top, band_bottom, stroke);
            }
            pen = pt_add(pen, fonts::measure_face_text_width(*registry, run.face, *run.font, style.font_size, piece.text,
                                                             kerning, ligatures));
            consumed += piece.text.size();
            if (piece.single_char && consumed < text_end) {
                pen = pt_add(pen, style.letter_spacing);
                if (piece.c == U' ') pen = pt_add(pen, style.word_spacing);
            }
        }
    }
    return widen_and_merge(std::move(raw), t_ul, width);
}

void clip_underline_gaps(canvas::Canvas& canvas, Pt x, Pt y_ul, Pt width, Pt h, const std::vector<DecorationGap>& gaps) {
    const Pt margin = pt_from_milli(kOuterClipMarginMilli);
    canvas::canvas_quad_path(canvas, pt_sub(x, margin), pt_sub(y_ul, margin), pt_add(width, pt_add(margin, margin)),
                             pt_add(margin, margin));
    const Pt inset = pt_from_milli(kBandInsetMilli);
    for (const DecorationGap& g : gaps) {
        canvas::canvas_quad_path(canvas, pt_add(x, g.start), pt_sub(pt_sub(y_ul, h), inset), pt_sub(g.end, g.start),
                                 pt_add(pt_add(h, h), pt_add(inset, inset)));
    }
    canvas::canvas_clip_path(canvas, true);
}

}  // namespace qm::text
