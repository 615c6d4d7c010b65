#include "codec/png_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "codec/deflate.h"
#include "codec/inflate.h"
#include "codec/png_encode.h"
#include "codec/png_filters.h"
#include "codec/png_reconstruct.h"
#include "codec_test_util.h"

namespace qm::codec {
namespace {

using test::Bytes;
using test::expect_decode_errors;

Bytes chunk(const char (&type)[5], const Bytes& data) {
    Bytes out;
    write_png_chunk(out, type, data);
    return out;
}

Bytes ihdr(std::uint32_t w, std::uint32_t h, std::uint8_t depth, std::uint8_t ct, std::uint8_t interlace = 0,
           std::uint8_t compression = 0, std::uint8_t filter = 0) {
    Bytes d;
    for (std::uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) d.push_back(static_cast<std::uint8_t>(v >> s));
    d.insert(d.end(), {depth, ct, compression, filter, interlace});
    return chunk("IHDR", d);
}

Bytes idat(const Bytes& filtered) { return chunk("IDAT", zlib_compress_parallel(filtered, 64)); }

Bytes png(std::initializer_list<Bytes> chunks) {
    Bytes out{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    for (const auto& c : chunks) out.insert(out.end(), c.begin(), c.end());
    return out;
}

const Bytes kIend = chunk("IEND", {});
// 2 x 2 truecolour, rows of filter type 0.
const Bytes kRgbRows{0, 1, 2, 3, 4, 5, 6, 0, 7, 8, 9, 10, 11, 12};
// 2 x 1 indexed at 8 bits: indices 0 and 1.
const Bytes kIndexRow{0, 0, 1};
const Bytes kPalette2 = chunk("PLTE", {10, 20, 30, 40, 50, 60});

// The data of the first IDAT chunk of a file whose IHDR comes first.
std::span<const std::uint8_t> idat_payload(const Bytes& file) {
    const std::size_t length = (std::size_t{file[33]} << 24) | (file[34] << 16) | (file[35] << 8) | file[36];
    return std::span<const std::uint8_t>(file).subspan(41, length);
}

TEST(PngDecode, FixturesOfEveryColourTypeBitDepthAndInterlace) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QM_FIXTURES_DIR) + "/codec/png")) {
        if (entry.path().extension() != ".png") continue;
        const std::string stem = entry.path().stem().string();
        const Bytes file = test::read_fixture("png/" + stem + ".png");
        const Bytes expected = test::read_fixture("png/" + stem + ".rgba");
        auto decoded = decode_png(file);
        ASSERT_TRUE(decoded.is_ok()) << stem << ": " << decoded.error().display();
        EXPECT_EQ(decoded.value().image.width, 13u) << stem;
        EXPECT_EQ(decoded.value().image.height, 11u) << stem;
        EXPECT_EQ(decoded.value().image.pixels, expected) << stem;
        const int ct = stem[2] - '0';
        const SourceColorModel models[] = {SourceColorModel::Gray, SourceColorModel::Gray, SourceColorModel::Rgb,
                                           SourceColorModel::Rgb,  SourceColorModel::GrayAlpha, SourceColorModel::Gray,
                                           SourceColorModel::Rgba};
        EXPECT_EQ(decoded.value().source_model, models[ct]) << stem;
        EXPECT_EQ(decoded.value().adobe_present, 0) << stem;
        ++count;
    }
    EXPECT_EQ(count, 30);  // 15 colour type / bit depth pairs, each plain and Adam7
}

