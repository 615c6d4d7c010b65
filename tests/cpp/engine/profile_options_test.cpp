#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/option_parsing.h"

namespace qm::engine {
namespace {

using pdf::PdfProfile;
using pdf::PdfVersion;

constexpr const char* kAllNames =
    "none, pdfa1a, pdfa1b, pdfa2a, pdfa2b, pdfa2u, pdfa3a, pdfa3b, pdfa3u, pdfa4, pdfa4e, pdfa4f, pdfx4, pdfua1, "
    "pdfua2, pdfvt1, wtpdf1r, wtpdf1a, tagged";

TEST(ProfileOption, NamesAndErrors) {
    EXPECT_EQ(pdf_profile_from_py(std::nullopt).value(), std::nullopt);
    const struct {
        std::string text;
        PdfProfile expected;
    } accepted[] = {{"", PdfProfile::None},
                    {"   ", PdfProfile::None},
                    {"PDF/UA-1", PdfProfile::PdfUa1},
                    {"pdfa", PdfProfile::PdfA2b},
                    {" wt-1A ", PdfProfile::WtPdf1a}};
    for (const auto& c : accepted) {
        EXPECT_EQ(pdf_profile_from_py(OptionValue::text(c.text)).value(), c.expected) << c.text;
    }
    EXPECT_EQ(pdf_profile_from_py(OptionValue::text(" x ")).error().message,
              std::string("Invalid pdf_profile: \" x \". Expected one of: ") + kAllNames);
    EXPECT_EQ(pdf_profile_from_py(OptionValue::integer(1)).error().message,
              "pdf_profile must be a string like 'pdfua1', 'pdfua2', 'pdfa2a', 'pdfa2u', 'pdfa4', 'pdfa4e', 'pdfa4f', "
              "'pdfvt1', 'wtpdf1r', 'wtpdf1a', 'tagged', or 'pdfx4'");
}

TEST(VersionOption, Table) {
    const struct {
        const char* text;
        std::optional<PdfVersion> expected;
    } accepted[] = {
        {"1", PdfVersion::V1_7},      {"17", PdfVersion::V1_7},     {"1.7", PdfVersion::V1_7},
        {"pdf17", PdfVersion::V1_7},  {"PDF1.7", PdfVersion::V1_7}, {"16", PdfVersion::V1_6},
        {"1.6", PdfVersion::V1_6},    {" PDF1.6 ", PdfVersion::V1_6}, {"pdf16", PdfVersion::V1_6},
        {"2", PdfVersion::V2_0},      {"20", PdfVersion::V2_0},     {"2.0", PdfVersion::V2_0},
        {"pdf20", PdfVersion::V2_0},  {"Pdf2.0", PdfVersion::V2_0}, {"", std::nullopt},
        {" \t", std::nullopt},
    };
    for (const auto& c : accepted) {
        EXPECT_EQ(pdf_version_from_py(OptionValue::text(c.text)).value(), c.expected) << c.text;
    }
    for (const char* text : {"1.70", "3", "pdf 1.7", "1.5", "v2"}) {
        EXPECT_EQ(pdf_version_from_py(OptionValue::text(text)).error().message,
                  "Invalid pdf_version: \"" + std::string(text) + "\". Expected one of: 1.6, 1.7, 2.0");
    }
    EXPECT_EQ(pdf_version_from_py(OptionValue::text(" 9 ")).error().message,
              "Invalid pdf_version: \" 9 \". Expected one of: 1.6, 1.7, 2.0");
    EXPECT_EQ(pdf_version_from_py(OptionValue::real(1.7)).error().message,
              "pdf_version must be a string like '1.6', '1.7' or '2.0'");
    EXPECT_EQ(pdf_version_from_py(std::nullopt).value(), std::nullopt);
}

TEST(ColorSpaceOption, Table) {
    EXPECT_EQ(parse_color_space(" sRGB ").value(), pdf::DocumentColorSpace::Rgb);
    EXPECT_EQ(parse_color_space("rgb").value(), pdf::DocumentColorSpace::Rgb);
    EXPECT_EQ(parse_color_space("CMYK").value(), pdf::DocumentColorSpace::Cmyk);
    EXPECT_EQ(parse_color_space(" Gray ").error(), "unsupported color_space:  Gray  (expected 'rgb' or 'cmyk')");
    EXPECT_EQ(parse_color_space("").error(), "unsupported color_space:  (expected 'rgb' or 'cmyk')");
}

struct IntentCase {
    const char* label;
    OptionalText icc, identifier, info;
    std::optional<std::uint8_t> components;
    std::string expected;  // error message, or "" for success
};

TEST(OutputIntentOption, ReadsDataUrisAndChecksInOrder) {
    const IntentCase cases[] = {
        {"components alone", std::nullopt, std::nullopt, std::nullopt, 4,
         "output intent parameters require output_intent_icc (path or data URI)"},
        {"info alone", std::nullopt, std::nullopt, "x", std::nullopt,
         "output intent parameters require output_intent_icc (path or data URI)"},
        {"no comma", "data:application/vnd.iccprofile;base64", std::nullopt, std::nullopt, 2,
         "output_intent_icc data URI is missing payload"},
        {"bad base64 length", "data:;base64,AAA", std::nullopt, std::nullopt, std::nullopt,
         "failed to decode base64 output_intent_icc data URI: invalid Base64 at byte 3: padded input length is not a multiple of four"},
        {"bad base64 byte", "data:;base64,AA*A", std::nullopt, std::nullopt, std::nullopt,
         "failed to decode base64 output_intent_icc data URI: invalid Base64 at byte 2: character is outside the selected alphabet"},
        {"empty payload", "data:;base64,", std::nullopt, std::nullopt, std::nullopt,
         "output_intent_icc resolved to empty bytes"},
        {"bad components before identifier", "data:,abc", "  ", std::nullopt, 2,
         "output_intent_components must be one of 1, 3, or 4 (got 2)"},
        {"blank identifier", "data:,abc", " \t ", std::nullopt, std::nullopt,
         "output_intent_identifier cannot be empty"},
        {"upper-case scheme is a path", "DATA:,abc", std::nullopt, std::nullopt, std::nullopt,
         "failed to read output_intent_icc: \"DATA:,abc\": No such file or directory (os error 2)"},
    };
    for (const auto& c : cases) {
        auto result = output_intent_from_options(c.icc, c.identifier, c.info, c.components);
        ASSERT_TRUE(result.is_err()) << c.label;
        EXPECT_EQ(result.error().message, c.expected) << c.label;
    }

    EXPECT_EQ(output_intent_from_options(std::nullopt, std::nullopt, std::nullopt, std::nullopt).value(), std::nullopt);

    auto base64 = output_intent_from_options("data:application/vnd.iccprofile;base64,AAAA", std::nullopt, std::nullopt,
                                             std::nullopt);
    ASSERT_TRUE(base64.is_ok());
    EXPECT_EQ(base64.value(), (pdf::OutputIntent{{0, 0, 0}, "Custom", std::nullopt, 3}));

    // Without "base64" the payload is taken as it is, percent signs included.
    auto raw = output_intent_from_options("data:,a%20b", "  FOGRA39  ", " info ", 4);
    ASSERT_TRUE(raw.is_ok());
    EXPECT_EQ(raw.value(), (pdf::OutputIntent{{'a', '%', '2', '0', 'b'}, "FOGRA39", " info ", 4}));
}

TEST(OutputIntentOption, ReadsFiles) {
    const std::string path = ::testing::TempDir() + "engine_intent.icc";
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string("\x00\x01icc", 5);
    }
    auto read = output_intent_from_options(path, std::nullopt, std::nullopt, 1);
    ASSERT_TRUE(read.is_ok());
    EXPECT_EQ(read->value().icc_profile, (std::vector<std::uint8_t>{0, 1, 'i', 'c', 'c'}));
    EXPECT_EQ(read->value().components, 1);
    { std::ofstream truncate(path, std::ios::binary | std::ios::trunc); }
    EXPECT_EQ(output_intent_from_options(path, std::nullopt, std::nullopt, std::nullopt).error().message,
              "output_intent_icc resolved to empty bytes");
    std::remove(path.c_str());

    const std::string dir = ::testing::TempDir();
    EXPECT_EQ(output_intent_from_options(dir, std::nullopt, std::nullopt, std::nullopt).error().message,
              "failed to read output_intent_icc: \"" + dir + "\": Is a directory (os error 21)");
    // A FIFO without a writer is refused at once instead of blocking the call.
    const std::string fifo = ::testing::TempDir() + "engine_intent.fifo";
    std::remove(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(output_intent_from_options(fifo, std::nullopt, std::nullopt, std::nullopt).error().message,
              "failed to read output_intent_icc: \"" + fifo + "\": not a regular file");
    std::remove(fifo.c_str());
    EXPECT_EQ(output_intent_from_options("/dev/zero", std::nullopt, std::nullopt, std::nullopt).error().message,
              "failed to read output_intent_icc: \"/dev/zero\": not a regular file");
}

}  // namespace
}  // namespace qm::engine
