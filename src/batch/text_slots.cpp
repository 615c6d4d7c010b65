#include "batch/text_slots.h"

#include <algorithm>
#include <array>
#include <memory>

#include "base/utf8.h"
#include "batch/compiled_text_encoding.h"
#include "fonts/glyph_query.h"
#include "fonts/text_width.h"

namespace qm::batch {

namespace {

constexpr std::int64_t kWidthToleranceMilli = 10;
constexpr std::int64_t kTightLineMilli = 500;

// Characters a fresh render would not draw as the same text in the same font: controls and
// invisible breaks, bidirectional marks and right-to-left scripts (a render reorders them).
bool changes_layout(char32_t c) {
    return c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f' || c == U'\u00AD' || c == U'\u200B' ||
           c == U'\u061C' || c == U'\u200E' || c == U'\u200F' || (c >= U'\u202A' && c <= U'\u202E') ||
           (c >= U'\u2066' && c <= U'\u2069') || (c >= U'\u0590' && c <= U'\u08FF') ||
           (c >= U'\uFB1D' && c <= U'\uFDFF') || (c >= U'\uFE70' && c <= U'\uFEFF') ||
           (c >= U'\U00010800' && c <= U'\U00010FFF') || (c >= U'\U0001E800' && c <= U'\U0001EFFF');
}

bool font_covers_char(const fonts::FontRegistry& registry, const TextPatch& patch, char32_t c) {
    if (patch.face_index) return fonts::face_entry_covers_char(registry.faces[*patch.face_index], c);
    return patch.winansi_standard && fonts::winansi_covers_char(c);
}

bool slot_covers_char(const fonts::FontRegistry& registry, const TextPatch& patch, char32_t c) {
    if (c < 128) return ((patch.ascii_covered[c / 64] >> (c % 64)) & 1) != 0;
    return font_covers_char(registry, patch, c);
}

// Whether the text draws as itself in the patch's font: every character covered, nothing a fresh
// render would break, reorder or collapse (two spaces in a row).
bool draws_verbatim(std::string_view text, const fonts::FontRegistry& registry, const TextPatch& patch) {
    std::size_t at = 0;
    bool leading = true;
    char32_t previous = 0;
    while (at < text.size()) {
        const std::optional<DecodedCodePoint> decoded = decode_utf8_at(text, at);
        if (!decoded) return false;
        at += decoded->length;
        const char32_t c = decoded->code_point;
        // The shaping-feature markers a painter puts first.
        if (leading && (c == U'\U000F0000' || c == U'\U000F0001')) continue;
        leading = false;
        if (changes_layout(c) || (c == U' ' && previous == U' ')) return false;
        if (!slot_covers_char(registry, patch, c)) return false;
        previous = c;
    }
    return true;
}

// The width measure_text_width gives, without finding the face again.
canvas::Pt slot_text_width(const fonts::FontRegistry& registry, const TextPatch& patch, std::string_view text) {
    if (patch.face_index)
        if (auto width = fonts::measure_text_width_by_face_index(registry, *patch.face_index, patch.font_size, text))
            return *width;
    return fonts::measure_text_width(registry, patch.font_name, patch.font_size, text);
}

std::int64_t milli(canvas::Pt p) { return canvas::pt_to_milli(p); }

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

// The case shapes a CSS text transform gives a text: all upper case, all lower case, or every
// word starting with a capital.
std::array<bool, 3> case_shapes(std::string_view text) {
    bool upper = false, lower = false, capitalised = true, word_start = true;
    for (const char c : text) {
        upper = upper || is_upper(c);
        lower = lower || is_lower(c);
        if (word_start && is_lower(c)) capitalised = false;
        word_start = c == ' ';
    }
    return {upper && !lower, lower && !upper, capitalised && (upper || lower)};
}

// A value drawn in a shape a transform may have given it keeps being replaced only by values of
// that shape: the drawn prototype cannot tell "JOHN" typed from "john" upper-cased by its style.
bool keeps_case_shape(std::string_view drawn, std::string_view value) {
    const std::array<bool, 3> before = case_shapes(drawn), after = case_shapes(value);
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] && !after[i]) return false;
    return true;
}

}  // namespace

std::array<std::uint64_t, 2> slot_ascii_coverage(const fonts::FontRegistry& registry, const TextPatch& patch) {
    std::array<std::uint64_t, 2> covered{};
    for (char32_t c = 0; c < 128; ++c)
        if (font_covers_char(registry, patch, c)) covered[c / 64] |= std::uint64_t{1} << (c % 64);
    return covered;
}

canvas::Pt compiled_text_width(canvas::Pt base, canvas::Pt letter_spacing, canvas::Pt word_spacing,
                               std::string_view text) {
    // Most lines have no spacing to add: the characters need not be counted.
    if (letter_spacing == canvas::Pt{} && word_spacing == canvas::Pt{}) return canvas::pt_max(base, canvas::Pt{});
    std::int64_t characters = 0, spaces = 0;
    for (std::size_t at = 0; at < text.size(); at += decode_utf8_lossy_at(text, at).length) {
        ++characters;
        if (text[at] == ' ') ++spaces;
    }
    canvas::Pt width = base;
    if (characters >= 2) width = canvas::pt_add(width, canvas::pt_mul_int(letter_spacing, characters - 1));
    width = canvas::pt_add(width, canvas::pt_mul_int(word_spacing, spaces));
    return canvas::pt_max(width, canvas::Pt{});
}

