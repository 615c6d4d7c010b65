#include "pdf/shaped_text.h"

#include <algorithm>
#include <list>
#include <optional>
#include <span>

#include "base/keyword_text.h"
#include "base/numeric.h"
#include "base/utf8.h"
#include "fonts/cmap.h"
#include "fonts/face_tables.h"
#include "fonts/font_text.h"
#include "fonts/registry.h"
#include "fonts/shaped_words.h"
#include "pdf/compiled_flow.h"
#include "pdf/pdf_format.h"

namespace qm::pdf {

namespace {

constexpr char32_t kMarkerFeaturesOff = 0xF0000;
constexpr char32_t kMarkerFeaturesOn = 0xF0001;

// Takes the characters of `wanted` out of `left` and gives their bytes in that order; nothing,
// taking none, unless every one of them is left.
std::optional<std::string> take_chars(std::vector<std::pair<char32_t, std::string_view>>& left,
                                      std::span<const char32_t> wanted) {
    if (wanted.empty()) return std::nullopt;
    std::vector<std::size_t> found;
    for (const char32_t c : wanted) {
        std::size_t at = 0;
        while (at < left.size() && (left[at].first != c || std::find(found.begin(), found.end(), at) != found.end())) ++at;
        if (at == left.size()) return std::nullopt;
        found.push_back(at);
    }
    std::string bytes;
    for (const std::size_t at : found) bytes += left[at].second;
    std::sort(found.begin(), found.end());
    for (auto it = found.rbegin(); it != found.rend(); ++it) left.erase(left.begin() + static_cast<std::ptrdiff_t>(*it));
    return bytes;
}

// The text each glyph stands for (its ToUnicode entry). A cluster of one glyph stands for its
// whole text. In a cluster of several glyphs (a base with marks, a reordered syllable) a glyph
// that the face maps one of the cluster's characters to stands for that character; another
// glyph for the characters the face's substitutions made it from (a conjunct, a matra's
// variant), when the cluster has them; and the first glyph left for the characters left over,
// so that no character is extracted twice.
// Texts that are no slice of the run's text are kept in `composed`, whose elements never move
// (a list, which takes no memory while empty, as it nearly always stays).
std::vector<std::string_view> glyph_cluster_texts(const fonts::FaceTables& face,
                                                  const std::vector<fonts::ShapedGlyph>& glyphs,
                                                  const std::vector<std::string_view>& cluster_texts,
                                                  std::list<std::string>& composed) {
    std::vector<std::string_view> out(glyphs.size());
    for (std::size_t begin = 0; begin < glyphs.size();) {
        std::size_t end = begin + 1;
        while (end < glyphs.size() && glyphs[end].cluster == glyphs[begin].cluster) ++end;
        if (end - begin == 1) {
            out[begin] = cluster_texts[begin];
            begin = end;
            continue;
        }
        std::vector<std::pair<char32_t, std::string_view>> left;
        const std::string_view text = cluster_texts[begin];
        fonts::for_each_char(text, [&](char32_t c, std::size_t at, std::size_t length) {
            left.emplace_back(c, text.substr(at, length));
        });
        std::vector<bool> matched(end - begin, false);
        for (std::size_t i = begin; i < end; ++i) {
            for (auto it = left.begin(); it != left.end(); ++it) {
                if (fonts::face_cmap_glyph(face.cmap, face.dir.font_data, it->first) != glyphs[i].glyph_id) continue;
                out[i] = it->second;
                matched[i - begin] = true;
                left.erase(it);
                break;
            }
        }
        for (std::size_t i = begin; i < end && !left.empty(); ++i) {
            if (matched[i - begin]) continue;
            std::optional<std::string> own = take_chars(left, face.source_texts().of(glyphs[i].glyph_id));
            if (!own) continue;
            out[i] = composed.emplace_back(std::move(*own));
            matched[i - begin] = true;
        }
        std::string rest;
        for (const auto& [c, bytes] : left) rest.append(bytes);
        std::size_t owner = begin;
        for (std::size_t i = begin; i < end; ++i) {
            if (matched[i - begin]) continue;
            owner = i;
            break;
        }
        if (!rest.empty()) out[owner] = composed.emplace_back(std::string(out[owner]) + rest);
        begin = end;
    }
    return out;
}

// Whether the glyphs [begin, end) of one cluster need the cluster's text as replacement text:
// read back in the order of the text (the shown order, reversed in a right-to-left run) they
// give another text (a pre-base matra or a reph that the shaper moved), or one of them takes
// room without a text of its own (a conjunct beside a matra that took the cluster's text), so
// that extraction would see a gap inside the word.
bool cluster_needs_replacement_text(const std::vector<fonts::ShapedGlyph>& glyphs,
                                    const std::vector<std::string_view>& glyph_texts, std::size_t begin, std::size_t end,
                                    std::string_view cluster_text, bool right_to_left) {
    if (end - begin < 2) return false;
    std::string read_back;
    for (std::size_t k = 0; k < end - begin; ++k) {
        const std::size_t i = right_to_left ? end - 1 - k : begin + k;
        if (glyph_texts[i].empty() && glyphs[i].x_advance != 0) return true;
        read_back += glyph_texts[i];
    }
    return read_back != cluster_text;
}

bool is_blank(std::string_view text) {
    bool blank = !text.empty();
    fonts::for_each_char(text, [&](char32_t c, std::size_t, std::size_t) { blank = blank && is_unicode_white_space(c); });
    return blank;
}

// Glyphs [begin, end) shown inside a Span whose replacement text (ISO 32000-1 §14.9.4) is
// `text`, the bytes [text_begin, text_end) of the run's text.
struct ReplacementSpan {
    std::size_t begin = 0, end = 0;
    std::size_t text_begin = 0, text_end = 0;
};

// One span per word that holds a cluster needing replacement text: extraction reads the word
// as written, and the shows are cut only at the word's ends. The blanks around it stay outside,
// since a reader takes a span's text as one character and would join the words it holds.
std::vector<ReplacementSpan> replacement_spans(const std::vector<fonts::ShapedGlyph>& glyphs,
                                               const std::vector<std::string_view>& glyph_texts,
                                               const std::vector<std::string_view>& cluster_texts,
                                               std::string_view text, bool right_to_left) {
    std::vector<ReplacementSpan> spans;
    // Only a cluster of several glyphs needs replacement text.
    const auto shared_cluster = std::adjacent_find(
        glyphs.begin(), glyphs.end(), [](const fonts::ShapedGlyph& a, const fonts::ShapedGlyph& b) { return a.cluster == b.cluster; });
    if (shared_cluster == glyphs.end()) return spans;
    for (std::size_t begin = 0; begin < glyphs.size();) {
        while (begin < glyphs.size() && is_blank(cluster_texts[begin])) ++begin;
        std::size_t end = begin;
        while (end < glyphs.size() && !is_blank(cluster_texts[end])) ++end;
        if (begin == end) break;
        bool needed = false;
        ReplacementSpan span{begin, end, text.size(), 0};
        for (std::size_t i = begin; i < end; ++i) {
            const std::size_t start = cluster_texts[i].data() - text.data();
            span.text_begin = std::min(span.text_begin, start);
            span.text_end = std::max(span.text_end, start + cluster_texts[i].size());
            if (i > begin && glyphs[i - 1].cluster == glyphs[i].cluster) continue;
            std::size_t cluster_end = i + 1;
            while (cluster_end < end && glyphs[cluster_end].cluster == glyphs[i].cluster) ++cluster_end;
            needed = needed ||
                     cluster_needs_replacement_text(glyphs, glyph_texts, i, cluster_end, cluster_texts[i], right_to_left);
        }
        if (needed && span.text_begin < span.text_end) spans.push_back(span);
        begin = end;
    }
    return spans;
}

bool only_invisible_chars(std::string_view text) {
    bool only = !text.empty();
    fonts::for_each_char(text, [&](char32_t c, std::size_t, std::size_t) { only = only && fonts::shows_nothing(c); });
    return only;
}

}  // namespace

std::size_t leading_marker_bytes(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto decoded = decode_utf8_at(text, at);
        if (!decoded || (decoded->code_point != kMarkerFeaturesOff && decoded->code_point != kMarkerFeaturesOn)) break;
        at += decoded->length;
    }
    return at;
}

