#include "batch/compiled_text_encoding.h"

#include <algorithm>
#include <limits>

#include "base/utf8.h"
#include "fonts/font_text.h"
#include "fonts/glyph_query.h"
#include "fonts/shaped_words.h"
#include "fonts/text_width.h"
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
    const std::size_t at = kTabledCharacters.find(c);
    if (at == std::string_view::npos || glyphs[at] == 0) return std::nullopt;
    return static_cast<std::uint8_t>(at);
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
    if (!patch.encoded || !patch.face_index || patch.spans.empty()) return nullptr;
    const std::string_view text = patch.text;
    if (fonts::scan_feature_markers(text).has_markers) return nullptr;
    // The fixed parts around the spans, and the prototype's values.
    std::vector<std::pair<std::size_t, std::size_t>> fixed_ranges;
    std::vector<std::string_view> prototype_values;
    std::string fixed_text;
    std::size_t at = 0;
    for (const ValueSpan& span : patch.spans) {
        fixed_ranges.emplace_back(at, span.start);
        prototype_values.push_back(text.substr(span.start, span.end - span.start));
        at = span.end;
    }
    fixed_ranges.emplace_back(at, text.size());
    for (const auto& [start, end] : fixed_ranges) fixed_text.append(text.substr(start, end - start));
    // Values of tabled characters leave the run's script and direction to the fixed text; a
    // fraction slash would join the digits beside it into a fraction.
    if (text::detect_run_direction(fixed_text) != text::RunDirection::LeftToRight) return nullptr;
    const text::RunProperties script = text::detect_run_script(fixed_text);
    if (script.arabic || script.devanagari) return nullptr;
    bool fraction = false;
    fonts::for_each_char(fixed_text, [&](char32_t c, std::size_t, std::size_t) { fraction = fraction || c == kFractionSlash; });
    if (fraction) return nullptr;

    auto encoding = std::make_shared<TableEncoding>();
    encoding->table = caches.digit_table(registry, patch.font_name, *patch.face_index, script_lead(fixed_text));
    if (!encoding->table) return nullptr;
    const DigitTable& table = *encoding->table;

    const fonts::SharedShapedRun shared = fonts::shape_registered_text(registry, *patch.face_index, text);
    const std::optional<fonts::ShapedRun>& run = *shared;
    if (!run || run->glyphs.empty()) return nullptr;
    const std::uint16_t units = run->units_per_em == 0 ? 1 : run->units_per_em;
    const std::vector<fonts::ShapedGlyph>& glyphs = run->glyphs;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const fonts::ShapedGlyph& g = glyphs[i];
        if (g.glyph_id == 0 || g.x_offset != 0 || g.y_offset != 0) return nullptr;
        if (i > 0 && g.cluster <= glyphs[i - 1].cluster) return nullptr;
    }
    const auto cluster_end = [&](std::size_t i) { return i + 1 < glyphs.size() ? glyphs[i + 1].cluster : text.size(); };
    // No glyph may reach across the start of a fixed part or a value.
    const auto starts_cluster = [&](std::size_t offset) {
        return offset >= text.size() ||
               std::any_of(glyphs.begin(), glyphs.end(), [&](const fonts::ShapedGlyph& g) { return g.cluster == offset; });
    };
    for (const ValueSpan& span : patch.spans)
        if (!starts_cluster(span.start) || !starts_cluster(span.end)) return nullptr;

    const std::size_t last_part = fixed_ranges.size() - 1;
    for (std::size_t part = 0; part < fixed_ranges.size(); ++part) {
        const auto [start, end] = fixed_ranges[part];
        FixedGlyphs fixed;
        std::vector<std::string> items;
        std::vector<std::size_t> indices;
        for (std::size_t i = 0; i < glyphs.size(); ++i)
            if (glyphs[i].cluster >= start && glyphs[i].cluster < end) indices.push_back(i);
        for (std::size_t i : indices) {
            const fonts::ShapedGlyph& g = glyphs[i];
            const std::optional<fonts::GlyphAdvance> advance = fonts::font_glyph_advance(registry, patch.font_name, g.glyph_id);
            if (!advance) return nullptr;
            items.push_back(pdf::tj_glyph_item(g.glyph_id, std::int64_t{advance->advance} - g.x_advance, units));
            fixed.glyph_texts.emplace_back(g.glyph_id, std::string(text.substr(g.cluster, cluster_end(i) - g.cluster)));
        }
        // A tabled character alone in its glyph, at an end of the part where a value meets it.
        const auto tabled_end = [&](std::size_t i) -> std::optional<std::uint8_t> {
            if (cluster_end(i) != glyphs[i].cluster + 1) return std::nullopt;
            const std::optional<std::uint8_t> slot = table.slot(text[glyphs[i].cluster]);
            if (!slot || table.glyphs[*slot] != glyphs[i].glyph_id) return std::nullopt;
            return slot;
        };
        if (!indices.empty()) {
            fixed.empty = false;
            fixed.first_slot = tabled_end(indices.front());
            fixed.last_slot = tabled_end(indices.back());
            if ((part > 0 && !fixed.first_slot) || (part < last_part && !fixed.last_slot)) return nullptr;
            fixed.last_item = items.back();
            items.pop_back();
            for (const std::string& item : items) {
                if (!fixed.body.empty()) fixed.body += ' ';
                fixed.body += item;
            }
        }
        encoding->fixed.push_back(std::move(fixed));
    }
    // The table must give back the prototype's own show, byte for byte.
    const std::optional<pdf::EncodedShow> own = encode_with_table(*encoding, prototype_values);
    if (!own || *own->show != *patch.encoded->show || !patch.encoded->glyph_texts ||
        *own->glyph_texts != *patch.encoded->glyph_texts)
        return nullptr;
    return encoding;
}

