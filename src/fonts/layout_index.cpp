#include "fonts/layout_index.h"

#include <algorithm>
#include <cstring>

namespace qm::fonts {
namespace {

constexpr Tag kDefaultScript = make_tag("DFLT");
constexpr Tag kDevanagari2 = make_tag("dev2");
constexpr Tag kDevanagari = make_tag("deva");

constexpr std::uint32_t tag_value(const Tag& tag) {
    return std::uint32_t{tag[0]} << 24 | std::uint32_t{tag[1]} << 16 | std::uint32_t{tag[2]} << 8 | tag[3];
}

bool tag_at(const TableReader& t, std::size_t offset, const Tag& tag) {
    auto actual = t.tag(offset);
    return actual && *actual == tag;
}

std::optional<std::size_t> find_script(const TableReader& t, std::size_t script_list, Tag script) {
    auto count = t.u16(script_list);
    if (!count || *count == 0 || !t.has(script_list + 2, 6 * std::size_t{*count})) return std::nullopt;
    auto find = [&](const Tag& wanted) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < *count; ++i)
            if (tag_at(t, script_list + 2 + 6 * i, wanted)) return at_offset(t, script_list, 2 + 6 * i + 4);
        return std::nullopt;
    };
    if (script == kDevanagari2) {
        if (auto s = find(script)) return s;
        if (auto s = find(kDevanagari)) return s;
    } else if (auto s = find(script)) {
        return s;
    }
    return find(kDefaultScript);
}

std::optional<std::size_t> find_lang_sys(const TableReader& t, std::size_t script_table) {
    auto default_offset = t.u16(script_table);
    if (!default_offset) return std::nullopt;
    if (*default_offset != 0) return script_table + *default_offset;
    auto count = t.u16(script_table + 2);
    if (!t.has(script_table, 10) || !count || *count == 0) return std::nullopt;
    return at_offset(t, script_table, 8);
}

// The feature indices of a LangSys table, the required feature first; nothing when they do not fit.
std::optional<std::vector<std::uint16_t>> lang_sys_feature_indices(const TableReader& t, std::size_t lang_sys) {
    auto required = t.u16(lang_sys + 2), index_count = t.u16(lang_sys + 4);
    if (!required || !index_count) return std::nullopt;
    auto indices = read_u16_array(t, lang_sys + 6, *index_count);
    if (!indices) return std::nullopt;
    if (*required != 0xFFFF) indices->insert(indices->begin(), *required);
    return indices;
}

// The lookups a Feature table names, appended to `out`; false when the table or a lookup's
// offset does not fit or an index is past the LookupList.
bool append_feature_lookups(const TableReader& t, std::size_t feature_list, const LookupList& lookup_list,
                            std::uint16_t feature_index, std::vector<CollectedLookup>& out) {
    auto feature = at_offset(t, feature_list, 2 + 6 * std::size_t{feature_index} + 4);
    if (!feature) return false;
    auto lookup_indices_count = t.u16(*feature + 2);
    if (!lookup_indices_count) return false;
    auto lookup_indices = read_u16_array(t, *feature + 4, *lookup_indices_count);
    if (!lookup_indices) return false;
    for (std::uint16_t lookup_index : *lookup_indices) {
        if (lookup_index >= *lookup_list.count()) return false;
        const auto lookup = lookup_list.lookup(lookup_index);
        if (!lookup) return false;
        out.push_back({lookup_index, static_cast<std::uint32_t>(*lookup)});
    }
    return true;
}

// Lookup-list order, one entry per lookup.
void sort_unique_lookups(std::vector<CollectedLookup>& lookups) {
    std::sort(lookups.begin(), lookups.end(),
              [](const CollectedLookup& a, const CollectedLookup& b) { return a.index < b.index; });
    lookups.erase(std::unique(lookups.begin(), lookups.end(),
                              [](const CollectedLookup& a, const CollectedLookup& b) { return a.index == b.index; }),
                  lookups.end());
}

LayoutSubtable resolve_subtable(const TableReader& t, const LookupHeader& header, std::size_t i,
                                std::uint16_t extension_type) {
    auto resolved = resolve_extension(t, header.type, header.subtable(t, i), 0, extension_type);
    if (!resolved || resolved->type < 1 || resolved->type > 8) return {};
    return {true, resolved->type, resolved->depth, resolved->offset};
}