namespace {

void append_tj_adjustment(std::string& out, std::int64_t distance, std::uint16_t units_per_em) {
    // Glyph distances fit 64 bits once scaled: the same rounding without 128-bit division.
    constexpr std::int64_t kNarrowDistance = std::int64_t{1} << 31;
    if (distance > -kNarrowDistance && distance < kNarrowDistance) {
        const std::uint64_t u = units_per_em == 0 ? 1 : units_per_em;
        const std::uint64_t scaled = static_cast<std::uint64_t>(distance < 0 ? -distance : distance) * 100000000;
        const auto magnitude = static_cast<std::int64_t>((scaled + u / 2) / u);
        append_fixed_decimal(out, distance < 0 ? -magnitude : magnitude, 5);
        return;
    }
    const i128 u = units_per_em == 0 ? 1 : units_per_em;
    const i128 scaled = static_cast<i128>(distance) * 100000000;
    const u128 magnitude = div_round_half_away(static_cast<u128>(scaled < 0 ? -scaled : scaled), static_cast<u128>(u));
    const i128 rounded = scaled < 0 ? -static_cast<i128>(magnitude) : static_cast<i128>(magnitude);
    append_fixed_decimal(out, clamp_i128<std::int64_t>(rounded), 5);
}

}  // namespace

