// Paragraph::layout_lines: a paragraph's text broken into lines for one width, in one of three
// modes chosen from the white-space switches (lines only at line feeds; preserved spaces, broken
// character by character; collapsed white space, broken between words), with indents, the
// room of an initial letter, hyphenation, character breaks and a line clamp.
//
// A ::first-line style sets line 0 in its own style and text-transform; the lines after it
// continue in the source text from the character where line 0 ended, so nothing of the text
// is lost or re-spaced, and the line clamp counts all lines together.

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/keyword_text.h"
#include "css/value_length.h"
#include "fonts/font_text.h"
#include "text/layout_timer.h"
#include "text/paragraph.h"
#include "text/text_measure.h"
#include "text/word_breaking.h"
#include "trace/event_log.h"

namespace qm::text {
namespace {

using canvas::Pt;

const Pt kOnePt = canvas::pt_from_milli(1000);

struct PendingLine {
    std::string text;
    std::uint8_t after_forced_break = 0;
    // The width the line was fitted by, its pieces measured one by one.
    Pt fitted_width;
    // Where the line starts in the paragraph's text.
    std::size_t source_start = 0;
};

// Per-call widths of one measuring paragraph: words and single characters.
class WidthMemo {
public:
    explicit WidthMemo(const Paragraph& paragraph) : paragraph_(paragraph) { ascii_.fill(Pt::from_raw(-1)); }

    const Paragraph& paragraph() const { return paragraph_; }
    Pt measure(std::string_view text) const { return measure_text_segment(paragraph_, text); }

    Pt word(std::string_view text) {
        auto [it, inserted] = words_.try_emplace(text, Pt{});
        if (inserted) it->second = measure(text);
        return it->second;
    }

    Pt character(char32_t c, std::string_view bytes) {
        if (c < 128) {
            Pt& slot = ascii_[c];
            if (slot.raw() < 0) slot = measure(bytes);
            return slot;
        }
        auto [it, inserted] = others_.try_emplace(c, Pt{});
        if (inserted) it->second = measure(bytes);
        return it->second;
    }

    Pt space() {
        if (!space_) space_ = measure(" ");
        return *space_;
    }

private:
    const Paragraph& paragraph_;
    std::unordered_map<std::string_view, Pt> words_;
    std::array<Pt, 128> ascii_{};
    std::unordered_map<char32_t, Pt> others_;
    std::optional<Pt> space_;
};

// The pieces of the text between line feeds; a trailing line feed gives a last empty piece.
std::vector<std::string_view> split_pieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', start)) {
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

class LineBreaker {
public:
    // `first_line` measures line 0 when a ::first-line style is in force; `first_text` is the
    // paragraph's text in its text-transform, when it has one.
    LineBreaker(const Paragraph& paragraph, Pt width, Pt indent, const Paragraph* first_line,
                const TransformedText* first_text, std::optional<Pt> first_width = std::nullopt)
        : paragraph_(paragraph),
          width_(width),
          first_width_(first_width),
          indent_(indent),
          may_break_inside_(may_break_inside_words(paragraph.style)),
          breaks_between_letters_(breaks_between_letters(paragraph.style)),
          rest_memo_(paragraph),
          first_memo_(first_line != nullptr ? std::make_unique<WidthMemo>(*first_line) : nullptr),
          first_text_(first_text) {}

    ParagraphLines run() {
        const std::vector<std::string_view> pieces = split_pieces(paragraph_.text);
        if (paragraph_.no_wrap) {
            no_wrap_lines(pieces);  // the clamp does not apply
        } else {
            for (std::size_t p = 0; p < pieces.size() && !first_word_missed_; ++p) {
                start_piece(p);
                if (paragraph_.preserve_spaces) preserved_piece(pieces[p]);
                else word_piece(pieces[p]);
            }
            clamp_lines();
        }
        if (lines_.empty()) lines_.push_back(PendingLine{});
        return finish();
    }

