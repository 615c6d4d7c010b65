#include "batch/compiled_text_encoding.h"

#include <algorithm>
#include <limits>

#include "base/utf8.h"
#include "fonts/font_text.h"
#include "fonts/glyph_query.h"
#include "fonts/shaped_words.h"
#include "fonts/text_width.h"
#include "pdf/compiled_flow.h"
#include "pdf/shaped_text.h"
#include "text/shaper.h"

namespace qm::batch {

namespace {

constexpr char32_t kFractionSlash = 0x2044;

// The glyphs the face shapes `text` to after `lead`'s (when not 0): one per character, each at
// its own byte, unmoved and not the missing glyph; nothing otherwise.
std::optional<std::vector<fonts::ShapedGlyph>> tabled_sample(const fonts::FontRegistry& registry,
                                                             std::uint32_t face_index, char32_t lead,
                                                             std::string_view text, std::uint16_t& units) {
    std::string sample;
    if (lead != 0) append_utf8(sample, lead);
    const std::size_t lead_bytes = sample.size(), lead_glyphs = lead != 0 ? 1 : 0;
    sample += text;
    const fonts::SharedShapedRun shared = fonts::shape_registered_text(registry, face_index, sample);
    const std::optional<fonts::ShapedRun>& run = *shared;
    if (!run || run->glyphs.size() != lead_glyphs + text.size()) return std::nullopt;
    if (lead_glyphs != 0 && run->glyphs.front().cluster != 0) return std::nullopt;
    std::vector<fonts::ShapedGlyph> glyphs(run->glyphs.begin() + static_cast<std::ptrdiff_t>(lead_glyphs),
                                           run->glyphs.end());
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const fonts::ShapedGlyph& g = glyphs[i];
        if (g.cluster != lead_bytes + i || g.glyph_id == 0 || g.x_offset != 0 || g.y_offset != 0) return std::nullopt;
    }
    units = run->units_per_em == 0 ? 1 : run->units_per_em;
    return glyphs;
}

// A de Bruijn sequence of order three over the characters: every run of three appears in it.
std::string every_triple(const std::vector<std::uint8_t>& held) {
    const std::size_t n = held.size();
    std::vector<std::size_t> digits(4, 0);
    std::string out;
    // Lyndon words of length dividing 3, in lexicographic order (Fredricksen, Kessler, Maiorana).
    const auto visit = [&](auto&& self, std::size_t t, std::size_t p) -> void {
        if (t > 3) {
            if (3 % p == 0)
                for (std::size_t j = 1; j <= p; ++j) out += kTabledCharacters[held[digits[j]]];
            return;
        }
        digits[t] = digits[t - p];
        self(self, t + 1, p);
        for (std::size_t j = digits[t - p] + 1; j < n; ++j) {
            digits[t] = j;
            self(self, t + 1, t);
        }
    };
    visit(visit, 1, 1);
    out += out.substr(0, std::min<std::size_t>(2, out.size()));
    return out;
}

// The show of an open TJ array ("[" and its items). The texts stay in glyph order, a glyph
// listed again after its first text: every reader keeps the first text of each glyph, and the
// record's lists are sorted once they are merged per font.
pdf::PdfShow show_of(std::string array, pdf::GlyphTextList texts) {
    array += "] TJ\n";
    return pdf::PdfShow{std::move(array), std::move(texts)};
}

// The first character of the text that decides the script it is shaped in; 0 when none does.
char32_t script_lead(std::string_view text) {
    const fonts::Tag undecided = text::detect_run_script("").script;
    char32_t lead = 0;
    fonts::for_each_char(text, [&](char32_t c, std::size_t, std::size_t) {
        std::string one;
        append_utf8(one, c);
        if (lead == 0 && text::detect_run_script(one).script != undecided) lead = c;
    });
    return lead;
}

}  // namespace

std::optional<std::uint8_t> DigitTable::slot(char c) const {
    // Read for every character of every record's replacement texts.
    static constexpr std::array<std::uint8_t, 256> kSlotOfByte = [] {
        std::array<std::uint8_t, 256> slots{};
        slots.fill(kTextEndSlot);
        for (std::size_t k = 0; k < kTabledCount; ++k)
            slots[static_cast<unsigned char>(kTabledCharacters[k])] = static_cast<std::uint8_t>(k);
        return slots;
    }();
    const std::uint8_t at = kSlotOfByte[static_cast<unsigned char>(c)];
    if (at == kTextEndSlot || glyphs[at] == 0) return std::nullopt;
    return at;
}