std::string format_tj_adjustment(std::int64_t distance, std::uint16_t units_per_em) {
    std::string out;
    append_tj_adjustment(out, distance, units_per_em);
    return out;
}

void append_tj_glyph_item(std::string& out, std::uint16_t glyph, std::int64_t correction, std::uint16_t units_per_em) {
    out += '<';
    append_hex_digits(out, glyph, 4);
    out += '>';
    if (correction != 0) {
        out += ' ';
        append_tj_adjustment(out, correction, units_per_em);
    }
}

std::string tj_glyph_item(std::uint16_t glyph, std::int64_t correction, std::uint16_t units_per_em) {
    std::string item;
    append_tj_glyph_item(item, glyph, correction, units_per_em);
    return item;
}

void assign_shaped_run_cache_key(std::string& key, std::string_view font, canvas::Pt size, std::string_view text) {
    key.assign(font);
    key.push_back('\0');
    key += canvas::format_i64_decimal(canvas::pt_to_milli(size));
    key.push_back('\0');
    key += text;
}

std::string shaped_run_cache_key(std::string_view font, canvas::Pt size, std::string_view text) {
    std::string key;
    assign_shaped_run_cache_key(key, font, size, text);
    return key;
}

std::string truncate_with_ellipsis(std::string_view text, std::uint32_t n) {
    std::uint32_t count = 0;
    std::size_t cut = text.size();
    fonts::for_each_char(text, [&](char32_t, std::size_t at, std::size_t) {
        if (count == n && cut == text.size()) cut = at;
        ++count;
    });
    if (count <= n) return std::string(text);
    return std::string(text.substr(0, cut)) + "...";
}

namespace {

// The show of a shaped run as far as written: its complete operators, then the TJ array left
// open and the text rise in force.
struct RunShows {
    std::string shows;
    std::string items;
    std::int32_t rise = 0;
    bool any_glyph = false;
};

void close_tj_array(RunShows& out) {
    if (!out.items.empty()) {
        out.shows.reserve(out.shows.size() + out.items.size() + 6);
        out.shows += '[';
        out.shows += out.items;
        out.shows += "] TJ\n";
    }
    out.items.clear();
}

// The show of a shaped run, left open. `advance(i)` is the face's own advance of glyph i;
// `add_text(glyph, text)` is given each glyph's text in glyph order, the glyph's earlier texts
// first.
template <typename Advance, typename AddText>
RunShows encode_run_glyphs(const fonts::FaceTables& face, std::string_view text, canvas::Pt font_size,
                           const fonts::ShapedRun& shaped, Advance&& advance, AddText&& add_text) {
    const std::string_view proper = text.substr(leading_marker_bytes(text));
    const std::size_t length = proper.size();
    const std::uint16_t units = shaped.units_per_em == 0 ? 1 : shaped.units_per_em;

    std::vector<std::size_t> boundaries;
    boundaries.reserve(shaped.glyphs.size() + 1);
    for (const fonts::ShapedGlyph& g : shaped.glyphs) boundaries.push_back(g.cluster);
    std::sort(boundaries.begin(), boundaries.end());
    boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());
    if (boundaries.empty() || boundaries.back() != length) boundaries.push_back(length);