TEST(PngDecode, SampleScaling) {
    // One 16-bit grey row: 0x00FF, 0xFF00, 0x8080, 0xFFFF.
    const Bytes grey16 = png({ihdr(4, 1, 16, 0), idat({0, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0x80, 0xFF, 0xFF}), kIend});
    auto g16 = decode_png(grey16);
    ASSERT_TRUE(g16.is_ok()) << g16.error().display();
    const Bytes want16{1, 1, 1, 255, 254, 254, 254, 255, 128, 128, 128, 255, 255, 255, 255, 255};
    EXPECT_EQ(g16.value().image.pixels, want16);
    // 2-bit samples 0, 1, 2, 3 and a 4-bit sample 9.
    auto g2 = decode_png(png({ihdr(4, 1, 2, 0), idat({0, 0b00011011}), kIend}));
    ASSERT_TRUE(g2.is_ok());
    EXPECT_EQ(g2.value().image.pixels,
              (Bytes{0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255}));
    auto g4 = decode_png(png({ihdr(1, 1, 4, 0), idat({0, 0x90}), kIend}));
    ASSERT_TRUE(g4.is_ok());
    EXPECT_EQ(g4.value().image.pixels, (Bytes{153, 153, 153, 255}));
}

TEST(PngDecode, TransparencyKeysCompareRawSamples) {
    // 8-bit grey with key 0x0010: sample 16 is transparent.
    auto g = decode_png(png({ihdr(2, 1, 8, 0), chunk("tRNS", {0x00, 0x10}), idat({0, 16, 17}), kIend}));
    ASSERT_TRUE(g.is_ok());
    EXPECT_EQ(g.value().image.pixels, (Bytes{16, 16, 16, 0, 17, 17, 17, 255}));
    // 16-bit grey: the key must match all 16 bits (0x1000 does not match 0x1001, both scale to 16).
    auto g16 = decode_png(png({ihdr(2, 1, 16, 0), chunk("tRNS", {0x10, 0x00}), idat({0, 0x10, 0x00, 0x10, 0x01}), kIend}));
    ASSERT_TRUE(g16.is_ok());
    EXPECT_EQ(g16.value().image.pixels[3], 0);
    EXPECT_EQ(g16.value().image.pixels[7], 255);
    // Truecolour: transparent only when all three match; tRNS may come before PLTE here.
    auto rgb = decode_png(png({ihdr(2, 1, 8, 2), chunk("tRNS", {0, 1, 0, 2, 0, 3}), kPalette2,
                               idat({0, 1, 2, 3, 1, 2, 4}), kIend}));
    ASSERT_TRUE(rgb.is_ok()) << rgb.error().display();
    EXPECT_EQ(rgb.value().image.pixels, (Bytes{1, 2, 3, 0, 1, 2, 4, 255}));
    // Indexed with a shorter alpha table: the rest of the palette is opaque.
    auto idx = decode_png(png({ihdr(2, 1, 8, 3), kPalette2, chunk("tRNS", {7}), idat(kIndexRow), kIend}));
    ASSERT_TRUE(idx.is_ok());
    EXPECT_EQ(idx.value().image.pixels, (Bytes{10, 20, 30, 7, 40, 50, 60, 255}));
    EXPECT_EQ(idx.value().source_model, SourceColorModel::Rgb);
}

TEST(PngDecode, FiltersUseZeroRowAboveTheFirstRow) {
    // 1 x 2 grey: row 0 Paeth (predicts b = 0), row 1 Average of a = 0 and b = 100.
    auto r = decode_png(png({ihdr(1, 2, 8, 0), idat({4, 100, 3, 5}), kIend}));
    ASSERT_TRUE(r.is_ok()) << r.error().display();
    EXPECT_EQ(r.value().image.pixels, (Bytes{100, 100, 100, 255, 55, 55, 55, 255}));
}

TEST(PngFilters, UndoesEachFilterAgainstTheRowAbove) {
    // Two bytes a pixel; the Paeth row predicts from the left where the row above is flat.
    const Bytes filtered{100, 2, 3, 4};
    const Bytes above{10, 20, 10, 20};
    const struct {
        std::uint8_t type;
        Bytes row;
    } cases[] = {
        {0, {100, 2, 3, 4}}, {1, {100, 2, 103, 6}}, {2, {110, 22, 13, 24}},
        {3, {105, 12, 60, 20}}, {4, {110, 22, 113, 26}},
    };
    for (const auto& c : cases) {
        Bytes row(4);
        ASSERT_TRUE(png_unfilter_row(c.type, filtered.data(), row.data(), above.data(), 4, 2)) << int{c.type};
        EXPECT_EQ(row, c.row) << int{c.type};
    }
    Bytes row(4);
    EXPECT_FALSE(png_unfilter_row(5, filtered.data(), row.data(), above.data(), 4, 2));
}