std::optional<DigitTable> build_digit_table(const fonts::FontRegistry& registry, std::string_view family,
                                            std::uint32_t face_index, char32_t lead) {
    if (registry.shape_text_run == nullptr || face_index >= registry.faces.size()) return std::nullopt;
    DigitTable table;
    std::uint16_t units = 1;
    // Each character's own advance, after a digit as it mostly stands; a character the face does
    // not shape alone stays out of the table.
    std::array<std::int32_t, kTabledCount> own{};
    std::array<std::uint16_t, kTabledCount> advances{};
    for (std::size_t k = 0; k < kTabledCount; ++k) {
        const char pair[] = {'0', kTabledCharacters[k]};
        const auto glyphs = tabled_sample(registry, face_index, lead, std::string_view(pair, 2), units);
        if (!glyphs) continue;
        const std::optional<fonts::GlyphAdvance> advance = fonts::font_glyph_advance(registry, family, (*glyphs)[1].glyph_id);
        if (!advance) continue;
        table.glyphs[k] = (*glyphs)[1].glyph_id;
        own[k] = (*glyphs)[1].x_advance;
        advances[k] = advance->advance;
    }
    std::vector<std::uint8_t> held;
    for (std::uint8_t k = 0; k < kTabledCount; ++k)
        if (table.glyphs[k] != 0) held.push_back(k);
    if (held.empty()) return std::nullopt;
    // Every run of three held characters once: a face whose adjustment of a glyph depends on
    // more than the glyph after it (contextual kerning, a mark on the second glyph) gives two
    // values for one pair somewhere in it.
    const std::string sample = every_triple(held);
    const auto glyphs = tabled_sample(registry, face_index, lead, sample, units);
    if (!glyphs) return std::nullopt;
    constexpr std::int64_t kUnseen = std::numeric_limits<std::int64_t>::min();
    std::vector<std::int64_t> cells(kTabledCount * kTabledCount, kUnseen);
    for (std::size_t p = 0; p < sample.size(); ++p) {
        const auto a = static_cast<std::uint8_t>(kTabledCharacters.find(sample[p]));
        if ((*glyphs)[p].glyph_id != table.glyphs[a]) return std::nullopt;
        const std::int64_t adjustment = std::int64_t{(*glyphs)[p].x_advance} - own[a];
        if (p + 1 == sample.size()) {
            if (adjustment != 0) return std::nullopt;
            continue;
        }
        std::int64_t& cell = cells[a * kTabledCount + kTabledCharacters.find(sample[p + 1])];
        if (cell != kUnseen && cell != adjustment) return std::nullopt;
        cell = adjustment;
    }
    table.items.assign(kTabledCount * (kTabledCount + 1), std::string());
    for (std::uint8_t a : held) {
        const auto item_for = [&](std::int64_t adjustment) {
            return pdf::tj_glyph_item(table.glyphs[a], std::int64_t{advances[a]} - (own[a] + adjustment), units);
        };
        for (std::uint8_t b : held) table.items[a * (kTabledCount + 1) + b] = item_for(cells[a * kTabledCount + b]);
        table.items[a * (kTabledCount + 1) + kTextEndSlot] = item_for(0);
    }
    return table;
}

std::shared_ptr<const DigitTable> CompiledTextCaches::digit_table(const fonts::FontRegistry& registry,
                                                                  std::string_view family, std::uint32_t face_index,
                                                                  char32_t lead) {
    // Every lead of one script gives the same table, whichever comes first: a lead whose own
    // adjustments reach the tabled glyphs makes the table fail, and a patch without a table is
    // shaped to the same show.
    std::string lead_text;
    if (lead != 0) append_utf8(lead_text, lead);
    const fonts::Tag script = text::detect_run_script(lead_text).script;
    const std::pair<std::uint32_t, fonts::Tag> key{face_index, script};
    {
        std::lock_guard lock(mutex_);
        if (auto found = tables_.find(key); found != tables_.end()) return found->second;
    }
    // Built outside the lock: shaping goes through the registry's own cache. Two workers may
    // build the same table; they build the same one and the first kept wins.
    std::optional<DigitTable> built = build_digit_table(registry, family, face_index, lead);
    auto table = built ? std::make_shared<const DigitTable>(std::move(*built)) : nullptr;
    std::lock_guard lock(mutex_);
    return tables_.try_emplace(key, std::move(table)).first->second;
}