    RunShows out;
    std::string& shows = out.shows;
    std::string& items = out.items;
    // "<0041> " for each glyph, as most are shown.
    items.reserve(shaped.glyphs.size() * 7);
    std::int32_t& rise = out.rise;
    auto add_item = [&](std::string_view item) {
        if (!items.empty()) items += ' ';
        items += item;
    };
    auto close_array = [&] { close_tj_array(out); };
    // A glyph raised or lowered by the shaper (a stacked or below-base mark) is shown with the
    // text rise of its y offset.
    auto set_rise = [&](std::int32_t y_offset) {
        if (y_offset == rise) return;
        close_array();
        const i128 milli = static_cast<i128>(y_offset) * canvas::pt_to_milli(font_size);
        const i128 scaled = milli < 0 ? -static_cast<i128>(div_round_half_away(static_cast<u128>(-milli), units))
                                      : static_cast<i128>(div_round_half_away(static_cast<u128>(milli), units));
        shows += format_milli(clamp_i128<std::int64_t>(scaled));
        shows += " Ts\n";
        rise = y_offset;
    };
    std::vector<std::string_view> cluster_texts;
    cluster_texts.reserve(shaped.glyphs.size());
    for (const fonts::ShapedGlyph& g : shaped.glyphs) {
        const std::size_t start = std::min<std::size_t>(g.cluster, length);
        const auto next = std::upper_bound(boundaries.begin(), boundaries.end(), start);
        const std::size_t end = next == boundaries.end() ? length : std::min(*next, length);
        cluster_texts.push_back(proper.substr(start, end - start));
    }
    std::list<std::string> composed_texts;
    const std::vector<std::string_view> glyph_texts =
        glyph_cluster_texts(face, shaped.glyphs, cluster_texts, composed_texts);
    const std::vector<ReplacementSpan> spans =
        replacement_spans(shaped.glyphs, glyph_texts, cluster_texts, proper, fonts::shapes_right_to_left(proper));
    // Spans open and close between show operators.
    auto next_span = spans.begin();
    for (std::size_t i = 0; i < shaped.glyphs.size(); ++i) {
        const fonts::ShapedGlyph& g = shaped.glyphs[i];
        if (next_span != spans.end() && next_span->begin == i) {
            close_array();
            shows += "/Span <</ActualText ";
            shows += pdf_text_string(proper.substr(next_span->text_begin, next_span->text_end - next_span->text_begin));
            shows += ">> BDC\n";
        }
        // A direction control, joiner or zero width space shapes to an empty space glyph: it is
        // left out, so that it neither shows nor claims the space glyph's text. A glyph left out still moves the pen. Every
        // other glyph is listed, one without a text of its own too, so that it is embedded.
        const bool control = only_invisible_chars(cluster_texts[i]);
        if (!control && (!glyph_texts[i].empty() || g.glyph_id != 0)) add_text(g.glyph_id, glyph_texts[i]);
        const auto close_marked_cluster = [&] {
            if (next_span == spans.end() || next_span->end != i + 1) return;
            close_array();
            shows += "EMC\n";
            ++next_span;
        };
        if (control || g.glyph_id == 0) {
            if (g.x_advance != 0) add_item(format_tj_adjustment(-static_cast<std::int64_t>(g.x_advance), units));
            close_marked_cluster();
            continue;
        }
        set_rise(g.y_offset);
        // An offset glyph is moved there before its code and the offset is taken back after
        // it, so the pen of the following glyphs stays where the shaper put it.
        if (g.x_offset != 0) add_item(format_tj_adjustment(-static_cast<std::int64_t>(g.x_offset), units));
        const std::int64_t correction =
            static_cast<std::int64_t>(advance(i)) - g.x_advance + static_cast<std::int64_t>(g.x_offset);
        if (!items.empty()) items += ' ';
        append_tj_glyph_item(items, g.glyph_id, correction, units);
        out.any_glyph = true;
        close_marked_cluster();
    }
    return out;
}