    // With a first width: its first word did not fit line 0 whole, and nothing was laid out.
    bool first_word_missed() const { return first_word_missed_; }

private:
    std::size_t index() const { return lines_.size(); }
    WidthMemo& memo_for(std::size_t line) { return line == 0 && first_memo_ ? *first_memo_ : rest_memo_; }
    WidthMemo& memo() { return memo_for(index()); }
    bool on_first_line() const { return index() == 0 && first_memo_ != nullptr; }

    // Where a piece of the paragraph's text starts in it (every piece, word and character the
    // breaker handles is a view into it).
    std::size_t source_offset(std::string_view view) const {
        return static_cast<std::size_t>(view.data() - paragraph_.text.data());
    }
    // A piece of the source as line `line` shows it: line 0 in the first line's text-transform.
    std::string_view shown(std::string_view source, std::size_t line) const {
        if (line != 0 || first_text_ == nullptr) return source;
        const std::size_t at = source_offset(source);
        return first_text_->slice(at, at + source.size());
    }
    // The bytes of `source` that its shown form up to `shown_bytes` covers on line 0, never
    // none: a cut inside the mapping of one character (the second S of ß) moves back before
    // it, or past it when it is the first.
    std::size_t source_bytes_shown(std::string_view source, std::size_t shown_bytes) const {
        if (first_text_ == nullptr) return shown_bytes;
        const std::size_t at = source_offset(source);
        std::size_t end = first_text_->source_boundary_at_or_before(first_text_->target_of(at) + shown_bytes);
        if (end <= at) end = first_text_->next_source_boundary(at);
        return std::min(end, at + source.size()) - at;
    }

    std::uint8_t break_kind(std::size_t line) const {
        return line < kinds_.size() && kinds_[line] ? *kinds_[line] : std::uint8_t{0};
    }
    void record_kind(std::size_t line, std::uint8_t kind) {
        if (kinds_.size() <= line) kinds_.resize(line + 1);
        kinds_[line] = kind;
    }

    // The indent and initial-letter room of a line. "After a forced break" is read from the
    // line's break kind, which a split's rest carries over, not from the line-feed flag.
    Pt offset(std::size_t line) const {
        const ParagraphStyle& s = paragraph_.style;
        bool applies = false;
        if (line == 0 && !paragraph_.is_continuation) applies = !s.text_indent_hanging;
        else if (!s.text_indent_each_line) applies = s.text_indent_hanging;
        else applies = (break_kind(line) == static_cast<std::uint8_t>(LineBreakKind::Forced)) != s.text_indent_hanging;
        Pt out = applies ? indent_ : Pt{};
        const style::Cow<InitialLetter>& letter = paragraph_.initial_letter;
        if (letter && line < letter->lines) out = canvas::pt_add(out, letter->reserved_width);
        return out;
    }
    Pt room(std::size_t line) const {
        return canvas::pt_sub(line == 0 && first_width_ ? *first_width_ : width_, offset(line));
    }

    void start_piece(std::size_t p) {
        const auto& given = paragraph_.piece_break_kinds;
        std::uint8_t kind = p == 0 ? 0 : static_cast<std::uint8_t>(LineBreakKind::Forced);
        if (given && p < given->size()) kind = (*given)[p];
        record_kind(index(), kind);
        current_.clear();
        current_width_ = Pt{};
        current_afb_ = p > 0 ? 1 : 0;
    }

    void end_line(std::string text, std::size_t source_start, Pt fitted_width = Pt{}) {
        lines_.push_back(PendingLine{std::move(text), current_afb_, fitted_width, source_start});
        current_afb_ = 0;
    }
    void end_current() {
        end_line(std::move(current_), current_start_, current_width_);
        current_.clear();
        current_width_ = Pt{};
    }

