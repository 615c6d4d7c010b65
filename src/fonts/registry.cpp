#include "fonts/registry.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>
#include <tuple>

#include "base/fnv1a.h"
#include "base/keyword_text.h"
#include "base/regular_file.h"
#include "base/utf8.h"
#include "fonts/font_text.h"

namespace qm::fonts {
namespace {

void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v >> 24);
    out[at + 1] = static_cast<std::uint8_t>(v >> 16);
    out[at + 2] = static_cast<std::uint8_t>(v >> 8);
    out[at + 3] = static_cast<std::uint8_t>(v);
}

// Path components as a file system path reads them: empty and "." components drop out.
std::optional<std::string_view> last_path_component(std::string_view path) {
    std::optional<std::string_view> last;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string_view::npos) slash = path.size();
        const std::string_view part = path.substr(at, slash - at);
        if (!part.empty() && part != ".") last = part;
        at = slash + 1;
    }
    if (!last || *last == "..") return std::nullopt;
    return last;
}

// Splits a file name at its last dot; a leading dot belongs to the stem.
std::pair<std::string_view, std::optional<std::string_view>> split_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {name, std::nullopt};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

std::string replace_invalid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for_each_char(text, [&](char32_t c, std::size_t, std::size_t) { append_utf8(out, c); });
    return out;
}

// The member nearest the request; equal fits go to the smaller face name, so the order in which
// faces were registered never decides.
std::uint32_t best_family_face(const FontRegistry& registry, const std::vector<std::uint32_t>& members,
                               const FaceTraits& request) {
    std::uint32_t best = members.front();
    FaceRank best_rank = face_match_rank(registry.faces[best].traits, request);
    for (const std::uint32_t index : members) {
        const FontFaceEntry& face = registry.faces[index];
        const FaceRank rank = face_match_rank(face.traits, request);
        if (std::tie(rank, face.face_name, index) < std::tie(best_rank, registry.faces[best].face_name, best)) {
            best = index;
            best_rank = rank;
        }
    }
    return best;
}

// A family key belongs to the family's face nearest upright weight 400 at normal width, so a
// bold face listed before the regular one does not take over the family's plain text.
void join_families(FontRegistry& registry, const std::vector<std::string>& families, std::uint32_t index) {
    for (const auto& family : families) {
        std::string key = normalize_font_family_key(family);
        if (key.empty()) continue;
        std::vector<std::uint32_t>& members = registry.family_faces[key];
        if (std::find(members.begin(), members.end(), index) != members.end()) continue;
        members.push_back(index);
        const std::uint32_t plain = best_family_face(registry, members, FaceTraits{});
        registry.family_map.insert_or_assign(std::move(key), plain);
    }
}

// Family keys are already taken by join_families and stay with their family.
void claim_keys(FontRegistry& registry, const std::vector<std::string>& candidates, std::uint32_t index) {
    for (const auto& candidate : candidates) {
        std::string key = normalize_font_family_key(candidate);
        if (key.empty() || registry.family_map.contains(key)) continue;
        registry.family_map.emplace(std::move(key), index);
    }
}

// Steps shared by every registration once the face's header tables are known; `dir` needs only
// the tables of read_face_file_header.
void register_face(FontRegistry& registry, const SfntTableDirectory& dir, std::shared_ptr<const FaceData> data,
                   const FaceDigest& digest, std::string_view name, std::string label, FontSourceKind kind) {
    FaceNames names = read_face_names(dir, name);
    const FontMetrics metrics = compute_face_metrics(dir);
    const FaceTraits traits = read_face_traits(dir, metrics);
    auto shared_name = std::make_shared<const std::string>(names.primary);
    const auto index = static_cast<std::uint32_t>(registry.faces.size());
    registry.faces.push_back(FontFaceEntry{names.primary, metrics, std::move(label), kind, digest, FaceOutlineCache{},
                                           traits, std::move(shared_name),
                                           names.families.empty() ? std::string()
                                                                  : normalize_font_family_key(names.families.front()),
                                           std::move(data)});
    join_families(registry, names.families, index);
    {
        std::lock_guard lock(registry.variant_lock);
        registry.variant_names.clear();
        registry.family_lists.clear();
    }
    registry.generation.store(next_registry_generation(), std::memory_order_release);
    std::vector<std::string> candidates;
    candidates.reserve(names.aliases.size() + 1);
    candidates.push_back(names.primary);
    for (auto& alias : names.aliases) candidates.push_back(std::move(alias));
    claim_keys(registry, candidates, index);
}

