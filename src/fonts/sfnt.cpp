#include "fonts/sfnt.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/numeric.h"

namespace qm::fonts {
namespace {

// Format 0: sorted pair list after the subtable header.
std::optional<std::int16_t> kern_pair_list_value(TableReader body, std::uint16_t left, std::uint16_t right) {
    auto n_pairs = body.u16(0);
    if (!n_pairs || *n_pairs == 0) return std::nullopt;
    if (!body.has(0, 8 + 6 * std::size_t{*n_pairs})) return std::nullopt;
    const std::uint32_t key = (std::uint32_t{left} << 16) | right;
    std::size_t lo = 0, hi = *n_pairs;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const std::size_t at = 8 + 6 * mid;
        const std::uint32_t k = *body.u32(at);
        if (k == key) return *body.i16(at + 4);
        if (k < key) lo = mid + 1;
        else hi = mid;
    }
    return std::nullopt;
}

std::uint16_t kern_class_value(TableReader sub, std::size_t table_offset, std::uint16_t glyph) {
    auto first = sub.u16(table_offset);
    auto count = sub.u16(table_offset + 2);
    if (!first || !count) return 0;
    if (glyph < *first || glyph >= std::uint32_t{*first} + *count) return 0;
    return sub.u16(table_offset + 4 + 2 * std::size_t(glyph - *first)).value_or(0);
}

// Format 3 (Apple): class arrays and an index of kerning values, body after the 8-byte header.
std::optional<std::int16_t> kern_format3_value(TableReader body, std::uint16_t left, std::uint16_t right) {
    auto glyph_count = body.u16(0);
    auto value_count = body.u8(2);
    auto left_count = body.u8(3);
    auto right_count = body.u8(4);
    if (!glyph_count || !value_count || !left_count || !right_count) return std::nullopt;
    if (*value_count == 0 || *left_count == 0 || *right_count == 0) return std::nullopt;
    if (left >= *glyph_count || right >= *glyph_count) return std::nullopt;
    const std::size_t values_at = 6;
    const std::size_t left_at = values_at + 2 * std::size_t{*value_count};
    const std::size_t right_at = left_at + *glyph_count;
    const std::size_t index_at = right_at + *glyph_count;
    const std::size_t index_len = std::size_t{*left_count} * *right_count;
    if (!body.has(index_at, index_len)) return std::nullopt;
    const std::uint8_t lc = *body.u8(left_at + left);
    const std::uint8_t rc = *body.u8(right_at + right);
    if (lc >= *left_count || rc >= *right_count) return std::nullopt;
    const std::uint8_t k = *body.u8(index_at + std::size_t{lc} * *right_count + rc);
    if (k >= *value_count) return std::nullopt;
    return *body.i16(values_at + 2 * std::size_t{k});
}

// Byte sums of whole words in two 16-bit lanes each: `even` adds the words' bytes 0 and 2, `odd`
// bytes 1 and 3, as they lie in memory. Blocks of kChecksumBlockWords keep every lane below
// 2^16, and the block's fixed length lets the compiler vectorise the loop.
struct ChecksumLanes {
    std::uint32_t even = 0;
    std::uint32_t odd = 0;

    void add(const std::uint8_t* p, std::size_t words) {
        for (std::size_t i = 0; i < words; ++i) {
            std::uint32_t word;
            std::memcpy(&word, p + 4 * i, 4);
            even += word & 0x00FF00FFu;
            odd += (word >> 8) & 0x00FF00FFu;
        }
    }
    // The big-endian word sum: the first byte of each word is its most significant.
    [[nodiscard]] std::uint32_t sum() const {
        static_assert(std::endian::native == std::endian::little);
        return ((even & 0xFFFFu) << 24) + ((odd & 0xFFFFu) << 16) + ((even >> 16) << 8) + (odd >> 16);
    }
};
constexpr std::size_t kChecksumBlockWords = 256;

}  // namespace