// A ClassDef's classes for glyphs below the count, when the table is one that bisection reads
// exactly as an array; nothing otherwise.
std::optional<std::vector<std::uint16_t>> classes_by_glyph(const TableReader& t, std::size_t class_def,
                                                           std::uint16_t glyph_count) {
    std::vector<std::uint16_t> out(glyph_count, 0);
    auto format = t.u16(class_def);
    if (!format) return out;
    if (*format == 1) {
        auto start = t.u16(class_def + 2), count = t.u16(class_def + 4);
        if (!start || !count) return out;
        // Values are read one by one, so those that fit count even when the array is cut.
        const std::size_t end = std::min<std::size_t>(std::size_t{*start} + *count, glyph_count);
        for (std::size_t glyph = *start; glyph < end; ++glyph)
            if (auto value = t.u16(class_def + 6 + 2 * (glyph - *start))) out[glyph] = *value;
        return out;
    }
    if (*format == 2) {
        auto count = t.u16(class_def + 2);
        const std::size_t records = class_def + 4;
        if (!count || !t.has(records, 6 * std::size_t{*count})) return out;
        for (std::size_t i = 0; i < *count; ++i) {
            const std::uint16_t start = *t.u16(records + 6 * i), end = *t.u16(records + 6 * i + 2);
            if (start > end || (i > 0 && start <= *t.u16(records + 6 * (i - 1) + 2))) return std::nullopt;
            const std::uint16_t value = *t.u16(records + 6 * i + 4);
            for (std::size_t glyph = start; glyph <= end && glyph < glyph_count; ++glyph) out[glyph] = value;
        }
        return out;
    }
    return out;
}

}  // namespace

std::optional<std::size_t> at_offset(const TableReader& t, std::size_t base, std::size_t field) {
    auto v = t.u16(base + field);
    if (!v) return std::nullopt;
    return base + *v;
}

std::optional<std::vector<std::uint16_t>> read_u16_array(const TableReader& t, std::size_t offset, std::size_t count) {
    if (!t.has(offset, 2 * count)) return std::nullopt;
    std::vector<std::uint16_t> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = *t.u16(offset + 2 * i);
    return out;
}

GlyphClassLookup class_of_glyph(const TableReader& t, std::size_t class_def, std::uint16_t glyph) {
    auto format = t.u16(class_def);
    if (!format) return {};
    if (*format == 1) {
        auto start = t.u16(class_def + 2), count = t.u16(class_def + 4);
        if (!start || !count || glyph < *start || glyph - *start >= *count) return {};
        auto value = t.u16(class_def + 6 + 2 * std::size_t(glyph - *start));
        if (!value) return {};
        return {true, *value};
    }
    if (*format == 2) {
        auto count = t.u16(class_def + 2);
        if (!count) return {};
        auto range = find_range_record(t, class_def + 4, *count, glyph);
        if (!range) return {};
        return {true, *t.u16(*range + 4)};
    }
    return {};
}

bool layout_table_has_script(Bytes bytes, Tag script) {
    const TableReader t(bytes);
    if (t.size() < 10) return true;
    const std::size_t script_list = *t.u16(4);
    auto count = t.u16(script_list);
    if (!count) return true;
    if (*count == 0) return false;
    if (!t.has(script_list + 2, 6 * std::size_t{*count})) return true;
    return find_script(t, script_list, script).has_value();
}

