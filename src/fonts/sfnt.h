#pragma once
// One face of an sfnt file (TrueType, OpenType/CFF, or a face of a collection) as a directory
// of table views, plus the small table readers several parts share: 'hmtx' advances, legacy
// 'kern' pair values and 'name' records. Nothing is copied; every read is bounds-checked.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "fonts/table_reader.h"
#include "base/result.h"

namespace qm::fonts {

using Bytes = std::span<const std::uint8_t>;
using Tag = std::array<std::uint8_t, 4>;

constexpr Tag make_tag(std::string_view four) {
    return Tag{static_cast<std::uint8_t>(four[0]), static_cast<std::uint8_t>(four[1]),
               static_cast<std::uint8_t>(four[2]), static_cast<std::uint8_t>(four[3])};
}

// The tag of a font collection file.
constexpr Tag kTtcf = make_tag("ttcf");

// Bytes of the sfnt header and of each record of its table directory.
inline constexpr std::size_t kSfntHeaderSize = 12;
inline constexpr std::size_t kSfntDirectoryEntrySize = 16;

struct SfntTableRecord {
    Tag tag{};
    Bytes data;
};

// Borrows the font bytes; must not outlive them.
struct SfntTableDirectory {
    Bytes font_data;
    std::vector<SfntTableRecord> tables;
};

enum class SfntParseError : std::uint8_t {
    FaceIndexOutOfRange,
    UnknownVersion,
    Malformed,
    MissingRequiredTable,
    InvalidRequiredTable,
};

struct NameRecord {
    Bytes text;
    std::uint8_t platform_id = 0;
    std::uint16_t encoding_id = 0;
    std::uint16_t language_id = 0;
    std::uint16_t name_id = 0;
};

[[nodiscard]] Result<SfntTableDirectory, SfntParseError> parse_sfnt_face_tables(Bytes data,
                                                                              std::uint32_t face_index);

// Where one table of a face lies in the font data.
struct SfntDirectoryEntry {
    Tag tag{};
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};
// The table directory of the face at `face_offset` of `header` (the font data's first bytes, as
// far as they hold the directory): tags unique, every table within `data_size` bytes.
[[nodiscard]] Result<std::vector<SfntDirectoryEntry>, SfntParseError> read_sfnt_directory(Bytes header,
                                                                                       std::size_t face_offset,
                                                                                       std::uint64_t data_size);
[[nodiscard]] Result<Unit, SfntParseError> validate_required_tables(const SfntTableDirectory& dir);
[[nodiscard]] std::optional<Bytes> find_sfnt_table(const SfntTableDirectory& dir, Tag tag);
// A reader over the table, empty when the face has none.
[[nodiscard]] TableReader sfnt_table_reader(const SfntTableDirectory& dir, Tag tag);
[[nodiscard]] std::optional<std::uint16_t> hmtx_advance_width(const SfntTableDirectory& dir,
                                                              std::uint16_t glyph_id);

// The tables an advance lookup reads ('maxp' numGlyphs, 'hhea' numberOfHMetrics, 'hmtx'), found
// once for callers that look up many glyphs.
struct HorizontalMetricsView {
    std::uint16_t num_glyphs = 0;
    std::uint16_t number_of_h_metrics = 0;
    Bytes hmtx;
    // Nothing when the glyph is not below numGlyphs, there are no metrics or 'hmtx' is short.
    [[nodiscard]] std::optional<std::uint16_t> advance_width(std::uint16_t glyph_id) const;
};
[[nodiscard]] HorizontalMetricsView read_horizontal_metrics(const SfntTableDirectory& dir);
[[nodiscard]] std::int16_t kern_table_pair_value(const SfntTableDirectory& dir, std::uint16_t left,
                                                 std::uint16_t right);
// One class-based (format 2) 'kern' subtable, header (6 or 8 bytes) included.
[[nodiscard]] std::optional<std::int16_t> kern_class_pair_value(Bytes subtable, std::size_t header_length,
                                                                std::uint16_t left, std::uint16_t right);
[[nodiscard]] std::vector<NameRecord> read_name_records(const SfntTableDirectory& dir);

// The 'kern' subtables that apply to horizontal text, in table order (the walk does not depend
// on the glyphs, so callers that look up many pairs collect them once).
struct KernSubtable {
    Bytes bytes;                    // header included
    std::size_t header_length = 0;  // 6 (OpenType) or 8 (Apple)
    std::uint8_t format = 0;        // 0, 2 or 3
};
[[nodiscard]] std::vector<KernSubtable> applicable_kern_subtables(const SfntTableDirectory& dir);
// The value one subtable gives the pair, nothing when it has none.
[[nodiscard]] std::optional<std::int16_t> kern_subtable_pair_value(const KernSubtable& subtable, std::uint16_t left,
                                                                 std::uint16_t right);
// The 6-byte pair records (left, right, value) of a format-0 subtable whose pairs stand in strictly
// ascending order, where reading them in turn finds what a search for each pair finds; nothing
// for any other subtable.
[[nodiscard]] std::optional<Bytes> sorted_kern_pair_records(const KernSubtable& subtable);
// The saturated sum of the pair's values over the subtables, clamped to the i16 range.
[[nodiscard]] std::int16_t kern_subtables_pair_value(const std::vector<KernSubtable>& subtables,
                                                     std::uint16_t left, std::uint16_t right);

// head unitsPerEm when 'head' holds it (0 raised to 1), else 1000.
[[nodiscard]] std::uint16_t face_units_per_em(const SfntTableDirectory& dir);

// The sfnt checksum: sum of big-endian u32 words with wrap-around, the last partial word padded
// with zeros.
[[nodiscard]] std::uint32_t sfnt_checksum(Bytes data);

// True for the four sfnt version tags a face may start with.
[[nodiscard]] bool is_sfnt_version(Tag version);

}  // namespace qm::fonts
