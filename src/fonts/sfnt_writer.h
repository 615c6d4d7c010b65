#pragma once
// Writes an sfnt file from whole tables (OpenType, "The table directory"): tables sorted by tag,
// each 4-byte aligned, with table checksums and the 'head' checkSumAdjustment.

#include <cstdint>
#include <optional>
#include <vector>

#include "fonts/sfnt.h"

namespace qm::fonts {

struct SfntSourceTable {
    Tag tag{};
    Bytes data;
};

// Big-endian stores into bytes already sized.
inline void put_u16be(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v >> 8);
    out[at + 1] = static_cast<std::uint8_t>(v);
}
inline void put_u32be(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    put_u16be(out, at, static_cast<std::uint16_t>(v >> 16));
    put_u16be(out, at + 2, static_cast<std::uint16_t>(v));
}

constexpr std::uint32_t kSfntVersionTrueType = 0x00010000u;

// None without a 'head' of at least 12 bytes, or when the file would pass 4 GiB. The stored
// checkSumAdjustment of 'head' is ignored and written anew.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> write_sfnt_file(std::uint32_t version,
                                                                      std::vector<SfntSourceTable> tables);

// The single-face `font` with the table `tag` replaced by (or, when missing, added as) `table`;
// the other tables are copied as they are. None for a collection or an unreadable font.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> replace_sfnt_table(Bytes font, Tag tag, Bytes table);

}  // namespace qm::fonts