std::shared_ptr<const TableEncoding> plan_table_encoding(const fonts::FontRegistry& registry,
                                                         CompiledTextCaches& caches, const TextPatch& patch) {
    if (!patch.encoded || !patch.encoded->glyph_texts || !patch.face_index) return nullptr;
    const std::string_view text = patch.text;
    if (text.empty() || fonts::scan_feature_markers(text).has_markers) return nullptr;
    // Runs of tabled characters leave the script and direction to the rest of the text; a
    // fraction slash would join the digits beside it into a fraction.
    if (text::detect_run_direction(text) != text::RunDirection::LeftToRight) return nullptr;
    const text::RunProperties script = text::detect_run_script(text);
    if (script.arabic || script.devanagari) return nullptr;
    bool fraction = false;
    fonts::for_each_char(text, [&](char32_t c, std::size_t, std::size_t) { fraction = fraction || c == kFractionSlash; });
    if (fraction) return nullptr;

    auto encoding = std::make_shared<TableEncoding>();
    encoding->table = caches.digit_table(registry, patch.font_name, *patch.face_index, script_lead(text));
    if (!encoding->table) return nullptr;
    const DigitTable& table = *encoding->table;
    const fonts::SharedShapedRun shared = fonts::shape_registered_text(registry, *patch.face_index, text);
    const std::optional<fonts::ShapedRun>& run = *shared;
    if (!run || run->glyphs.empty() || run->glyphs.front().cluster != 0) return nullptr;
    const std::uint16_t units = run->units_per_em == 0 ? 1 : run->units_per_em;
    const std::vector<fonts::ShapedGlyph>& glyphs = run->glyphs;
    encoding->text = patch.text;
    encoding->glyph_at.resize(text.size());
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const fonts::ShapedGlyph& g = glyphs[i];
        const std::size_t end = i + 1 < glyphs.size() ? glyphs[i + 1].cluster : text.size();
        if (g.glyph_id == 0 || g.x_offset != 0 || g.y_offset != 0 || end <= g.cluster || end > text.size())
            return nullptr;
        const std::optional<fonts::GlyphAdvance> advance = fonts::font_glyph_advance(registry, patch.font_name, g.glyph_id);
        if (!advance) return nullptr;
        if (i > 0) encoding->items += ' ';
        encoding->item_starts.push_back(static_cast<std::uint32_t>(encoding->items.size()));
        pdf::append_tj_glyph_item(encoding->items, g.glyph_id, std::int64_t{advance->advance} - g.x_advance, units);
        encoding->item_ends.push_back(static_cast<std::uint32_t>(encoding->items.size()));
        encoding->clusters.push_back(g.cluster);
        std::optional<std::uint8_t> slot;
        if (end == g.cluster + 1) slot = table.slot(text[g.cluster]);
        if (slot && table.glyphs[*slot] != g.glyph_id) slot.reset();
        encoding->slots.push_back(slot);
        encoding->glyph_texts.emplace_back(g.glyph_id, std::string(text.substr(g.cluster, end - g.cluster)));
        std::fill(encoding->glyph_at.begin() + g.cluster, encoding->glyph_at.begin() + static_cast<std::ptrdiff_t>(end),
                  static_cast<std::uint32_t>(i));
    }
    // Wherever a tabled character is followed by another or ends the text, the table's item must
    // be the one shaping gave it here, in this text's script and after this text's characters.
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (!encoding->slots[i]) continue;
        const bool last = i + 1 == glyphs.size();
        if (!last && !encoding->slots[i + 1]) continue;
        const std::string& item = table.item(*encoding->slots[i], last ? kTextEndSlot : *encoding->slots[i + 1]);
        if (item != std::string_view(encoding->items).substr(encoding->item_starts[i],
                                                               encoding->item_ends[i] - encoding->item_starts[i]))
            return nullptr;
    }
    // And the whole show must be the shaped one.
    std::optional<pdf::PdfShow> own = table_show(*encoding, text);
    if (!own || own->tj != *patch.encoded->show) return nullptr;
    pdf::GlyphTextList& own_texts = own->glyph_texts;
    pdf::sort_glyph_texts(own_texts);
    if (own_texts != *patch.encoded->glyph_texts) return nullptr;
    return encoding;
}

std::optional<pdf::EncodedShow> encode_with_table(const TableEncoding& encoding, std::string_view text) {
    std::optional<pdf::PdfShow> show = table_show(encoding, text);
    if (!show) return std::nullopt;
    return pdf::make_encoded_show(std::move(show->tj), std::move(show->glyph_texts));
}