    void no_wrap_lines(const std::vector<std::string_view>& pieces) {
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            start_piece(p);
            const std::size_t line = index();
            const std::string_view piece = shown(pieces[p], line);
            if (paragraph_.style->text_overflow == style::TextOverflow::Ellipsis)
                end_line(fit_text_with_ellipsis(memo_for(line).paragraph(), piece, room(line)), source_offset(pieces[p]));
            else
                end_line(std::string(piece), source_offset(pieces[p]));
        }
    }

    // ---- Word mode ----------------------------------------------------------------------

    void word_piece(std::string_view piece) {
        current_start_ = source_offset(piece);
        if (piece.empty()) {
            end_current();
            return;
        }
        bool first_word = true;
        std::size_t at = 0;
        while (at < piece.size()) {
            std::size_t start = at;
            // Skip white space, then take the word up to the next white space.
            bool in_word = false;
            std::size_t end = piece.size();
            while (at < piece.size()) {
                const auto b = static_cast<unsigned char>(piece[at]);
                const DecodedCodePoint d = b < 0x80 ? DecodedCodePoint{b, 1} : decode_utf8_lossy_at(piece, at);
                const bool space = is_breaking_white_space(d.code_point);
                if (!in_word && !space) {
                    in_word = true;
                    start = at;
                } else if (in_word && space) {
                    end = at;
                    break;
                }
                at += d.length;
            }
            if (!in_word) break;
            const std::string_view word = piece.substr(start, end - start);
            if (current_.empty() && !first_word) record_kind(index(), static_cast<std::uint8_t>(LineBreakKind::SoftWrap));
            place_word(word);
            if (first_word_missed_) return;
            first_word = false;
        }
        if (!current_.empty()) end_current();
    }

    void place_word(std::string_view word) {
        if (!current_.empty()) {
            const std::string_view form = shown(word, index());
            const Pt space = memo().space();
            const Pt word_width = memo().word(form);
            const Pt candidate = canvas::pt_add(canvas::pt_add(current_width_, space), word_width);
            if (candidate <= room(index())) {
                current_.push_back(' ');
                current_.append(form);
                current_width_ = candidate;
                return;
            }
            const Pt remaining = canvas::pt_sub(room(index()), canvas::pt_add(current_width_, space));
            if (place_hyphen_run(word, remaining) || place_character_run(word, remaining)) return;
            end_current();
            record_kind(index(), static_cast<std::uint8_t>(LineBreakKind::SoftWrap));
        }
        place_on_empty_line(word, /*soft_hyphens=*/true);
    }

    // The longest run of leading hyphen parts that fits the remaining room ends the current
    // line; the other parts start the next one.
    bool place_hyphen_run(std::string_view word, Pt remaining) {
        if (remaining <= Pt{}) return false;
        const std::vector<std::size_t> cuts = breaks_after_hyphens(word);
        if (cuts.empty()) return false;
        std::optional<std::size_t> best;
        for (std::size_t cut : cuts) {
            if (memo().measure(shown(word.substr(0, cut), index())) <= remaining) best = cut;
            else break;
        }
        if (!best) return false;
        current_.push_back(' ');
        current_.append(shown(word.substr(0, *best), index()));
        end_current();
        const std::string_view rest = word.substr(*best);
        place_on_empty_line(rest, /*soft_hyphens=*/false);
        return true;
    }

    // A word with breaks between its characters (ideographs, kana, Hangul, or any letters under
    // break-all) fills the remaining room with its leading characters, as neither the space before
    // it nor the content that ends the line before a first width has to end the line.
    bool place_character_run(std::string_view word, Pt remaining) {
        if (remaining <= Pt{}) return false;
        const std::string_view form = shown(word, index());
        if (!word_allows_character_breaks(form, paragraph_.style->word_break, breaks_between_letters_)) return false;
        const std::vector<std::string> parts =
            break_word_by_characters(memo().paragraph(), form, remaining, breaks_between_letters_);
        if (parts.size() < 2) return false;
        const std::size_t source_bytes = source_bytes_shown(word, consumed_bytes(form, parts.front()));
        const std::string_view first = shown(word.substr(0, source_bytes), index());
        const Pt first_width = memo().measure(first);
        if (first_width > remaining) return false;
        if (current_.empty()) {
            current_start_ = source_offset(word);
        } else {
            current_.push_back(' ');
            current_width_ = canvas::pt_add(current_width_, memo().space());
        }
        current_.append(first);
        current_width_ = canvas::pt_add(current_width_, first_width);
        end_current();
        place_on_empty_line(word.substr(source_bytes), /*soft_hyphens=*/true);
        return true;
    }