// A face whose bytes are at hand.
bool register_face_bytes(FontRegistry& registry, std::vector<std::uint8_t> face_bytes, std::string_view name,
                         std::string label, FontSourceKind kind) {
    auto data = std::make_shared<const FaceData>(std::move(face_bytes));
    auto dir = parse_sfnt_face_tables(data->bytes(), 0);
    if (!dir) return false;
    register_face(registry, *dir, data, face_fingerprint(data->bytes()), name, std::move(label), kind);
    return true;
}

// One stream over the names, each closed by a NUL so that lists cut apart differently differ,
// then the weight and slant: a query and its stored key hash alike.
class FamilyListHasher {
public:
    void family(std::string_view name) {
        hash_.update(name);
        hash_.update_byte(0);
    }
    std::size_t finish(std::uint16_t weight, std::uint8_t slant) {
        hash_.update_byte(static_cast<std::uint8_t>(weight >> 8));
        hash_.update_byte(static_cast<std::uint8_t>(weight & 0xFF));
        hash_.update_byte(slant);
        return static_cast<std::size_t>(hash_.digest());
    }

private:
    Fnv1a64 hash_;
};

}  // namespace

std::size_t FamilyListHash::operator()(const FamilyListQuery& query) const noexcept {
    FamilyListHasher hasher;
    hasher.family(query.primary);
    for (const SharedString& family : query.fallbacks) hasher.family(family.view());
    return hasher.finish(query.weight, query.slant);
}

std::size_t FamilyListHash::operator()(const FamilyListKey& key) const noexcept {
    FamilyListHasher hasher;
    for (const std::string& family : key.families) hasher.family(family);
    return hasher.finish(key.weight, key.slant);
}

bool FamilyListEqual::operator()(const FamilyListKey& a, const FamilyListKey& b) const noexcept {
    return a.families == b.families && a.weight == b.weight && a.slant == b.slant;
}

bool FamilyListEqual::operator()(const FamilyListQuery& a, const FamilyListKey& b) const noexcept {
    if (a.weight != b.weight || a.slant != b.slant || b.families.size() != a.fallbacks.size() + 1) return false;
    if (b.families.front() != a.primary) return false;
    for (std::size_t i = 0; i < a.fallbacks.size(); ++i)
        if (b.families[i + 1] != a.fallbacks[i].view()) return false;
    return true;
}

FamilyListKey family_list_key(const FamilyListQuery& query) {
    FamilyListKey key;
    key.families.reserve(query.fallbacks.size() + 1);
    key.families.emplace_back(query.primary);
    for (const SharedString& family : query.fallbacks) key.families.emplace_back(family.view());
    key.weight = query.weight;
    key.slant = query.slant;
    return key;
}

std::uint64_t next_registry_generation() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

namespace {

// What one thread found in the locked caches of a registry at one generation. Every worker
// looks up the same few lists and names for each text run: through the memo it takes no lock,
// and the lists and their names are its own copies, so handing one out writes no count that
// other threads share.
struct ThreadRegistryMemo {
    const FontRegistry* registry = nullptr;
    std::uint64_t generation = 0;
    FamilyListMap family_lists;
    std::unordered_map<std::string, std::shared_ptr<const std::string>> variant_names;
    // The entry of family_lists found last: a text measures word after word in one style, and
    // comparing its list with that one costs less than hashing it.
    const FamilyListMap::value_type* last_family_list = nullptr;
};

// A thread reads a few registries at most (an engine's, a document's own): one memo each.
constexpr std::size_t kThreadRegistryMemos = 4;

// A copy of the name in storage of the calling thread's own.
std::shared_ptr<const std::string> own_name(const std::shared_ptr<const std::string>& name) {
    return name ? std::make_shared<const std::string>(*name) : nullptr;
}

ThreadRegistryMemo& thread_registry_memo(const FontRegistry& registry) {
    thread_local std::array<ThreadRegistryMemo, kThreadRegistryMemos> memos;
    thread_local std::size_t next_replaced = 0;
    // A generation is never given twice, so a registry made where a freed one lay misses too.
    const std::uint64_t generation = registry.generation.load(std::memory_order_acquire);
    for (ThreadRegistryMemo& memo : memos)
        if (memo.registry == &registry && memo.generation == generation) return memo;
    ThreadRegistryMemo& memo = memos[next_replaced];
    next_replaced = (next_replaced + 1) % kThreadRegistryMemos;
    memo = ThreadRegistryMemo{&registry, generation, {}, {}, nullptr};
    return memo;
}

}  // namespace

