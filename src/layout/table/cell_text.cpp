// TableCell's text measuring and line breaking. Cell text is broken by the table's own three
// modes: no wrapping (lines end at line feeds), character breaking with white space kept, and
// greedy word wrapping with white space collapsed. Every width comes from text_width, which
// caches by exact text for all the cells of one text style; line layouts are cached per cell by
// width, and the text's extents once per cell.

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "fonts/font_text.h"
#include "layout/flowable.h"
#include "layout/table/cell_text.h"
#include "layout/table/table_model.h"
#include "text/layout_timer.h"
#include "text/text_measure.h"
#include "text/text_spacing.h"
#include "text/word_breaking.h"
#include "trace/event_log.h"

namespace qm::layout {

namespace {

using text::ParagraphLine;
using text::ParagraphLines;

// Widths of single characters for one computation. Most cells break between words only: the
// tables are made when a character is first measured.
class CharWidthMemo {
public:
    explicit CharWidthMemo(const TableCell& cell) : cell_(cell) {}

    Pt width(char32_t c, std::string_view encoded) {
        if (!known_) known_ = std::make_unique<Known>();
        if (c < known_->ascii.size()) {
            std::optional<Pt>& ascii = known_->ascii[c];
            if (!ascii) ascii = cell_.text_width(encoded);
            return *ascii;
        }
        auto it = known_->other.find(c);
        if (it == known_->other.end()) it = known_->other.emplace(c, cell_.text_width(encoded)).first;
        return it->second;
    }

private:
    struct Known {
        std::array<std::optional<Pt>, 128> ascii{};
        std::unordered_map<char32_t, Pt> other;
    };
    const TableCell& cell_;
    std::unique_ptr<Known> known_;
};

// A line of a cell's text and where it starts in that text, which tells whether the line
// before it ends between two words.
struct BrokenLine {
    std::string text;
    std::size_t source_start = 0;
};

// Breaks text, which starts at source_start in the cell's text, between characters so that each
// line fits the width, a lone character wider than the width taking a line of its own; at
// least one (possibly empty) line.
void break_by_chars(std::string_view text, std::size_t source_start, Pt width, CharWidthMemo& memo,
                    std::vector<BrokenLine>& out) {
    BrokenLine line{std::string(), source_start};
    Pt line_width{};
    fonts::for_each_char(text, [&](char32_t c, std::size_t at, std::size_t length) {
        const std::string_view encoded = text.substr(at, length);
        const Pt w = memo.width(c, encoded);
        const Pt next = canvas::pt_add(line_width, w);
        if (!line.text.empty() && next > width) {
            out.push_back(std::move(line));
            line = BrokenLine{std::string(), source_start + at};
            line_width = w;
        } else {
            line_width = next;
        }
        line.text.append(encoded);
    });
    out.push_back(std::move(line));
}

// Where a piece of the cell's text (a view into it) starts in it.
std::size_t offset_in(const TableCell& cell, std::string_view piece) {
    return static_cast<std::size_t>(piece.data() - cell.text.data());
}

void break_by_words(const TableCell& cell, std::string_view piece, Pt width, Pt space, CharWidthMemo& memo,
                    std::vector<BrokenLine>& out) {
    BrokenLine line;
    Pt line_width{};
    auto place_on_empty_line = [&](std::string_view word, Pt word_width) {
        if (word_width <= width) {
            line = BrokenLine{std::string(word), offset_in(cell, word)};
            line_width = word_width;
            return;
        }
        break_by_chars(word, offset_in(cell, word), width, memo, out);
    };
    for_each_word(piece, [&](std::string_view word) {
        const Pt word_width = cell.text_width(word);
        if (line.text.empty()) {
            place_on_empty_line(word, word_width);
            return;
        }
        const Pt candidate = canvas::pt_add(canvas::pt_add(line_width, space), word_width);
        if (candidate <= width) {
            line.text.push_back(' ');
            line.text.append(word);
            line_width = candidate;
            return;
        }
        // The sum leaves out the kerning between the pieces: the line set whole, as its widest
        // line is measured, may still fit.
        std::string joined = line.text + ' ';
        joined.append(word);
        if (const Pt whole = cell.text_width(joined); whole <= width) {
            line.text = std::move(joined);
            line_width = whole;
            return;
        }
        out.push_back(std::move(line));
        line = BrokenLine{};
        line_width = Pt{};
        place_on_empty_line(word, word_width);
    });
    if (!line.text.empty()) out.push_back(std::move(line));
}

void log_line_counts(std::size_t bytes, std::size_t lines, bool hit) {
    trace::PerfContext::log_counts("layout.tablecell.counts",
                                   {trace::CountPair{"bytes", bytes}, trace::CountPair{"lines", lines},
                                    trace::CountPair{hit ? "cache_hit" : "cache_miss", 1}});
}

}  // namespace

Pt TableCell::text_width(std::string_view text) const {
    if (const std::optional<Pt> cached = style_measures->widths.find(text)) {
        trace::PerfContext::log_counts("layout.tablecell.width", {trace::CountPair{"cache_hit", 1}});
        return *cached;
    }

    Pt width{};
    if (text.find('\t') != std::string_view::npos) {
        const Pt tab = text::resolve_tab_width(*text_style, text_width(" "));
        const Pt min_distance = text::tab_stop_min_distance(text_width("0"));
        std::size_t start = 0;
        for (bool first = true;; first = false) {
            const std::size_t end = text.find('\t', start);
            const std::string_view piece = text.substr(start, end == std::string_view::npos ? end : end - start);
            if (!first) width = text::next_tab_stop(Pt{}, canvas::pt_max(width, Pt{}), tab, min_distance);
            if (!piece.empty()) width = canvas::pt_add(width, text_width(piece));
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
        width = canvas::pt_max(width, Pt{});
    } else {
        width = text::measure_styled_text(font_registry.get(), *text_style, text);
    }

    style_measures->widths.insert(text, width);
    trace::PerfContext::log_counts("layout.tablecell.width", {trace::CountPair{"cache_miss", 1}});
    return width;
}

Pt TableCell::widest_line_width() const {
    if (content) return pt_nonneg(content->natural_width().value_or(Pt{}));
    // The story asks this of every cell once: the line widths are shared by the cells of the
    // style, and the cell's own cache waits until layout asks for its extents.
    if (cache.existing() != nullptr) return text_extents().max_content;
    return widest_text_line();
}

Pt TableCell::widest_text_line() const {
    Pt widest_line{};
    for_each_line_piece(text, [&](std::string_view piece) { widest_line = canvas::pt_max(widest_line, text_width(piece)); });
    return widest_line;
}

CellTextExtents TableCell::text_extents() const {
    // A line may break after any character: the widest one is all the cell needs.
    const bool character_breaks = preserve_spaces || text::may_break_inside_words(*text_style);
    const std::uint8_t mode = no_wrap ? 2 : character_breaks ? 1 : 0;
    return cache->text_extents(text, mode, [&] {
        const Pt widest_line = widest_text_line();
        if (no_wrap) return CellTextExtents{widest_line, widest_line};
        Pt widest_piece{};
        if (character_breaks) {
            fonts::for_each_char(text, [&](char32_t, std::size_t at, std::size_t length) {
                widest_piece = canvas::pt_max(widest_piece, text_width(std::string_view(text).substr(at, length)));
            });
        } else {
            for_each_word(text, [&](std::string_view word) { widest_piece = canvas::pt_max(widest_piece, text_width(word)); });
            if (widest_piece == Pt{}) widest_piece = text_width(text);
        }
        return CellTextExtents{widest_piece, widest_line};
    });
}

CellLines TableCell::lines(Pt width) const {
    const text::LayoutTimerStart timer = text::start_layout_timer();
    const Pt one = canvas::pt_from_milli(1000);
    if (canvas::pt_int_part(width) <= 0) width = one;
    const std::int64_t key = canvas::pt_to_milli(width);
    if (text.empty()) {
        text::finish_layout_timer("layout.tablecell.lines", timer);
        return std::make_shared<const ParagraphLines>();
    }

    const auto cached = cache->with_lines([&](text::LineCacheEntries& entries) -> CellLines {
        CellLines hit = text::line_cache_find(entries, key);
        if (hit) {
            log_line_counts(text.size(), hit->size(), true);
            text::finish_layout_timer("layout.tablecell.lines", timer);
        }
        return hit;
    });
    if (cached.has_value() && *cached) return *cached;

    std::vector<BrokenLine> broken;
    const auto keep_whole = [&](std::string_view piece) { broken.push_back(BrokenLine{std::string(piece), offset_in(*this, piece)}); };
    CharWidthMemo memo(*this);
    if (no_wrap) {
        for_each_line_piece(text, keep_whole);
    } else if (preserve_spaces) {
        for_each_line_piece(text, [&](std::string_view piece) {
            // Measured whole, as its max-content width is, rather than character by character.
            if (text_width(piece) <= width) keep_whole(piece);
            else break_by_chars(piece, offset_in(*this, piece), width, memo, broken);
        });
    } else {
        const Pt space = text_width(" ");
        for_each_line_piece(text, [&](std::string_view piece) {
            if (piece.empty()) keep_whole(piece);
            else break_by_words(*this, piece, width, space, memo, broken);
        });
        if (broken.empty()) broken.emplace_back();
    }

    auto result = std::make_shared<ParagraphLines>();
    result->reserve(broken.size());
    for (BrokenLine& line : broken) {
        const Pt w = line.text.empty() ? Pt{} : text_width(line.text);
        result->push_back(ParagraphLine{std::move(line.text), w, w, Pt{}, 0, 0, line.source_start});
    }
    CellLines lines_out = std::move(result);
    cache->with_lines([&](text::LineCacheEntries& entries) {
        text::line_cache_insert(entries, key, lines_out);
        return true;
    });
    log_line_counts(text.size(), lines_out->size(), false);
    text::finish_layout_timer("layout.tablecell.lines", timer);
    return lines_out;
}

void TableCell::release_line_cache() const {
    // Widths stay: they are shared by every cell of the text style, drawn or not.
    if (CellCache* made = cache.existing()) made->with_lines([](text::LineCacheEntries& entries) {
        entries.clear();
        return true;
    });
}

}  // namespace qm::layout
