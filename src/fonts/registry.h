#pragma once
// The set of faces an engine knows by family name. Filled once by its owner, then shared
// read-only; the only later changes go through the two locked caches.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "base/shared_string.h"
#include "canvas/pt.h"
#include "fonts/cmap.h"
#include "fonts/face_data.h"
#include "fonts/face_matching.h"
#include "fonts/metrics.h"
#include "fonts/outline_cache.h"
#include "fonts/sfnt.h"
#include "fonts/shaped_run.h"
#include "fonts/shaped_words.h"
#include "fonts/subset_cache.h"

namespace qm::fonts {

enum class FontSourceKind : std::uint8_t {
    FontDirectoryFile = 0,
    ConfiguredFontFile = 1,
    FontAsset = 2,
    PdfEmbeddedFont = 3,
};

// A registered face. Names, traits and face-wide metrics are read at registration; the bytes,
// cmap and width table when first asked for (see FaceData). Copies share them.
struct FontFaceEntry {
    std::string face_name;
    FontMetrics metrics;
    std::string source_label;
    FontSourceKind source_kind = FontSourceKind::FontAsset;
    FaceDigest content_digest{};
    FaceOutlineCache outline_cache{};  // read on the first outline query of the face
    FaceTraits traits{};
    std::shared_ptr<const std::string> shared_name;  // face_name, handed out by family matching
    std::string family_key;  // the key of the face's first family name, empty when it has none
    std::shared_ptr<const FaceData> data = std::make_shared<const FaceData>(std::vector<std::uint8_t>());

