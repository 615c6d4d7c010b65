#include "text/run_drawing.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "base/slot_placeholders.h"
#include "base/utf8.h"
#include "fonts/font_runs.h"
#include "fonts/font_text.h"
#include "fonts/text_width.h"
#include "text/font_resolution.h"
#include "text/glyph_run_recording.h"
#include "text/synthetic_style_run.h"
#include "text/text_measure.h"
#include "text/text_spacing.h"
#include "text/unicode_case.h"
#include "text/unicode_tables.h"

namespace qm::text {
namespace {

using canvas::Pt;

void record_string(canvas::Canvas& canvas, Pt x, Pt y, std::string text) {
    canvas::canvas_push_command(canvas, canvas::CanvasCommand(canvas::DrawString{x, y, std::move(text)}));
}

void draw_tabbed(canvas::Canvas& canvas, const Paragraph& paragraph, Pt x, Pt y, std::string_view text,
                 DrawDirection direction) {
    const Pt tab = resolve_tab_width(paragraph.style, measure_text_segment(paragraph, " "));
    const Pt min_distance = tab_stop_min_distance(measure_text_segment(paragraph, "0"));
    Pt pen = x;
    std::size_t start = 0;
    for (bool first = true;; first = false) {
        const std::size_t end = text.find('\t', start);
        const std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!first) {
            // A tab parts words as a space does: tagged text says so where the pen jumps.
            if (canvas.draws_word_spaces()) draw_runs_with_font_fallback(canvas, paragraph, pen, y, " ", DrawDirection::None);
            pen = next_tab_stop(x, pen, tab, min_distance);
        }
        if (!piece.empty()) {
            draw_runs_with_font_fallback(canvas, paragraph, pen, y, piece, direction);
            pen = canvas::pt_add(pen, measure_text_segment(paragraph, piece));
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

// Bytes [begin, end) of a text: a run of U+0020 spaces or of anything else.
struct SpaceSplitPiece {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool spaces = false;
};

std::vector<SpaceSplitPiece> split_at_spaces(std::string_view text) {
    std::vector<SpaceSplitPiece> pieces;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool space = text[at] == ' ';
        if (pieces.empty() || pieces.back().spaces != space) pieces.push_back({at, at, space});
        pieces.back().end = at + 1;
    }
    return pieces;
}

// Each word drawn with capitals for its lower-case letters reads back as written, in marked
// content of its own: the spaces stay outside, so that readers keep the words apart.
void draw_small_caps(canvas::Canvas& canvas, const Paragraph& paragraph, Pt x, Pt y, std::string_view text,
                     DrawDirection direction) {
    std::vector<std::string_view> words;
    for (const SpaceSplitPiece& piece : split_at_spaces(text))
        if (!piece.spaces) words.push_back(text.substr(piece.begin, piece.end - piece.begin));
    auto word = words.begin();
    bool in_word = false;
    bool marked = false;
    Pt pen = x;
    for (SmallCapsRun& run : small_caps_runs(text)) {
        const Paragraph piece =
            paragraph.derive_with_text(std::move(run.text), small_caps_run_style(paragraph.style, run.reduced), true);
        canvas::canvas_set_font_size(canvas, piece.style->font_size);
        const Pt drop = canvas::pt_sub(paragraph.style->font_size, piece.style->font_size);
        const std::string_view run_text = piece.text;
        const Pt run_width = measure_text_segment(piece, run_text);
        for (const SpaceSplitPiece& part : split_at_spaces(run_text)) {
            if (part.spaces && in_word) {
                if (marked) canvas::canvas_end_marked_content(canvas);
                marked = in_word = false;
                ++word;
            } else if (!part.spaces && !in_word && word != words.end()) {
                in_word = true;
                marked = has_lowercase(*word);
                if (marked) canvas::canvas_begin_actual_text(canvas, std::string(*word));
            }
            // Placed from the run's end, so that the run keeps the width it was measured with.
            const Pt at = part.begin == 0 ? pen
                                          : canvas::pt_sub(canvas::pt_add(pen, run_width),
                                                           measure_text_segment(piece, run_text.substr(part.begin)));
            draw_runs_with_font_fallback(canvas, piece, at, canvas::pt_add(y, drop),
                                         run_text.substr(part.begin, part.end - part.begin), direction);
        }
        pen = canvas::pt_add(pen, run_width);
    }
    if (marked) canvas::canvas_end_marked_content(canvas);
}

// One piece of a line drawn in one font: bytes [begin, end) of the text and the spacing after it.
struct FontPiece {
    std::size_t begin = 0;
    std::size_t end = 0;
    const std::string* font = nullptr;
    std::optional<std::uint32_t> face;  // where `font` leads in the registry
    Pt after;
};

// The font runs cut where spacing falls, in the text's order.
std::vector<FontPiece> font_pieces(const std::vector<fonts::FontRun>& runs, std::string_view text,
                                   const ParagraphStyle& s) {
    // Without spacing the whole text is the one piece, and no list is made for it.
    const bool has_spacing = s.letter_spacing != Pt{} || s.word_spacing != Pt{};
    const SpacedPiece whole{0, text.size(), Pt{}};
    const std::vector<SpacedPiece> cut =
        has_spacing ? spaced_pieces(text, s.letter_spacing, s.word_spacing) : std::vector<SpacedPiece>{};
    const std::span<const SpacedPiece> spaced = has_spacing ? std::span<const SpacedPiece>(cut)
                                                            : std::span<const SpacedPiece>(&whole, 1);
    std::vector<FontPiece> pieces;
    pieces.reserve(spaced.size() + runs.size());
    std::size_t run_begin = 0;
    auto piece = spaced.begin();
    for (const fonts::FontRun& run : runs) {
        const std::size_t run_end = run_begin + run.text.size();
        for (; piece != spaced.end() && piece->begin < run_end; ++piece) {
            const std::size_t begin = std::max(piece->begin, run_begin);
            const std::size_t end = std::min(piece->end, run_end);
            pieces.push_back({begin, end, run.font.get(), run.face, end == piece->end ? piece->after : Pt{}});
            if (piece->end > run_end) break;
        }
        run_begin = run_end;
    }
    return pieces;
}

// Text for a font that is not shaped: a right-to-left piece is reversed character by character
// (marks stay after their base) and mirrored, since no shaper will order it.
std::string visual_simple_text(std::string_view text, DrawDirection direction) {
    if (direction != DrawDirection::RightToLeft) return std::string(text);
    std::vector<std::string> clusters;
    fonts::for_each_char(text, [&](char32_t c, std::size_t at, std::size_t length) {
        if (!clusters.empty() && continues_cluster(c)) {
            clusters.back().append(text.substr(at, length));
            return;
        }
        std::string cluster;
        if (auto mirror = bidi_mirroring_glyph(c)) append_utf8(cluster, *mirror);
        else cluster.append(text.substr(at, length));
        clusters.push_back(std::move(cluster));
    });
    std::string out;
    out.reserve(text.size());
    for (auto it = clusters.rbegin(); it != clusters.rend(); ++it) out += *it;
    return out;
}

void draw_font_runs(canvas::Canvas& canvas, const Paragraph& paragraph, Pt x, Pt y, std::string_view text,
                    DrawDirection direction, const ResolvedFonts& resolved) {
    const fonts::FontRegistry& registry = *paragraph.font_registry;
    const ParagraphStyle& s = paragraph.style;
    const std::vector<fonts::FontRun> runs =
        fonts::split_text_into_font_runs(registry, *resolved.families, resolved.unicode_ranges, text,
                                         resolved.fallback_request);
    std::vector<FontPiece> pieces = font_pieces(runs, text, s);
    // Pieces go down in visual order; between two of them lies the spacing that follows the
    // first of the two in the text.
    const bool rtl = direction == DrawDirection::RightToLeft;
    if (rtl) {
        std::reverse(pieces.begin(), pieces.end());
        for (std::size_t i = 0; i < pieces.size(); ++i) pieces[i].after = i + 1 < pieces.size() ? pieces[i + 1].after : Pt{};
    }
    const bool kerning = s.kerning != 0;
    const bool ligatures = s.ligatures != 0;
    Pt pen = x;
    const std::string* current_font = nullptr;
    for (const FontPiece& piece : pieces) {
        const bool last = &piece == &pieces.back();
        const std::string& font = *piece.font;
        const std::string_view piece_text = text.substr(piece.begin, piece.end - piece.begin);
        if (current_font == nullptr || *current_font != font) {
            record_font_fallback_reason(canvas, registry, *s.font_name, font, *resolved.primary);
            canvas::canvas_set_font_name(canvas, font);
            current_font = &font;
        }
        const StringRunPainter painter = [&](canvas::Canvas& c, Pt px, Pt py, std::string_view t) {
            draw_text_run_styled(registry, c, s, font, px, py, std::string(t));
        };
        // Direction marks only steer the shaper of a registered face; no other font draws them.
        const std::string drawn = piece.face.has_value() ? mark_run_direction(piece_text, direction)
                                                         : visual_simple_text(piece_text, direction);
        record_glyph_run(registry, canvas, s, font, *resolved.primary, pen, y, drawn, painter);
        // Nothing is drawn after the last piece.
        if (last) break;
        pen = canvas::pt_add(pen, fonts::measure_face_text_width(registry, piece.face, font, s.font_size, piece_text,
                                                                 kerning, ligatures));
        pen = canvas::pt_add(pen, piece.after);
    }
}

}  // namespace

std::string mark_run_direction(std::string_view text, DrawDirection direction) {
    if (direction == DrawDirection::None) return std::string(text);
    std::string out;
    out.reserve(text.size() + 6);
    out.append(direction == DrawDirection::LeftToRight ? "\xE2\x80\xAD" : "\xE2\x80\xAE");
    out.append(text);
    out.append("\xE2\x80\xAC");
    return out;
}

void draw_runs_with_font_fallback(canvas::Canvas& canvas, const Paragraph& paragraph, Pt x, Pt y,
                                  std::string_view text, DrawDirection direction, const ResolvedFonts* resolved) {
    if (paragraph.style->color_transparent && canvas.text_rendering_mode() != kInvisibleText) {
        canvas::canvas_save_state(canvas);
        canvas::canvas_set_text_rendering_mode(canvas, kInvisibleText);
        draw_runs_with_font_fallback(canvas, paragraph, x, y, text, direction, resolved);
        canvas::canvas_restore_state(canvas);
        return;
    }
    if (std::optional<std::string> stripped = strip_soft_hyphens(text)) {
        draw_runs_with_font_fallback(canvas, paragraph, x, y, *stripped, direction, resolved);
        return;
    }
    if (text.find('\t') != std::string_view::npos) {
        draw_tabbed(canvas, paragraph, x, y, text, direction);
        return;
    }
    if (paragraph.style->small_caps != 0 && has_lowercase(text)) {
        draw_small_caps(canvas, paragraph, x, y, text, direction);
        return;
    }
    if (paragraph.font_registry == nullptr) {
        const ParagraphStyle& s = paragraph.style;
        const fonts::SharedName name = resolve_font_variant_name(nullptr, s.font_name, s.font_weight, s.font_style);
        canvas::canvas_set_font_name(canvas, *name);
        record_string(canvas, x, y, mark_run_direction(text, direction));
        return;
    }
    if (resolved != nullptr) {
        draw_font_runs(canvas, paragraph, x, y, text, direction, *resolved);
        return;
    }
    draw_font_runs(canvas, paragraph, x, y, text, direction,
                   resolve_text_style_fonts(*paragraph.font_registry, paragraph.style));
}

void draw_text_run_styled(const fonts::FontRegistry& registry, canvas::Canvas& canvas, const ParagraphStyle& s,
                          std::string_view font_name, Pt x, Pt y, std::string text) {
    canvas::canvas_set_font_name(canvas, font_name);
    canvas::canvas_set_font_size(canvas, s.font_size);
    if (s.kerning == 0 || s.ligatures == 0)
        text = fonts::prefix_shaping_feature_markers(text, s.kerning != 0, s.ligatures != 0);

    const fonts::FontFaceEntry* face = fonts::font_registry_lookup(registry, font_name);
    const bool synthesis = s.font_synthesis_weight == 1;
    // Invisible text needs no emboldening, which would paint glyph outlines.
    const bool bold = synthesis && !s.color_transparent && !s.no_synthetic_bold && s.font_weight >= 700 && face != nullptr &&
                      face->metrics.weight_class < 700;
    float skew = 0.0f;
    if (synthesis && !s.no_synthetic_italic && face != nullptr && face->metrics.italic_angle == 0) {
        if (s.font_style.kind == css::FontStyle::Kind::Italic) {
            skew = 0.25f;
        } else if (s.font_style.kind == css::FontStyle::Kind::Oblique) {
            const float degrees = std::clamp(static_cast<float>(s.font_style.oblique_angle) / 100.0f, -89.0f, 89.0f);
            skew = std::tan(degrees * 3.14159265358979323846f / 180.0f);
        }
    }
    if (bold) {
        const float product = canvas::pt_to_f32(s.font_size) * 0.03125f;
        const Pt quarter = canvas::pt_from_milli(250);
        const Pt stroke = std::isfinite(product) ? pt_max(canvas::pt_from_f32(product), quarter) : quarter;
        // CSS text is emboldened glyph by glyph, with the text drawn again invisibly on top so it
        // stays searchable; slot placeholders stay plain strings for binding.
        if (s.css_derived && find_slot_placeholders(text).empty() &&
            draw_synthetic_style_run(registry, canvas, skew, s.font_size, s.stroke_small_text, font_name, x, y, text,
                                     stroke)) {
            canvas::canvas_save_state(canvas);
            canvas::canvas_set_text_rendering_mode(canvas, kInvisibleText);
            if (skew != 0.0f) canvas::canvas_draw_string_transformed(canvas, x, y, std::move(text), skew);
            else record_string(canvas, x, y, std::move(text));
            canvas::canvas_restore_state(canvas);
            return;
        }
        if (skew != 0.0f) canvas::canvas_draw_string_transformed_synthetic_bold(canvas, x, y, std::move(text), skew, stroke);
        else canvas::canvas_draw_string_synthetic_bold(canvas, x, y, std::move(text), stroke);
        return;
    }
    if (skew != 0.0f) {
        canvas::canvas_draw_string_transformed(canvas, x, y, std::move(text), skew);
        return;
    }
    record_string(canvas, x, y, std::move(text));
}

}  // namespace qm::text