std::optional<std::vector<CollectedLookup>> collect_feature_lookups(Bytes bytes, Tag script,
                                                                    std::span<const Tag> features) {
    const TableReader t(bytes);
    if (t.size() < 10) return std::nullopt;
    const std::size_t script_list = *t.u16(4), feature_list = *t.u16(6);
    auto script_table = find_script(t, script_list, script);
    if (!script_table) return std::nullopt;
    auto lang_sys = find_lang_sys(t, *script_table);
    if (!lang_sys) return std::nullopt;
    auto indices = lang_sys_feature_indices(t, *lang_sys);
    if (!indices) return std::nullopt;
    const LookupList lookup_list(t);
    auto feature_count = t.u16(feature_list);
    if (!feature_count || !lookup_list.count()) return std::nullopt;

    std::vector<CollectedLookup> out;
    for (const Tag& wanted : features) {
        for (std::uint16_t feature_index : *indices) {
            if (feature_index >= *feature_count) return std::nullopt;
            auto tag = t.tag(feature_list + 2 + 6 * std::size_t{feature_index});
            if (!tag) return std::nullopt;
            if (*tag != wanted) continue;
            if (!append_feature_lookups(t, feature_list, lookup_list, feature_index, out))
                return std::nullopt;
        }
    }
    sort_unique_lookups(out);
    return out;
}

namespace {

std::shared_ptr<const std::vector<CollectedLookup>> shared_answer(std::optional<std::vector<CollectedLookup>> lookups) {
    if (!lookups) return nullptr;
    // Most features a run asks for singly are absent from a face.
    static const auto none = std::make_shared<const std::vector<CollectedLookup>>();
    if (lookups->empty()) return none;
    return std::make_shared<const std::vector<CollectedLookup>>(std::move(*lookups));
}

}  // namespace

FeatureLookups::FeatureLookups(Bytes bytes, std::size_t max_entries) {
    if (!decode(TableReader(bytes), max_entries)) *this = FeatureLookups();
}

bool FeatureLookups::decode(const TableReader& t, std::size_t max_entries) {
    if (t.size() < 10) return false;
    const std::size_t script_list = *t.u16(4), feature_list = *t.u16(6);
    const LookupList lookup_list(t);
    auto feature_count = t.u16(feature_list);
    if (!feature_count || !lookup_list.count()) return false;
    std::size_t work_left = max_entries;

    // Each feature's lookups, or nothing when its table or a lookup does not fit.
    struct Feature {
        std::uint32_t tag = 0;
        std::optional<std::vector<CollectedLookup>> lookups;
    };
    std::vector<Feature> features(*feature_count);
    for (std::uint16_t i = 0; i < *feature_count; ++i) {
        auto tag = t.tag(feature_list + 2 + 6 * std::size_t{i});
        if (!tag) continue;
        features[i].tag = tag_value(*tag);
        std::vector<CollectedLookup> lookups;
        if (append_feature_lookups(t, feature_list, lookup_list, i, lookups)) {
            if (!spend_work(work_left, lookups.size())) return false;
            features[i].lookups = std::move(lookups);
        }
    }

    auto script_count = t.u16(script_list);
    if (!script_count || !t.has(script_list + 2, 6 * std::size_t{*script_count})) {
        decoded_ = true;
        return true;
    }
    for (std::size_t i = 0; i < *script_count; ++i) {
        const std::size_t record = script_list + 2 + 6 * i;
        const std::uint32_t tag = tag_value(*t.tag(record));
        // The search is paid for too: a list of many distinct tags would be quadratic.
        if (!spend_work(work_left, scripts_.size())) return false;
        if (script_tagged(tag)) continue;
        Script& s = scripts_.emplace_back();
        s.tag = tag;
        auto lang_sys = find_lang_sys(t, script_list + *t.u16(record + 4));
        auto indices = lang_sys ? lang_sys_feature_indices(t, *lang_sys) : std::nullopt;
        if (!indices) continue;
        s.lang_sys_readable = true;
        s.feature_indices_valid = std::all_of(indices->begin(), indices->end(), [&](std::uint16_t f) {
            return f < *feature_count && t.has(feature_list + 2 + 6 * std::size_t{f}, 4);
        });
        if (!s.feature_indices_valid) continue;
        std::sort(indices->begin(), indices->end(),
                  [&](std::uint16_t a, std::uint16_t b) { return features[a].tag < features[b].tag; });
        for (std::size_t k = 0; k < indices->size();) {
            TaggedLookups tagged{features[(*indices)[k]].tag, true, nullptr};
            std::vector<CollectedLookup> merged;
            for (; k < indices->size() && features[(*indices)[k]].tag == tagged.tag; ++k) {
                const auto& lookups = features[(*indices)[k]].lookups;
                if (!lookups) {
                    tagged.valid = false;
                    continue;
                }
                if (!spend_work(work_left, lookups->size())) return false;
                merged.insert(merged.end(), lookups->begin(), lookups->end());
            }
            sort_unique_lookups(merged);
            tagged.lookups = shared_answer(std::move(merged));
            s.by_tag.push_back(std::move(tagged));
        }
    }
    decoded_ = true;
    return true;
}