TEST(PngDecode, InterlacedOnePixelHasOnlyTheFirstPass) {
    auto r = decode_png(png({ihdr(1, 1, 8, 6, 1), idat({0, 1, 2, 3, 4}), kIend}));
    ASSERT_TRUE(r.is_ok()) << r.error().display();
    EXPECT_EQ(r.value().image.pixels, (Bytes{1, 2, 3, 4}));
}

TEST(PngDecode, HeaderFaults) {
    const Bytes sig = png({});
    Bytes bad_crc = png({ihdr(2, 2, 8, 2)});
    bad_crc[20] ^= 1;
    Bytes short_ihdr = png({ihdr(2, 2, 8, 2)});
    short_ihdr.resize(30);
    expect_decode_errors(decode_png, {
        {"jpeg bytes", {0xFF, 0xD8, 0xFF, 0xD9}, "invalid PNG signature", 0},
        {"signature only", sig, "unexpected end of image data", 8},
        {"first chunk not IHDR", png({chunk("IDAT", Bytes(13, 0))}), "PNG must begin with a 13-byte IHDR chunk", 8},
        {"short IHDR", short_ihdr, "truncated PNG IHDR chunk", 8},
        {"IHDR CRC", bad_crc, "PNG chunk CRC mismatch", 29},
        {"zero width", png({ihdr(0, 2, 8, 2)}), "PNG dimensions must be nonzero", 16},
        {"too many pixels", png({ihdr(16385, 16384, 8, 2)}), "PNG dimensions exceed the decoded image limit", 16},
        {"depth 4 truecolour", png({ihdr(2, 2, 4, 2)}), "invalid PNG bit-depth/color-type combination", 24},
        {"colour type 5", png({ihdr(2, 2, 8, 5)}), "invalid PNG bit-depth/color-type combination", 24},
        {"compression", png({ihdr(2, 2, 8, 2, 0, 1)}), "unsupported PNG compression method", 26},
        {"filter method", png({ihdr(2, 2, 8, 2, 0, 0, 1)}), "unsupported PNG filter method", 27},
        {"interlace 2", png({ihdr(2, 2, 8, 2, 2)}), "unsupported PNG interlace method", 28},
    });
    // 16,384 squared is within the pixel limit; RGBA at 16 bits fails on its filtered size.
    expect_decode_errors(decode_png, {{"16-bit 16384 squared", png({ihdr(16384, 16384, 16, 6), idat({0}), kIend}),
                    "PNG filtered data exceeds the image limit", 0}});
}

