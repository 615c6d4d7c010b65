#include "fonts/face_tables.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace qm::fonts {
namespace {

// More faces than one document uses; beyond it the oldest are parsed again when met.
constexpr std::size_t kKeptFaceLimit = 64;

constexpr std::size_t kCollectionHeaderLength = 16;
constexpr std::size_t kOffsetTableLength = 12;
constexpr std::size_t kDirectoryEntryLength = 16;

// The bytes a face's tables were derived from, copied so that a later call can tell whether
// the bytes at the same address still hold them.
struct SourceBytes {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;  // offset, length
    std::vector<std::uint8_t> copy;

    void add(Bytes font_data, std::size_t offset, std::size_t length) {
        length = std::min(length, font_data.size() - std::min(offset, font_data.size()));
        if (length == 0) return;
        ranges.emplace_back(offset, length);
        copy.insert(copy.end(), font_data.begin() + static_cast<std::ptrdiff_t>(offset),
                    font_data.begin() + static_cast<std::ptrdiff_t>(offset + length));
    }
    void add_table(const FaceTables& tables, Tag tag) {
        if (auto table = find_sfnt_table(tables.dir, tag)) {
            const Bytes data = tables.dir.font_data;
            add(data, static_cast<std::size_t>(table->data() - data.data()), table->size());
        }
    }
    [[nodiscard]] bool still_in(Bytes font_data) const {
        const std::uint8_t* expected = copy.data();
        for (const auto& [offset, length] : ranges) {
            if (std::memcmp(font_data.data() + offset, expected, length) != 0) return false;
            expected += length;
        }
        return true;
    }
};

SourceBytes source_bytes_of(const FaceTables& tables) {
    const Bytes data = tables.dir.font_data;
    const TableReader reader(data);
    SourceBytes source;
    source.add(data, 0, kCollectionHeaderLength);
    const std::size_t face_offset = reader.tag(0) == kTtcf ? reader.u32(12).value_or(0) : 0;
    source.add(data, face_offset, kOffsetTableLength + kDirectoryEntryLength * tables.dir.tables.size());
    for (std::string_view tag : {"cmap", "head", "hhea", "maxp"}) source.add_table(tables, make_tag(tag));
    return source;
}

struct KeptFace {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    SourceBytes source;
    std::shared_ptr<const FaceTables> tables;
};

struct KeptFaces {
    std::mutex lock;
    std::deque<std::shared_ptr<const KeptFace>> faces;  // oldest first
};

KeptFaces& kept_faces() {
    static KeptFaces kept;
    return kept;
}

std::optional<FaceTables> read_face_tables(Bytes font_data) {
    auto dir = parse_sfnt_face_tables(font_data, 0);
    if (!dir) return std::nullopt;
    FaceTables face;
    face.dir = std::move(*dir);
    face.cmap = read_face_cmap(face.dir);
    face.metrics = read_horizontal_metrics(face.dir);
    face.gsub = find_sfnt_table(face.dir, make_tag("GSUB"));
    face.gpos = find_sfnt_table(face.dir, make_tag("GPOS"));
    face.gdef = find_sfnt_table(face.dir, make_tag("GDEF"));
    face.units_per_em = face_units_per_em(face.dir);
    return face;
}

}  // namespace

std::shared_ptr<const FaceTables> shared_face_tables(Bytes font_data) {
    KeptFaces& kept = kept_faces();
    std::shared_ptr<const KeptFace> found;
    {
        std::lock_guard guard(kept.lock);
        for (const auto& face : kept.faces)
            if (face->data == font_data.data() && face->size == font_data.size()) found = face;
    }
    // Compared outside the lock: kept faces are never changed, only replaced.
    if (found && found->source.still_in(font_data)) return found->tables;
    std::optional<FaceTables> read = read_face_tables(font_data);
    if (!read) return nullptr;
    auto face = std::make_shared<KeptFace>();
    face->data = font_data.data();
    face->size = font_data.size();
    face->tables = std::make_shared<const FaceTables>(std::move(*read));
    face->source = source_bytes_of(*face->tables);
    std::lock_guard guard(kept.lock);
    std::erase_if(kept.faces, [&](const auto& old) { return old->data == face->data && old->size == face->size; });
    kept.faces.push_back(face);
    if (kept.faces.size() > kKeptFaceLimit) kept.faces.pop_front();
    return face->tables;
}

}  // namespace qm::fonts
