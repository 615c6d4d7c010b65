#include "text/devanagari_reorder.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace qm::text {
namespace {

constexpr std::uint32_t kDottedCircle = 0x25CC;
constexpr std::uint32_t kRa = 0x0930;
constexpr std::uint32_t kVirama = 0x094D;
constexpr std::uint32_t kNukta = 0x093C;
constexpr std::uint32_t kZwnj = 0x200C;
constexpr std::uint32_t kZwj = 0x200D;

enum class Category : std::uint8_t {
    Other,
    Consonant,  // the dotted circle stands in for one
    Vowel,      // independent vowels
    Nukta,
    Virama,
    Zwj,
    Zwnj,
    Matra,
    PreBaseMatra,
    Modifier,  // candrabindu, anusvara, visarga
    Vedic,     // stress and vedic tone marks
};

Category category_of(std::uint32_t c) {
    if ((c >= 0x0915 && c <= 0x0939) || (c >= 0x0958 && c <= 0x095F) || (c >= 0x0978 && c <= 0x097F) ||
        c == kDottedCircle)
        return Category::Consonant;
    if ((c >= 0x0904 && c <= 0x0914) || c == 0x0960 || c == 0x0961 || (c >= 0x0972 && c <= 0x0977))
        return Category::Vowel;
    if (c == kNukta) return Category::Nukta;
    if (c == kVirama) return Category::Virama;
    if (c == kZwj) return Category::Zwj;
    if (c == kZwnj) return Category::Zwnj;
    if (c == 0x093F || c == 0x094E) return Category::PreBaseMatra;
    if (c == 0x093A || c == 0x093B || (c >= 0x093E && c <= 0x094C) || c == 0x094F || (c >= 0x0955 && c <= 0x0957) ||
        c == 0x0962 || c == 0x0963)
        return Category::Matra;
    if (c >= 0x0900 && c <= 0x0903) return Category::Modifier;
    if ((c >= 0x0951 && c <= 0x0954) || (c >= 0xA8E0 && c <= 0xA8F1)) return Category::Vedic;
    return Category::Other;
}

bool is_dependent(Category k) {
    return k == Category::Nukta || k == Category::Virama || k == Category::Matra || k == Category::PreBaseMatra ||
           k == Category::Modifier || k == Category::Vedic;
}

class Cursor {
public:
    explicit Cursor(const GlyphRecords& records, std::size_t at) : records_(records), at_(at) {}
    [[nodiscard]] Category peek() const {
        return at_ < records_.size() ? category_of(records_[at_].codepoint) : Category::Other;
    }
    bool take(Category k) {
        if (peek() != k) return false;
        ++at_;
        return true;
    }
    [[nodiscard]] std::size_t at() const { return at_; }

private:
    const GlyphRecords& records_;
    std::size_t at_;
};

// Matras (each with its nukta), then modifiers, then vedic signs.
void take_signs(Cursor& c) {
    while (c.take(Category::Matra) || c.take(Category::PreBaseMatra)) c.take(Category::Nukta);
    while (c.take(Category::Modifier)) {
    }
    while (c.take(Category::Vedic)) {
    }
}

enum class SyllableKind : std::uint8_t { None, Consonant, Vowel, Broken };

struct Syllable {
    std::size_t begin = 0;
    std::size_t end = 0;
    SyllableKind kind = SyllableKind::None;
};

// The syllable starting at `at`: consonants, each with its nukta, joined by viramas (a virama
// may carry a ZWJ; with a ZWNJ, or with no consonant after it, it ends the syllable), then the
// signs; a vowel with its signs; or dependent signs with nothing to attach to. Anything else is
// one record outside every syllable.
Syllable syllable_at(const GlyphRecords& records, std::size_t at) {
    Cursor c(records, at);
    Syllable s{at, at + 1, SyllableKind::None};
    const Category first = c.peek();
    if (first == Category::Consonant) {
        s.kind = SyllableKind::Consonant;
        while (c.take(Category::Consonant)) {
            c.take(Category::Nukta);
            if (!c.take(Category::Virama)) {
                take_signs(c);
                break;
            }
            if (c.take(Category::Zwnj)) break;
            c.take(Category::Zwj);
        }
    } else if (first == Category::Vowel) {
        s.kind = SyllableKind::Vowel;
        c.take(Category::Vowel);
        c.take(Category::Nukta);
        take_signs(c);
    } else if (is_dependent(first)) {
        s.kind = SyllableKind::Broken;
        c.take(Category::Nukta);
        c.take(Category::Virama);
        take_signs(c);
    } else {
        return s;
    }
    s.end = std::max(c.at(), at + 1);
    return s;
}

template <typename F>
void for_each_syllable(const GlyphRecords& records, F&& f) {
    for (std::size_t at = 0; at < records.size();) {
        const Syllable s = syllable_at(records, at);
        if (s.kind != SyllableKind::None) f(s);
        at = s.end;
    }
}

bool starts_reph(const GlyphRecords& records, const Syllable& s) {
    return s.kind == SyllableKind::Consonant && s.end - s.begin >= 3 && records[s.begin].codepoint == kRa &&
           records[s.begin + 1].codepoint == kVirama && category_of(records[s.begin + 2].codepoint) == Category::Consonant;
}

// The last consonant, unless it is a RA after a virama with a consonant before it: that RA
// takes its below-base form and the consonant before it is the base.
std::size_t base_of(const GlyphRecords& records, const Syllable& s, std::size_t first) {
    if (s.kind != SyllableKind::Consonant) return s.begin;
    std::optional<std::size_t> last, previous;
    for (std::size_t i = first; i < s.end; ++i) {
        if (category_of(records[i].codepoint) != Category::Consonant) continue;
        previous = last;
        last = i;
    }
    if (!last) return s.begin;
    if (records[*last].codepoint == kRa && previous && records[*last - 1].codepoint == kVirama) return *previous;
    return *last;
}

bool is_syllable_modifier(std::uint32_t c) {
    const Category k = category_of(c);
    return k == Category::Modifier || k == Category::Vedic;
}

// The records [begin, end) of one syllable after substitution.
template <typename F>
void for_each_shaped_syllable(GlyphRecords& records, F&& f) {
    for (std::size_t begin = 0; begin < records.size();) {
        std::size_t end = begin + 1;
        if (records[begin].syllable != 0)
            while (end < records.size() && records[end].syllable == records[begin].syllable) ++end;
        if (records[begin].syllable != 0) f(begin, end);
        begin = end;
    }
}

// The records first..last (inclusive) take the smallest cluster among them.
void merge_clusters(GlyphRecords& records, std::size_t first, std::size_t last) {
    std::uint32_t cluster = records[first].cluster;
    for (std::size_t i = first; i <= last; ++i) cluster = std::min(cluster, records[i].cluster);
    for (std::size_t i = first; i <= last; ++i) records[i].cluster = cluster;
}

// Moves a record to another place and merges the clusters of the records it passed.
void move_record(GlyphRecords& records, std::size_t from, std::size_t to) {
    const auto at = [&](std::size_t i) { return records.begin() + static_cast<std::ptrdiff_t>(i); };
    if (from < to) std::rotate(at(from), at(from + 1), at(to + 1));
    else if (to < from) std::rotate(at(to), at(from), at(from + 1));
    merge_clusters(records, std::min(from, to), std::max(from, to));
}

}  // namespace