std::uint32_t sfnt_checksum(Bytes data) {
    std::uint32_t sum = 0;
    const std::size_t words = data.size() / 4;
    const std::uint8_t* p = data.data();
    std::size_t word = 0;
    for (; word + kChecksumBlockWords <= words; word += kChecksumBlockWords) {
        ChecksumLanes block;
        block.add(p + 4 * word, kChecksumBlockWords);
        sum += block.sum();
    }
    ChecksumLanes rest;
    rest.add(p + 4 * word, words - word);
    sum += rest.sum();
    // A last partial word counts as if padded with zero bytes.
    std::uint32_t tail = 0;
    for (std::size_t i = 4 * words; i < 4 * words + 4; ++i) tail = (tail << 8) | (i < data.size() ? p[i] : 0u);
    return sum + tail;
}

bool is_sfnt_version(Tag v) {
    return v == Tag{0, 1, 0, 0} || v == make_tag("OTTO") || v == make_tag("true") || v == make_tag("typ1");
}

Result<SfntTableDirectory, SfntParseError> parse_sfnt_face_tables(Bytes data, std::uint32_t face_index) {
    const TableReader r(data);
    std::size_t face_offset = 0;
    if (r.tag(0) == kTtcf) {
        if (data.size() < 12) return make_err(SfntParseError::Malformed);
        const std::uint32_t num_fonts = *r.u32(8);
        if (face_index >= num_fonts) return make_err(SfntParseError::FaceIndexOutOfRange);
        auto off = r.u32(12 + 4 * std::size_t{face_index});
        if (!off) return make_err(SfntParseError::Malformed);
        face_offset = *off;
    } else if (face_index != 0) {
        return make_err(SfntParseError::FaceIndexOutOfRange);
    }
    SfntTableDirectory dir;
    dir.font_data = data;
    const std::vector<SfntDirectoryEntry> entries = TRY(read_sfnt_directory(data, face_offset, data.size()));
    dir.tables.reserve(entries.size());
    for (const SfntDirectoryEntry& entry : entries)
        dir.tables.push_back({entry.tag, data.subspan(entry.offset, entry.length)});
    TRY(validate_required_tables(dir));
    return dir;
}

Result<std::vector<SfntDirectoryEntry>, SfntParseError> read_sfnt_directory(Bytes header, std::size_t face_offset,
                                                                          std::uint64_t data_size) {
    const TableReader r(header);
    auto version = r.tag(face_offset);
    if (!version || !is_sfnt_version(*version)) return make_err(SfntParseError::UnknownVersion);
    auto num_tables = r.u16(face_offset + 4);
    if (!num_tables || !r.has(face_offset, kSfntHeaderSize + kSfntDirectoryEntrySize * *num_tables))
        return make_err(SfntParseError::Malformed);
    std::vector<SfntDirectoryEntry> entries;
    entries.reserve(*num_tables);
    for (std::size_t i = 0; i < *num_tables; ++i) {
        const std::size_t at = face_offset + kSfntHeaderSize + kSfntDirectoryEntrySize * i;
        const SfntDirectoryEntry entry{*r.tag(at), *r.u32(at + 8), *r.u32(at + 12)};
        std::uint32_t end = 0;
        if (__builtin_add_overflow(entry.offset, entry.length, &end) || end > data_size)
            return make_err(SfntParseError::Malformed);
        for (const auto& seen : entries)
            if (seen.tag == entry.tag) return make_err(SfntParseError::Malformed);
        entries.push_back(entry);
    }
    return entries;
}