    // A word on an empty line: as it is when it fits, else the first split that gives lines,
    // else alone and overflowing.
    void place_on_empty_line(std::string_view word, bool soft_hyphens) {
        const std::size_t line = index();
        WidthMemo& m = memo();
        const Pt avail = room(line);
        const std::string_view form = shown(word, line);
        if (m.word(form) <= avail) {
            current_.assign(form);
            current_start_ = source_offset(word);
            current_width_ = m.word(form);
            return;
        }
        // A first line that only ends another line's content is cut inside its first word only
        // where the word breaks between its characters.
        if (line == 0 && first_width_) {
            if (!place_character_run(word, avail)) first_word_missed_ = true;
            return;
        }
        const Paragraph& measuring = m.paragraph();
        std::optional<std::vector<std::string>> parts;
        if (soft_hyphens && paragraph_.style->hyphens != style::Hyphens::None)
            parts = hyphenate_at_soft_hyphens(measuring, form, avail);
        if (!parts) parts = split_word_after_hyphens(measuring, form, avail);
        if (!parts && word_allows_character_breaks(form, paragraph_.style->word_break, may_break_inside_))
            parts = break_word_by_characters(measuring, form, avail, may_break_inside_);
        if (!parts) {
            end_line(std::string(form), source_offset(word));
            current_.clear();
            current_width_ = Pt{};
            return;
        }
        if (on_first_line() && parts->size() > 1) {
            // Only line 0 is in the first-line style and transform: the rest of the word is
            // placed again in the paragraph's own.
            const std::size_t shown_bytes = consumed_bytes(form, (*parts)[0]);
            const std::size_t source_bytes = source_bytes_shown(word, shown_bytes);
            const std::string_view first_part = word.substr(0, source_bytes);
            if (shown(first_part, line).size() == shown_bytes) end_line(std::move((*parts)[0]), source_offset(word));
            else end_line(std::string(shown(first_part, line)), source_offset(word));
            place_on_empty_line(word.substr(source_bytes), soft_hyphens);
            return;
        }
        std::size_t consumed = 0;
        for (std::size_t i = 0; i + 1 < parts->size(); ++i) {
            const std::size_t taken = consumed_bytes(word.substr(consumed), (*parts)[i]);
            end_line(std::move((*parts)[i]), source_offset(word) + consumed);
            consumed += taken;
        }
        current_ = std::move(parts->back());
        current_start_ = source_offset(word) + consumed;
        current_width_ = memo().measure(current_);
    }

    // The bytes of word that the first split line covers: its characters matched in order,
    // soft hyphens skipped, and the soft hyphen that ends it (its hyphenation string) included.
    static std::size_t consumed_bytes(std::string_view word, std::string_view first) {
        std::size_t at = 0;
        std::size_t matched = 0;
        while (at < word.size() && matched < first.size()) {
            if (word.substr(at, 2) == "\xC2\xAD" && first.substr(matched, 2) != "\xC2\xAD") {
                at += 2;
                continue;
            }
            if (word[at] != first[matched]) break;
            ++at;
            ++matched;
        }
        if (word.substr(at, 2) == "\xC2\xAD") at += 2;
        return at;
    }

    // ---- Preserved-space mode -------------------------------------------------------------

    struct BreakOpportunity {
        std::size_t line_bytes;  // of the current line up to it
        Pt width;                // of the current line up to it
        std::size_t piece_at;    // where the piece goes on after it
    };