TEST(PngDecode, ChunkWalkFaults) {
    const Bytes rgb_ihdr = ihdr(2, 2, 8, 2);
    const Bytes data = idat(kRgbRows);
    const std::uint32_t p = 33;  // first chunk after the signature and IHDR
    Bytes bad_text = chunk("tEXt", {'a', 0, 'b'});
    bad_text.back() ^= 1;
    Bytes overflow{0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c', 'd'};
    Bytes three_bytes = png({rgb_ihdr});
    three_bytes.insert(three_bytes.end(), {0, 0, 0});
    Bytes trailing = png({rgb_ihdr, data, kIend});
    trailing.push_back(0);
    const Bytes no_iend = png({rgb_ihdr, data});
    expect_decode_errors(decode_png, {
        {"three bytes", three_bytes, "unexpected end of image data", p},
        {"length overflow", png({rgb_ihdr, overflow}), "PNG chunk length overflow", p},
        {"truncated chunk", png({rgb_ihdr, Bytes{0, 0, 0, 5, 't', 'E', 'X', 't', 1}}), "truncated PNG chunk", p},
        {"chunk type", png({rgb_ihdr, chunk("tE1t", {}), data, kIend}), "invalid PNG chunk type", p + 4},
        {"ancillary CRC", png({rgb_ihdr, bad_text, data, kIend}), "PNG chunk CRC mismatch",
         static_cast<std::uint32_t>(p + 8 + 3)},
        {"critical chunk", png({rgb_ihdr, chunk("ABCD", {}), data, kIend}), "unsupported critical PNG chunk ABCD", p + 4},
        {"second IHDR", png({rgb_ihdr, rgb_ihdr, data, kIend}), "duplicate or misplaced IHDR", p + 4},
        {"IDAT text IDAT", png({rgb_ihdr, data, chunk("tEXt", {}), data, kIend}), "non-consecutive PNG IDAT chunks",
         static_cast<std::uint32_t>(p + data.size() + 12 + 4)},
        {"IEND with data", png({rgb_ihdr, data, chunk("IEND", {0})}), "invalid or misplaced IEND",
         static_cast<std::uint32_t>(p + data.size() + 4)},
        {"IEND before IDAT", png({rgb_ihdr, kIend}), "invalid or misplaced IEND", p + 4},
        {"trailing byte", trailing, "trailing bytes after PNG IEND", static_cast<std::uint32_t>(trailing.size() - 1)},
        {"no IEND", no_iend, "PNG omits IEND", static_cast<std::uint32_t>(no_iend.size())},
    });
}

TEST(PngDecode, PaletteAndTransparencyPlacementFaults) {
    const Bytes idx_ihdr = ihdr(2, 1, 8, 3);
    const Bytes data = idat(kIndexRow);
    const std::uint32_t p = 33;
    const std::uint32_t after_plte = static_cast<std::uint32_t>(p + kPalette2.size());
    const Bytes trns1 = chunk("tRNS", {1});
    expect_decode_errors(decode_png, {
        {"PLTE twice", png({idx_ihdr, kPalette2, kPalette2, data, kIend}), "duplicate or misplaced PLTE", after_plte + 4},
        {"PLTE after IDAT", png({ihdr(2, 2, 8, 2), idat(kRgbRows), kPalette2, kIend}), "duplicate or misplaced PLTE",
         static_cast<std::uint32_t>(p + idat(kRgbRows).size() + 4)},
        {"PLTE in grey", png({ihdr(2, 1, 8, 0), kPalette2}), "PLTE is prohibited for grayscale PNGs", p + 4},
        {"257 entries", png({idx_ihdr, chunk("PLTE", Bytes(771, 1))}), "invalid PNG palette length", p + 4},
        {"empty PLTE", png({idx_ihdr, chunk("PLTE", {})}), "invalid PNG palette length", p + 4},
        {"3 entries at 1 bit", png({ihdr(2, 1, 1, 3), chunk("PLTE", Bytes(9, 1))}),
         "PNG palette exceeds indexed bit depth", p + 4},
        {"tRNS twice", png({idx_ihdr, kPalette2, trns1, trns1, data, kIend}), "duplicate or misplaced tRNS",
         static_cast<std::uint32_t>(after_plte + trns1.size() + 4)},
        {"tRNS after IDAT", png({idx_ihdr, kPalette2, data, trns1, kIend}), "duplicate or misplaced tRNS",
         static_cast<std::uint32_t>(after_plte + data.size() + 4)},
        {"tRNS before PLTE", png({idx_ihdr, trns1, kPalette2, data, kIend}), "indexed tRNS precedes PLTE", p + 4},
        {"tRNS longer than palette", png({idx_ihdr, kPalette2, chunk("tRNS", {1, 2, 3}), data, kIend}),
         "invalid indexed tRNS length", after_plte + 4},
        {"grey tRNS length", png({ihdr(2, 1, 8, 0), chunk("tRNS", {0, 0, 0})}), "invalid tRNS length", p + 4},
        {"truecolour tRNS length", png({ihdr(2, 1, 8, 2), chunk("tRNS", {0, 0})}), "invalid tRNS length", p + 4},
        {"tRNS with alpha", png({ihdr(2, 1, 8, 6), chunk("tRNS", {0, 0})}),
         "tRNS is prohibited for PNGs with an alpha channel", p + 4},
        {"indexed without PLTE", png({idx_ihdr, data, kIend}), "indexed PNG omits PLTE", p + 4},
    });
}

TEST(PngDecode, DataFaults) {
    const Bytes rgb_ihdr = ihdr(2, 2, 8, 2);
    Bytes longer = kRgbRows;
    longer.push_back(0);
    Bytes shorter = kRgbRows;
    shorter.pop_back();
    Bytes filter5 = kRgbRows;
    filter5[7] = 5;
    const Bytes bad_index{0, 0, 2};
    auto longer_error = inflate_zlib(zlib_compress_parallel(longer, 64), 14);
    ASSERT_TRUE(longer_error.is_err());
    expect_decode_errors(decode_png, {
        {"inflates longer", png({rgb_ihdr, idat(longer), kIend}), "invalid PNG zlib stream: " + longer_error.error().display(), 0},
        {"inflates shorter", png({rgb_ihdr, idat(shorter), kIend}), "PNG decompressed data has an unexpected length", 0},
        {"not zlib", png({rgb_ihdr, chunk("IDAT", {1, 2, 3}), kIend}),
         "invalid PNG zlib stream: invalid DEFLATE stream at byte 0: zlib stream is too short", 0},
        {"filter 5", png({rgb_ihdr, idat(filter5), kIend}), "invalid PNG scanline filter", 7},
        {"palette index", png({ihdr(2, 1, 8, 3), kPalette2, idat(bad_index), kIend}), "PNG palette index is out of range", 1},
    });
    // Ancillary chunks anywhere after IHDR are skipped, also between the last IDAT and IEND.
    auto ok = decode_png(png({rgb_ihdr, chunk("gAMA", {0, 0, 1, 1}), idat(kRgbRows), chunk("zzZz", {9}), kIend}));
    ASSERT_TRUE(ok.is_ok()) << ok.error().display();
    EXPECT_EQ(ok.value().image.pixels, (Bytes{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}));
}

TEST(PngSizes, FilteredSizes) {
    auto pass = png_pass_filtered_size(16, 6, 16384, 16384);
    ASSERT_TRUE(pass.is_err());
    EXPECT_EQ(pass.error().message, "PNG filtered data exceeds the image limit");
    auto scan = png_pass_filtered_size(16, 6, 0x10000000, 1);
    ASSERT_TRUE(scan.is_err());
    EXPECT_EQ(scan.error().message, "PNG scanline length overflow");
    EXPECT_EQ(png_pass_filtered_size(1, 0, 9, 3).value(), 3u * (2 + 1));
    // Adam7 of 13 x 11 grey 8-bit: passes of 2x2, 2x2, 4x1, 3x3, 7x3, 6x6 and 13x5 pixels.
    const PngHeader h{13, 11, 8, 0, 1};
    EXPECT_EQ(png_filtered_size(h).value(), 2u * 3 + 2 * 3 + 1 * 5 + 3 * 4 + 3 * 8 + 6 * 7 + 5 * 14);
}

TEST(PngReconstruct, ReportsOffsetsInsideThePass) {
    const PngHeader h{2, 2, 8, 0, 0};
    PngTransparency t;
    std::vector<std::uint8_t> pixels(16, 0);
    // Second row's filter byte (offset 3) is 9.
    auto r = reconstruct_png_pass(Bytes{0, 1, 2, 9, 3, 4}, 2, 2, PngPass{}, h, t, pixels);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error(), (ImageError{"invalid PNG scanline filter", 3}));
    // A pass whose columns run past the image width.
    auto out = reconstruct_png_pass(Bytes{0, 1, 2, 3}, 3, 1, PngPass{}, PngHeader{2, 2, 8, 0, 0}, t, pixels);
    ASSERT_TRUE(out.is_err());
    EXPECT_EQ(out.error(), (ImageError{"Adam7 pixel is out of bounds", 1}));
}