canvas::Pt patched_line_width(const TextConstraint& constraint, canvas::Pt old_width, canvas::Pt width,
                              std::string_view old_text, std::string_view text) {
    const auto spaced = [&](canvas::Pt base, std::string_view t) {
        return compiled_text_width(base, constraint.letter_spacing, constraint.word_spacing, t);
    };
    return canvas::pt_add(canvas::pt_sub(constraint.line_width, spaced(old_width, old_text)), spaced(width, text));
}

canvas::Pt patched_text_x(const TextConstraint& constraint, canvas::Pt line) {
    const canvas::Pt used =
        canvas::pt_max(canvas::Pt{}, canvas::pt_sub(canvas::pt_add(constraint.aux_length, line), constraint.line_width));
    const std::int64_t slack = std::max<std::int64_t>(0, milli(constraint.box_width) - milli(used));
    std::int64_t x = milli(constraint.line_x);
    if (constraint.align == 'r') x += slack;
    if (constraint.align == 'c') x += (slack + 1) / 2;
    return canvas::pt_from_milli(x);
}

std::optional<PageOverrides> compile_text_slots(const CompiledFlowProgram& program, const ValueList& values,
                                                const fonts::FontRegistry& registry) {
    if (values.size() != program.values.size()) return std::nullopt;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (program.value_patched[i] == 0 && *values[i] != *program.values[i]) return std::nullopt;
    PageOverrides pages(program.document->pages.size());
    // Each page's list is sized once, from the run of patches on its page (they come in page
    // order): a record has as many overrides per page as its program has patches there.
    for (std::size_t first = 0, end = 0; first < program.patches.size(); first = end) {
        const std::uint32_t page = program.patches[first].page_index;
        while (end < program.patches.size() && program.patches[end].page_index == page) ++end;
        pages[page].reserve(pages[page].size() + (end - first));
    }
    // The record's texts and shows share one allocation: a record's overrides are let go of
    // together. It holds room for one of each per patch, so that none moves once pointed to.
    struct RecordTexts {
        std::vector<std::string> texts;
        std::vector<pdf::PdfShow> shows;
    };
    const auto made = std::make_shared<RecordTexts>();
    made->texts.reserve(program.patches.size());
    made->shows.reserve(program.patches.size());
    for (const TextPatch& patch : program.patches) {
        std::size_t length = patch.text.size();
        for (const ValueSpan& span : patch.spans) {
            const std::string& value = *values[span.value_indices.front()];
            for (std::uint32_t index : span.value_indices)
                if (*values[index] != value) return std::nullopt;
            const std::string_view drawn(patch.text.data() + span.start, span.end - span.start);
            if (value != drawn && !keeps_case_shape(drawn, value)) return std::nullopt;
            length = length - drawn.size() + value.size();
        }
        std::string& text = made->texts.emplace_back();
        text.reserve(length);
        std::size_t at = 0;
        for (const ValueSpan& span : patch.spans) {
            text.append(patch.text, at, span.start - at);
            text += *values[span.value_indices.front()];
            at = span.end;
        }
        text.append(patch.text, at);
        pdf::CompiledTextOverride entry;
        entry.x = patch.x;
        if (text == patch.text) {
            entry.encoded_show = patch.encoded;
        } else {
            if (!draws_verbatim(text, registry, patch)) return std::nullopt;
            const canvas::Pt width = slot_text_width(registry, patch, text);
            if (width != patch.width) {
                if (patch.width_locked) return std::nullopt;
                const TextConstraint& c = *patch.constraint;
                const canvas::Pt line = patched_line_width(c, patch.width, width, patch.text, text);
                if (milli(line) > milli(c.available_width) + kWidthToleranceMilli) return std::nullopt;
                if (milli(c.available_width) - milli(c.line_width) < kTightLineMilli) return std::nullopt;
                entry.x = patched_text_x(c, line);
            }
            // The prototype's show is shared by every worker: it is copied only when it is kept.
            if (!program.shaped_text) {
                entry.encoded_show = patch.encoded;
            } else {
                std::optional<pdf::PdfShow> show;
                if (patch.table_encoding) show = table_show(*patch.table_encoding, text);
                if (!show) show = shaped_show_parts(registry, patch, text);
                if (show) {
                    pdf::PdfShow& kept = made->shows.emplace_back(std::move(*show));
                    entry.encoded_show = pdf::EncodedShow{std::shared_ptr<const std::string>(made, &kept.tj),
                                                          std::shared_ptr<const pdf::GlyphTextList>(made, &kept.glyph_texts)};
                }
            }
        }
        entry.command_index = patch.command_index;
        entry.transformed = patch.transformed;
        entry.count = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), UINT32_MAX));
        entry.text = std::shared_ptr<const std::string>(made, &text);
        pages[patch.page_index].push_back(std::move(entry));
    }
    return pages;
}

}  // namespace qm::batch