std::optional<pdf::EncodedShow> encode_with_table(const TableEncoding& encoding,
                                                  const std::vector<std::string_view>& values) {
    if (values.size() + 1 != encoding.fixed.size()) return std::nullopt;
    const DigitTable& table = *encoding.table;
    std::string items;
    auto texts = std::make_shared<std::map<std::uint16_t, std::string>>();
    const auto add = [&](std::string_view item) {
        if (!items.empty()) items += ' ';
        items += item;
    };
    // A tabled character whose item waits for the character after it.
    std::optional<std::uint8_t> waiting;
    const auto follow_with = [&](std::uint8_t next) {
        if (!waiting) return true;
        const std::string& item = table.item(*waiting, next);
        if (item.empty()) return false;
        add(item);
        return true;
    };
    for (std::size_t part = 0; part < encoding.fixed.size(); ++part) {
        const FixedGlyphs& fixed = encoding.fixed[part];
        const bool last_part = part + 1 == encoding.fixed.size();
        if (!fixed.empty) {
            if (waiting && !follow_with(*fixed.first_slot)) return std::nullopt;
            waiting.reset();
            if (!fixed.body.empty()) add(fixed.body);
            for (const auto& [glyph, glyph_text] : fixed.glyph_texts) texts->try_emplace(glyph, glyph_text);
            if (last_part) add(fixed.last_item);
            else waiting = fixed.last_slot;
        }
        if (last_part) break;
        for (const char c : values[part]) {
            const std::optional<std::uint8_t> slot = table.slot(c);
            if (!slot || !follow_with(*slot)) return std::nullopt;
            texts->try_emplace(table.glyphs[*slot], std::string(1, c));
            waiting = slot;
        }
    }
    if (!follow_with(kTextEndSlot)) return std::nullopt;
    if (items.empty()) return std::nullopt;
    auto show = std::make_shared<std::string>();
    show->reserve(items.size() + 6);
    *show += '[';
    *show += items;
    *show += "] TJ\n";
    return pdf::EncodedShow{std::move(show), std::move(texts)};
}

}  // namespace qm::batch