const FeatureLookups::Script* FeatureLookups::script_tagged(std::uint32_t tag) const {
    auto it = std::find_if(scripts_.begin(), scripts_.end(), [&](const Script& s) { return s.tag == tag; });
    return it == scripts_.end() ? nullptr : &*it;
}

std::shared_ptr<const std::vector<CollectedLookup>> FeatureLookups::collect(Bytes table, Tag script,
                                                                            std::span<const Tag> features) const {
    if (!decoded_) return shared_answer(collect_feature_lookups(table, script, features));
    // One feature's lookups are kept by the decoding; several need merging, worth keeping.
    if (features.size() < 2) return collect_decoded(script, features);
    const auto same = [&](const KeptAnswer& kept) {
        return kept.features.size() == features.size() && kept.script == script &&
               std::memcmp(kept.features.data(), features.data(), features.size_bytes()) == 0;
    };
    KeptAnswers& kept = *kept_;
    const std::size_t seen = kept.published.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < seen; ++i)
        if (same(kept.slots[i])) return kept.slots[i].lookups;
    std::shared_ptr<const std::vector<CollectedLookup>> lookups = collect_decoded(script, features);
    const std::lock_guard guard(kept.lock);
    const std::size_t count = kept.published.load(std::memory_order_relaxed);
    if (count == kMaxKeptFeatureAnswers) return lookups;
    for (std::size_t i = seen; i < count; ++i)
        if (same(kept.slots[i])) return lookups;
    if (!kept.slots) kept.slots = std::make_unique<KeptAnswer[]>(kMaxKeptFeatureAnswers);
    kept.slots[count] = {script, std::vector<Tag>(features.begin(), features.end()), lookups};
    kept.published.store(count + 1, std::memory_order_release);
    return lookups;
}

std::shared_ptr<const std::vector<CollectedLookup>> FeatureLookups::collect_decoded(
    Tag script, std::span<const Tag> features) const {
    const Script* s = script_tagged(tag_value(script));
    if (!s && script == kDevanagari2) s = script_tagged(tag_value(kDevanagari));
    if (!s) s = script_tagged(tag_value(kDefaultScript));
    if (!s || !s->lang_sys_readable) return nullptr;
    if (features.empty()) return shared_answer(std::vector<CollectedLookup>());
    if (!s->feature_indices_valid) return nullptr;
    // A feature found alone answers with its decoded list; only a second one makes a merged copy.
    const TaggedLookups* first_found = nullptr;
    std::size_t tags_found = 0;
    std::vector<CollectedLookup> merged;
    for (const Tag& wanted : features) {
        const std::uint32_t key = tag_value(wanted);
        auto it = std::lower_bound(s->by_tag.begin(), s->by_tag.end(), key,
                                   [](const TaggedLookups& t, std::uint32_t k) { return t.tag < k; });
        if (it == s->by_tag.end() || it->tag != key) continue;
        if (!it->valid) return nullptr;
        if (++tags_found == 1) {
            first_found = &*it;
            continue;
        }
        if (tags_found == 2) merged = *first_found->lookups;
        merged.insert(merged.end(), it->lookups->begin(), it->lookups->end());
    }
    if (tags_found == 0) return shared_answer(std::vector<CollectedLookup>());
    if (tags_found == 1) return first_found->lookups;
    sort_unique_lookups(merged);
    return shared_answer(std::move(merged));
}

std::optional<LookupHeader> read_lookup_header(const TableReader& t, std::size_t lookup) {
    auto type = t.u16(lookup), flags = t.u16(lookup + 2), count = t.u16(lookup + 4);
    if (!type || !flags || !count || !t.has(lookup + 6, 2 * std::size_t{*count})) return std::nullopt;
    LookupHeader h;
    h.type = *type;
    h.flags.flags = *flags;
    h.offset = lookup;
    h.subtable_count = *count;
    if (*flags & kLookupUseMarkFilteringSet) {
        auto set = t.u16(lookup + 6 + 2 * std::size_t{*count});
        if (!set) return std::nullopt;
        h.flags.use_mark_filtering_set = true;
        h.flags.mark_filtering_set = *set;
    }
    return h;
}

