#include "pdfread/filters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/deflate.h"
#include "pdf_fixture.h"
#include "pdfread/lexer.h"

namespace qm::pdfread {
namespace {

using test::bytes_of;
using test::dict_of;

PdfResult<std::vector<std::uint8_t>> decode(const std::string& dict, std::vector<std::uint8_t> data,
                                            PdfReadScope* scope = nullptr) {
    return pdf_decode_stream(PdfStream{dict_of(dict), std::move(data)}, scope);
}

std::string outcome(const PdfResult<std::vector<std::uint8_t>>& result) {
    return result.is_ok() ? test::text_of(result.value()) : "error: " + result.error().display();
}

std::vector<std::uint8_t> flate(const std::vector<std::uint8_t>& data) { return codec::zlib_compress_parallel(data, 1); }

// A zlib stream with bytes after it inside the stream data, as writers leave line ends there;
// optionally with the last byte of its Adler-32 checksum changed.
std::vector<std::uint8_t> flate_then(const std::vector<std::uint8_t>& data, const std::string& after,
                                     bool bad_checksum = false) {
    std::vector<std::uint8_t> stream = flate(data);
    if (bad_checksum) stream.back() ^= 0x01;
    stream.insert(stream.end(), after.begin(), after.end());
    return stream;
}

TEST(PdfDecodeStream, DecodesEachFilter) {
    const struct {
        std::string dict;
        std::vector<std::uint8_t> data;
        std::string expected;
    } cases[] = {
        {"<< >>", bytes_of("as is"), "as is"},
        {"<< /Filter [] >>", bytes_of("as is"), "as is"},
        {"<< /Filter /Crypt >>", bytes_of("as is"), "as is"},
        {"<< /Filter /AHx >>", bytes_of("61 62 6>"), "ab`"},
        {"<< /Filter /ASCIIHexDecode >>", bytes_of("6\n1>zz"), "a"},
        {"<< /Filter /A85 >>", bytes_of("FCfN8~>"), "test"},
        {"<< /Filter /A85 >>", bytes_of("FCfM~>"), "tes"},
        {"<< /Filter /A85 >>", bytes_of("z~>"), std::string(4, '\0')},
        {"<< /Filter /ASCII85Decode >>", bytes_of("<~FCfN8"), "test"},
        {"<< /Filter /RL >>", {0x02, 'a', 'b', 'c', 0xFE, 'x', 0x80, 'y'}, "abcxxx"},
        {"<< /Filter /LZW >>", {0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01}, "-----A---B"},
        {"<< /Filter /Fl >>", flate(bytes_of("hello")), "hello"},
        {"<< /Filter /Fl >>", flate_then(bytes_of("hello"), "\n"), "hello"},
        {"<< /Filter /Fl >>", flate_then(bytes_of("hello"), "\r\nendstream junk"), "hello"},
        {"<< /Filter [/Fl /AHx] >>", flate_then(bytes_of("68 69>"), "\n"), "hi"},
        // An empty stream written with its filter but no bytes.
        {"<< /Filter /FlateDecode >>", {}, ""},
        {"<< /Filter [/AHx /A85] >>", bytes_of("46 43 66 4E 38 7E 3E"), "test"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(decode(c.dict, c.data)), c.expected) << c.dict;
}

TEST(PdfDecodeStream, RefusesBadData) {
    const struct {
        std::string dict;
        std::vector<std::uint8_t> data;
        std::string expected;
    } cases[] = {
        {"<< /Filter /AHx >>", {'6', 0x00}, "error: PDF stream error: invalid ASCIIHex digit"},
        {"<< /Filter /A85 >>", bytes_of("!!z"), "error: PDF stream error: ASCII85 z inside a group"},
        {"<< /Filter /A85 >>", bytes_of("!~>"), "error: PDF stream error: invalid one-digit ASCII85 tail"},
        {"<< /Filter /A85 >>", bytes_of("uuuuu~>"), "error: PDF stream error: ASCII85 group overflow"},
        {"<< /Filter /A85 >>", bytes_of("ab~c"), "error: PDF stream error: invalid ASCII85 digit"},
        {"<< /Filter /A85 >>", {'!', 0x00}, "error: PDF stream error: invalid ASCII85 digit"},
        {"<< /Filter /RL >>", {0x05, 'a', 'b'}, "error: PDF stream error: truncated RunLength literal"},
        {"<< /Filter /RL >>", {0xFE}, "error: PDF stream error: truncated RunLength repeat"},
        {"<< /Filter /LZW >>", {0x80, 0x40, 0x80}, "error: PDF stream error: invalid initial LZW code"},
        {"<< /Filter /LZW >>", {0x96, 0x00}, "error: PDF stream error: invalid LZW code"},
        {"<< /Filter /Fl >>", {0x78}, "error: PDF stream error: invalid DEFLATE stream at byte 0: zlib stream is too short"},
        {"<< /Filter /Fl >>", flate_then(bytes_of("hello"), "\n", true),
         "error: PDF stream error: invalid DEFLATE stream at byte 9: Adler-32 checksum mismatch"},
        {"<< /Filter /DCTDecode >>", {}, "error: unsupported PDF filter DCTDecode"},
        {"<< /Filter /J#FFX >>", {}, "error: unsupported PDF filter J\xEF\xBF\xBDX"},
        {"<< /Filter [/FlateDecode 5] >>", {}, "error: PDF object is not a name"},
        {"<< /Filter 5 >>", {}, "error: PDF stream error: invalid Filter entry"},
        {"<< /Filter null >>", {}, "error: PDF stream error: invalid Filter entry"},
        // Filters run in order: the first failure wins over a later unknown name.
        {"<< /Filter [/AHx /JBIG2Decode] >>", bytes_of("x"), "error: PDF stream error: invalid ASCIIHex digit"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(decode(c.dict, c.data)), c.expected) << c.dict;
}

TEST(PdfApplyPredictor, UndoesPngAndTiffPredictors) {
    const struct {
        std::string params;
        std::vector<std::uint8_t> data;
        std::string expected;
    } cases[] = {
        {"<< /Predictor 12 /Columns 3 >>", {0, 1, 2, 3, 2, 1, 1, 1}, "\x01\x02\x03\x02\x03\x04"},
        {"<< /Predictor 15 /Columns 2 /Colors 1 >>", {1, 5, 1, 3, 1, 2, 4, 4, 10}, "\x05\x06\x03\x06\x07\x11"},
        {"<< /Predictor 12 /Columns 3 >>", {5, 1, 2, 3}, "error: PDF stream error: invalid PNG predictor filter"},
        {"<< /Predictor 12 /Columns 3 >>", {0, 1, 2, 3, 0, 1, 2}, "error: PDF stream error: invalid PNG predictor rows"},
        {"<< /Predictor 2 /Columns 4 >>", {1, 1, 1, 1}, "\x01\x02\x03\x04"},
        {"<< /Predictor 2 /Columns 2 /Colors 2 /BitsPerComponent 16 >>", {0, 1, 0xFF, 0xFF, 0, 2, 0, 1},
         std::string("\x00\x01\xFF\xFF\x00\x03\x00\x00", 8)},
        {"<< /Predictor 2 /Columns 8 /BitsPerComponent 1 >>", {0b10000000}, "\xFF"},
        // Sums wrap within the sample: 3 + 3 is 2 in two bits, 3 + 15 is 2 in four.
        {"<< /Predictor 2 /Columns 4 /BitsPerComponent 2 >>", {0b01010111}, "\x6E"},
        {"<< /Predictor 2 /Columns 4 /BitsPerComponent 4 >>", {0x11, 0x1F}, "\x12\x32"},
        {"<< /Predictor 2 /Columns 4 /BitsPerComponent 3 >>", {1, 1},
         "error: PDF stream error: unsupported TIFF predictor bit depth 3"},
        {"<< /Predictor 2 /Columns 3 >>", {1, 1}, "error: PDF stream error: invalid TIFF predictor rows"},
        {"<< /Predictor 5 >>", {1}, "error: PDF stream error: unsupported predictor 5"},
        {"<< /Predictor 16 >>", {1}, "error: PDF stream error: unsupported predictor 16"},
        {"<< /Predictor 1 /Columns 3 >>", {7}, "\x07"},
        {"<< /Predictor 2.0 >>", {7}, "\x07"},
        {"<< /Predictor 2 /Columns 4294967295 /Colors 2 >>", {7}, "error: PDF stream error: predictor row overflow"},
        // The overflow is found before the predictor's value is looked at.
        {"<< /Predictor 7 /Columns 4294967295 /Colors 2 >>", {7}, "error: PDF stream error: predictor row overflow"},
        {"<< /Predictor 2 /Colors 0 /Columns 2 >>", {1, 1}, "\x01\x02"},
    };
    for (const auto& c : cases) {
        const PdfDictionary params = dict_of(c.params);
        EXPECT_EQ(outcome(pdf_apply_predictor(c.data, &params)), c.expected) << c.params;
    }
}

TEST(PdfDecodeStream, DecodeParmsBelongToTheirFilter) {
    const std::vector<std::uint8_t> rows{0, 1, 2, 3, 2, 1, 1, 1};
    std::string hex_of_flate;
    for (const std::uint8_t byte : flate(rows)) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        hex_of_flate += kDigits[byte >> 4];
        hex_of_flate += kDigits[byte & 15];
    }
    const auto hex = bytes_of(hex_of_flate);
    EXPECT_EQ(outcome(decode("<< /Filter [/AHx /Fl] /DecodeParms [null << /Predictor 12 /Columns 3 >>] >>", hex)),
              "\x01\x02\x03\x02\x03\x04");
    // A single dictionary is the first filter's, and ASCIIHex has no predictor.
    EXPECT_EQ(outcome(decode("<< /Filter [/AHx /Fl] /DecodeParms << /Predictor 12 /Columns 3 >> >>", hex)),
              test::text_of(rows));
    EXPECT_EQ(outcome(decode("<< /Filter /LZW /DecodeParms << /EarlyChange 0 >> >>",
                             {0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01})),
              "-----A---B");
}

TEST(PdfDecodeStream, ScopeBudgetBoundsEveryStep) {
    PdfReadLimits limits;
    limits.max_decoded_per_scope = 1000;
    PdfReadScope scope(limits);
    const auto big = flate(std::vector<std::uint8_t>(5000, 'a'));
    EXPECT_EQ(outcome(decode("<< /Filter /Fl >>", big, &scope)),
              "error: PDF stream error: decoded data exceeds document safety limit");
    PdfReadScope fresh(limits);
    EXPECT_EQ(outcome(decode("<< /Filter /RL >>", std::vector<std::uint8_t>(20, 0x81), &fresh)),
              "error: PDF stream error: decoded data exceeds document safety limit");
    PdfReadScope enough(limits);
    EXPECT_EQ(outcome(decode("<< /Filter /Fl >>", flate(bytes_of("small")), &enough)), "small");
    EXPECT_GT(enough.decoded, 5u);
}

// The step limit at a small configured size: the same checks as at the reader's own.
constexpr std::uint32_t kSmallStep = 4096;

PdfReadLimits small_step_limits() {
    PdfReadLimits limits;
    limits.max_decoded_per_step = kSmallStep;
    return limits;
}

TEST(PdfDecodeStream, FlateOutputPastTheStepLimitIsNoInvalidStream) {
    const PdfReadLimits limits = small_step_limits();
    PdfReadScope at_limit(limits);
    EXPECT_EQ(outcome(decode("<< /Filter /Fl >>", flate(std::vector<std::uint8_t>(kSmallStep, 'a')), &at_limit)),
              std::string(kSmallStep, 'a'));
    PdfReadScope past_limit(limits);
    EXPECT_EQ(outcome(decode("<< /Filter /Fl >>", flate(std::vector<std::uint8_t>(kSmallStep + 1, 0)), &past_limit)),
              "error: PDF stream error: FlateDecode output exceeds safety limit");
}

TEST(PdfDecodeStream, LzwInputAtTheStepLimitIsRefused) {
    // A Flate step may yield exactly the step limit; LZW cannot count that many bits.
    const PdfReadLimits limits = small_step_limits();
    PdfReadScope scope(limits);
    auto decoded = decode("<< /Filter [/Fl /LZW] >>", flate(std::vector<std::uint8_t>(kSmallStep, 0)), &scope);
    EXPECT_EQ(outcome(decoded), "error: PDF stream error: LZW input exceeds safety limit");
}

TEST(PdfDecodeStream, StepLimitIsTheReadersOwnUnlessConfigured) {
    EXPECT_EQ(PdfReadLimits{}.max_decoded_per_step, kDecodeStepLimit);
    // What the small configured step refuses decodes under the default limits and without a scope.
    const auto past_small_step = flate(std::vector<std::uint8_t>(kSmallStep + 1, 'a'));
    const PdfReadLimits defaults;
    PdfReadScope scope(defaults);
    EXPECT_EQ(outcome(decode("<< /Filter /Fl >>", past_small_step, &scope)), std::string(kSmallStep + 1, 'a'));
    EXPECT_EQ(outcome(decode("<< /Filter /Fl >>", past_small_step)), std::string(kSmallStep + 1, 'a'));
}

}  // namespace
}  // namespace qm::pdfread