Result<Unit, SfntParseError> validate_required_tables(const SfntTableDirectory& dir) {
    auto head = find_sfnt_table(dir, make_tag("head"));
    auto hhea = find_sfnt_table(dir, make_tag("hhea"));
    auto maxp = find_sfnt_table(dir, make_tag("maxp"));
    if (!head || !hhea || !maxp) return make_err(SfntParseError::MissingRequiredTable);
    if (head->size() < 54 || hhea->size() < 36 || maxp->size() < 6)
        return make_err(SfntParseError::InvalidRequiredTable);
    const TableReader h(*head);
    if (*h.u32(12) != 0x5F0F3CF5u) return make_err(SfntParseError::InvalidRequiredTable);
    const std::uint16_t upem = *h.u16(18);
    if (upem < 16 || upem > 16384) return make_err(SfntParseError::InvalidRequiredTable);
    if (*TableReader(*maxp).u16(4) == 0) return make_err(SfntParseError::InvalidRequiredTable);
    return Unit{};
}

std::optional<Bytes> find_sfnt_table(const SfntTableDirectory& dir, Tag tag) {
    for (const auto& rec : dir.tables)
        if (rec.tag == tag) return rec.data;
    return std::nullopt;
}

TableReader sfnt_table_reader(const SfntTableDirectory& dir, Tag tag) {
    auto t = find_sfnt_table(dir, tag);
    return t ? TableReader(*t) : TableReader();
}

std::uint16_t face_units_per_em(const SfntTableDirectory& dir) {
    const TableReader head = sfnt_table_reader(dir, make_tag("head"));
    if (head.size() < 20) return 1000;
    return std::max<std::uint16_t>(*head.u16(18), 1);
}

HorizontalMetricsView read_horizontal_metrics(const SfntTableDirectory& dir) {
    HorizontalMetricsView view;
    const TableReader maxp = sfnt_table_reader(dir, make_tag("maxp"));
    const TableReader hhea = sfnt_table_reader(dir, make_tag("hhea"));
    if (maxp.size() < 6 || hhea.size() < 36) return view;
    view.num_glyphs = *maxp.u16(4);
    view.number_of_h_metrics = *hhea.u16(34);
    view.hmtx = find_sfnt_table(dir, make_tag("hmtx")).value_or(Bytes{});
    return view;
}

std::optional<std::uint16_t> HorizontalMetricsView::advance_width(std::uint16_t glyph_id) const {
    if (glyph_id >= num_glyphs || number_of_h_metrics == 0) return std::nullopt;
    const std::size_t index = std::min<std::size_t>(glyph_id, number_of_h_metrics - 1u);
    return TableReader(hmtx).u16(4 * index);
}

std::optional<std::uint16_t> hmtx_advance_width(const SfntTableDirectory& dir, std::uint16_t glyph_id) {
    return read_horizontal_metrics(dir).advance_width(glyph_id);
}

std::optional<std::int16_t> kern_class_pair_value(Bytes subtable, std::size_t header_length,
                                                std::uint16_t left, std::uint16_t right) {
    // The class tables and the kerning array are addressed from the subtable's start.
    const TableReader sub(subtable);
    const std::size_t b = header_length;
    if (!sub.has(b, 8)) return std::nullopt;
    const std::uint16_t left_table = *sub.u16(b + 2);
    const std::uint16_t right_table = *sub.u16(b + 4);
    const std::uint16_t array_offset = *sub.u16(b + 6);
    const std::uint16_t lv = kern_class_value(sub, left_table, left);
    const std::uint16_t rv = kern_class_value(sub, right_table, right);
    if (lv < array_offset) return std::nullopt;
    return sub.i16(std::size_t{lv} + rv);
}