TEST(PngEncode, LayoutAndFilterChoice) {
    auto one = encode_png_rgba8(Bytes{1, 2, 3, 4}, 1, 1);
    ASSERT_TRUE(one.is_ok());
    const Bytes z = zlib_compress_parallel(Bytes{0, 1, 2, 3, 4}, 64);
    EXPECT_EQ(one.value().size(), 8 + 25 + 12 + z.size() + 12);
    EXPECT_EQ(one.value(), png({ihdr(1, 1, 8, 6), chunk("IDAT", z), kIend}));

    // Row 1 equals row 0: Up costs 0. A zero row gets None.
    const Bytes rows{9, 200, 3, 77, 1, 1, 1, 1, 9, 200, 3, 77, 1, 1, 1, 1};
    auto up = encode_png_rgba8(rows, 2, 2);
    ASSERT_TRUE(up.is_ok());
    auto raw = inflate_zlib(idat_payload(up.value()), 18);
    ASSERT_TRUE(raw.is_ok());
    EXPECT_EQ(raw.value()[9], 2);  // second row: Up
    auto zero = encode_png_rgba8(Bytes(8, 0), 2, 1);
    ASSERT_TRUE(zero.is_ok());
    EXPECT_EQ(inflate_zlib(idat_payload(zero.value()), 9).value()[0], 0);
}

