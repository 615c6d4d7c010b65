#pragma once
// What shaping asks of a face's layout tables at every run or glyph, decoded once when the face's
// tables are parsed: the lookups each script's features name, each lookup's header and resolved
// subtables, and the GDEF classes per glyph. What the decoding cannot hold exactly (class ranges
// out of order, glyphs past the face's glyph count, tables past the work caps) is read in place,
// as the readers here do for a table that was never decoded.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "fonts/layout_coverage.h"
#include "fonts/sfnt.h"
#include "fonts/table_reader.h"

namespace qm::fonts {

// Subtable references and feature lookup indices one layout table may decode; past this the
// rest is read in place, so that crafted tables (many lookups or features sharing one long list)
// cannot make a face slow or large to load.
inline constexpr std::size_t kMaxDecodedLayoutEntries = std::size_t{1} << 20;

struct LookupFlagsContext {
    bool use_mark_filtering_set = false;
    std::uint16_t mark_filtering_set = 0;
    std::uint16_t flags = 0;
};

struct CollectedLookup {
    std::uint16_t index = 0;
    std::uint32_t offset = 0;  // of the Lookup table, from the start of the layout table
};

// An offset field read at base + field, as an absolute offset; nothing when it does not fit.
[[nodiscard]] std::optional<std::size_t> at_offset(const TableReader& table, std::size_t base, std::size_t field);
// `count` u16 values at the offset; nothing when they do not fit.
[[nodiscard]] std::optional<std::vector<std::uint16_t>> read_u16_array(const TableReader& table, std::size_t offset,
                                                                       std::size_t count);

struct GlyphClassLookup {
    bool found = false;
    std::uint16_t glyph_class = 0;
};
// The class a ClassDef table gives the glyph, read in place.
[[nodiscard]] GlyphClassLookup class_of_glyph(const TableReader& table, std::size_t class_def, std::uint16_t glyph);

// Whether the table's ScriptList has a script a run with this tag uses ("dev2" also takes
// "deva"; every tag takes "DFLT"). Malformed lists count as present, so that reading them fails.
[[nodiscard]] bool layout_table_has_script(Bytes table, Tag script);
// The lookups of the features, in lookup-list order without duplicates, read in place; nothing
// when the table lacks the script and "DFLT" or any list it reads is out of bounds.
[[nodiscard]] std::optional<std::vector<CollectedLookup>> collect_feature_lookups(Bytes table, Tag script,
                                                                                  std::span<const Tag> features);

// Answers kept per feature lookups object; shaping asks the same few feature lists at every run.
inline constexpr std::size_t kMaxKeptFeatureAnswers = 256;

// The lookups of a script's features, answered as collect_feature_lookups answers (null for
// nothing). Decoded tables keep each answer for several features, so that a run shaped later
// reads it again.
class FeatureLookups {
public:
    FeatureLookups() = default;
    FeatureLookups(Bytes table, std::size_t max_entries = kMaxDecodedLayoutEntries);
    [[nodiscard]] std::shared_ptr<const std::vector<CollectedLookup>> collect(Bytes table, Tag script,
                                                                              std::span<const Tag> features) const;
    [[nodiscard]] std::size_t kept_answer_count() const { return kept_->published.load(std::memory_order_acquire); }

private:
    struct KeptAnswer {
        Tag script{};
        std::vector<Tag> features;
        std::shared_ptr<const std::vector<CollectedLookup>> lookups;
    };
    // Every word shaped asks again, from any thread: the answers below `published` never change,
    // so that asking takes no lock; only keeping one does.
    struct KeptAnswers {
        std::mutex lock;
        std::unique_ptr<KeptAnswer[]> slots;  // kMaxKeptFeatureAnswers, made with the first
        std::atomic<std::size_t> published{0};
    };
    [[nodiscard]] std::shared_ptr<const std::vector<CollectedLookup>> collect_decoded(
        Tag script, std::span<const Tag> features) const;
    // The lookups of a script's features of one tag, in lookup-list order without duplicates.
    struct TaggedLookups {
        std::uint32_t tag = 0;
        bool valid = false;  // every such feature's table and lookups readable
        std::shared_ptr<const std::vector<CollectedLookup>> lookups;
    };
    struct Script {
        std::uint32_t tag = 0;
        bool lang_sys_readable = false;
        bool feature_indices_valid = false;  // each below the feature count, its record's tag readable
        std::vector<TaggedLookups> by_tag;  // sorted by tag
    };
    // False when the table's lists do not fit or the work runs out: it is then read in place.
    bool decode(const TableReader& table, std::size_t max_entries);
    [[nodiscard]] const Script* script_tagged(std::uint32_t tag) const;