std::vector<KernSubtable> applicable_kern_subtables(const SfntTableDirectory& dir) {
    std::vector<KernSubtable> out;
    const TableReader kern = sfnt_table_reader(dir, make_tag("kern"));
    if (kern.size() < 2) return out;
    if (*kern.u16(0) != 0) {
        // Apple layout: 32-bit version and count, 8-byte subtable headers.
        if (kern.size() < 8) return out;
        const std::uint32_t n_tables = *kern.u32(4);
        std::size_t at = 8;
        for (std::uint32_t i = 0; i < n_tables && kern.has(at, 4); ++i) {
            const std::uint32_t length = *kern.u32(at);
            std::uint32_t end = 0;
            if (length < 8 || __builtin_add_overflow(static_cast<std::uint32_t>(at), length, &end) ||
                end > kern.size())
                break;
            const Bytes sub = *kern.slice(at, length);
            const std::uint16_t coverage = *TableReader(sub).u16(4);
            const std::uint8_t format = coverage & 0xFF;
            if ((coverage >> 8) < 0x40 && (format == 0 || format == 2 || format == 3)) out.push_back({sub, 8, format});
            at = end;
        }
    } else {
        if (kern.size() < 4) return out;
        const std::uint16_t n_tables = *kern.u16(2);
        std::size_t at = 4;
        for (std::uint32_t i = 0; i < n_tables && kern.has(at, 4); ++i) {
            // A lone subtable runs to the end of the table, so one larger than 64 KiB stays readable.
            const std::size_t length = n_tables == 1 ? kern.size() - at : *kern.u16(at + 2);
            if (length < 6 || !kern.has(at, length)) break;
            const Bytes sub = *kern.slice(at, length);
            const std::uint8_t format = sub[4];
            const std::uint8_t coverage = sub[5];
            if ((coverage & 0x05) == 0x01 && (format == 0 || format == 2)) out.push_back({sub, 6, format});
            at += length;
        }
    }
    return out;
}

std::optional<std::int16_t> kern_subtable_pair_value(const KernSubtable& subtable, std::uint16_t left,
                                                     std::uint16_t right) {
    const TableReader body(subtable.bytes.subspan(subtable.header_length));
    if (subtable.format == 0) return kern_pair_list_value(body, left, right);
    if (subtable.format == 2) return kern_class_pair_value(subtable.bytes, subtable.header_length, left, right);
    return kern_format3_value(body, left, right);
}

std::int16_t kern_subtables_pair_value(const std::vector<KernSubtable>& subtables, std::uint16_t left,
                                       std::uint16_t right) {
    std::int32_t sum = 0;
    for (const KernSubtable& k : subtables)
        if (const auto v = kern_subtable_pair_value(k, left, right)) sum = saturating_add(sum, *v);
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(sum, -32768, 32767));
}

std::optional<Bytes> sorted_kern_pair_records(const KernSubtable& subtable) {
    if (subtable.format != 0) return std::nullopt;
    const TableReader body(subtable.bytes.subspan(subtable.header_length));
    const auto n_pairs = body.u16(0);
    if (!n_pairs || *n_pairs == 0 || !body.has(0, 8 + 6 * std::size_t{*n_pairs})) return std::nullopt;
    const auto records = body.slice(8, 6 * std::size_t{*n_pairs});
    const TableReader pairs(*records);
    for (std::size_t at = 6; at < pairs.size(); at += 6)
        if (*pairs.u32(at - 6) >= *pairs.u32(at)) return std::nullopt;
    return records;
}

std::int16_t kern_table_pair_value(const SfntTableDirectory& dir, std::uint16_t left, std::uint16_t right) {
    return kern_subtables_pair_value(applicable_kern_subtables(dir), left, right);
}

std::vector<NameRecord> read_name_records(const SfntTableDirectory& dir) {
    std::vector<NameRecord> out;
    const TableReader name = sfnt_table_reader(dir, make_tag("name"));
    if (name.size() < 6) return out;
    const std::uint16_t count = *name.u16(2);
    const std::uint16_t string_offset = *name.u16(4);
    if (std::size_t{count} * 12 + 6 > name.size() || string_offset > name.size()) return out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 12 * i;
        const std::uint16_t platform = *name.u16(at);
        if (platform > 4) continue;
        const std::uint16_t length = *name.u16(at + 8);
        const std::uint16_t offset = *name.u16(at + 10);
        auto text = name.slice(std::size_t{string_offset} + offset, length);
        if (!text) continue;
        out.push_back({*text, static_cast<std::uint8_t>(platform), *name.u16(at + 2), *name.u16(at + 4),
                       *name.u16(at + 6)});
    }
    return out;
}

}  // namespace qm::fonts