// The show operators of a shaped run, nothing when no glyph code results.
template <typename Advance, typename AddText>
std::optional<std::string> encode_run_shows(const fonts::FaceTables& face, std::string_view text, canvas::Pt font_size,
                                            const fonts::ShapedRun& shaped, Advance&& advance, AddText&& add_text) {
    RunShows out = encode_run_glyphs(face, text, font_size, shaped, advance, add_text);
    if (!out.any_glyph) return std::nullopt;
    close_tj_array(out);
    if (out.rise != 0) out.shows += "0 Ts\n";
    return std::move(out.shows);
}

std::optional<PdfShapedRun> encode_shaped_run(const fonts::FaceTables& face, std::string_view text,
                                              canvas::Pt font_size, const std::optional<fonts::ShapedRun>& shaped) {
    if (!shaped) return std::nullopt;
    auto texts = std::make_shared<std::map<std::uint16_t, std::string>>();
    std::optional<std::string> shows = encode_run_shows(
        face, text, font_size, *shaped,
        [&](std::size_t i) { return face.metrics.advance_width(shaped->glyphs[i].glyph_id).value_or(0); },
        [&](std::uint16_t glyph, std::string_view t) { add_glyph_text(*texts, glyph, t); });
    if (!shows) return std::nullopt;
    PdfShapedRun run;
    run.tj = std::make_shared<const std::string>(std::move(*shows));
    run.glyph_texts = std::move(texts);
    return run;
}

}  // namespace

std::optional<PdfShapedRun> shape_text_for_pdf(const fonts::FontFaceEntry& face_entry, std::string_view text,
                                               canvas::Pt font_size, fonts::ShapeTextRunFn shaper) {
    const fonts::FaceTables* face = face_entry.tables();
    if (shaper == nullptr || face == nullptr) return std::nullopt;
    return encode_shaped_run(*face, text, font_size, shaper(*face, text));
}

std::shared_ptr<const WordShow> WordShowMemo::find(const fonts::SharedShapedRun& run) const {
    const std::lock_guard lock(lock_);
    const auto it = shows_.find(run.get());
    return it == shows_.end() ? nullptr : it->second.show;
}

std::shared_ptr<const WordShow> WordShowMemo::keep(const fonts::SharedShapedRun& run, WordShow show) {
    auto shared = std::make_shared<const WordShow>(std::move(show));
    const std::lock_guard lock(lock_);
    if (shows_.size() < kLimit) shows_.try_emplace(run.get(), Entry{run, shared});
    return shared;
}

namespace {

std::optional<PdfShow> encode_registered_show(const fonts::FaceTables& tables, std::string_view text,
                                              canvas::Pt font_size, const std::optional<fonts::ShapedRun>& shaped) {
    if (!shaped) return std::nullopt;
    PdfShow show;
    show.glyph_texts.reserve(shaped->glyphs.size());
    std::optional<std::string> tj = encode_run_shows(
        tables, text, font_size, *shaped,
        [&](std::size_t i) { return tables.metrics.advance_width(shaped->glyphs[i].glyph_id).value_or(0); },
        [&](std::uint16_t glyph, std::string_view t) { show.glyph_texts.emplace_back(glyph, t); });
    if (!tj) return std::nullopt;
    show.tj = std::move(*tj);
    sort_glyph_texts(show.glyph_texts);
    return show;
}

// Whether every glyph has a cluster of its own inside the word, the first at its first byte.
bool clusters_inside_word(const fonts::ShapedRun& run, std::size_t length) {
    if (run.glyphs.empty()) return false;
    std::uint32_t first = run.glyphs.front().cluster;
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
        const std::uint32_t cluster = run.glyphs[i].cluster;
        if (cluster >= length || (i > 0 && cluster == run.glyphs[i - 1].cluster)) return false;
        first = std::min(first, cluster);
    }
    return first == 0;
}