    bool decoded_ = false;
    std::vector<Script> scripts_;  // the first record of each tag, in list order
    mutable std::shared_ptr<KeptAnswers> kept_ = std::make_shared<KeptAnswers>();
};

// A ClassDef table's class per glyph below a glyph count, 0 for a glyph it does not cover. Other
// glyphs, and every glyph of a table whose ranges are out of order or overlap (which bisection
// may answer differently than a flat array), are looked up in place.
class GlyphClasses {
public:
    GlyphClasses() = default;
    // `class_def` 0: no table, every glyph is of class 0.
    GlyphClasses(Bytes table, std::size_t class_def, std::uint16_t glyph_count);
    [[nodiscard]] std::uint16_t of(std::uint16_t glyph) const {
        if (glyph < by_glyph_.size()) return by_glyph_[glyph];
        if (glyph < decoded_count_ || class_def_ == 0) return 0;
        return class_of_glyph(TableReader(table_), class_def_, glyph).glyph_class;
    }

private:
    Bytes table_;
    std::size_t class_def_ = 0;
    std::size_t decoded_count_ = 0;  // glyphs below it that `by_glyph_` does not reach are of class 0
    std::vector<std::uint16_t> by_glyph_;  // up to the last glyph of a class other than 0
};

// One Lookup table's header.
struct LookupHeader {
    std::uint16_t type = 0;
    LookupFlagsContext flags;
    std::size_t offset = 0;  // of the Lookup table
    std::uint16_t subtable_count = 0;
    // The absolute offset of subtable i (< subtable_count), checked to fit when the header was read.
    [[nodiscard]] std::size_t subtable(const TableReader& table, std::size_t i) const {
        return offset + *table.u16(offset + 6 + 2 * i);
    }
};
// The lookup's header, nothing when it does not fit (a missing markFilteringSet included).
[[nodiscard]] std::optional<LookupHeader> read_lookup_header(const TableReader& table, std::size_t lookup);

// A lookup's subtable past its Extension wrappers, resolved from depth 0.
struct LayoutSubtable {
    bool usable = false;  // resolved to a lookup type of 1 to 8
    std::uint16_t type = 0;
    std::uint32_t extension_depth = 0;  // Extension wrappers followed
    std::size_t offset = 0;
    // Whether it resolves when reached at `depth`, as resolving from there would.
    [[nodiscard]] bool usable_at(std::uint32_t depth) const {
        return usable && depth + extension_depth <= kMaxLookupDepth;
    }
};

// Every lookup of a GSUB or GPOS table by index: its header, the type it runs as (an Extension
// lookup takes the type its first subtable wraps) and its subtables.
class LayoutLookups {
public:
    struct Lookup {
        LookupHeader header;
        std::uint16_t effective_type = 0;
        std::optional<std::size_t> first_subtable;  // into the decoded subtables; nothing: read in place
    };

    LayoutLookups() = default;
    // The class tables of pair adjustments are decoded for glyphs below `glyph_count`.
    LayoutLookups(Bytes table, LayoutTableKind kind, std::size_t max_entries = kMaxDecodedLayoutEntries,
                  std::uint16_t glyph_count = 0);
    // Nothing when the index is past the LookupList or the header does not fit.
    [[nodiscard]] const Lookup* lookup(std::uint16_t index) const {
        return index < lookups_.size() && lookups_[index] ? &*lookups_[index] : nullptr;
    }
    // Whether the LookupList has the index (its header may still not fit).
    [[nodiscard]] bool listed(std::uint16_t index) const { return index < listed_; }
    [[nodiscard]] LayoutSubtable subtable(const TableReader& table, const Lookup& lookup, std::size_t i) const;
    // The class the ClassDef at `class_def` gives the glyph, as class_of_glyph reads it.
    [[nodiscard]] std::uint16_t glyph_class(const TableReader& table, std::size_t class_def, std::uint16_t glyph) const;

private:
    void decode_pair_classes(const TableReader& table, std::uint16_t glyph_count, std::size_t& work_left);

    std::uint16_t extension_type_ = 0;
    std::size_t listed_ = 0;  // indices whose offsets fit in the LookupList
    std::vector<std::optional<Lookup>> lookups_;
    std::vector<LayoutSubtable> subtables_;
    // Pair adjustment (format 2) ClassDefs by offset, sorted: kerning asks two classes per pair.
    std::vector<std::pair<std::size_t, GlyphClasses>> pair_classes_;
};

// What one GSUB or GPOS table is decoded into.
struct LayoutTableIndex {
    LayoutTableIndex() = default;
    LayoutTableIndex(Bytes table, LayoutTableKind kind, std::size_t max_entries = kMaxDecodedLayoutEntries,
                     std::uint16_t glyph_count = 0)
        : starts(table, kind), lookups(table, kind, max_entries, glyph_count), features(table, max_entries) {}
    LookupStarts starts;
    LayoutLookups lookups;
    FeatureLookups features;
};

// A GDEF table with its glyph classes and mark attachment classes decoded for the face's glyphs.
struct GdefTable {
    GdefTable() = default;
    GdefTable(Bytes gdef, std::uint16_t glyph_count);
    Bytes bytes;
    GlyphClasses glyph_classes;
    GlyphClasses mark_attach_classes;
};

}  // namespace qm::fonts
