#include "fonts/standard14_widths.h"

#include <gtest/gtest.h>

#include <string>

#include "fonts/font_text.h"
#include "fonts/registry.h"
#include "fonts/text_width.h"
#include "font_builder.h"

namespace qm::fonts {
namespace {

using test::milli;
using test::pt;

std::optional<std::uint16_t> advance(std::string_view face, char32_t c) {
    const Standard14FaceWidths* widths = standard14_face_widths(face);
    if (widths == nullptr) return std::nullopt;
    return standard14_advance(*widths, c);
}

// Published advances of the standard faces, in 1/1000 em.
TEST(Standard14Widths, KnownAdvancesOfTheTextFaces) {
    struct Case {
        const char* face;
        char32_t c;
        std::uint16_t width;
    };
    const Case cases[] = {
        {"Helvetica", U' ', 278},         {"Helvetica", U'a', 556},          {"Helvetica", U'W', 944},
        {"Helvetica", U'i', 222},         {"Helvetica", 0x00E9, 556},        {"Helvetica", 0x20AC, 556},
        {"Helvetica", 0x2014, 1000},      {"Helvetica", 0x00A0, 278},        {"Helvetica-Bold", U'b', 611},
        {"Helvetica-Oblique", U'a', 556}, {"Helvetica-BoldOblique", U'i', 278}, {"Times-Roman", U' ', 250},
        {"Times-Roman", U'a', 444},       {"Times-Bold", U'a', 500},         {"Times-Italic", U'c', 444},
        {"Times-BoldItalic", U'W', 889},  {"Courier", U'i', 600},            {"Courier-BoldOblique", U'W', 600},
    };
    for (const Case& c : cases) EXPECT_EQ(advance(c.face, c.c), c.width) << c.face << " U+" << std::hex << +c.c;
}

TEST(Standard14Widths, CourierIsSixHundredForEveryCharacterItWrites) {
    for (const char* face : {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"}) {
        std::size_t written = 0;
        for (char32_t c = 0; c < 0x2200; ++c) {
            const std::optional<std::uint16_t> width = advance(face, c);
            if (!width) continue;
            ++written;
            EXPECT_EQ(*width, 600) << face << " U+" << std::hex << +c;
        }
        // Printable ASCII, Latin-1 from U+00A0 and the 27 characters WinAnsiEncoding puts at 128-159.
        EXPECT_EQ(written, 95u + 96u + 27u) << face;
    }
}

TEST(Standard14Widths, OnlyTheTwelveTextFacesByNameAndOnlyWhatTheEncodingWrites) {
    EXPECT_NE(standard14_face_widths("helvetica-bold"), nullptr);
    EXPECT_NE(standard14_face_widths(" 'Times-Roman' "), nullptr);
    for (const char* other : {"Symbol", "ZapfDingbats", "Helvetica Bold", "Times", "Arial", ""})
        EXPECT_EQ(standard14_face_widths(other), nullptr) << other;
    // A control, a code WinAnsiEncoding leaves undefined, and characters it cannot write.
    for (const char32_t c : {char32_t{0x09}, char32_t{0x81}, char32_t{0x0100}, char32_t{0x2192}})
        EXPECT_EQ(advance("Helvetica", c), std::nullopt) << std::hex << +c;
}

TEST(UnregisteredTextWidth, TheSumOfTheFaceAdvancesWithoutKerning) {
    const std::string text = "\xE2\x80\x9CQuoted\xE2\x80\x9D \xE2\x80\x93 caf\xC3\xA9 \xE2\x82\xAC" "5 AVATAR";
    std::int64_t units = 0;
    for_each_char(text, [&](char32_t c, std::size_t, std::size_t) { units += *advance("Helvetica", c); });
    EXPECT_EQ(milli(unregistered_text_width("Helvetica", pt(10000), text)), units * 10);
    // A registry that does not hold the face and no registry at all measure alike.
    const FontRegistry empty;
    EXPECT_EQ(milli(measure_text_width(empty, "Helvetica", pt(10000), text)), units * 10);
    EXPECT_EQ(milli(measure_text_width(nullptr, "Helvetica", pt(10000), text)), units * 10);

    struct Case {
        const char* face;
        const char* text;
        std::int64_t size, expected;
    };
    const Case cases[] = {
        {"Helvetica", "AV", 10000, (667 + 667) * 10},         // viewers do not kern a plain string
        {"Times-Roman", "a a", 10000, (444 + 250 + 444) * 10},
        {"Helvetica", "W", 333, 314},                         // 944 * 0.333, rounded
        {"Helvetica", "a\xE2\x86\x92", 10000, 5560 + 6000},   // beyond the encoding: 0.6 em
        {"Helvetica", "\xE2\x86\x92", 1000, 1000},           // ... and at least 1 pt
        {"Symbol", "abc", 10000, 3 * 6000},                   // Symbol and ZapfDingbats have no table
        {"ZapfDingbats", "abc", 1000, 3 * 1000},
        {"Unregistered Family", "abc", 10000, 3 * 6000},
        {"Helvetica", "", 10000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(milli(unregistered_text_width(c.face, pt(c.size), c.text)), c.expected) << c.face << " " << c.text;
}

}  // namespace
}  // namespace qm::fonts
