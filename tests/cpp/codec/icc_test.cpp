#include "codec/icc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "codec_test_util.h"

namespace qm::codec {
namespace {

using test::Bytes;

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
void put4(Bytes& b, std::size_t at, const char* four) { std::memcpy(&b[at], four, 4); }

struct Tag {
    const char* signature;
    std::uint32_t offset;
    std::uint32_t size;
};

// A version 4.3 RGB display profile with the given tag table; the tag data area is sized to
// hold every tag, each starting with a type signature and four zero bytes.
Bytes profile(const std::vector<Tag>& tags, std::size_t extra = 0) {
    std::size_t end = 132 + 12 * tags.size();
    for (const auto& t : tags) end = std::max<std::size_t>(end, std::size_t{t.offset} + t.size);
    Bytes b(end + extra, 0);
    put32(b, 0, static_cast<std::uint32_t>(b.size()));
    b[8] = 4;
    b[9] = 0x30;
    put4(b, 12, "mntr");
    put4(b, 16, "RGB ");
    put4(b, 20, "XYZ ");
    put4(b, 36, "acsp");
    put32(b, 128, static_cast<std::uint32_t>(tags.size()));
    for (std::size_t i = 0; i < tags.size(); ++i) {
        put4(b, 132 + 12 * i, tags[i].signature);
        put32(b, 136 + 12 * i, tags[i].offset);
        put32(b, 140 + 12 * i, tags[i].size);
        if (tags[i].offset >= 132 + 12 * tags.size() && tags[i].offset + 4 <= b.size()) put4(b, tags[i].offset, "desc");
    }
    return b;
}

const std::vector<Tag> kTwoTags = {{"desc", 156, 12}, {"wtpt", 168, 20}};

TEST(IccProfile, AcceptsAndDescribes) {
    auto info = parse_icc_profile(profile(kTwoTags));
    ASSERT_TRUE(info.is_ok()) << info.error();
    EXPECT_EQ(info.value(), (IccProfileInfo{"4.3.0", "mntr", "RGB", "XYZ", 2, 3}));

    struct Variant {
        std::function<void(Bytes&)> change;
        IccProfileInfo info;
    } variants[] = {
        {[](Bytes& b) { b[8] = 2; b[9] = 0x10; put4(b, 12, "prtr"); put4(b, 16, "CMYK"); put4(b, 20, "Lab "); },
         {"2.1.0", "prtr", "CMYK", "Lab", 2, 4}},
        {[](Bytes& b) { b[9] = 0x49; put4(b, 12, "scnr"); put4(b, 16, "GRAY"); }, {"4.4.9", "scnr", "GRAY", "XYZ", 2, 1}},
        {[](Bytes& b) { put4(b, 12, "spac"); put32(b, 64, 3); }, {"4.3.0", "spac", "RGB", "XYZ", 2, 3}},
    };
    for (const auto& v : variants) {
        Bytes b = profile(kTwoTags);
        v.change(b);
        auto r = parse_icc_profile(b);
        ASSERT_TRUE(r.is_ok()) << r.error();
        EXPECT_EQ(r.value(), v.info);
    }
    // Two signatures sharing one data range pass.
    EXPECT_TRUE(parse_icc_profile(profile({{"rTRC", 156, 14}, {"gTRC", 156, 14}})).is_ok());
}

TEST(IccProfile, RefusesWithItsMessages) {
    struct Case {
        const char* message;
        Bytes data;
    };
    auto changed = [](std::function<void(Bytes&)> change, std::vector<Tag> tags = kTwoTags) {
        Bytes b = profile(tags);
        change(b);
        return b;
    };
    Bytes appended = profile(kTwoTags);
    appended.push_back(0);
    Bytes no_tags_132 = profile({});
    Bytes one_tag_132 = profile({});
    put32(one_tag_132, 128, 1);
    const Case cases[] = {
        {"truncated header or tag table", Bytes(131, 0)},
        {"declared size does not match exact input bytes", appended},
        {"missing acsp signature", changed([](Bytes& b) { put4(b, 36, "acsq"); })},
        {"only ICC v2/v4 profile headers are supported", changed([](Bytes& b) { b[8] = 3; })},
        {"only ICC v2/v4 profile headers are supported", changed([](Bytes& b) { b[9] = 0x4A; })},
        {"only ICC v2/v4 profile headers are supported", changed([](Bytes& b) { b[9] = 0xA0; })},
        {"only ICC v2/v4 profile headers are supported", changed([](Bytes& b) { b[11] = 1; })},
        {"nonzero reserved header bytes", changed([](Bytes& b) { b[127] = 1; })},
        {"profile class cannot be used as a device output intent", changed([](Bytes& b) { put4(b, 12, "abst"); })},
        {"profile class cannot be used as a device output intent", changed([](Bytes& b) { put4(b, 12, "link"); })},
        {"profile class cannot be used as a device output intent", changed([](Bytes& b) { put4(b, 12, "nmcl"); })},
        {"output intent must declare Gray, RGB or CMYK data", changed([](Bytes& b) { put4(b, 16, "Lab "); })},
        {"output intent must declare Gray, RGB or CMYK data", changed([](Bytes& b) { put4(b, 16, "RGB\0"); })},
        {"invalid profile connection space", changed([](Bytes& b) { put4(b, 20, "RGB "); })},
        {"invalid rendering intent", changed([](Bytes& b) { put32(b, 64, 4); })},
        {"truncated tag table", one_tag_132},
        {"truncated tag table", changed([](Bytes& b) { put32(b, 128, 0x20000000); })},
        {"profile contains no tags", no_tags_132},
        {"duplicate tag signature", profile({{"desc", 156, 12}, {"desc", 156, 12}})},
        {"tag extends beyond input bytes",
         changed([](Bytes& b) { put32(b, 144 + 8, static_cast<std::uint32_t>(b.size() - 168 + 1)); })},
        {"invalid tag offset, alignment or length", profile({{"desc", 158, 12}})},
        {"invalid tag offset, alignment or length", profile({{"desc", 144, 4}})},
        {"invalid tag offset, alignment or length", profile({{"desc", 140, 12}})},
        {"nonzero reserved tag bytes", changed([](Bytes& b) { b[156 + 5] = 1; })},
        {"partially overlapping tag data", profile({{"desc", 156, 12}, {"wtpt", 164, 20}})},
        {"partially overlapping tag data", profile({{"rTRC", 156, 12}, {"gTRC", 156, 16}})},
        {"partially overlapping tag data", profile({{"rTRC", 156, 40}, {"gTRC", 168, 8}})},
    };
    for (const auto& c : cases) {
        auto r = parse_icc_profile(c.data);
        ASSERT_TRUE(r.is_err()) << c.message;
        EXPECT_EQ(r.error(), c.message);
    }
}

}  // namespace
}  // namespace qm::codec
