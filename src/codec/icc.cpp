#include "codec/icc.h"

#include <cstring>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "base/byte_reader.h"
#include "base/keyword_text.h"
#include "base/utf8.h"

namespace qm::codec {

namespace {

constexpr std::size_t kIccHeader = 128;
constexpr std::size_t kIccTagTable = 132;

Err<std::string> fail(const char* message) { return make_err(std::string(message)); }

bool is(std::span<const std::uint8_t> data, std::size_t offset, const char* four) {
    return std::memcmp(data.data() + offset, four, 4) == 0;
}

std::uint32_t u32(std::span<const std::uint8_t> data, std::size_t offset) {
    return *ByteReader::u32be_at(data, offset);
}

// The four signature bytes as UTF-8 text (ill-formed sequences become U+FFFD), white space
// trimmed.
std::string signature_text(std::span<const std::uint8_t> data, std::size_t offset) {
    const std::string_view raw(reinterpret_cast<const char*>(data.data() + offset), 4);
    return std::string(trim_white_space(lossy_utf8(raw)));
}

}  // namespace

Result<IccProfileInfo, std::string> parse_icc_profile(std::span<const std::uint8_t> data) {
    if (data.size() < kIccTagTable) return fail("truncated header or tag table");
    if (u32(data, 0) != data.size()) return fail("declared size does not match exact input bytes");
    if (!is(data, 36, "acsp")) return fail("missing acsp signature");
    const std::uint8_t major = data[8];
    const std::uint8_t minor_revision = data[9];
    if ((major != 2 && major != 4) || minor_revision >= 0xA0 || (minor_revision & 0x0F) > 9 || data[10] != 0 ||
        data[11] != 0)
        return fail("only ICC v2/v4 profile headers are supported");
    for (std::size_t i = 100; i < kIccHeader; ++i)
        if (data[i] != 0) return fail("nonzero reserved header bytes");
    if (!is(data, 12, "mntr") && !is(data, 12, "prtr") && !is(data, 12, "scnr") && !is(data, 12, "spac"))
        return fail("profile class cannot be used as a device output intent");
    std::uint8_t components = 0;
    if (is(data, 16, "CMYK")) components = 4;
    else if (is(data, 16, "GRAY")) components = 1;
    else if (is(data, 16, "RGB ")) components = 3;
    else return fail("output intent must declare Gray, RGB or CMYK data");
    if (!is(data, 20, "Lab ") && !is(data, 20, "XYZ ")) return fail("invalid profile connection space");
    if (u32(data, 64) > 3) return fail("invalid rendering intent");

    const std::uint32_t count = u32(data, 128);
    const std::uint64_t table_end = kIccTagTable + std::uint64_t{count} * 12;
    if (std::uint64_t{count} * 12 > UINT32_MAX || table_end > UINT32_MAX || table_end > data.size())
        return fail("truncated tag table");
    if (count == 0) return fail("profile contains no tags");
    std::set<std::uint32_t> signatures;
    std::set<std::pair<std::uint64_t, std::uint64_t>> ranges;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = kIccTagTable + std::size_t{i} * 12;
        const std::uint32_t signature = u32(data, entry);
        const std::uint64_t offset = u32(data, entry + 4);
        const std::uint64_t size = u32(data, entry + 8);
        if (!signatures.insert(signature).second) return fail("duplicate tag signature");
        if (offset + size > UINT32_MAX || offset + size > data.size()) return fail("tag extends beyond input bytes");
        if (offset < table_end || offset % 4 != 0 || size < 8) return fail("invalid tag offset, alignment or length");
        if (u32(data, offset + 4) != 0) return fail("nonzero reserved tag bytes");
        ranges.emplace(offset, offset + size);
    }
    std::uint64_t running_end = table_end;
    for (const auto& [start, end] : ranges) {
        if (start < running_end) return fail("partially overlapping tag data");
        running_end = end;
    }

    IccProfileInfo info;
    info.version = std::to_string(major) + "." + std::to_string(minor_revision >> 4) + "." +
                   std::to_string(minor_revision & 0x0F);
    info.device_class = signature_text(data, 12);
    info.color_space = signature_text(data, 16);
    info.connection_space = signature_text(data, 20);
    info.tag_count = count;
    info.components = components;
    return info;
}

}  // namespace qm::codec