    void preserved_piece(std::string_view piece) {
        current_start_ = source_offset(piece);
        std::optional<BreakOpportunity> opportunity;
        bool hung_last = false;
        std::size_t at = 0;
        while (at < piece.size()) {
            hung_last = false;
            const auto b = static_cast<unsigned char>(piece[at]);
            const DecodedCodePoint d = b < 0x80 ? DecodedCodePoint{b, 1} : decode_utf8_lossy_at(piece, at);
            const std::size_t next = at + d.length;
            const std::string_view source = piece.substr(at, d.length);
            const std::string_view bytes = shown(source, index());
            // The per-character memo knows the source character; a transformed one (capitalize
            // maps one character two ways) is measured as it stands.
            const Pt w = bytes.data() == source.data() ? memo().character(d.code_point, bytes) : memo().measure(bytes);
            const bool space = is_breaking_white_space(d.code_point);
            const bool over = !current_.empty() && canvas::pt_add(current_width_, w) > room(index());
            // A first line that only ends another line's content is never cut before its first
            // break opportunity.
            if (index() == 0 && first_width_ && !opportunity && canvas::pt_add(current_width_, w) > room(0) &&
                !(space && !paragraph_.break_spaces)) {
                first_word_missed_ = true;
                return;
            }
            if (over && space && !paragraph_.break_spaces) {
                current_.append(bytes);
                end_current();
                opportunity.reset();
                hung_last = next == piece.size();
                at = next;
                continue;
            }
            // Under break-all the boundary before this character is the last opportunity.
            if (over && breaks_between_letters_ && !space) opportunity.reset();
            if (over) {
                if (opportunity && on_first_line()) {
                    // What follows the opportunity leaves line 0: it is walked again in the
                    // paragraph's own style and text.
                    current_.resize(opportunity->line_bytes);
                    current_width_ = opportunity->width;
                    end_current();
                    at = opportunity->piece_at;
                    opportunity.reset();
                    continue;
                }
                if (opportunity) {
                    std::string rest = current_.substr(opportunity->line_bytes);
                    const Pt rest_width = canvas::pt_sub(current_width_, opportunity->width);
                    current_.resize(opportunity->line_bytes);
                    current_width_ = opportunity->width;
                    end_current();
                    current_ = std::move(rest);
                    current_start_ = source_offset(piece) + opportunity->piece_at;
                    current_width_ = rest_width;
                    opportunity.reset();
                } else if (may_break_inside_) {
                    end_current();
                }
            }
            if (current_.empty()) current_start_ = source_offset(source);
            current_.append(bytes);
            current_width_ = canvas::pt_add(current_width_, w);
            if (space) opportunity = BreakOpportunity{current_.size(), current_width_, next};
            at = next;
        }
        if (!hung_last) end_current();
    }

    // ---- Clamp and final pass -----------------------------------------------------------

    void clamp_lines() {
        const std::optional<std::uint32_t>& max = paragraph_.style->max_lines;
        if (!max || *max == 0 || *max >= lines_.size()) return;
        lines_.resize(*max);
        const std::size_t last = lines_.size() - 1;
        std::string text = std::move(lines_[last].text);
        text.append(kEllipsis);
        lines_[last].text = fit_text_with_ellipsis(memo_for(last).paragraph(), text, pt_max(room(last), kOnePt));
        lines_[last].fitted_width = Pt{};
    }

    ParagraphLines finish() {
        ParagraphLines out;
        out.reserve(lines_.size());
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            PendingLine& pending = lines_[i];
            ParagraphLine line;
            line.width = pending.text.empty() ? Pt{} : memo_for(i).measure(pending.text);
            line.offset = offset(i);
            // Rounded piece by piece, and without the kerning across their joins, the widths the
            // line was fitted by can add up to a little more than the line measured whole. The
            // extent covers both, so that the text laid out again at its own extent (a
            // shrink-to-fit box, an item of an inline run) breaks the same way.
            const Pt fitted = pt_max(line.width, pending.fitted_width);
            line.extent = pt_max(line.offset >= Pt{} ? canvas::pt_add(line.offset, fitted) : fitted, Pt{});
            line.after_forced_break = pending.after_forced_break;
            line.break_kind = break_kind(i);
            line.source_start = pending.source_start;
            line.text = std::move(pending.text);
            out.push_back(std::move(line));
        }
        return out;
    }