TEST(PngEncode, Faults) {
    struct Case {
        std::size_t length;
        std::uint32_t w, h;
        const char* message;
    } cases[] = {
        {0, 16384, 16385, "PNG dimensions exceed the image limit"},
        {0, 0, 5, "PNG dimensions must be nonzero"},
        {15, 2, 2, "RGBA buffer length does not match dimensions"},
    };
    for (const auto& c : cases) {
        auto r = encode_png_rgba8(Bytes(c.length, 0), c.w, c.h);
        ASSERT_TRUE(r.is_err()) << c.message;
        EXPECT_EQ(r.error(), (ImageError{c.message, 0}));
    }
}

Bytes gradient(std::uint32_t w, std::uint32_t h) {
    Bytes px(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(std::size_t{y} * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 7);
            p[1] = static_cast<std::uint8_t>(y * 3);
            p[2] = static_cast<std::uint8_t>((x ^ y) * 11);
            p[3] = static_cast<std::uint8_t>(255 - x);
        }
    return px;
}

TEST(PngEncode, RoundTripsAndSplitsIdatAtOneMebibyte) {
    const Bytes px = gradient(37, 23);
    auto file = encode_png_rgba8(px, 37, 23);
    ASSERT_TRUE(file.is_ok());
    auto back = decode_png(file.value());
    ASSERT_TRUE(back.is_ok()) << back.error().display();
    EXPECT_EQ(back.value().image.pixels, px);
    EXPECT_EQ(back.value().source_model, SourceColorModel::Rgba);

    // Incompressible pixels: more than 1 MiB of zlib data, so two or more IDAT chunks.
    Bytes noise(600 * 600 * 4);
    std::uint32_t s = 1;
    for (auto& b : noise) b = static_cast<std::uint8_t>((s = s * 1103515245 + 12345) >> 16);
    auto big = encode_png_rgba8(noise, 600, 600);
    ASSERT_TRUE(big.is_ok());
    const auto& f = big.value();
    EXPECT_EQ((std::size_t{f[33]} << 24) | (f[34] << 16) | (f[35] << 8) | f[36], kMaxIdatChunk);
    auto big_back = decode_png(f);
    ASSERT_TRUE(big_back.is_ok()) << big_back.error().display();
    EXPECT_EQ(big_back.value().image.pixels, noise);
}

