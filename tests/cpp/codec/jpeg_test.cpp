#include "codec/jpeg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "codec/image_decode.h"
#include "codec_test_util.h"

namespace qm::codec {
namespace {

using test::Bytes;
using test::expect_decode_errors;

struct Fixture {
    const char* name;
    std::uint32_t width, height;
    JpegColorLayout layout;
    std::uint8_t adobe_present, adobe_transform;
    // Largest channel difference from the system library's decode: its integer IDCT and its
    // triangle upsampling differ from the exact IDCT and bilinear sampling by a few levels.
    int max_diff;
};

// Builds small JPEG files segment by segment.
class JpegFile {
public:
    JpegFile() : bytes_{0xFF, 0xD8} {}
    JpegFile& segment(std::uint8_t code, const Bytes& payload) {
        bytes_.insert(bytes_.end(), {0xFF, code, static_cast<std::uint8_t>((payload.size() + 2) >> 8),
                                     static_cast<std::uint8_t>(payload.size() + 2)});
        bytes_.insert(bytes_.end(), payload.begin(), payload.end());
        return *this;
    }
    JpegFile& raw(const Bytes& b) {
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return *this;
    }
    // Table 0 with every quantiser 1 except Q(0, 0).
    JpegFile& dqt(std::uint8_t q0 = 1, std::uint8_t id = 0) {
        Bytes p{id};
        p.push_back(q0);
        for (int i = 1; i < 64; ++i) p.push_back(1);
        return segment(0xDB, p);
    }
    // Frame of one grey component (id 1, 1x1) unless components are given as (id, hv, tq).
    JpegFile& sof(std::uint8_t code, std::uint16_t w, std::uint16_t h, Bytes comps = {1, 0x11, 0}) {
        Bytes p{8, static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(w >> 8),
                static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(comps.size() / 3)};
        p.insert(p.end(), comps.begin(), comps.end());
        return segment(code, p);
    }
    // DC table 0: '0' is category 0, '1' category 4. AC table 0: '0' is run 0 size 1, '1' EOB.
    JpegFile& tables() {
        Bytes dc{0x00, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4};
        Bytes ac{0x10, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00};
        return segment(0xC4, dc).segment(0xC4, ac);
    }
    JpegFile& sos(Bytes comps = {1, 0x00}, std::uint8_t ss = 0, std::uint8_t se = 63, std::uint8_t ahal = 0) {
        Bytes p{static_cast<std::uint8_t>(comps.size() / 2)};
        p.insert(p.end(), comps.begin(), comps.end());
        p.insert(p.end(), {ss, se, ahal});
        return segment(0xDA, p);
    }
    JpegFile& eoi() { return raw({0xFF, 0xD9}); }
    const Bytes& bytes() const { return bytes_; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(bytes_.size()); }

private:
    Bytes bytes_;
};

// A grey baseline frame with tables, ready for its scan header.
JpegFile grey(std::uint16_t w, std::uint16_t h, std::uint8_t q0 = 1) {
    JpegFile f;
    f.dqt(q0).sof(0xC0, w, h).tables();
    return f;
}

Bytes grey_pixels(std::initializer_list<std::uint8_t> blocks, std::size_t per_block_rows = 8) {
    // Pixels of a row of 8x8 blocks, each uniform.
    Bytes out;
    for (std::size_t y = 0; y < per_block_rows; ++y)
        for (std::uint8_t v : blocks)
            for (int x = 0; x < 8; ++x) out.insert(out.end(), {v, v, v, 255});
    return out;
}

TEST(JpegDecode, BlocksWithOnlyADcCoefficient) {
    // DC category 4 value 8 ('1' '1000'), EOB ('1'), padding ones: 1100 0111.
    auto dc8 = decode_jpeg(grey(8, 8, 2).sos().raw({0xC7}).eoi().bytes());
    ASSERT_TRUE(dc8.is_ok()) << dc8.error().message;
    EXPECT_EQ(dc8.value().pixels, grey_pixels({130}));  // round(8 * 2 * 0.125 + 128)
    auto zero = decode_jpeg(grey(8, 8).sos().raw({0x7F}).eoi().bytes());
    ASSERT_TRUE(zero.is_ok()) << zero.error().message;
    EXPECT_EQ(zero.value().pixels, grey_pixels({128}));
    EXPECT_EQ(zero.value().layout, JpegColorLayout::OneComponent);
}

TEST(JpegDecode, ByteStuffingInEntropyData) {
    // Two blocks of DC 15 ('1' '1111') and EOB ('1'): twelve ones, padded to FF FF.
    for (const Bytes& data : {Bytes{0xFF, 0x00, 0xFF, 0x00}, Bytes{0xFF, 0xFF, 0x00, 0xFF, 0x00}}) {
        auto r = decode_jpeg(grey(16, 8).sos().raw(data).eoi().bytes());
        ASSERT_TRUE(r.is_ok()) << r.error().message << " at " << r.error().offset;
        EXPECT_EQ(r.value().pixels, grey_pixels({130, 132}));  // DC 15 and 30 (predicted)
    }
}

TEST(JpegDecode, ScanEndFaults) {
    JpegFile extra = grey(8, 8).sos().raw({0x7F, 0x00});
    const std::uint32_t extra_at = extra.size() - 1;
    extra.eoi();
    // Only one of two blocks: the second needs bits where EOI stands.
    JpegFile short_data = grey(16, 8).sos().raw({0xFC});
    const std::uint32_t eoi_at = short_data.size();
    short_data.eoi();
    JpegFile ends_in_data = grey(16, 8).sos().raw({0xFC});
    JpegFile ends_in_ff = grey(16, 8).sos().raw({0xFC, 0xFF, 0xFF});
    expect_decode_errors(decode_jpeg, {
        {"extra byte", extra.bytes(), "extra entropy bytes remain after the expected scan units", extra_at},
        {"marker before data complete", short_data.bytes(), "unexpected marker before scan data was complete", eoi_at},
        {"data ends", ends_in_data.bytes(), "truncated JPEG entropy data", ends_in_data.size()},
        {"data ends in FF", ends_in_ff.bytes(), "truncated marker in entropy data", ends_in_ff.size()},
    });
}

TEST(JpegDecode, RestartIntervals) {
    // Five zero blocks ('0' DC, '1' EOB) with an interval of 2: RST0 after block 2, RST1 after 4.
    const Bytes dri2{0x00, 0x02};
    auto file = [&](Bytes first, Bytes second) {
        JpegFile f;
        f.dqt().sof(0xC0, 40, 8).tables().segment(0xDD, dri2).sos().raw({0x5F});
        f.raw(first).raw({0x5F}).raw(second).raw({0x7F}).eoi();
        return f.bytes();
    };
    auto ok = decode_jpeg(file({0xFF, 0xD0}, {0xFF, 0xFF, 0xD1}));
    ASSERT_TRUE(ok.is_ok()) << ok.error().message << " at " << ok.error().offset;
    EXPECT_EQ(ok.value().pixels, grey_pixels({128, 128, 128, 128, 128}));
    const Bytes wrong = file({0xFF, 0xD1}, {0xFF, 0xD1});
    const std::uint32_t first_rst = static_cast<std::uint32_t>(wrong.size() - 8);
    JpegFile missing;
    missing.dqt().sof(0xC0, 40, 8).tables().segment(0xDD, dri2).sos().raw({0x5F, 0x5F});
    const std::uint32_t missing_at = missing.size() - 1;
    missing.raw({0x5F, 0x7F}).eoi();
    expect_decode_errors(decode_jpeg, {
        {"RST1 first", wrong, "out-of-sequence JPEG restart marker", first_rst},
        {"no marker", missing.bytes(), "missing JPEG restart marker", missing_at},
    });
    // DRI 0 after DRI 8 switches restart markers off.
    JpegFile off;
    off.dqt().sof(0xC0, 40, 8).tables().segment(0xDD, {0x00, 0x08}).segment(0xDD, {0x00, 0x00}).sos();
    off.raw({0x55, 0x7F}).eoi();
    EXPECT_TRUE(decode_jpeg(off.bytes()).is_ok());
}

TEST(JpegDecode, MarkerWalkFaults) {
    const Bytes soi{0xFF, 0xD8};
    auto with = [&](Bytes tail) {
        Bytes b = soi;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    const JpegFile ok = [] {
        JpegFile f = grey(8, 8);
        f.sos().raw({0x7F}).eoi();
        return f;
    }();
    Bytes trailing = ok.bytes();
    trailing.push_back(0);
    expect_decode_errors(decode_jpeg, {
        {"empty", {}, "missing SOI marker", 0},
        {"not SOI", {0xFF, 0xD9}, "missing SOI marker", 0},
        {"SOI alone", soi, "JPEG omits EOI marker", 2},
        {"no scan", with({0xFF, 0xD9}), "JPEG contains no image scan", 4},
        {"trailing", trailing, "trailing bytes after JPEG EOI", static_cast<std::uint32_t>(trailing.size() - 1)},
        {"no prefix", with({0x00}), "expected JPEG marker prefix", 2},
        {"fill to the end", with({0xFF, 0xFF}), "truncated JPEG marker", 4},
        {"stuffed", with({0xFF, 0x00}), "stuffed byte outside entropy data", 3},
        {"second SOI", with({0xFF, 0xD8}), "duplicate SOI marker", 2},
        {"RST", with({0xFF, 0xFF, 0xD3}), "misplaced standalone JPEG marker", 2},
        {"TEM", with({0xFF, 0x01}), "misplaced standalone JPEG marker", 2},
        {"SOF3", with({0xFF, 0xC3, 0x00, 0x02}), "unsupported lossless, differential, or arithmetic JPEG frame", 2},
        {"SOF9", with({0xFF, 0xC9}), "unsupported lossless, differential, or arithmetic JPEG frame", 2},
        {"length cut", with({0xFF, 0xFE, 0x00}), "truncated JPEG segment length", 4},
        {"length 1", with({0xFF, 0xFE, 0x00, 0x01}), "JPEG segment length is less than two", 2},
        {"segment cut", with({0xFF, 0xFE, 0x00, 0x05, 0x00}), "truncated JPEG segment", 4},
        {"ends after segment", with({0xFF, 0xFE, 0x00, 0x02}), "JPEG omits EOI marker", 6},
        {"DRI length", with({0xFF, 0xDD, 0x00, 0x05, 0, 0, 0}), "invalid DRI segment length", 2},
        {"scan before frame", JpegFile().tables().sos().raw({0}).eoi().bytes(), "scan precedes frame header",
         JpegFile().tables().size()},
    });
}

TEST(JpegDecode, TableSegmentFaults) {
    auto dht = [](Bytes payload) { return JpegFile().segment(0xC4, payload).eoi().bytes(); };
    auto dqt = [](Bytes payload) { return JpegFile().segment(0xDB, payload).eoi().bytes(); };
    Bytes counts(16, 0);
    auto table = [&](std::uint8_t header, std::vector<std::uint8_t> c, Bytes symbols) {
        Bytes p{header};
        c.resize(16, 0);
        p.insert(p.end(), c.begin(), c.end());
        p.insert(p.end(), symbols.begin(), symbols.end());
        return p;
    };
    Bytes dqt16{0x10};
    for (int i = 0; i < 64; ++i) dqt16.insert(dqt16.end(), {0x01, 0x00});
    Bytes zero_q{0x00};
    for (int i = 0; i < 64; ++i) zero_q.push_back(i == 10 ? 0 : 1);
    expect_decode_errors(decode_jpeg, {
        {"Tc 2", dht(table(0x20, {1}, {0})), "invalid JPEG Huffman table header", 2},
        {"Th 4", dht(table(0x04, {1}, {0})), "invalid JPEG Huffman table header", 2},
        {"counts cut", dht({0x00, 1, 0, 0}), "truncated JPEG Huffman code counts", 2},
        {"symbols cut", dht(table(0x00, {2}, {0})), "truncated JPEG Huffman symbols", 2},
        {"no codes", dht(table(0x00, {}, {})), "invalid empty or truncated Huffman table", 2},
        {"three 1-bit codes", dht(table(0x00, {3}, {0, 1, 2})), "oversubscribed JPEG Huffman table", 2},
        {"AC size 11", dht(table(0x10, {1}, {0x0B})), "invalid JPEG AC run/size symbol", 2},
        {"DC 12", dht(table(0x00, {1}, {12})), "JPEG DC category exceeds eleven", 2},
        {"Pq 2", dqt({0x20}), "invalid JPEG quantization table header", 2},
        {"Tq 4", dqt({0x04}), "invalid JPEG quantization table header", 2},
        {"63 values", dqt(Bytes(64, 1)), "truncated JPEG quantization table", 2},
        {"zero value", dqt(zero_q), "JPEG quantization value is zero", 2},
    });
    // Accepted: empty payloads, two 1-bit codes (the all-ones code included), an AC and a DC
    // table in one segment, 16-bit quantisers; then EOI without a scan.
    Bytes both = table(0x00, {2}, {0, 4});
    const Bytes ac = table(0x10, {2}, {0x01, 0x00});
    both.insert(both.end(), ac.begin(), ac.end());
    for (const Bytes& file : {dht({}), dqt({}), dht(both), dqt(dqt16)}) {
        auto r = decode_jpeg(file);
        ASSERT_TRUE(r.is_err());
        EXPECT_EQ(r.error().message, "JPEG contains no image scan");
    }
    // A segment holding both tables is enough to decode a scan.
    JpegFile f;
    f.dqt().sof(0xC0, 8, 8).segment(0xC4, both).sos().raw({0x7F}).eoi();
    EXPECT_TRUE(decode_jpeg(f.bytes()).is_ok());
}

TEST(JpegDecode, FrameHeaderFaults) {
    const std::uint32_t m = JpegFile().dqt().size();  // the SOF marker offset
    auto frame = [](Bytes payload) { return JpegFile().dqt().segment(0xC0, payload).eoi().bytes(); };
    auto sof = [](std::uint16_t w, std::uint16_t h, Bytes comps) {
        return JpegFile().dqt().sof(0xC0, w, h, comps).eoi().bytes();
    };
    expect_decode_errors(decode_jpeg, {
        {"short", frame({8, 0, 8, 0, 8}), "truncated JPEG frame header", m},
        {"12-bit", frame({12, 0, 8, 0, 8, 1, 1, 0x11, 0}), "only 8-bit JPEG precision is supported", m},
        {"zero height", sof(8, 0, {1, 0x11, 0}), "JPEG dimensions must be nonzero", m},
        {"two components", sof(8, 8, {1, 0x11, 0, 2, 0x11, 0}), "JPEG must have one, three, or four complete components", m},
        {"length mismatch", frame({8, 0, 8, 0, 8, 1, 1, 0x11}), "JPEG must have one, three, or four complete components", m},
        {"same id", sof(8, 8, {1, 0x11, 0, 1, 0x11, 0, 3, 0x11, 0}), "duplicate JPEG component identifier", m},
        {"h 0", sof(8, 8, {1, 0x01, 0}), "invalid JPEG component sampling factor", m},
        {"v 5", sof(8, 8, {1, 0x15, 0}), "invalid JPEG component sampling factor", m},
        {"h 5", sof(8, 8, {1, 0x51, 0}), "invalid JPEG component sampling factor", m},
        {"Tq 4", sof(8, 8, {1, 0x11, 4}), "JPEG quantization table selector exceeds three", m},
        {"4x4 alone", sof(8, 8, {1, 0x44, 0}), "JPEG MCU contains more than ten blocks", m},
        {"65535 squared at 4x2", sof(65535, 65535, {1, 0x42, 0, 2, 0x11, 0, 3, 0x11, 0}),
         "JPEG coefficient allocation overflow", m},
        {"second frame", JpegFile().dqt().sof(0xC0, 8, 8).sof(0xC1, 8, 8).eoi().bytes(), "duplicate or misplaced frame",
         JpegFile().dqt().sof(0xC0, 8, 8).size()},
    });
    // 16,384 blocks per component stay within the working set; a frame of three full planes of
    // 4,000 x 4,000 blocks does not.
    auto big = decode_jpeg(sof(32000, 32000, {1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0}));
    ASSERT_TRUE(big.is_err());
    EXPECT_EQ(big.error().message, "JPEG working set exceeds the image limit");
}

TEST(JpegDecode, ScanHeaderFaults) {
    auto base = [] {
        JpegFile f;
        f.dqt().sof(0xC2, 8, 8, {1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0}).tables();
        return f;
    };
    const std::uint32_t m = base().size();
    auto scan = [&](Bytes payload) { return base().segment(0xDA, payload).raw({0}).eoi().bytes(); };
    auto seq_scan = [&](Bytes payload) {
        return grey(8, 8).segment(0xDA, payload).raw({0}).eoi().bytes();
    };
    const std::uint32_t sm = grey(8, 8).size();
    // DC first scan of all three, then a repeated first scan of component 1.
    JpegFile repeated = base();
    repeated.sos({1, 0, 2, 0, 3, 0}, 0, 0, 0).raw({0x00}).sos({1, 0}, 0, 0, 0);
    const std::uint32_t second = base().sos({1, 0, 2, 0, 3, 0}, 0, 0, 0).raw({0x00}).size();
    JpegFile second_seq = grey(8, 8);
    second_seq.sos().raw({0x7F});
    const std::uint32_t second_seq_at = second_seq.size();
    second_seq.sos().raw({0x7F}).eoi();
    expect_decode_errors(decode_jpeg, {
        {"empty", scan({}), "invalid JPEG scan header length", m},
        {"Ns 0", scan({0, 0, 0, 0}), "invalid JPEG scan header length", m},
        {"Ns 2 short", scan({2, 1, 0, 0, 0, 0}), "invalid JPEG scan header length", m},
        {"unknown id", scan({1, 9, 0, 0, 0, 0}), "scan references an unknown component", m},
        {"same twice", scan({2, 1, 0, 1, 0, 0, 0, 0}), "duplicate component in JPEG scan", m},
        {"Td 4", scan({1, 1, 0x40, 0, 0, 0}), "scan Huffman selector exceeds three", m},
        {"Ta 4", scan({1, 1, 0x04, 0, 0, 0}), "scan Huffman selector exceeds three", m},
        {"Se 64", scan({1, 1, 0, 1, 64, 0}), "JPEG spectral selection exceeds 63", m},
        {"Al 14", scan({1, 1, 0, 0, 0, 0x0E}), "progressive approximation bit exceeds 13", m},
        {"Ah 2 Al 0", scan({1, 1, 0, 0, 0, 0x20}), "invalid progressive successive-approximation transition", m},
        {"DC to 5", scan({1, 1, 0, 0, 5, 0}), "progressive DC scan must end at zero", m},
        {"AC of two", scan({2, 1, 0, 2, 0, 1, 5, 0}), "progressive AC scans must contain exactly one component and a valid band", m},
        {"AC band reversed", scan({1, 1, 0, 5, 4, 0}), "progressive AC scans must contain exactly one component and a valid band", m},
        {"refine before first", scan({1, 1, 0, 1, 5, 0x10}), "progressive refinement does not follow the prior approximation", m},
        {"first twice", repeated.bytes(), "duplicate progressive first scan", second},
        {"sequential Al 1", seq_scan({1, 1, 0, 0, 63, 0x01}), "invalid sequential JPEG scan parameters", sm},
        {"sequential Se 62", seq_scan({1, 1, 0, 0, 62, 0}), "invalid sequential JPEG scan parameters", sm},
        {"sequential repeat", second_seq.bytes(), "component appears in multiple sequential scans", second_seq_at},
    });
}

TEST(JpegDecode, EntropyAndReconstructionFaults) {
    // Scan naming DC table 1, which was never defined (checked before the block's first bit).
    JpegFile no_dc = grey(8, 8);
    no_dc.sos({1, 0x10});
    const std::uint32_t data_at = no_dc.size();
    no_dc.raw({0x7F}).eoi();
    JpegFile no_ac = grey(8, 8);
    no_ac.sos({1, 0x01}).raw({0x7F}).eoi();
    // Three components, only the first scanned.
    JpegFile partial;
    partial.dqt().sof(0xC0, 8, 8, {1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0}).tables().sos({1, 0}).raw({0x7F}).eoi();
    JpegFile no_quant;
    no_quant.dqt().sof(0xC0, 8, 8, {1, 0x11, 1}).tables().sos().raw({0x7F}).eoi();
    // Progressive: AC scan of component 1 but no DC scan.
    JpegFile no_dc_scan;
    no_dc_scan.dqt().sof(0xC2, 8, 8).tables().sos({1, 0}, 1, 5, 0).raw({0xFF, 0x00}).eoi();
    // A sequential symbol with run 1 and size 0.
    JpegFile zero_run;
    zero_run.dqt().sof(0xC0, 8, 8).tables();
    zero_run.segment(0xC4, {0x10, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x00});
    zero_run.sos();
    const std::uint32_t zero_run_at = zero_run.size() + 1;
    zero_run.raw({0x00}).eoi();
    expect_decode_errors(decode_jpeg, {
        {"no DC table", no_dc.bytes(), "scan references an undefined DC table", data_at},
        {"no AC table", no_ac.bytes(), "scan references an undefined AC table", data_at},
        {"component without scan", partial.bytes(), "sequential component omits its scan", 0},
        {"undefined quantiser", no_quant.bytes(), "component references an undefined quantization table", 0},
        {"no DC scan", no_dc_scan.bytes(), "progressive component omits its DC scan", 0},
        {"run 1 size 0", zero_run.bytes(), "invalid sequential JPEG zero-run symbol", zero_run_at},
    });
}

TEST(ReadJpegFrameHeader, SizesWithoutDecoding) {
    // A lossless frame is measured though decode_jpeg refuses it.
    const Bytes sof3 = JpegFile().sof(0xC3, 100, 50).eoi().bytes();
    auto size = read_image_pixel_size(sof3);
    ASSERT_TRUE(size.is_ok());
    EXPECT_EQ(size.value(), (std::pair<std::uint32_t, std::uint32_t>{100, 50}));
    EXPECT_EQ(decode_jpeg(sof3).error().message, "unsupported lossless, differential, or arithmetic JPEG frame");
    auto fixture = read_image_pixel_size(test::read_fixture("jpeg/progressive_420.jpg"));
    ASSERT_TRUE(fixture.is_ok());
    EXPECT_EQ(fixture.value(), (std::pair<std::uint32_t, std::uint32_t>{100, 75}));
    auto png = read_image_pixel_size(test::read_fixture("png/ct6_d8_i1.png"));
    ASSERT_TRUE(png.is_ok());
    EXPECT_EQ(png.value(), (std::pair<std::uint32_t, std::uint32_t>{13, 11}));

    struct Case {
        const char* name;
        Bytes data;
        const char* message;
        std::uint32_t offset;
    } cases[] = {
        {"gif", test::bytes_of("GIF89a"), "unrecognized image signature", 0},
        {"png signature only", {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}, "unexpected end of image data", 8},
        {"SOI only", {0xFF, 0xD8}, "JPEG omits a supported frame header", 2},
        {"no marker", {0xFF, 0xD8, 0x12}, "expected JPEG marker", 2},
        {"fill to end", {0xFF, 0xD8, 0xFF, 0xFF}, "truncated JPEG marker", 4},
        {"EOI", {0xFF, 0xD8, 0xFF, 0xD0, 0xFF, 0xD9}, "JPEG omits a supported frame header", 6},
        {"length cut", {0xFF, 0xD8, 0xFF, 0xE1, 0x00}, "truncated JPEG segment length", 4},
        {"length 0", {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x00, 0x00}, "invalid JPEG segment length", 4},
        {"segment cut", {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x04, 0x00}, "truncated JPEG segment", 4},
        {"short frame", {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x04, 8, 0}, "truncated JPEG frame header", 4},
        {"zero width", JpegFile().sof(0xC1, 0, 5).bytes(), "JPEG dimensions must be nonzero", 4},
        {"too large", JpegFile().sof(0xC2, 65535, 65535).bytes(), "JPEG dimensions exceed the decoded image limit", 4},
        {"ends before frame", {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x02}, "JPEG omits a supported frame header", 6},
    };
    for (const auto& c : cases) {
        auto r = read_image_pixel_size(c.data);
        ASSERT_TRUE(r.is_err()) << c.name;
        EXPECT_EQ(r.error(), (JpegError{c.message, c.offset})) << c.name;
    }
}

TEST(ImageDispatch, SniffsAndReportsJpegFailures) {
    struct Case {
        const char* name;
        Bytes data;
        std::string message;
        std::uint32_t offset;
    } cases[] = {
        {"empty", {}, "unrecognized image signature", 0},
        {"one byte", {0xFF}, "unrecognized image signature", 0},
        {"gif", test::bytes_of("GIF89a..."), "unrecognized image signature", 0},
        {"bmp", test::bytes_of("BM......"), "unrecognized image signature", 0},
        {"SOI only", {0xFF, 0xD8}, "invalid JPEG at byte 2: JPEG omits EOI marker", 2},
        {"PNG signature only", {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}, "unexpected end of image data", 8},
    };
    for (const auto& c : cases) {
        auto r = decode_image_bytes(c.data);
        ASSERT_TRUE(r.is_err()) << c.name;
        EXPECT_EQ(r.error(), (ImageError{c.message, c.offset})) << c.name;
    }
    const Bytes jpeg = test::read_fixture("jpeg/cmyk_adobe.jpg");
    const Bytes png = test::read_fixture("png/ct3_d4_i0.png");
    auto png_as_jpeg = decode_raster_image(png, ImageKind::Jpeg);
    ASSERT_TRUE(png_as_jpeg.is_err());
    EXPECT_EQ(png_as_jpeg.error(), (ImageError{"invalid JPEG at byte 0: missing SOI marker", 0}));
    auto jpeg_as_png = decode_raster_image(jpeg, ImageKind::Png);
    ASSERT_TRUE(jpeg_as_png.is_err());
    EXPECT_EQ(jpeg_as_png.error(), (ImageError{"invalid PNG signature", 0}));

    auto cmyk = decode_image_bytes(jpeg);
    ASSERT_TRUE(cmyk.is_ok());
    EXPECT_EQ(cmyk.value().source_model, SourceColorModel::Cmyk);
    EXPECT_EQ(cmyk.value().adobe_present, 1);
    EXPECT_EQ(cmyk.value().adobe_transform, 0);
    auto grey_jpeg = decode_image_bytes(test::read_fixture("jpeg/gray.jpg"));
    ASSERT_TRUE(grey_jpeg.is_ok());
    EXPECT_EQ(grey_jpeg.value().source_model, SourceColorModel::Gray);
    auto indexed = decode_image_bytes(png);
    ASSERT_TRUE(indexed.is_ok());
    EXPECT_EQ(indexed.value().source_model, SourceColorModel::Rgb);
    EXPECT_EQ(indexed.value().image.pixels, test::read_fixture("png/ct3_d4_i0.rgba"));
}

TEST(JpegDecode, ProgressiveScans) {
    // 16 x 8 grey, progressive. DC first scan at Al = 1: block 1 diff 8 ('1' '1000'), block 2
    // diff 0 ('0'), padding: 1100 0011. DC refinement naming the undefined DC table 1: bits 1, 0.
    auto file = [](bool with_eob_run) {
        JpegFile f;
        f.dqt().sof(0xC2, 16, 8).tables();
        f.segment(0xC4, {0x11, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x00});  // AC 1: '0' EOB run r=14
        f.sos({1, 0x00}, 0, 0, 0x01).raw({0xC3});
        f.sos({1, 0x10}, 0, 0, 0x10).raw({0xBF});
        // AC first scan: symbol E0 and 14 one bits: an EOB run of 2^14 + 16383 blocks.
        if (with_eob_run) f.sos({1, 0x01}, 1, 63, 0).raw({0x7F, 0xFF, 0x00});
        f.eoi();
        return f.bytes();
    };
    for (const bool eob : {false, true}) {
        auto r = decode_jpeg(file(eob));
        ASSERT_TRUE(r.is_ok()) << r.error().message << " at " << r.error().offset;
        // Block 1: (8 << 1) | 1 = 17 -> round(17 * 0.125 + 128) = 130; block 2: 16 -> 130.
        EXPECT_EQ(r.value().pixels, grey_pixels({130, 130})) << eob;
    }
}

// The block IDCT written as the direct double sums, in their order: rows (F * C) * Q over u,
// then columns C * T over v, times 0.25 plus 128, rounded half away from zero.
std::array<std::uint8_t, 64> direct_idct(const std::array<std::int32_t, 64>& f, const std::array<std::uint16_t, 64>& q) {
    const auto& c = jpeg_idct_cosines();
    std::array<std::uint8_t, 64> out{};
    bool dc_only = true;
    for (int i = 1; i < 64; ++i) dc_only = dc_only && f[i] == 0;
    double t[8][8];
    for (int v = 0; v < 8; ++v)
        for (int x = 0; x < 8; ++x) {
            double sum = 0.0;
            for (int u = 0; u < 8; ++u) sum += (static_cast<double>(f[v * 8 + u]) * c[x * 8 + u]) * q[v * 8 + u];
            t[v][x] = sum;
        }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            double sum = 0.0;
            for (int v = 0; v < 8; ++v) sum += c[y * 8 + v] * t[v][x];
            const double s = dc_only ? static_cast<double>(f[0]) * q[0] * 0.125 + 128 : sum * 0.25 + 128;
            out[y * 8 + x] = static_cast<std::uint8_t>(std::clamp(std::round(s), 0.0, 255.0));
        }
    return out;
}

TEST(JpegReconstruct, IdctEqualsTheDirectSums) {
    EXPECT_EQ(jpeg_idct_cosines()[0], 0.7071067811865476);
    EXPECT_EQ(jpeg_idct_cosines()[1], std::cos(1.0 * 3.141592653589793 * 0.0625));
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        JpegDecoderState state;
        JpegFrame frame;
        frame.width = frame.height = 8;
        frame.mcus_per_row = frame.mcu_rows = 1;
        JpegComponent comp;
        comp.padded_block_cols = comp.padded_block_rows = comp.blocks_per_line = comp.block_rows = 1;
        comp.in_sequential_scan = 1;
        comp.coefficients = JpegCoefficients(1);
        std::array<std::int32_t, 64> f{};
        const int density = round % 4 == 0 ? 1 : round % 4 == 1 ? 4 : 20;
        for (int i = 0; i < 64; ++i)
            if (i == 0 || static_cast<int>(rng() % 64) < density) f[i] = static_cast<std::int32_t>(rng() % 301) - 150;
        std::copy(f.begin(), f.end(), comp.coefficients.make(0));
        std::array<std::uint16_t, 64> q{};
        for (auto& v : q) v = static_cast<std::uint16_t>(1 + rng() % 40);
        state.quant_tables[0].present = 1;
        state.quant_tables[0].values = q;
        frame.components.push_back(std::move(comp));
        state.frame = std::move(frame);
        auto r = reconstruct_jpeg_image(std::move(state));
        ASSERT_TRUE(r.is_ok());
        const auto expected = direct_idct(f, q);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(r.value().pixels[i * 4], expected[i]) << "round " << round << " at " << i;
    }
}

// Entropy-coded bits, most significant first, padded with ones and FF-stuffed into bytes.
class EntropyBits {
public:
    EntropyBits& put(std::uint32_t value, unsigned count, std::size_t times = 1) {
        for (std::size_t t = 0; t < times; ++t)
            for (unsigned i = count; i-- > 0;) bits_.push_back(static_cast<std::uint8_t>((value >> i) & 1));
        return *this;
    }
    Bytes bytes() const {
        Bytes out;
        for (std::size_t at = 0; at < bits_.size(); at += 8) {
            unsigned byte = 0;
            for (std::size_t i = at; i < at + 8; ++i) byte = byte * 2 + (i < bits_.size() ? bits_[i] : 1u);
            out.push_back(static_cast<std::uint8_t>(byte));
            if (byte == 0xFF) out.push_back(0x00);
        }
        return out;
    }

private:
    std::vector<std::uint8_t> bits_;
};

// AC table 1: '0' is an EOB run symbol with r = 14, '10' run 0 size 1, '11' EOB.
const Bytes kAcRunTable{0x11, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x01, 0x00};
// '0' and fourteen ones: an EOB run of 32,767 blocks.
constexpr std::uint32_t kLongestEobRun = 0x3FFF;

TEST(JpegDecode, EobRunsStopAtRestartsAndCorrectOnlyCodedBlocks) {
    // 1600 x 8 grey, 200 blocks in chunks of 64, a restart every 100 blocks. First AC scan of
    // band 1..5 at Al 1: a run of 32,767 cut by RST0, then +1 in block 100 and a run to the end.
    // Its refinement: again a cut run, then block 100's run with its correction bit 1. Last the
    // DC scan, zero everywhere.
    JpegFile f;
    f.dqt().sof(0xC2, 1600, 8).tables().segment(0xC4, kAcRunTable).segment(0xDD, {0x00, 100});
    const Bytes rst0{0xFF, 0xD0};
    const Bytes cut_run = EntropyBits().put(kLongestEobRun, 15).bytes();
    f.sos({1, 0x01}, 1, 5, 0x01).raw(cut_run).raw(rst0).raw(EntropyBits().put(0b101, 3).put(kLongestEobRun, 15).bytes());
    f.sos({1, 0x01}, 1, 5, 0x10).raw(cut_run).raw(rst0).raw(EntropyBits().put(kLongestEobRun, 15).put(1, 1).bytes());
    const Bytes zero_dc = EntropyBits().put(0, 1, 100).bytes();
    f.sos({1, 0x00}, 0, 0, 0).raw(zero_dc).raw(rst0).raw(zero_dc).eoi();
    auto r = decode_jpeg(f.bytes());
    ASSERT_TRUE(r.is_ok()) << r.error().message << " at " << r.error().offset;
    std::array<std::int32_t, 64> coefficients{};
    coefficients[1] = 3;  // (1 << 1) corrected by 1
    std::array<std::uint16_t, 64> ones{};
    ones.fill(1);
    const auto block_100 = direct_idct(coefficients, ones);
    Bytes expected;
    for (int y = 0; y < 8; ++y)
        for (int block = 0; block < 200; ++block)
            for (int x = 0; x < 8; ++x) {
                const std::uint8_t v = block == 100 ? block_100[y * 8 + x] : 128;
                expected.insert(expected.end(), {v, v, v, 255});
            }
    EXPECT_EQ(r.value().pixels, expected);
}

TEST(JpegDecode, CoefficientStoresFollowTheCodedData) {
    // Frames of 4,194,304 blocks, the whole 1 GiB working set, with a few bytes of scan data.
    // Each file fails as the decoder always reported it; the stores hold room for at most
    // twice the chunks that coded data reached, never the frame's declared grid.
    constexpr std::uint16_t side = 16384;
    const Bytes four_components{1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0, 4, 0x11, 0};  // 8192 x 8192 each
    constexpr std::uint64_t chunk = JpegCoefficients::kChunkBlocks;
    auto progressive = [&] {
        JpegFile f;
        f.dqt().sof(0xC2, side, side).tables().segment(0xC4, kAcRunTable);
        return f;
    };
    JpegFile frame_only;
    frame_only.dqt().sof(0xC0, side, side).eoi();
    // Block 0 ('0' DC, '1' EOB), block 1 (DC category 4, EOB), then EOI where block 2 begins.
    JpegFile short_scan = grey(side, side);
    short_scan.sos().raw({0x7F});
    const std::uint32_t short_scan_eoi = short_scan.size();
    short_scan.eoi();
    JpegFile short_interleaved;
    short_interleaved.dqt().sof(0xC0, 8192, 8192, four_components).tables().sos({1, 0, 2, 0, 3, 0, 4, 0});
    short_interleaved.raw({0x7F});
    const std::uint32_t interleaved_eoi = short_interleaved.size();
    short_interleaved.eoi();
    // A restart marker due after every block: EOI stands where RST0 should.
    JpegFile restart_each = grey(side, side);
    restart_each.segment(0xDD, {0x00, 0x01}).sos().raw({0x7F});
    const std::uint32_t restart_eoi = restart_each.size();
    restart_each.eoi();
    // A first AC scan whose 129 EOB runs end every block; no DC scan follows.
    JpegFile runs_only = progressive();
    runs_only.sos({1, 0x01}, 1, 63, 0).raw(EntropyBits().put(kLongestEobRun, 15, 129).bytes()).eoi();
    // One coefficient in every 32,767th block ('10' run 0 size 1, value bit '1', an EOB run),
    // then a refinement whose run corrects block 0 and that needs more data at block 32,767.
    JpegFile sparse = progressive();
    sparse.sos({1, 0x01}, 1, 63, 0x01).raw(EntropyBits().put((0b101 << 15) | kLongestEobRun, 18, 129).bytes());
    sparse.sos({1, 0x01}, 1, 63, 0x10).raw(EntropyBits().put(kLongestEobRun, 15).put(1, 1).bytes());
    const std::uint32_t sparse_eoi = sparse.size();
    sparse.eoi();
    const struct Case {
        const char* name;
        Bytes file;
        std::string message;
        std::uint32_t offset;
        std::uint64_t max_blocks;
    } cases[] = {
        {"frame only", frame_only.bytes(), "JPEG contains no image scan", frame_only.size(), 0},
        {"short scan", short_scan.bytes(), "unexpected marker before scan data was complete", short_scan_eoi, chunk},
        {"four components interleaved", short_interleaved.bytes(), "unexpected marker before scan data was complete",
         interleaved_eoi, 4 * chunk},
        {"restart after each block", restart_each.bytes(), "out-of-sequence JPEG restart marker", restart_eoi, chunk},
        {"EOB runs over the frame", runs_only.bytes(), "progressive component omits its DC scan", 0, 0},
        {"sparse coefficients, then a refinement", sparse.bytes(), "unexpected marker before scan data was complete",
         sparse_eoi, 2 * 129 * chunk},
    };
    for (const Case& c : cases) {
        auto decoded = decode_jpeg(c.file);
        ASSERT_TRUE(decoded.is_err()) << c.name;
        EXPECT_EQ(decoded.error().message, c.message) << c.name;
        EXPECT_EQ(decoded.error().offset, c.offset) << c.name;
        JpegDecoderState state;
        (void)read_jpeg_scans(state, c.file);
        ASSERT_TRUE(state.frame) << c.name;
        std::uint64_t blocks = 0;
        for (const JpegComponent& component : state.frame->components) blocks += component.coefficients.blocks_held();
        EXPECT_LE(blocks, c.max_blocks) << c.name;
    }
}

TEST(JpegDecode, ThreeComponentColourModes) {
    // 8 x 8, three DC-only blocks: Y 40 -> 133, Cb -8 -> 127, Cr 16 -> 130 (quantisers 1).
    // DC codes '00' category 4, '01' category 5, '10' category 6; AC '0' EOB.
    const Bytes jfif{'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0};
    const Bytes jfif_no_nul{'J', 'F', 'I', 'F'};
    auto adobe = [](std::uint8_t transform) { return Bytes{'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, transform}; };
    const Bytes adobe_short{'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0};
    auto file = [](Bytes ids, std::vector<std::pair<std::uint8_t, Bytes>> segments) {
        JpegFile f;
        for (const auto& [code, payload] : segments) f.segment(code, payload);
        f.dqt().sof(0xC0, 8, 8, {ids[0], 0x11, 0, ids[1], 0x11, 0, ids[2], 0x11, 0});
        f.segment(0xC4, {0x00, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 5, 6});
        f.segment(0xC4, {0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00});
        f.sos({ids[0], 0x00, ids[1], 0x00, ids[2], 0x00}).raw({0xA8, 0x0E, 0x60}).eoi();
        return f.bytes();
    };
    const std::array<std::uint8_t, 3> ycc{136, 132, 131};
    const std::array<std::uint8_t, 3> rgb{133, 127, 130};
    struct Case {
        const char* name;
        Bytes ids;
        std::vector<std::pair<std::uint8_t, Bytes>> segments;
        std::array<std::uint8_t, 3> rgb;
        std::uint8_t adobe_present;
    } cases[] = {
        {"ids 1 2 3", {1, 2, 3}, {}, ycc, 0},
        {"ids R G B", {'R', 'G', 'B'}, {}, rgb, 0},
        {"ids R G B with JFIF", {'R', 'G', 'B'}, {{0xE0, jfif}}, ycc, 0},
        {"ids R G B, JFIF without its NUL", {'R', 'G', 'B'}, {{0xE0, jfif_no_nul}}, rgb, 0},
        {"ids 1 2 3, Adobe transform 0", {1, 2, 3}, {{0xEE, adobe(0)}}, rgb, 1},
        {"ids R G B, Adobe transform 1", {'R', 'G', 'B'}, {{0xEE, adobe(1)}}, ycc, 1},
        {"ids 1 2 3, Adobe transform 2", {1, 2, 3}, {{0xEE, adobe(2)}}, ycc, 1},
        {"ids R G B, Adobe transform 0 and JFIF", {'R', 'G', 'B'}, {{0xEE, adobe(0)}, {0xE0, jfif}}, ycc, 1},
        {"ids R G B, 11-byte Adobe segment", {'R', 'G', 'B'}, {{0xEE, adobe_short}}, rgb, 0},
    };
    for (const auto& c : cases) {
        auto r = decode_jpeg(file(c.ids, c.segments));
        ASSERT_TRUE(r.is_ok()) << c.name << ": " << r.error().message << " at " << r.error().offset;
        EXPECT_EQ(r.value().adobe_present, c.adobe_present) << c.name;
        for (std::size_t i = 0; i < 64; ++i) {
            ASSERT_EQ(r.value().pixels[i * 4], c.rgb[0]) << c.name;
            ASSERT_EQ(r.value().pixels[i * 4 + 1], c.rgb[1]) << c.name;
            ASSERT_EQ(r.value().pixels[i * 4 + 2], c.rgb[2]) << c.name;
        }
    }
}

TEST(JpegDecode, MatchesTheSystemLibraryWithinIdctTolerance) {
    using L = JpegColorLayout;
    const Fixture fixtures[] = {
        {"baseline_420", 37, 29, L::ThreeComponent, 0, 0, 3},
        {"baseline_422", 37, 29, L::ThreeComponent, 0, 0, 3},
        {"baseline_444", 37, 29, L::ThreeComponent, 0, 0, 2},
        {"quality100_444", 100, 75, L::ThreeComponent, 0, 0, 2},
        {"optimized_420", 100, 75, L::ThreeComponent, 0, 0, 3},
        {"progressive_420", 100, 75, L::ThreeComponent, 0, 0, 3},
        {"progressive_444", 37, 29, L::ThreeComponent, 0, 0, 2},
        {"progressive_gray", 37, 29, L::OneComponent, 0, 0, 1},
        {"gray", 37, 29, L::OneComponent, 0, 0, 1},
        {"restart_420", 100, 75, L::ThreeComponent, 0, 0, 3},
        {"restart_progressive", 100, 75, L::ThreeComponent, 0, 0, 3},
        {"restart_gray", 37, 29, L::OneComponent, 0, 0, 1},
        {"rgb_ids", 37, 29, L::ThreeComponent, 1, 0, 1},
        {"cmyk_adobe", 37, 29, L::FourComponent, 1, 0, 1},
        {"ycck_adobe", 37, 29, L::FourComponent, 1, 2, 2},
        {"cmyk_plain", 37, 29, L::FourComponent, 0, 0, 1},
    };
    for (const auto& f : fixtures) {
        const Bytes file = test::read_fixture(std::string("jpeg/") + f.name + ".jpg");
        const Bytes expected = test::read_fixture(std::string("jpeg/") + f.name + ".rgba");
        auto decoded = decode_jpeg(file);
        ASSERT_TRUE(decoded.is_ok()) << f.name << ": " << decoded.error().message << " at " << decoded.error().offset;
        const DecodedJpeg& d = decoded.value();
        EXPECT_EQ(d.width, f.width) << f.name;
        EXPECT_EQ(d.height, f.height) << f.name;
        EXPECT_EQ(d.layout, f.layout) << f.name;
        EXPECT_EQ(d.adobe_present, f.adobe_present) << f.name;
        EXPECT_EQ(d.adobe_transform, f.adobe_transform) << f.name;
        ASSERT_EQ(d.pixels.size(), expected.size()) << f.name;
        int worst = 0;
        double total = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const int diff = std::abs(int{d.pixels[i]} - int{expected[i]});
            worst = std::max(worst, diff);
            total += diff;
        }
        EXPECT_LE(worst, f.max_diff) << f.name;
        EXPECT_LT(total / static_cast<double>(expected.size()), 0.2) << f.name;
        for (std::size_t i = 3; i < d.pixels.size(); i += 4) ASSERT_EQ(d.pixels[i], 255) << f.name;
    }
}

}  // namespace
}  // namespace qm::codec