std::shared_ptr<const FamilyCandidates> find_family_list(const FontRegistry& registry, const FamilyListQuery& query) {
    ThreadRegistryMemo& memo = thread_registry_memo(registry);
    if (memo.last_family_list != nullptr && FamilyListEqual{}(query, memo.last_family_list->first))
        return memo.last_family_list->second;
    if (const auto known = memo.family_lists.find(query); known != memo.family_lists.end()) {
        memo.last_family_list = &*known;
        return known->second;
    }
    std::shared_ptr<const FamilyCandidates> found;
    {
        std::shared_lock lock(registry.variant_lock);
        const auto entry = registry.family_lists.find(query);
        if (entry == registry.family_lists.end()) return nullptr;
        found = entry->second;
    }
    FamilyCandidates candidates = *found;
    for (FamilyCandidate& candidate : candidates) candidate.name = own_name(candidate.name);
    auto own = std::make_shared<const FamilyCandidates>(std::move(candidates));
    if (memo.family_lists.size() < kFamilyListCacheLimit) memo.family_lists.emplace(family_list_key(query), own);
    return own;
}

std::shared_ptr<const FamilyCandidates> remember_family_list(const FontRegistry& registry,
                                                             const FamilyListQuery& query,
                                                             FamilyCandidates candidates) {
    auto shared = std::make_shared<const FamilyCandidates>(std::move(candidates));
    std::lock_guard lock(registry.variant_lock);
    if (registry.family_lists.size() < kFamilyListCacheLimit)
        return registry.family_lists.try_emplace(family_list_key(query), shared).first->second;
    return shared;
}

std::optional<std::shared_ptr<const std::string>> find_variant_name(const FontRegistry& registry,
                                                                    const std::string& key) {
    ThreadRegistryMemo& memo = thread_registry_memo(registry);
    if (const auto known = memo.variant_names.find(key); known != memo.variant_names.end()) return known->second;
    std::shared_ptr<const std::string> found;
    {
        std::shared_lock lock(registry.variant_lock);
        const auto entry = registry.variant_names.find(key);
        if (entry == registry.variant_names.end()) return std::nullopt;
        found = own_name(entry->second);
    }
    if (memo.variant_names.size() < kVariantNameCacheLimit) memo.variant_names.emplace(key, found);
    return found;
}

void remember_variant_name(const FontRegistry& registry, std::string key, std::shared_ptr<const std::string> name) {
    std::lock_guard lock(registry.variant_lock);
    if (registry.variant_names.size() < kVariantNameCacheLimit)
        registry.variant_names.emplace(std::move(key), std::move(name));
}

std::size_t RegistryWidthKeyHash::operator()(const RegistryWidthKey& key) const noexcept {
    std::size_t h = std::hash<std::string_view>{}(key.text);
    h ^= std::hash<std::uint64_t>{}((std::uint64_t{key.face_index} << 1) ^ 0x9E3779B97F4A7C15ull) + (h << 6) + (h >> 2);
    h ^= std::hash<std::int64_t>{}(key.size_millipoints) + 0x9E3779B9u + (h << 6) + (h >> 2);
    return h;
}