std::optional<pdf::PdfShow> table_show(const TableEncoding& encoding, std::string_view text) {
    const DigitTable& table = *encoding.table;
    const std::string_view prototype = encoding.text;
    const std::size_t glyph_count = encoding.clusters.size();
    // The run that differs: after the common beginning and before the common end.
    const std::size_t shorter = std::min(prototype.size(), text.size());
    std::size_t begin = 0;
    while (begin < shorter && prototype[begin] == text[begin]) ++begin;
    std::size_t tail = 0;
    while (tail < shorter - begin && prototype[prototype.size() - 1 - tail] == text[text.size() - 1 - tail]) ++tail;
    // Kept glyphs are whole: [0, first_changed) before the run, [first_kept, glyph_count) after it.
    const std::size_t first_changed = begin < prototype.size() ? encoding.glyph_at[begin] : glyph_count;
    std::size_t first_kept = glyph_count;
    if (tail > 0) {
        const std::size_t end = prototype.size() - tail;
        first_kept = encoding.glyph_at[end];
        if (encoding.clusters[first_kept] < end) ++first_kept;
    }
    const std::size_t run_start = first_changed < glyph_count ? encoding.clusters[first_changed] : prototype.size();
    const std::size_t run_end = first_kept < glyph_count ? encoding.clusters[first_kept] : prototype.size();
    if (run_start > run_end) return std::nullopt;
    const std::string_view old_run = prototype.substr(run_start, run_end - run_start);
    const std::string_view new_run = text.substr(run_start, text.size() - (prototype.size() - run_end) - run_start);
    const auto all_tabled = [&](std::string_view run) {
        return std::all_of(run.begin(), run.end(), [&](char c) { return table.slot(c).has_value(); });
    };
    if (!all_tabled(old_run) || !all_tabled(new_run)) return std::nullopt;

    // Room for the kept items and a tabled glyph's item (code and adjustment) per new character,
    // so that appending them seldom reallocates.
    constexpr std::size_t kTabledItemBytes = 16;
    constexpr std::string_view kOpen = "[", kClose = "] TJ\n";
    std::string items(kOpen);
    items.reserve(kOpen.size() + encoding.items.size() + kTabledItemBytes * (new_run.size() + 1) + kClose.size());
    pdf::GlyphTextList texts;
    texts.reserve(glyph_count + new_run.size());
    const auto add = [&](std::string_view item) {
        if (items.size() > kOpen.size()) items += ' ';
        items += item;
    };
    const auto keep_texts = [&](std::size_t from, std::size_t to) {
        texts.insert(texts.end(), encoding.glyph_texts.begin() + static_cast<std::ptrdiff_t>(from),
                     encoding.glyph_texts.begin() + static_cast<std::ptrdiff_t>(to));
    };
    // The glyph before the run takes its item from the table once the character after it is known.
    std::optional<std::uint8_t> waiting;
    const auto follow_with = [&](std::uint8_t next) {
        if (!waiting) return true;
        const std::string& item = table.item(*waiting, next);
        if (item.empty()) return false;
        add(item);
        return true;
    };
    if (old_run.empty() && new_run.empty()) {
        keep_texts(0, glyph_count);
        items += encoding.items;
        return show_of(std::move(items), std::move(texts));
    }
    if (first_changed > 0) {
        const std::size_t last = first_changed - 1;
        if (!encoding.slots[last]) return std::nullopt;
        if (last > 0) add(std::string_view(encoding.items).substr(0, encoding.item_ends[last - 1]));
        keep_texts(0, first_changed);
        waiting = encoding.slots[last];
    }
    for (const char c : new_run) {
        const std::uint8_t slot = *table.slot(c);
        if (!follow_with(slot)) return std::nullopt;
        texts.emplace_back(table.glyphs[slot], std::string(1, c));
        waiting = slot;
    }
    if (first_kept < glyph_count) {
        if (!encoding.slots[first_kept] || !follow_with(*encoding.slots[first_kept])) return std::nullopt;
        add(std::string_view(encoding.items).substr(encoding.item_starts[first_kept]));
        keep_texts(first_kept, glyph_count);
    } else if (!follow_with(kTextEndSlot)) {
        return std::nullopt;
    }
    if (items.size() == kOpen.size()) return std::nullopt;
    return show_of(std::move(items), std::move(texts));
}

}  // namespace qm::batch