    [[nodiscard]] Bytes font_data() const { return data->bytes(); }
    // The face's shaping tables, parsed once; null when its bytes give none.
    [[nodiscard]] const FaceTables* tables() const { return data->tables(); }
    // The face's cmap subtables, chosen once.
    [[nodiscard]] const FaceCmap& cmap() const { return data->cmap(); }
    [[nodiscard]] const FaceWidthTable& width_table() const { return data->width_table(); }
};

struct FaceNames {
    std::string primary;
    std::vector<std::string> aliases;
    // The family (name id 1) and typographic family (name id 16) names, as far as present.
    std::vector<std::string> families;
};

struct RegistryWidthKey {
    std::string text;
    std::uint32_t face_index = 0;
    std::int64_t size_millipoints = 0;
    friend bool operator==(const RegistryWidthKey&, const RegistryWidthKey&) = default;
};

struct RegistryWidthKeyHash {
    std::size_t operator()(const RegistryWidthKey& key) const noexcept;
};

constexpr std::size_t kRegistryWidthCacheLimit = 20000;

struct RegistryWidthCache {
    std::unordered_map<RegistryWidthKey, canvas::Pt, RegistryWidthKeyHash> widths;
    std::deque<RegistryWidthKey> order;
    std::size_t limit = kRegistryWidthCacheLimit;
};

// Inserts a width unless the key is present; evicts the oldest insertions beyond the limit.
// Called with the registry's width lock held.
void registry_width_cache_insert(RegistryWidthCache& cache, RegistryWidthKey key, canvas::Pt width);

// One entry of a family list, resolved for a weight and slant: the name its runs go by, the
// registered face that name leads to, or else whether it is a standard-14 name shown with the
// WinAnsi characters.
struct FamilyCandidate {
    std::shared_ptr<const std::string> name;
    std::optional<std::uint32_t> face;
    bool winansi = false;
};
using FamilyCandidates = std::vector<FamilyCandidate>;

// A family list (primary first) with the weight and slant it is resolved for. An absent family
// reads as the empty name.
struct FamilyListQuery {
    std::string_view primary;
    std::span<const SharedString> fallbacks;
    std::uint16_t weight = 400;
    std::uint8_t slant = 0;
};

struct FamilyListKey {
    std::vector<std::string> families;
    std::uint16_t weight = 400;
    std::uint8_t slant = 0;
};

struct FamilyListHash {
    using is_transparent = void;
    std::size_t operator()(const FamilyListQuery& query) const noexcept;
    std::size_t operator()(const FamilyListKey& key) const noexcept;
};

struct FamilyListEqual {
    using is_transparent = void;
    bool operator()(const FamilyListKey& a, const FamilyListKey& b) const noexcept;
    bool operator()(const FamilyListQuery& a, const FamilyListKey& b) const noexcept;
    bool operator()(const FamilyListKey& a, const FamilyListQuery& b) const noexcept { return (*this)(b, a); }
};

[[nodiscard]] FamilyListKey family_list_key(const FamilyListQuery& query);

using FamilyListMap =
    std::unordered_map<FamilyListKey, std::shared_ptr<const FamilyCandidates>, FamilyListHash, FamilyListEqual>;

// A number no registry was given before: each registry takes one when it is made and a new one
// whenever a face is registered.
[[nodiscard]] std::uint64_t next_registry_generation();

struct FontRegistry {
    std::vector<FontFaceEntry> faces;
    // Every key a face claimed; a family key maps to the family's face nearest upright weight 400.
    std::unordered_map<std::string, std::uint32_t> family_map;
    // Family key -> the faces that carry it as their family name.
    std::unordered_map<std::string, std::vector<std::uint32_t>> family_faces;
    mutable std::mutex width_lock;
    mutable RegistryWidthCache width_cache;
    mutable std::mutex subset_lock;
    mutable SubsetCache subset_cache;
    bool shape_beyond_width_table = false;
    // The shaper, wired in by whoever builds the registry; without one, shaping yields no run.
    ShapeTextRunFn shape_text_run = nullptr;
    // Lines shaped as their words through the cache of shaped words, where that is exact.
    ShapeLineWordsFn shape_line_words = nullptr;
    mutable ShapedWordCache shaped_words;
    // The face name a family list entry resolves to, by a key of the family, weight and slant
    // that the text area builds; null where the entry keeps the family name. Emptied whenever
    // a face is registered.
    // Written a few times a document; each thread reads them through a memo of its own, which
    // holds while the generation stays the same.
    mutable std::shared_mutex variant_lock;
    mutable std::unordered_map<std::string, std::shared_ptr<const std::string>> variant_names;
    // Whole family lists resolved to candidates, filled by the text area; emptied with the
    // variant names.
    mutable FamilyListMap family_lists;
    std::atomic<std::uint64_t> generation{next_registry_generation()};
};

constexpr std::size_t kVariantNameCacheLimit = 4096;
constexpr std::size_t kFamilyListCacheLimit = 4096;

// The remembered candidates of a family list, or null. A list this thread met before comes
// without a lock, as the thread's own copy.
[[nodiscard]] std::shared_ptr<const FamilyCandidates> find_family_list(const FontRegistry& registry,
                                                                      const FamilyListQuery& query);
// Remembers the candidates of a family list unless the memo is full; returns them either way.
std::shared_ptr<const FamilyCandidates> remember_family_list(const FontRegistry& registry,
                                                             const FamilyListQuery& query,
                                                             FamilyCandidates candidates);

// The remembered variant name under `key` (null: the entry keeps its family name), or nothing.
// A key this thread met before comes without a lock.
[[nodiscard]] std::optional<std::shared_ptr<const std::string>> find_variant_name(const FontRegistry& registry,
                                                                                const std::string& key);
// Remembers a variant name unless the memo is full.
void remember_variant_name(const FontRegistry& registry, std::string key, std::shared_ptr<const std::string> name);

// "invalid font data for {}" / "invalid font collection data for {}"; the engine shows it as
// an asset error.
[[nodiscard]] Result<Unit, std::string> register_font_data(FontRegistry& registry, std::vector<std::uint8_t> bytes,
                                                           std::string_view name, FontSourceKind kind);
// What registering a font file came to.
enum class FontFileOutcome : std::uint8_t { Registered, NotAFontFile };
// Registers the face of a file whose extension, in any ASCII case, is ttf, otf, ttc or otc (of a
// collection, the face its name chooses); any other extension is passed over (NotAFontFile).
// The error says why a font file gave no face: the system's read error, "invalid font data for
// {path}" or "invalid font collection data for {path}".
[[nodiscard]] Result<FontFileOutcome, std::string> register_font_file_checked(FontRegistry& registry,
                                                                              const std::string& path,
                                                                              FontSourceKind kind);
// The same for callers that pass over every file that gives no face.
void register_font_file(FontRegistry& registry, const std::string& path, FontSourceKind kind);
[[nodiscard]] const FontFaceEntry* font_registry_lookup(const FontRegistry& registry, std::string_view family);
// The face of a family that best fits the request; a name that is no family's resolves to the
// face that claimed it, whatever the request.
struct FaceMatch {
    const FontFaceEntry* face = nullptr;
    bool named = false;  // the name alone resolves to this face too
};
[[nodiscard]] FaceMatch font_registry_match(const FontRegistry& registry, std::string_view family,
                                            const FaceTraits& request);
// Index of the face a family name resolves to (the entry may lie beyond the face list).
[[nodiscard]] std::optional<std::uint32_t> font_registry_face_index(const FontRegistry& registry,
                                                                    std::string_view family);

[[nodiscard]] std::string normalize_font_family_key(std::string_view text);
[[nodiscard]] std::string compact_font_key(std::string_view text);
[[nodiscard]] std::optional<std::string> font_asset_face_name(Bytes bytes, std::string_view name);
[[nodiscard]] std::uint32_t select_collection_face_by_name(Bytes bytes, std::string_view name);
[[nodiscard]] std::optional<std::vector<std::uint8_t>> extract_collection_face(Bytes bytes, std::uint32_t face_index);
[[nodiscard]] FaceNames read_face_names(const SfntTableDirectory& dir, std::string_view name_or_path);
[[nodiscard]] std::optional<std::string> decode_name_record(const NameRecord& record);

// The last path component without its last extension, or nothing (see read_face_names).
[[nodiscard]] std::optional<std::string> path_file_stem(std::string_view path);
[[nodiscard]] std::optional<std::string_view> path_extension(std::string_view path);

constexpr std::uint32_t kMaxCollectionFaces = 256;

}  // namespace qm::fonts