void registry_width_cache_insert(RegistryWidthCache& cache, RegistryWidthKey key, canvas::Pt width) {
    if (cache.widths.contains(key)) return;
    cache.order.push_back(key);
    cache.widths.emplace(std::move(key), width);
    while (cache.widths.size() > cache.limit && !cache.order.empty()) {
        cache.widths.erase(cache.order.front());
        cache.order.pop_front();
    }
}

namespace {

// The family key of `text` written over `key`.
void write_font_family_key(std::string_view text, std::string& key) {
    std::string_view t = trim_white_space(text);
    t = trim_char(t, '"');
    t = trim_char(t, '\'');
    key.assign(t);
    ascii_lower_in_place(key);
}

// The family key of `text` in a buffer of the calling thread, valid until its next call: the
// look-ups below run for every line of text, and a fresh key string each time cost an allocation.
const std::string& thread_font_family_key(std::string_view text) {
    thread_local std::string key;
    write_font_family_key(text, key);
    return key;
}

}  // namespace

std::string normalize_font_family_key(std::string_view text) {
    std::string key;
    write_font_family_key(text, key);
    return key;
}

std::string compact_font_key(std::string_view text) {
    const std::string key = normalize_font_family_key(text);
    std::string out;
    out.reserve(key.size());
    for (char c : key)
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out.push_back(c);
    return out;
}

std::optional<std::string> path_file_stem(std::string_view path) {
    if (path.empty()) return std::nullopt;
    auto name = last_path_component(path);
    if (!name) return std::nullopt;
    const std::string_view stem = split_extension(*name).first;
    if (!is_valid_utf8(stem)) return std::nullopt;
    return std::string(stem);
}

std::optional<std::string_view> path_extension(std::string_view path) {
    auto name = last_path_component(path);
    if (!name) return std::nullopt;
    return split_extension(*name).second;
}

std::optional<std::string> decode_name_record(const NameRecord& record) {
    const bool unicode = record.platform_id == 0 ||
                         (record.platform_id == 3 && (record.encoding_id == 0 || record.encoding_id == 1));
    if (!unicode || record.text.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(record.text.size());
    const TableReader r(record.text);
    for (std::size_t i = 0; i < record.text.size(); i += 2) {
        const std::uint16_t unit = *r.u16(i);
        char32_t c = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            auto low = r.u16(i + 2);
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            c = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (*low - 0xDC00);
            i += 2;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        }
        append_utf8(out, c);
    }
    return out;
}

FaceNames read_face_names(const SfntTableDirectory& dir, std::string_view name_or_path) {
    // For each name the US English record (or a Unicode-platform one, which has no language)
    // wins over other languages; the family names of every language name the family too, so a
    // face whose first records are localised still answers to its English family.
    struct Found {
        std::optional<std::string> text;
        bool english = false;
    };
    Found family_record, full_record, postscript_record;
    std::array<Found, 2> family_by_id;  // name ids 1 and 16
    std::vector<std::string> localised_families;
    for (const auto& record : read_name_records(dir)) {
        const std::uint16_t id = record.name_id;
        if (id != 1 && id != 16 && id != 4 && id != 6) continue;
        auto text = decode_name_record(record);
        if (!text) continue;
        const bool english = record.platform_id == 0 || (record.platform_id == 3 && record.language_id == 0x0409);
        auto keep = [&](Found& slot) {
            if (!slot.text || (english && !slot.english)) slot = Found{*text, english};
        };
        if (id == 1 || id == 16) {
            keep(family_by_id[id == 16 ? 1 : 0]);
            keep(family_record);
            if (std::find(localised_families.begin(), localised_families.end(), *text) == localised_families.end())
                localised_families.push_back(*text);
        } else if (id == 4) {
            keep(full_record);
        } else {
            keep(postscript_record);
        }
    }
    const std::optional<std::string>& family = family_record.text;
    const std::optional<std::string>& full = full_record.text;
    const std::optional<std::string>& postscript = postscript_record.text;
    const std::optional<std::string> stem = path_file_stem(name_or_path);
    FaceNames names;
    if (postscript) names.primary = *postscript;
    else if (full) names.primary = *full;
    else if (family) names.primary = *family;
    else if (stem) names.primary = *stem;
    else names.primary = "EmbeddedFont";
    for (const std::optional<std::string>* candidate : {&family, &full, &postscript, &stem})
        if (*candidate && **candidate != names.primary) names.aliases.push_back(**candidate);
    for (const Found& name : family_by_id)
        if (name.text) names.families.push_back(*name.text);
    for (std::string& localised : localised_families)
        if (std::find(names.families.begin(), names.families.end(), localised) == names.families.end())
            names.families.push_back(std::move(localised));
    return names;
}

