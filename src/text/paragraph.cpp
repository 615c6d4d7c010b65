#include "text/paragraph.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

namespace qm::text {

Paragraph Paragraph::from_text(std::string text, ParagraphStyle style) {
    Paragraph p;
    p.text = std::move(text);
    p.style = std::move(style);
    return p;
}

Paragraph Paragraph::derive_with_text(SharedText new_text, SharedPart<ParagraphStyle> new_style,
                                      bool continuation) const {
    Paragraph copy;
    copy.text = std::move(new_text);
    copy.style = std::move(new_style);
    copy.font_registry = font_registry;
    copy.is_continuation = continuation;
    copy.no_wrap = no_wrap;
    copy.preserve_spaces = preserve_spaces;
    copy.break_spaces = break_spaces;
    copy.decoration_offset = decoration_offset;
    return copy;
}

Paragraph Paragraph::continuation_from(std::size_t source_start, std::uint8_t break_kind) const {
    const std::size_t start = std::min(source_start, text.size());
    Paragraph rest = derive_with_text(text.from(start), style, true);
    std::vector<std::uint8_t> kinds{break_kind};
    // Only a paragraph of several pieces has kinds to hand on, and counting the pieces before
    // the cut reads the whole text before it.
    if (piece_break_kinds && piece_break_kinds->size() > 1) {
        const auto pieces_before = static_cast<std::size_t>(std::count(text.begin(), text.begin() + start, '\n'));
        for (std::size_t p = pieces_before + 1; p < piece_break_kinds->size(); ++p) kinds.push_back((*piece_break_kinds)[p]);
    }
    rest.piece_break_kinds = std::move(kinds);
    rest.word_break_after = word_break_after;
    return rest;
}

Paragraph Paragraph::with_font_registry(std::shared_ptr<const fonts::FontRegistry> registry) && {
    font_registry = std::move(registry);
    return std::move(*this);
}

bool Paragraph::first_line_style_in_force() const {
    return first_line_style != nullptr && !initial_letter.has_value() &&
           style->writing_mode == style::WritingMode::HorizontalTb;
}

const ParagraphStyle& Paragraph::line_style(std::size_t index) const {
    return index == 0 && first_line_style_in_force() ? first_line_style->style : *style;
}

bool Paragraph::breaks_into_line_pieces() const { return !no_wrap && !first_line_style_in_force(); }

namespace {

// The lines line pieces are cut from: those of layout_lines_after with a first width, else the
// lines at width in a mode that gives pieces; null in another mode.
SharedLines piece_lines(const Paragraph& paragraph, std::optional<canvas::Pt> first_width, canvas::Pt width) {
    if (first_width) {
        std::optional<ParagraphLines> fitted = paragraph.layout_lines_after(*first_width, width);
        return fitted ? std::make_shared<const ParagraphLines>(std::move(*fitted)) : nullptr;
    }
    return paragraph.breaks_into_line_pieces() ? paragraph.layout_lines(width) : nullptr;
}

// Kept spaces that end a wrapping line hang past its end: its piece leaves them out, so that
// they take no room where the piece's line is aligned. Spaces that wrap like any character stay.
std::string piece_text(const Paragraph& paragraph, const ParagraphLines& lines, std::size_t index) {
    std::string_view text = lines[index].text;
    const bool wraps = index + 1 < lines.size() && lines[index + 1].after_forced_break == 0;
    if (!paragraph.preserve_spaces || paragraph.break_spaces || !wraps) return std::string(text);
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string(text) : std::string(text.substr(0, end + 1));
}

}  // namespace

LinePiecesEntry Paragraph::line_pieces_entry(std::optional<canvas::Pt> first_width, canvas::Pt width) const {
    const LinePiecesKey key{first_width ? std::optional<std::int64_t>(canvas::pt_to_milli(*first_width)) : std::nullopt,
                            canvas::pt_to_milli(width)};
    std::optional<std::optional<LinePiecesEntry>> hit = caches->pieces.with_entries(
        [&](auto& entries) -> std::optional<LinePiecesEntry> {
            const LinePiecesEntry* found = entries.find(key);
            return found ? std::optional<LinePiecesEntry>(*found) : std::nullopt;
        });
    if (hit && *hit) return **hit;

    LinePiecesEntry entry{nullptr, piece_lines(*this, first_width, width)};
    const ParagraphLines* lines = entry.lines.get();
    if (lines != nullptr && lines->size() > 1) {
        std::vector<Paragraph> out;
        out.reserve(lines->size());
        for (std::size_t i = 0; i < lines->size(); ++i) {
            const ParagraphLine& line = (*lines)[i];
            Paragraph& piece =
                out.emplace_back(derive_with_text(piece_text(*this, *lines, i), style, is_continuation || i > 0));
            piece.piece_break_kinds = std::vector<std::uint8_t>{line.break_kind};
            piece.word_break_after = i + 1 < lines->size()
                                         ? starts_after_word_break(text, lines->front(), (*lines)[i + 1])
                                         : word_break_after;
        }
        entry.pieces = std::make_shared<const std::vector<Paragraph>>(std::move(out));
    }
    caches->pieces.with_entries([&](auto& entries) {
        entries.insert(key, entry);
        return true;
    });
    return entry;
}

SharedLinePieces Paragraph::line_pieces(std::optional<canvas::Pt> first_width, canvas::Pt width) const {
    return line_pieces_entry(first_width, width).pieces;
}

std::optional<Paragraph> Paragraph::piece_continuation(std::optional<canvas::Pt> first_width, canvas::Pt width,
                                                      std::size_t index) const {
    const SharedLines lines = line_pieces_entry(first_width, width).lines;
    if (lines == nullptr || lines->size() < 2 || index >= lines->size()) return std::nullopt;
    return continuation_from((*lines)[index].source_start, (*lines)[index].break_kind);
}

std::vector<std::string> Paragraph::line_texts(canvas::Pt width) const {
    const SharedLines lines = layout_lines(width);
    std::vector<std::string> out;
    out.reserve(lines->size());
    for (const ParagraphLine& line : *lines) out.push_back(line.text);
    return out;
}

}  // namespace qm::text