void insert_dotted_circles(const ShapingFace& face, GlyphRecords& records) {
    const std::optional<std::uint16_t> circle = face.glyph(kDottedCircle);
    if (!circle) return;
    GlyphRecords out;
    std::size_t copied = 0;
    for_each_syllable(records, [&](const Syllable& s) {
        if (s.kind != SyllableKind::Broken) return;
        if (out.empty()) out.reserve(records.size() + 8);
        out.insert(out.end(), records.begin() + static_cast<std::ptrdiff_t>(copied),
                   records.begin() + static_cast<std::ptrdiff_t>(s.begin));
        GlyphRecord dotted;
        dotted.codepoint = kDottedCircle;
        dotted.glyph_id = *circle;
        dotted.cluster = records[s.begin].cluster;
        out.push_back(dotted);
        copied = s.begin;
    });
    if (out.empty()) return;
    out.insert(out.end(), records.begin() + static_cast<std::ptrdiff_t>(copied), records.end());
    records = std::move(out);
}

void indic_initial_reorder(GlyphRecords& records) {
    std::uint32_t serial = 0;
    std::vector<std::size_t> order;
    GlyphRecords sorted;
    for_each_syllable(records, [&](const Syllable& s) {
        serial = serial == UINT32_MAX ? 1 : serial + 1;
        const bool reph = starts_reph(records, s);
        const std::size_t base = base_of(records, s, reph ? s.begin + 2 : s.begin);
        std::optional<std::uint32_t> letter_cluster;
        for (std::size_t i = s.begin; i < s.end; ++i) {
            GlyphRecord& r = records[i];
            const Category k = category_of(r.codepoint);
            // Signs belong to the cluster of the letter they follow.
            if (k == Category::Consonant || k == Category::Vowel) letter_cluster = r.cluster;
            else if (letter_cluster) r.cluster = *letter_cluster;
            r.syllable = serial;
            if (reph && i < s.begin + 2) r.indic_position = IndicPosition::Reph;
            else if (k == Category::PreBaseMatra) r.indic_position = IndicPosition::PreMatra;
            else if (i < base) r.indic_position = IndicPosition::PreBase;
            else if (i == base) r.indic_position = IndicPosition::Base;
            else r.indic_position = IndicPosition::PostBase;
        }
        if (reph) records[s.begin].indic_reph = 1;
        order.resize(s.end - s.begin);
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = s.begin + i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return records[a].indic_position < records[b].indic_position;
        });
        sorted.clear();
        for (std::size_t i : order) sorted.push_back(records[i]);
        std::copy(sorted.begin(), sorted.end(), records.begin() + static_cast<std::ptrdiff_t>(s.begin));
        // What moved shares one cluster with what it moved across.
        std::optional<std::size_t> first_moved, last_moved;
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (order[i] == s.begin + i) continue;
            if (!first_moved) first_moved = s.begin + i;
            last_moved = s.begin + i;
        }
        if (first_moved) merge_clusters(records, *first_moved, *last_moved);
    });
}