std::uint32_t select_collection_face_by_name(Bytes bytes, std::string_view name) {
    const TableReader r(bytes);
    if (bytes.size() < 12 || r.tag(0) != kTtcf) return 0;
    const std::uint32_t num_fonts = *r.u32(8);
    if (num_fonts < 1 || num_fonts > kMaxCollectionFaces) return 0;
    const std::string target = path_file_stem(name).value_or(std::string(name));
    const std::string target_key = normalize_font_family_key(target);
    const std::string target_compact = compact_font_key(target);
    for (std::uint32_t index = 0; index < num_fonts; ++index) {
        auto dir = parse_sfnt_face_tables(bytes, index);
        if (!dir) continue;
        for (const auto& record : read_name_records(*dir)) {
            const std::uint16_t id = record.name_id;
            if (id != 1 && id != 4 && id != 6 && id != 16) continue;
            auto text = decode_name_record(record);
            if (!text) continue;
            if (normalize_font_family_key(*text) == target_key || compact_font_key(*text) == target_compact)
                return index;
        }
    }
    return 0;
}

std::optional<std::vector<std::uint8_t>> extract_collection_face(Bytes bytes, std::uint32_t face_index) {
    const TableReader r(bytes);
    if (bytes.size() < 12 || r.tag(0) != kTtcf) return std::nullopt;
    const std::uint32_t num_fonts = *r.u32(8);
    if (num_fonts > kMaxCollectionFaces || face_index >= num_fonts) return std::nullopt;
    auto face_offset = r.u32(12 + 4 * std::size_t{face_index});
    if (!face_offset || !r.has(*face_offset, 12)) return std::nullopt;
    if (!is_sfnt_version(*r.tag(*face_offset))) return std::nullopt;
    const std::uint16_t num_tables = *r.u16(*face_offset + 4);
    const std::size_t dir_size = 16 * std::size_t{num_tables};
    if (!r.has(std::size_t{*face_offset} + 12, dir_size)) return std::nullopt;

    std::vector<std::uint8_t> out(12 + dir_size, 0);
    std::copy_n(bytes.begin() + *face_offset, 12, out.begin());
    std::optional<std::size_t> head_at;
    for (std::size_t i = 0; i < num_tables; ++i) {
        const std::size_t entry = std::size_t{*face_offset} + 12 + 16 * i;
        const std::uint32_t offset = *r.u32(entry + 8);
        const std::uint32_t length = *r.u32(entry + 12);
        auto table = r.slice(offset, length);
        if (!table) return std::nullopt;
        out.resize((out.size() + 3) & ~std::size_t{3}, 0);
        const std::size_t new_offset = out.size();
        if (new_offset > 0xFFFFFFFFu) return std::nullopt;
        out.insert(out.end(), table->begin(), table->end());
        out.resize((out.size() + 3) & ~std::size_t{3}, 0);
        const std::size_t dst = 12 + 16 * i;
        std::copy_n(bytes.begin() + entry, 8, out.begin() + dst);
        put_u32(out, dst + 8, static_cast<std::uint32_t>(new_offset));
        put_u32(out, dst + 12, length);
        if (r.tag(entry) == make_tag("head") && length >= 12) head_at = new_offset;
    }
    if (head_at) {
        put_u32(out, *head_at + 8, 0);
        put_u32(out, *head_at + 8, 0xB1B0AFBAu - sfnt_checksum(out));
    }
    return out;
}

