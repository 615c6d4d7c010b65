#include "fonts/glyph_source_texts.h"

#include <algorithm>
#include <string>
#include <utility>

#include "fonts/cmap.h"
#include "fonts/face_tables.h"
#include "fonts/layout_coverage.h"
#include "fonts/table_reader.h"

namespace qm::fonts {
namespace {

// A glyph standing for more characters than this is given none (crafted ligatures of
// ligatures could otherwise grow without bound).
constexpr std::size_t kMaxSourceTextLength = 32;
// Code points looked up and substitution entries read for one face, over every pass.
constexpr std::size_t kMaxSourceTextWork = std::size_t{4} << 20;
// Passes over the lookups: each lets a derivation build on the glyphs the last one reached.
constexpr int kMaxPasses = 8;
constexpr std::uint16_t kGsubExtension = 7;

class Derivation {
public:
    explicit Derivation(std::size_t glyph_count) : texts_(glyph_count) {}

    [[nodiscard]] bool spend(std::size_t amount) { return spend_work(work_left_, amount); }
    [[nodiscard]] const std::u32string* known(std::uint32_t glyph) const {
        return glyph < texts_.size() && !texts_[glyph].empty() ? &texts_[glyph] : nullptr;
    }
    // The glyph's text, unless it has one or the text is too long.
    void give(std::uint32_t glyph, std::u32string text) {
        if (glyph == 0 || glyph >= texts_.size() || !texts_[glyph].empty() || text.empty() ||
            text.size() > kMaxSourceTextLength)
            return;
        texts_[glyph] = std::move(text);
        added_ = true;
    }
    [[nodiscard]] bool take_added() { return std::exchange(added_, false); }
    [[nodiscard]] const std::vector<std::u32string>& texts() const { return texts_; }

private:
    std::vector<std::u32string> texts_;
    std::size_t work_left_ = kMaxSourceTextWork;
    bool added_ = false;
};

void add_cmap_texts(const FaceTables& face, Derivation& d) {
    for (const CmapSubtableLocation& location : face.cmap.unicode) {
        const Bytes subtable = face_cmap_subtable(face.dir.font_data, location);
        for (const auto& [first, last] : cmap_code_ranges(subtable)) {
            for (std::uint32_t c = first; c <= last; ++c) {
                if (!d.spend(1)) return;
                if (c >= 0xD800 && c <= 0xDFFF) continue;
                if (const auto glyph = cmap_lookup_glyph(subtable, c)) d.give(*glyph, std::u32string(1, c));
            }
        }
    }
}

// Calls f(glyph, coverage index) for every glyph of the coverage; false once the work runs out.
template <typename F>
bool for_each_covered(const TableReader& t, std::size_t coverage, Derivation& d, F&& f) {
    const auto format = t.u16(coverage), count = t.u16(coverage + 2);
    if (!format || !count) return true;
    if (*format == 1) {
        if (!t.has(coverage + 4, 2 * std::size_t{*count})) return true;
        if (!d.spend(*count)) return false;
        for (std::uint16_t i = 0; i < *count; ++i) f(*t.u16(coverage + 4 + 2 * std::size_t{i}), i);
    } else if (*format == 2) {
        if (!t.has(coverage + 4, 6 * std::size_t{*count})) return true;
        for (std::size_t i = 0; i < *count; ++i) {
            const std::size_t record = coverage + 4 + 6 * i;
            const std::uint16_t start = *t.u16(record), end = *t.u16(record + 2), index = *t.u16(record + 4);
            if (start > end) continue;
            if (!d.spend(std::size_t{end} - start + 1)) return false;
            for (std::uint32_t glyph = start; glyph <= end; ++glyph) f(glyph, index + (glyph - start));
        }
    }
    return true;
}

// The 16-bit glyph arrays of one subtable, read at `array + 2 * index` with a count before them.
std::optional<std::uint16_t> array_glyph(const TableReader& t, std::size_t count_at, std::uint32_t index) {
    const auto count = t.u16(count_at);
    if (!count || index >= *count) return std::nullopt;
    return t.u16(count_at + 2 + 2 * std::size_t{index});
}

// One subtable of type 1 to 4; false once the work runs out.
bool derive_from_subtable(const TableReader& t, const ResolvedSubtable& s, Derivation& d) {
    const std::size_t sub = s.offset;
    const auto format = t.u16(sub), coverage = t.u16(sub + 2);
    if (!format || !coverage || s.type < 1 || s.type > 4) return true;
    return for_each_covered(t, sub + *coverage, d, [&](std::uint32_t glyph, std::uint32_t index) {
        const std::u32string* text = d.known(glyph);
        if (text == nullptr) return;
        if (s.type == 1 && *format == 1) {
            if (const auto delta = t.u16(sub + 4)) d.give((glyph + *delta) & 0xFFFF, *text);
        } else if (s.type == 1 && *format == 2) {
            if (const auto out = array_glyph(t, sub + 4, index)) d.give(*out, *text);
        } else if (s.type == 2 || s.type == 3) {
            const auto set = array_glyph(t, sub + 4, index);
            if (!set || !d.spend(1)) return;
            // A multiple substitution's first glyph, or every alternate.
            const auto count = t.u16(sub + *set).value_or(0);
            for (std::uint32_t k = 0; k < (s.type == 2 ? std::min<std::uint32_t>(count, 1) : count); ++k)
                if (const auto out = array_glyph(t, sub + *set, k)) d.give(*out, *text);
        } else if (s.type == 4) {
            const auto set_offset = array_glyph(t, sub + 4, index);
            if (!set_offset) return;
            const std::size_t set = sub + *set_offset;
            const std::uint16_t ligatures = t.u16(set).value_or(0);
            for (std::uint32_t k = 0; k < ligatures; ++k) {
                const auto lig_offset = array_glyph(t, set, k);
                if (!lig_offset) break;
                const std::size_t lig = set + *lig_offset;
                const auto lig_glyph = t.u16(lig), components = t.u16(lig + 2);
                if (!lig_glyph || !components || *components < 2 || !d.spend(*components)) continue;
                std::u32string joined = *text;
                for (std::uint32_t c = 1; c < *components; ++c) {
                    const auto component = t.u16(lig + 4 + 2 * std::size_t{c - 1});
                    const std::u32string* part = component ? d.known(*component) : nullptr;
                    if (part == nullptr) {
                        joined.clear();
                        break;
                    }
                    joined += *part;
                }
                d.give(*lig_glyph, std::move(joined));
            }
        }
    });
}

// One pass over every lookup; false once the work runs out.
bool derive_pass(const TableReader& t, Derivation& d) {
    const LookupList list(t);
    for (std::size_t i = 0; i < list.count().value_or(0); ++i) {
        const auto lookup = list.lookup(i);
        if (!lookup) continue;
        const auto type = t.u16(*lookup), count = t.u16(*lookup + 4);
        if (!type || !count || !t.has(*lookup + 6, 2 * std::size_t{*count})) continue;
        for (std::size_t k = 0; k < *count; ++k) {
            const auto resolved =
                resolve_extension(t, *type, *lookup + *t.u16(*lookup + 6 + 2 * k), 0, kGsubExtension);
            if (resolved && !derive_from_subtable(t, *resolved, d)) return false;
        }
    }
    return true;
}

}  // namespace

GlyphSourceTexts::GlyphSourceTexts(const FaceTables& face) {
    Derivation d(face.metrics.num_glyphs);
    add_cmap_texts(face, d);
    if (face.gsub) {
        const TableReader gsub(*face.gsub);
        for (int pass = 0; pass < kMaxPasses; ++pass) {
            (void)d.take_added();
            if (!derive_pass(gsub, d) || !d.take_added()) break;
        }
    }
    starts_.reserve(d.texts().size() + 1);
    for (const std::u32string& text : d.texts()) {
        starts_.push_back(static_cast<std::uint32_t>(code_points_.size()));
        code_points_.insert(code_points_.end(), text.begin(), text.end());
    }
    starts_.push_back(static_cast<std::uint32_t>(code_points_.size()));
}

const GlyphSourceTexts& LazyGlyphSourceTexts::get(const FaceTables& face) const {
    std::call_once(once_, [&] { texts_ = GlyphSourceTexts(face); });
    return texts_;
}

}  // namespace qm::fonts