// The filter a row should get, worked out plainly: the least sum of its filtered bytes read as
// signed magnitudes, the first of equal ones.
std::uint8_t plain_filter_choice(const Bytes& px, std::uint32_t width, std::uint32_t y) {
    const std::int64_t n = std::int64_t{width} * 4;
    auto at = [&](std::int64_t row, std::int64_t i) -> int { return row < 0 || i < 0 ? 0 : px[row * n + i]; };
    std::uint64_t best = UINT64_MAX;
    std::uint8_t choice = 0;
    for (std::uint8_t f = 0; f <= 4; ++f) {
        std::uint64_t cost = 0;
        for (std::int64_t i = 0; i < n; ++i) {
            const int a = at(y, i - 4), b = at(std::int64_t{y} - 1, i), c = at(std::int64_t{y} - 1, i - 4);
            const int predicted = f == 0 ? 0 : f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : png_paeth(a, b, c);
            const int v = (at(y, i) - predicted) & 0xFF;
            cost += static_cast<std::uint64_t>(v < 128 ? v : 256 - v);
        }
        if (cost < best) {
            best = cost;
            choice = f;
        }
    }
    return choice;
}

// Images that reach every path of the row costing: widths below, at and past one costed block,
// rows equal to the one above, runs of one colour, a white page with specks, translucent
// pixels, and differences of exactly 128.
TEST(PngEncode, EachRowGetsTheLeastCostlyFilterAndRoundTrips) {
    struct Image {
        const char* name;
        std::uint32_t width, height;
        Bytes pixels;
    };
    std::vector<Image> images;
    for (const std::uint32_t width : {1u, 2u, 15u, 16u, 17u, 33u, 100u, 317u}) images.push_back({"gradient", width, 9, gradient(width, 9)});
    Bytes page(std::size_t{211} * 40 * 4, 255);
    std::uint32_t seed = 7;
    for (int speck = 0; speck < 60; ++speck) {
        seed = seed * 1103515245 + 12345;
        const std::size_t at = (seed >> 8) % (page.size() / 4) * 4;
        for (int c = 0; c < 3; ++c) page[at + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(seed >> (c * 5));
    }
    images.push_back({"white page with specks", 211, 40, page});
    Bytes runs(std::size_t{97} * 12 * 4);
    for (std::size_t i = 0; i < runs.size(); i += 4) {
        const std::size_t x = i / 4 % 97, y = i / 4 / 97;
        const std::uint8_t band = static_cast<std::uint8_t>(y < 4 ? 30 : x < 50 ? 200 : 90);
        runs[i] = runs[i + 1] = runs[i + 2] = band;
        runs[i + 3] = static_cast<std::uint8_t>(y % 3 == 0 ? 255 : 40 * y);
    }
    images.push_back({"runs and translucent rows", 97, 12, runs});
    Bytes halves(std::size_t{70} * 6 * 4);
    for (std::size_t i = 0; i < halves.size(); ++i) halves[i] = static_cast<std::uint8_t>((i / 4 + i / 280) % 2 * 128);
    images.push_back({"differences of 128", 70, 6, halves});

    for (const auto& image : images) {
        SCOPED_TRACE(std::string(image.name) + " " + std::to_string(image.width));
        auto file = encode_png_rgba8(image.pixels, image.width, image.height);
        ASSERT_TRUE(file.is_ok());
        const std::size_t row = std::size_t{image.width} * 4 + 1;
        auto filtered = inflate_zlib(idat_payload(file.value()), static_cast<std::uint32_t>(row * image.height));
        ASSERT_TRUE(filtered.is_ok());
        for (std::uint32_t y = 0; y < image.height; ++y)
            EXPECT_EQ(filtered.value()[y * row], plain_filter_choice(image.pixels, image.width, y)) << "row " << y;
        auto back = decode_png(file.value());
        ASSERT_TRUE(back.is_ok()) << back.error().display();
        EXPECT_EQ(back.value().image.pixels, image.pixels);
    }
}

// Parts coded in any order, on several threads at once, make the file encode_png_rgba8 makes,
// and its stream is the one of all the filtered rows compressed whole at the encoder's effort
// (8): the chunks are cut where the whole stream cuts them, and a row cut by a chunk's edge is
// filtered as it is whole.
TEST(PngEncode, PartsCodedInAnyOrderMakeTheFileOfTheWholeRows) {
    struct Image {
        const char* name;
        std::uint32_t width, height;
        Bytes pixels;
    };
    Bytes page(std::size_t{700} * 200 * 4, 255);
    for (std::size_t i = 0; i < page.size(); i += 4 * 997) page[i] = static_cast<std::uint8_t>(i >> 3);
    const Image images[] = {
        {"one chunk", 33, 9, gradient(33, 9)},
        {"three chunks", 317, 300, gradient(317, 300)},
        {"white page with specks, five chunks", 700, 200, page},
    };
    for (const Image& image : images) {
        SCOPED_TRACE(image.name);
        auto started = PngRgba8Parts::start(image.pixels, image.width, image.height);
        ASSERT_TRUE(started.is_ok());
        PngRgba8Parts parts = std::move(started).value();
        const std::size_t row = std::size_t{image.width} * 4 + 1;
        EXPECT_EQ(parts.chunk_count(), (row * image.height + kCompressionChunk - 1) / kCompressionChunk);
        // Odd chunks from the last down on this thread, even ones beside it.
        std::thread even([&] {
            for (std::size_t k = 0; k < parts.chunk_count(); k += 2) parts.code_chunk(k);
        });
        for (std::size_t k = parts.chunk_count(); k-- > 0;)
            if (k % 2 == 1) parts.code_chunk(k);
        even.join();
        const Bytes file = parts.finish();
        auto whole = encode_png_rgba8(image.pixels, image.width, image.height);
        ASSERT_TRUE(whole.is_ok());
        EXPECT_EQ(file, whole.value());

        auto filtered = inflate_zlib(idat_payload(file), static_cast<std::uint32_t>(row * image.height));
        ASSERT_TRUE(filtered.is_ok());
        for (std::uint32_t y = 0; y < image.height; ++y)
            ASSERT_EQ(filtered.value()[y * row], plain_filter_choice(image.pixels, image.width, y)) << "row " << y;
        const Bytes stream = zlib_compress_parallel(filtered.value(), 8);
        EXPECT_TRUE(std::ranges::equal(idat_payload(file), stream));
        auto back = decode_png(file);
        ASSERT_TRUE(back.is_ok()) << back.error().display();
        EXPECT_EQ(back.value().image.pixels, image.pixels);
    }
}

// Pillow reads what we write.
TEST(PngEncode, PillowDecodesOurOutput) {
    if (std::system("python3 -c 'import PIL' > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Pillow";
    const Bytes px = gradient(61, 17);
    auto file = encode_png_rgba8(px, 61, 17);
    ASSERT_TRUE(file.is_ok());
    const auto base = std::filesystem::temp_directory_path() / ("qm_codec_png_" + std::to_string(::getpid()));
    std::ofstream(base.string() + ".png", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.value().data()), static_cast<std::streamsize>(file.value().size()));
    std::ofstream(base.string() + ".rgba", std::ios::binary)
        .write(reinterpret_cast<const char*>(px.data()), static_cast<std::streamsize>(px.size()));
    const std::string command = "python3 -c \"import sys; from PIL import Image; b=sys.argv[1]; "
                                "im=Image.open(b+'.png'); im.load(); "
                                "sys.exit(0 if im.mode=='RGBA' and im.tobytes()==open(b+'.rgba','rb').read() else 1)\" '" +
                                base.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::filesystem::remove(base.string() + ".png");
    std::filesystem::remove(base.string() + ".rgba");
}

}  // namespace
}  // namespace qm::codec