Result<Unit, std::string> register_font_data(FontRegistry& registry, std::vector<std::uint8_t> bytes,
                                             std::string_view name, FontSourceKind kind) {
    std::string label(name);
    if (bytes.size() >= 4 && TableReader(bytes).tag(0) == kTtcf) {
        const std::uint32_t index = select_collection_face_by_name(bytes, name);
        auto face = extract_collection_face(bytes, index);
        if (!face) return make_err("invalid font collection data for " + std::string(name));
        bytes = std::move(*face);
        label.append("#").append(std::to_string(index));
    }
    if (!register_face_bytes(registry, std::move(bytes), name, std::move(label), kind))
        return make_err("invalid font data for " + std::string(name));
    return Unit{};
}

Result<FontFileOutcome, std::string> register_font_file_checked(FontRegistry& registry, const std::string& path,
                                                               FontSourceKind kind) {
    auto ext = path_extension(path);
    if (!ext || !is_valid_utf8(*ext)) return FontFileOutcome::NotAFontFile;
    const std::string lower = ascii_lowercase(*ext);
    const bool collection = lower == "ttc" || lower == "otc";
    if (!collection && lower != "ttf" && lower != "otf") return FontFileOutcome::NotAFontFile;
    std::string label = replace_invalid_utf8(path);
    if (!collection) {
        // Only the header tables are read now; the rest of the file when the face is used.
        // The caller reports the path beside the reason.
        auto file = RegularFileReader::open(path);
        if (file.is_err()) return make_err(file.error().reason());
        auto header = read_face_file_header(file.value());
        if (header.is_err()) return make_err(header.error().text());
        if (const std::optional<FaceFileHeader>& face = header.value()) {
            // The file is read again later, perhaps from another working directory.
            std::error_code unresolved;
            const std::filesystem::path absolute = std::filesystem::absolute(path, unresolved);
            auto data = std::make_shared<const FaceData>(unresolved ? path : absolute.string(), file.value().size(),
                                                         face->fingerprint, face->cmap);
            register_face(registry, face->dir, std::move(data), face->fingerprint, path, std::move(label), kind);
            return FontFileOutcome::Registered;
        }
    }
    // A collection, or a file the header read does not take as one face, is read whole.
    auto bytes = read_regular_file(path);
    if (bytes.is_err()) return make_err(bytes.error().reason());
    if (collection) {
        const std::uint32_t index = select_collection_face_by_name(bytes.value(), path);
        auto face = extract_collection_face(bytes.value(), index);
        if (!face) return make_err("invalid font collection data for " + label);
        bytes.value() = std::move(*face);
        label.append("#").append(std::to_string(index));
    }
    if (!register_face_bytes(registry, std::move(bytes).value(), path, label, kind))
        return make_err("invalid font data for " + replace_invalid_utf8(path));
    return FontFileOutcome::Registered;
}

void register_font_file(FontRegistry& registry, const std::string& path, FontSourceKind kind) {
    (void)register_font_file_checked(registry, path, kind);
}

std::optional<std::uint32_t> font_registry_face_index(const FontRegistry& registry, std::string_view family) {
    auto it = registry.family_map.find(thread_font_family_key(family));
    if (it == registry.family_map.end()) return std::nullopt;
    return it->second;
}

FaceMatch font_registry_match(const FontRegistry& registry, std::string_view family, const FaceTraits& request) {
    const std::string& key = thread_font_family_key(family);
    const auto named = registry.family_map.find(key);
    if (named == registry.family_map.end()) return {};
    const auto members = registry.family_faces.find(key);
    const std::uint32_t index =
        members == registry.family_faces.end() ? named->second : best_family_face(registry, members->second, request);
    if (index >= registry.faces.size()) return {};
    return {&registry.faces[index], index == named->second};
}

const FontFaceEntry* font_registry_lookup(const FontRegistry& registry, std::string_view family) {
    auto index = font_registry_face_index(registry, family);
    if (!index || *index >= registry.faces.size()) return nullptr;
    return &registry.faces[*index];
}

std::optional<std::string> font_asset_face_name(Bytes bytes, std::string_view name) {
    const std::uint32_t index = select_collection_face_by_name(bytes, name);
    auto dir = parse_sfnt_face_tables(bytes, index);
    if (!dir) return std::nullopt;
    return read_face_names(*dir, name).primary;
}

}  // namespace qm::fonts