bool indic_feature_applies(fonts::Tag feature, const GlyphRecord& r) {
    const IndicPosition p = r.indic_position;
    const bool before_base = p == IndicPosition::Reph || p == IndicPosition::PreMatra || p == IndicPosition::PreBase;
    if (feature == fonts::make_tag("rphf")) return p == IndicPosition::Reph;
    if (feature == fonts::make_tag("half")) return before_base;
    // Below-base forms apply on both sides of the base in Devanagari.
    if (feature == fonts::make_tag("blwf")) return before_base || p == IndicPosition::PostBase;
    if (feature == fonts::make_tag("pref") || feature == fonts::make_tag("abvf") || feature == fonts::make_tag("pstf"))
        return p == IndicPosition::PostBase;
    return true;
}

void indic_final_reorder(GlyphRecords& records, std::uint16_t ra_glyph) {
    for_each_shaped_syllable(records, [&](std::size_t begin, std::size_t end) {
        // A pre-base matra stays in front of the half forms, but follows a consonant that kept
        // its virama (no half form), so that it stands next to the base.
        for (std::size_t i = begin; i < end; ++i) {
            if (records[i].indic_position != IndicPosition::PreMatra) continue;
            std::optional<std::size_t> after;
            for (std::size_t j = i + 1; j < end && records[j].indic_position == IndicPosition::PreBase; ++j)
                if (records[j].codepoint == kVirama) after = j;
            if (after) move_record(records, i, *after);
            break;
        }
        // The reph, once formed, goes after the base and its matras, before the modifiers.
        for (std::size_t i = begin; i < end; ++i) {
            const GlyphRecord& r = records[i];
            if (r.indic_reph != 1 || r.indic_position != IndicPosition::Reph) continue;
            const bool formed = r.glyph_id != ra_glyph ||
                                (i + 1 < end && records[i + 1].indic_position != IndicPosition::Reph);
            if (!formed) break;
            std::size_t target = end;
            for (std::size_t j = i + 1; j < end; ++j) {
                if (is_syllable_modifier(records[j].codepoint)) {
                    target = j;
                    break;
                }
            }
            move_record(records, i, target - 1);
            break;
        }
    });
}

}  // namespace qm::text