WordShow encode_word_show(const fonts::FaceTables& tables, std::string_view word, const fonts::ShapedRun& run) {
    WordShow show;
    GlyphTextList texts;
    texts.reserve(run.glyphs.size());
    // No size: a plain word raises no glyph, and the items of another word are not kept.
    RunShows shows = encode_run_glyphs(
        tables, word, canvas::Pt{}, run,
        [&](std::size_t i) { return tables.metrics.advance_width(run.glyphs[i].glyph_id).value_or(0); },
        [&](std::uint16_t glyph, std::string_view t) { texts.emplace_back(glyph, t); });
    show.plain = shows.shows.empty() && shows.rise == 0 && run.units_per_em == tables.units_per_em &&
                 clusters_inside_word(run, word.size() - leading_marker_bytes(word));
    if (!show.plain) return show;
    show.items = std::move(shows.items);
    show.glyph_texts = take_sorted_glyph_texts(texts);
    show.any_glyph = shows.any_glyph;
    return show;
}

// The show of a line from the shows of its words; nothing when a word is not plain. An empty
// show when no glyph code results.
std::optional<PdfShow> show_from_words(const fonts::FaceTables& tables, std::string_view text,
                                       const std::vector<fonts::ShapedLineWord>& words, WordShowMemo& memo) {
    const std::size_t marker_bytes = leading_marker_bytes(text);
    const std::string_view markers = text.substr(0, marker_bytes);
    const std::string_view proper = text.substr(marker_bytes);
    PdfShow show;
    std::string items;
    bool any_glyph = false;
    std::string word;
    // The shows are held until their texts are joined.
    std::vector<std::shared_ptr<const WordShow>> word_shows;
    word_shows.reserve(words.size());
    for (std::size_t k = 0; k < words.size(); ++k) {
        const fonts::SharedShapedRun& run = words[k].run;
        if (!run || !*run) return PdfShow{};
        std::shared_ptr<const WordShow> word_show = memo.find(run);
        if (!word_show) {
            const std::size_t end = k + 1 < words.size() ? words[k + 1].offset : proper.size();
            word.assign(markers);
            word.append(proper.substr(words[k].offset, end - words[k].offset));
            word_show = memo.keep(run, encode_word_show(tables, word, **run));
        }
        if (!word_show->plain) return std::nullopt;
        if (!word_show->items.empty()) {
            if (!items.empty()) items += ' ';
            items += word_show->items;
        }
        any_glyph = any_glyph || word_show->any_glyph;
        word_shows.push_back(std::move(word_show));
    }
    if (!any_glyph) return PdfShow{};
    show.tj.reserve(items.size() + 6);
    show.tj += '[';
    show.tj += items;
    show.tj += "] TJ\n";
    std::vector<const GlyphTextList*> lists;
    lists.reserve(word_shows.size());
    for (const std::shared_ptr<const WordShow>& word_show : word_shows) lists.push_back(&word_show->glyph_texts);
    show.glyph_texts = joined_sorted_glyph_texts(lists);
    return show;
}

}  // namespace

std::optional<PdfShow> shape_registered_show_for_pdf(const fonts::FontRegistry& registry,
                                                     const fonts::FontFaceEntry& face, std::string_view text,
                                                     canvas::Pt font_size, WordShowMemo* memo) {
    const fonts::FaceTables* tables = face.tables();
    if (registry.shape_text_run == nullptr || tables == nullptr) return std::nullopt;
    if (const fonts::SharedShapedRun cached = fonts::find_shaped_text(registry, face, text))
        return encode_registered_show(*tables, text, font_size, *cached);
    const std::optional<std::vector<fonts::ShapedLineWord>> words =
        fonts::shape_registered_line_words(registry, face, text);
    if (!words) return encode_registered_show(*tables, text, font_size, registry.shape_text_run(*tables, text));
    // A line of one word is shown once per writer anyway.
    if (words->size() == 1) {
        const fonts::SharedShapedRun& run = words->front().run;
        return run ? encode_registered_show(*tables, text, font_size, *run) : std::nullopt;
    }
    WordShowMemo call_memo;
    if (std::optional<PdfShow> show = show_from_words(*tables, text, *words, memo != nullptr ? *memo : call_memo)) {
        if (show->tj.empty()) return std::nullopt;
        return show;
    }
    return encode_registered_show(*tables, text, font_size, fonts::join_line_words(*words, tables->units_per_em));
}

}  // namespace qm::pdf