    const Paragraph& paragraph_;
    Pt width_;
    std::optional<Pt> first_width_;
    bool first_word_missed_ = false;
    Pt indent_;
    bool may_break_inside_;
    bool breaks_between_letters_;
    WidthMemo rest_memo_;
    std::unique_ptr<WidthMemo> first_memo_;
    const TransformedText* first_text_;

    std::vector<PendingLine> lines_;
    std::vector<std::optional<std::uint8_t>> kinds_;
    std::string current_;
    std::size_t current_start_ = 0;
    Pt current_width_{};
    std::uint8_t current_afb_ = 0;
};

void count_lines(const Paragraph& p, std::size_t lines, bool hit, bool first_line) {
    const std::uint64_t bytes = p.text.size();
    if (first_line && !hit) {
        trace::PerfContext::log_counts("layout.text.counts", {trace::CountPair{"bytes", bytes},
                                                              trace::CountPair{"lines", lines},
                                                              trace::CountPair{"cache_miss", 1},
                                                              trace::CountPair{"first_line_specialized", 1}});
        return;
    }
    trace::PerfContext::log_counts("layout.text.counts",
                                   {trace::CountPair{"bytes", bytes}, trace::CountPair{"lines", lines},
                                    trace::CountPair{hit ? "cache_hit" : "cache_miss", 1}});
}

Pt resolved_indent(const Paragraph& p, Pt width) {
    return css::resolve_length_to_pt(p.style->text_indent, width, p.style->font_size, p.style->root_font_size);
}

}  // namespace

std::optional<ParagraphLines> Paragraph::layout_lines_after(Pt first_width, Pt width) const {
    if (!breaks_into_line_pieces()) return std::nullopt;
    if (canvas::pt_int_part(width) < 1) width = kOnePt;
    LineBreaker breaker(*this, width, resolved_indent(*this, width), nullptr, nullptr, first_width);
    ParagraphLines lines = breaker.run();
    if (breaker.first_word_missed()) return std::nullopt;
    return lines;
}

SharedLines Paragraph::layout_lines(Pt width) const {
    const LayoutTimerStart timer = start_layout_timer();
    if (canvas::pt_int_part(width) < 1) width = kOnePt;
    const std::int64_t key = canvas::pt_to_milli(width);

    if (std::optional<SharedLines> cached = caches->lines.with_entries(
            [&](LineCacheEntries& entries) { return line_cache_find(entries, key); });
        cached && *cached) {
        count_lines(*this, (*cached)->size(), true, false);
        finish_layout_timer("layout.text.lines", timer);
        return *cached;
    }

    const Pt indent = resolved_indent(*this, width);
    std::optional<Paragraph> first_line;
    std::optional<TransformedText> first_text;
    if (first_line_style_in_force()) {
        first_line = derive_with_text(std::string(), first_line_style->style, is_continuation);
        if (first_line_style->text_transform != TextTransformCode::None)
            first_text.emplace(text, first_line_style->text_transform, first_line_style->case_language);
    }
    auto lines = std::make_shared<const ParagraphLines>(
        LineBreaker(*this, width, indent, first_line ? &*first_line : nullptr, first_text ? &*first_text : nullptr).run());

    caches->lines.with_entries([&](LineCacheEntries& entries) {
        line_cache_insert(entries, key, lines);
        return true;
    });
    count_lines(*this, lines->size(), false, first_line.has_value());
    finish_layout_timer("layout.text.lines", timer);
    return lines;
}

}  // namespace qm::text