LayoutLookups::LayoutLookups(Bytes bytes, LayoutTableKind kind, std::size_t max_entries, std::uint16_t glyph_count)
    : extension_type_(extension_lookup_type(kind)) {
    const TableReader t(bytes);
    const LookupList list(t);
    if (!list.count()) return;
    lookups_.resize(*list.count());
    std::size_t work_left = max_entries;
    for (std::size_t i = 0; i < lookups_.size(); ++i) {
        const auto offset = list.lookup(i);
        if (!offset) break;
        listed_ = i + 1;
        auto header = read_lookup_header(t, *offset);
        if (!header) continue;
        Lookup lookup{*header, header->type, std::nullopt};
        if (header->type == extension_type_ && header->subtable_count > 0) {
            auto wrapped = resolve_extension(t, header->type, header->subtable(t, 0), 0, extension_type_);
            if (wrapped) lookup.effective_type = wrapped->type;
        }
        if (spend_work(work_left, header->subtable_count)) {
            lookup.first_subtable = subtables_.size();
            for (std::size_t s = 0; s < header->subtable_count; ++s)
                subtables_.push_back(resolve_subtable(t, *header, s, extension_type_));
        }
        lookups_[i] = lookup;
    }
    if (kind == LayoutTableKind::Positioning && glyph_count > 0) decode_pair_classes(t, glyph_count, work_left);
}

void LayoutLookups::decode_pair_classes(const TableReader& t, std::uint16_t glyph_count, std::size_t& work_left) {
    constexpr std::uint16_t kPairAdjustment = 2;
    std::vector<std::size_t> offsets;
    for (const LayoutSubtable& sub : subtables_) {
        if (!sub.usable || sub.type != kPairAdjustment || t.u16(sub.offset) != std::uint16_t{2}) continue;
        for (const std::size_t field : {8, 10})
            if (const auto class_def = at_offset(t, sub.offset, field)) offsets.push_back(*class_def);
    }
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    for (const std::size_t offset : offsets) {
        if (!spend_work(work_left, glyph_count)) break;
        pair_classes_.emplace_back(offset, GlyphClasses(t.bytes(), offset, glyph_count));
    }
}

std::uint16_t LayoutLookups::glyph_class(const TableReader& t, std::size_t class_def, std::uint16_t glyph) const {
    const auto it = std::lower_bound(pair_classes_.begin(), pair_classes_.end(), class_def,
                                     [](const auto& entry, std::size_t offset) { return entry.first < offset; });
    if (it != pair_classes_.end() && it->first == class_def) return it->second.of(glyph);
    return class_of_glyph(t, class_def, glyph).glyph_class;
}

LayoutSubtable LayoutLookups::subtable(const TableReader& t, const Lookup& lookup, std::size_t i) const {
    if (lookup.first_subtable) return subtables_[*lookup.first_subtable + i];
    return resolve_subtable(t, lookup.header, i, extension_type_);
}

GlyphClasses::GlyphClasses(Bytes table, std::size_t class_def, std::uint16_t glyph_count)
    : table_(table), class_def_(class_def) {
    if (class_def == 0) return;
    auto classes = classes_by_glyph(TableReader(table), class_def, glyph_count);
    if (!classes) return;
    decoded_count_ = classes->size();
    while (!classes->empty() && classes->back() == 0) classes->pop_back();
    by_glyph_.assign(classes->begin(), classes->end());
}

GdefTable::GdefTable(Bytes gdef, std::uint16_t glyph_count) : bytes(gdef) {
    const TableReader t(gdef);
    if (t.size() >= 6) glyph_classes = GlyphClasses(gdef, *t.u16(4), glyph_count);
    if (t.size() >= 12) mark_attach_classes = GlyphClasses(gdef, *t.u16(10), glyph_count);
}

}  // namespace qm::fonts
