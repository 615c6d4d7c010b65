#include "fonts/sfnt_writer.h"

#include <algorithm>

namespace qm::fonts {
namespace {

constexpr std::uint32_t kChecksumMagic = 0xB1B0AFBAu;

}  // namespace

std::optional<std::vector<std::uint8_t>> write_sfnt_file(std::uint32_t version, std::vector<SfntSourceTable> tables) {
    // The whole-file checksum is taken with checkSumAdjustment zero.
    std::vector<std::uint8_t> head;
    for (SfntSourceTable& t : tables) {
        if (t.tag != make_tag("head")) continue;
        if (t.data.size() < 12) return std::nullopt;
        head.assign(t.data.begin(), t.data.end());
        put_u32be(head, 8, 0);
        t.data = head;
    }
    if (head.empty() || tables.size() > 0xFFFF) return std::nullopt;
    std::sort(tables.begin(), tables.end(), [](const SfntSourceTable& a, const SfntSourceTable& b) { return a.tag < b.tag; });

    const std::size_t n = tables.size();
    std::uint16_t power = 1, log2 = 0;
    while (power * 2u <= n) {
        power = static_cast<std::uint16_t>(power * 2);
        ++log2;
    }
    std::vector<std::uint8_t> out(12 + 16 * n, 0);
    put_u32be(out, 0, version);
    put_u16be(out, 4, static_cast<std::uint16_t>(n));
    put_u16be(out, 6, static_cast<std::uint16_t>(16 * power));
    put_u16be(out, 8, log2);
    put_u16be(out, 10, static_cast<std::uint16_t>(16 * n - 16 * power));
    std::optional<std::size_t> head_at;
    std::uint32_t tables_sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        out.resize((out.size() + 3) & ~std::size_t{3}, 0);
        const std::size_t offset = out.size();
        if (offset > 0xFFFFFFFFu || tables[i].data.size() > 0xFFFFFFFFu) return std::nullopt;
        out.insert(out.end(), tables[i].data.begin(), tables[i].data.end());
        const std::size_t rec = 12 + 16 * i;
        std::copy(tables[i].tag.begin(), tables[i].tag.end(), out.begin() + static_cast<std::ptrdiff_t>(rec));
        const std::uint32_t table_sum = sfnt_checksum(tables[i].data);
        tables_sum += table_sum;
        put_u32be(out, rec + 4, table_sum);
        put_u32be(out, rec + 8, static_cast<std::uint32_t>(offset));
        put_u32be(out, rec + 12, static_cast<std::uint32_t>(tables[i].data.size()));
        if (tables[i].tag == make_tag("head")) head_at = offset;
    }
    out.resize((out.size() + 3) & ~std::size_t{3}, 0);
    if (out.size() > 0xFFFFFFFFu) return std::nullopt;
    // Every table starts on a word and is padded with zeros, so the file sums to its header and
    // directory plus its tables' sums.
    const std::uint32_t file_sum = sfnt_checksum(Bytes(out).first(12 + 16 * n)) + tables_sum;
    put_u32be(out, *head_at + 8, kChecksumMagic - file_sum);
    return out;
}

std::optional<std::vector<std::uint8_t>> replace_sfnt_table(Bytes font, Tag tag, Bytes table) {
    const auto version = TableReader(font).tag(0);
    if (!version || !is_sfnt_version(*version)) return std::nullopt;  // collections too
    auto dir = parse_sfnt_face_tables(font, 0);
    if (!dir) return std::nullopt;
    std::vector<SfntSourceTable> tables;
    tables.reserve(dir->tables.size() + 1);
    for (const SfntTableRecord& t : dir->tables)
        if (t.tag != tag) tables.push_back({t.tag, t.data});
    tables.push_back({tag, table});
    return write_sfnt_file(*TableReader(font).u32(0), std::move(tables));
}

}  // namespace qm::fonts
