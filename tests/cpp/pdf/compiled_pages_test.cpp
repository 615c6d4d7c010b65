// Compiled-flow pages: programs cut from rendered pages, records assembled from them, the fit
// rules and their errors, and the parallel encoding of queued pages in page order.

#include <gtest/gtest.h>

#include "base/parallel.h"
#include "canvas/canvas.h"
#include "fonts/registry.h"
#include "pdf/compiled_flow.h"
#include "pdf/font_names.h"
#include "pdf_test_support.h"

namespace qm::pdf {
namespace {

using namespace canvas;
using test::pt;

const std::vector<CanvasCommand> kPage{SetFontSize{pt(11)}, DrawString{pt(10), pt(20), "name"},
                                       DrawRect{pt(0), pt(0), pt(5), pt(5)},
                                       DrawStringTransformed{pt(0), pt(400), "city", 0, 1, -1, 0}, Fill{}};

std::vector<CompiledTextOverride> record(const std::string& name, const std::string& city, double x = 10) {
    return {{1, false, std::make_shared<const std::string>(name), pt(x), std::nullopt, 0, 1},
            {3, true, std::make_shared<const std::string>(city), pt(0), std::nullopt, 0, 1}};
}

// Writes the records' pages through one writer; the file, or the first error's message.
std::string write_records(const std::vector<std::vector<CompiledTextOverride>>& records, PdfDocumentOptions options = {},
                          std::uint32_t pages_per_record = 1) {
    options.compress_streams = false;
    std::vector<std::uint8_t> bytes;
    PdfBufferSink sink(bytes);
    auto writer = PdfDocumentWriter::begin(sink, {pt(612), pt(792)}, nullptr, options, nullptr, nullptr).value();
    for (const auto& overrides : records)
        for (std::uint32_t page = 0; page < pages_per_record; ++page) {
            auto written = writer.write_compiled_text_slots({7, page}, kPage, overrides, nullptr);
            if (written.is_err()) return "error: " + written.error().message;
        }
    auto finished = std::move(writer).finish();
    if (finished.is_err()) return "error: " + finished.error().message;
    return test::to_text(bytes);
}

std::string content_of(const std::string& pdf, std::size_t nth) {
    std::size_t at = 0;
    for (std::size_t i = 0; i <= nth; ++i) at = pdf.find("stream\nq\n0.99999996", at + 1);
    return pdf.substr(at, pdf.find("\nendstream", at) - at);
}

TEST(CompiledPages, AssembledRecordsMatchFullRenderings) {
    const std::string both = write_records({record("Ada", "Paris"), record("Grace (x)", "\xE2\x82\xAC", 12.5)});
    const std::string alone = write_records({record("Grace (x)", "\xE2\x82\xAC", 12.5)});
    ASSERT_FALSE(both.starts_with("error")) << both;
    EXPECT_EQ(content_of(both, 1), content_of(alone, 0));
    EXPECT_NE(content_of(both, 1).find("BT\n/F1 11 Tf\n12.5 761 Td\n(Grace \\(x\\)) Tj\nET\n"), std::string::npos);
    EXPECT_NE(content_of(both, 1).find("BT\n/F1 11 Tf\n0 1 -1 0 0 400 Tm\n(\\200) Tj\nET\n"), std::string::npos);
}

TEST(CompiledPages, MisfitsFailOrFallBack) {
    auto shorter = record("a", "b");
    shorter.pop_back();
    auto swapped = record("a", "b");
    swapped[0].transformed = true;
    swapped[1].transformed = false;
    EXPECT_EQ(write_records({record("a", "b"), shorter}),
              "error: compiled flow page bindings do not match its PDF paint program");
    // A first rendering with misplaced overrides is refused by the interpreter.
    EXPECT_EQ(write_records({swapped}), "error: compiled flow override does not target its expected text command");
    PaintProgram program;
    program.segments.assign(3, std::make_shared<const std::string>());
    program.slots.resize(2);
    program.slots[0].command_index = 1;
    program.slots[1].command_index = 3;
    program.slots[1].transformed = true;
    program.slots[0].composite = true;
    auto fits = record("a", "b");
    fits[0].encoded_show = EncodedShow{std::make_shared<const std::string>("<0001> Tj\n"), nullptr};
    EXPECT_EQ(program_misfit(program, fits), std::nullopt);
    auto shape = fits;
    shape[0].encoding_kind = kTextNotEncodable;
    EXPECT_EQ(program_misfit(program, shape), ProgramMisfit::Shape);
    shape[0].count = 0;
    EXPECT_EQ(program_misfit(program, shape), std::nullopt);
    auto moved = fits;
    moved[1].command_index = 4;
    EXPECT_EQ(program_misfit(program, moved), ProgramMisfit::Command);
    auto transform = fits;
    transform[1].transformed = false;
    EXPECT_EQ(program_misfit(program, transform), ProgramMisfit::Transform);
    EXPECT_EQ(program_misfit(program, shorter), ProgramMisfit::Count);
}

TEST(CompiledPages, QueuedPagesAreIdenticalForAnyWorkerCount) {
    std::vector<std::vector<CompiledTextOverride>> records;
    for (int i = 0; i < 300; ++i) records.push_back(record("Name " + std::to_string(i) + std::string(300, 'x'), "C"));
    PdfDocumentOptions options;
    std::string one, eight;
    {
        WorkerCountOverride workers(1);
        one = write_records(records, options, 2);
    }
    {
        WorkerCountOverride workers(8);
        eight = write_records(records, options, 2);
    }
    ASSERT_FALSE(one.starts_with("error")) << one;
    EXPECT_EQ(one, eight);
    EXPECT_NE(one.find("/Type /Pages /Count 600 "), std::string::npos);
    if (!test::tool_available("qpdf")) return;
    test::TempDir dir;
    const test::ToolRun check = test::run_tool("qpdf --check " + dir.file("compiled.pdf", one));
    EXPECT_EQ(check.status, 0) << check.output;
}

TEST(CompiledPages, WholeDocumentsEncodeFromCachedPrograms) {
    std::vector<std::uint8_t> bytes;
    PdfBufferSink sink(bytes);
    auto writer = PdfDocumentWriter::begin(sink, {pt(612), pt(792)}, nullptr, {}, nullptr, nullptr).value();
    const Document display = document_from_page_commands({pt(612), pt(792)}, {kPage});
    const PageEncodeSettings settings{true, 128, false};
    CompiledPageBuffers buffers;
    EXPECT_FALSE(
        encode_compiled_flow_pages(*writer.compiled_flow_cache(), 7, display, {record("a", "b")}, settings, buffers).value());
    ASSERT_TRUE(writer.write_compiled_text_slots({7, 0}, kPage, record("a", "b"), nullptr).is_ok());
    auto encoded = encode_compiled_flow_pages(*writer.compiled_flow_cache(), 7, display, {record("c", "d")}, settings, buffers);
    ASSERT_TRUE(encoded.is_ok());
    ASSERT_TRUE(encoded.value());
    ASSERT_EQ(encoded.value()->size(), 1u);
    EXPECT_GT(encoded.value()->front().raw_length, 0u);
    EXPECT_EQ(encode_compiled_flow_pages(*writer.compiled_flow_cache(), 7, display, {}, settings, buffers).error().message,
              "compiled flow override page count does not match its display document");
    // An encoded page is written as it is.
    ASSERT_TRUE(writer.write_compiled_text_slots({7, 0}, kPage, record("c", "d"), &encoded.value()->front()).is_ok());
    ASSERT_TRUE(std::move(writer).finish().is_ok());
    EXPECT_NE(test::to_text(bytes).find("/Count 2 "), std::string::npos);
}

// A worker's buffers go from record to record: a short record after a long one is encoded as
// fresh buffers encode it, with nothing of the long one left over.
TEST(CompiledPages, ReusedBuffersCarryNothingIntoTheNextRecord) {
    std::vector<std::uint8_t> bytes;
    PdfBufferSink sink(bytes);
    auto writer = PdfDocumentWriter::begin(sink, {pt(612), pt(792)}, nullptr, {}, nullptr, nullptr).value();
    const Document display = document_from_page_commands({pt(612), pt(792)}, {kPage});
    ASSERT_TRUE(writer.write_compiled_text_slots({7, 0}, kPage, record("a", "b"), nullptr).is_ok());
    const PageEncodeSettings raw{false, 128, false};
    const auto encode = [&](const std::vector<CompiledTextOverride>& overrides, CompiledPageBuffers& buffers) {
        auto encoded = encode_compiled_flow_pages(*writer.compiled_flow_cache(), 7, display, {overrides}, raw, buffers);
        EXPECT_TRUE(encoded.is_ok() && encoded.value());
        return *encoded.value()->front().data;
    };
    CompiledPageBuffers reused;
    const std::string long_page = encode(record(std::string(300, 'L'), "Paris"), reused);
    const std::string short_page = encode(record("Al", "Rome", 12.5), reused);
    CompiledPageBuffers fresh;
    EXPECT_EQ(short_page, encode(record("Al", "Rome", 12.5), fresh));
    EXPECT_EQ(short_page.find('L'), std::string::npos);
    EXPECT_LT(short_page.size(), long_page.size());
    EXPECT_EQ(long_page, encode(record(std::string(300, 'L'), "Paris"), fresh));
}

// Courier is met first, so a writer that cuts programs from this page calls it F1.
const std::vector<CanvasCommand> kTwoFontPage{SetFontName{"Courier"}, SetFontSize{pt(11)},
                                              DrawString{pt(10), pt(20), "name"}, SetFontName{"Helvetica"},
                                              DrawStringTransformed{pt(0), pt(400), "city", 0, 1, -1, 0}};

std::vector<CompiledTextOverride> two_font_record(const std::string& name, const std::string& city) {
    auto overrides = record(name, city);
    overrides[0].command_index = 2;
    overrides[1].command_index = 4;
    return overrides;
}

std::shared_ptr<const GlyphTextList> glyphs(const std::map<std::uint16_t, std::string>& texts) {
    return std::make_shared<const GlyphTextList>(texts.begin(), texts.end());
}

struct OpenWriter {
    std::vector<std::uint8_t> bytes;
    PdfBufferSink sink{bytes};
    PdfDocumentWriter writer = PdfDocumentWriter::begin(sink, {pt(612), pt(792)}, nullptr,
                                                        [] {
                                                            PdfDocumentOptions options;
                                                            options.compress_streams = false;
                                                            return options;
                                                        }(),
                                                        nullptr, nullptr)
                                   .value();
    std::string finish() && {
        EXPECT_TRUE(std::move(writer).finish().is_ok());
        return test::to_text(bytes);
    }
};

TEST(CompiledPages, SortedGlyphTextsMatchAMapKeepingTheFirstText) {
    const std::vector<GlyphTextList> cases = {
        {},
        {{7, "x"}},
        {{9, "c"}, {2, "a"}, {5, "b"}},
        // Repeats keep the text listed first, wherever they stand.
        {{4, "d"}, {4, "e"}, {1, "a"}, {4, "f"}, {1, "z"}},
        {{65535, "w"}, {0, "n"}, {65535, "v"}, {300, "fi"}, {300, "f"}, {3, "c"}},
        // An empty text (a glyph that stands for no characters of its own) gives way to the first
        // text listed after it.
        {{4, ""}, {1, "a"}, {4, ""}, {4, "e"}, {4, "f"}, {6, ""}},
    };
    // Longer lists with many repeats, as a record's texts give them, each text naming its place.
    std::vector<GlyphTextList> all = cases;
    std::uint32_t seed = 2026;
    for (std::size_t length : {2u, 17u, 40u, 300u}) {
        GlyphTextList listed;
        for (std::size_t i = 0; i < length; ++i) {
            seed = seed * 1664525u + 1013904223u;
            listed.emplace_back(static_cast<std::uint16_t>(seed >> 27), std::to_string(i));
        }
        all.push_back(std::move(listed));
    }
    for (const GlyphTextList& listed : all) {
        GlyphTexts map;
        for (const auto& [glyph, text] : listed) add_glyph_text(map, glyph, text);
        GlyphTextList sorted = listed;
        sort_glyph_texts(sorted);
        EXPECT_EQ(sorted, GlyphTextList(map.begin(), map.end())) << listed.size() << " entries";
        // Cut into three lists, one empty when the list is short, and joined again.
        const auto third = static_cast<std::ptrdiff_t>(listed.size() / 3);
        const GlyphTextList pieces[] = {GlyphTextList(listed.begin(), listed.begin() + third),
                                        GlyphTextList(listed.begin() + third, listed.end() - third),
                                        GlyphTextList(listed.end() - third, listed.end())};
        const GlyphTextList* lists[] = {&pieces[0], &pieces[1], &pieces[2]};
        EXPECT_EQ(joined_sorted_glyph_texts(lists), GlyphTextList(map.begin(), map.end())) << listed.size() << " joined";
    }
}

TEST(CompiledPages, SlotFontsKeepTheFirstTextOfEachGlyph) {
    OpenWriter open;
    ASSERT_TRUE(open.writer.write_compiled_text_slots({7, 0}, kPage, record("a", "b"), nullptr).is_ok());
    struct Case {
        std::vector<SlotFontUse> uses;
        GlyphTexts expected;
    };
    const Case cases[] = {
        {{{"Helvetica", glyphs({{1, "a"}, {2, "b"}})}}, {{1, "a"}, {2, "b"}}},
        // A later text of a known glyph is dropped, whatever spelling names the font.
        {{{" 'helvetica' ", glyphs({{1, "z"}, {3, "c"}})}, {"Helvetica", nullptr}}, {{1, "a"}, {2, "b"}, {3, "c"}}},
        {{{"Helvetica", glyphs({{3, "y"}, {65535, "w"}})}}, {{1, "a"}, {2, "b"}, {3, "c"}, {65535, "w"}}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(open.writer.link_slot_fonts(c.uses).is_ok());
        EXPECT_EQ(open.writer.fonts_by_name().at("helvetica").glyph_texts, c.expected);
    }
    const SlotFontUse unknown{"Courier", glyphs({{1, "x"}})};
    EXPECT_EQ(open.writer.link_slot_fonts({&unknown, 1}).error().message,
              "compiled flow text slot font could not be linked");
}

TEST(CompiledPages, RememberedFontNamesResolveAsLookingThemUp) {
    // Spellings of one font share its resource, each document noting the name its spelling
    // resolves to; an unknown name is resolved afresh, not answered from another's entry.
    const std::vector<std::vector<std::string>> documents = {
        {"Helvetica", " 'helvetica' ", "Courier", "Helvetica"},
        {"\"HELVETICA\"", "Courier", " 'helvetica' "},
        {"Times-Roman", "Helvetica", "times-roman"},
    };
    OpenWriter open;
    std::map<std::uint32_t, std::set<std::string>> expected;
    std::set<std::string> keys;
    for (std::uint32_t document = 0; document < documents.size(); ++document) {
        open.writer.begin_document(document);
        for (const std::string& name : documents[document]) {
            ASSERT_TRUE(open.writer.resolve_font(name).is_ok()) << name;
            const std::string canonical = lookup_registered_font(nullptr, name);
            expected[document].insert(canonical);
            keys.insert(fonts::normalize_font_family_key(canonical));
        }
    }
    EXPECT_EQ(open.writer.document_fonts(), expected);
    ASSERT_EQ(open.writer.fonts_by_name().size(), keys.size());
    for (const std::string& key : keys) EXPECT_TRUE(open.writer.fonts_by_name().contains(key)) << key;
    // Slot texts under any spelling link to the one resource.
    const SlotFontUse uses[] = {{"\"HELVETICA\"", glyphs({{4, "d"}})}, {"Helvetica", glyphs({{4, "x"}, {6, "f"}})}};
    ASSERT_TRUE(open.writer.link_slot_fonts(uses).is_ok());
    EXPECT_EQ(open.writer.fonts_by_name().at("helvetica").glyph_texts, (GlyphTexts{{4, "d"}, {6, "f"}}));
    EXPECT_TRUE(open.writer.fonts_by_name().at("times-roman").glyph_texts.empty());
}

TEST(CompiledPages, KeptPageInfoAnswersAsReadingTheCommands) {
    const CanvasCommand size{Meta{std::string(kMetaPageSize), "500000,700000"}};
    const CanvasCommand marks{Meta{std::string(kMetaPagePresentation), "3000,1,0,1"}};
    const CanvasCommand bleed{Meta{std::string(kMetaPagePresentation), "9000,0,1,0"}};
    const auto with = [](std::vector<CanvasCommand> extra) {
        std::vector<CanvasCommand> page = kPage;
        page.insert(page.end(), extra.begin(), extra.end());
        return page;
    };
    const std::vector<std::vector<CanvasCommand>> pages = {kPage, with({size}), with({marks}), with({size, bleed}),
                                                           with({bleed, size, marks})};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        OpenWriter open;
        ASSERT_TRUE(open.writer.write_compiled_text_slots({7, 0}, pages[i], record("a", "b"), nullptr).is_ok());
        ASSERT_TRUE(open.writer.write_compiled_text_slots({7, 0}, pages[i], record("c", "d"), nullptr).is_ok());
        const auto& program = *open.writer.compiled_flow_cache()->programs.at(PageKey{7, 0});
        // As cut, against the writer's size; against another size, and from another command list,
        // it is read again.
        for (const auto& [width, height] : {std::pair{pt(612), pt(792)}, std::pair{pt(400), pt(300)},
                                            std::pair{pt(612), pt(300)}})
            EXPECT_EQ(program_page_info(program, pages[i], width, height),
                      page_info_from_commands(pages[i], width, height))
                << i << " " << width.raw() << " " << height.raw();
        const std::vector<CanvasCommand> shorter(pages[i].begin(), pages[i].end() - 1);
        EXPECT_EQ(program_page_info(program, shorter, pt(612), pt(792)), page_info_from_commands(shorter, pt(612), pt(792)))
            << i;
        // Both records' pages carry the same boxes.
        const std::string pdf = std::move(open).finish();
        const auto media = [&pdf](std::size_t from) {
            const std::size_t at = pdf.find("/MediaBox", from);
            return std::pair{pdf.substr(at, pdf.find(" /Resources", at) - at), at};
        };
        const auto [first, at] = media(0);
        EXPECT_EQ(media(at + 1).first, first) << i;
    }
}

TEST(CompiledPages, RecordsRefuseEncodedPagesOfAnotherCount) {
    OpenWriter open;
    const Document display = document_from_page_commands({pt(612), pt(792)}, {kPage});
    const std::vector<std::vector<CompiledTextOverride>> overrides{record("a", "b")};
    const EncodedPageStream page{std::make_shared<const std::string>("q Q"), 3, false};
    struct Case {
        std::vector<std::vector<CompiledTextOverride>> overrides;
        std::optional<std::vector<EncodedPageStream>> encoded;
        std::string message;
    };
    const Case cases[] = {
        {{}, std::nullopt, "compiled flow override page count does not match its display document"},
        {overrides, std::vector<EncodedPageStream>{}, "compiled flow encoded page count does not match its display document"},
        {overrides, std::vector<EncodedPageStream>{page, page},
         "compiled flow encoded page count does not match its display document"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(open.writer.write_compiled_record(display, 0, 7, c.overrides, c.encoded, {}).error().message, c.message);
}

TEST(CompiledPages, SeededWriterKeepsTheFontNamesOfItsPrograms) {
    const Document display = document_from_page_commands({pt(612), pt(792)}, {kTwoFontPage});
    OpenWriter first;
    for (const auto& overrides : {two_font_record("Ada", "Paris"), two_font_record("Grace", "Rome")})
        ASSERT_TRUE(first.writer.write_compiled_record(display, 0, 7, {&overrides, 1}, std::nullopt, {}).is_ok());
    const SlotFontUse use{"Helvetica", glyphs({{5, "q"}})};
    ASSERT_TRUE(first.writer.link_slot_fonts({&use, 1}).is_ok());
    const std::shared_ptr<const CompiledFlowCache> snapshot = first.writer.compiled_flow_snapshot();
    const std::string first_pdf = std::move(first).finish();
    ASSERT_EQ(snapshot->font_links.size(), 2u);
    EXPECT_EQ(snapshot->font_links[0].name, "Courier");
    EXPECT_EQ(snapshot->font_links[1].name, "Helvetica");
    EXPECT_EQ(snapshot->programs.size(), 1u);

    // Helvetica is drawn first here: unseeded, it would be F1.
    const std::vector<CanvasCommand> helvetica_first{SetFontName{"Helvetica"}, DrawString{pt(0), pt(0), "x"}};
    OpenWriter seeded;
    ASSERT_TRUE(seeded.writer.seed_compiled_flow_cache(*snapshot).is_ok());
    EXPECT_EQ(seeded.writer.fonts_by_name().at("helvetica").glyph_texts, (GlyphTexts{{5, "q"}}));
    const PageEncodeSettings settings{false, 128, false};
    const std::vector<std::vector<CompiledTextOverride>> grace{two_font_record("Grace", "Rome")};
    CompiledPageBuffers buffers;
    auto encoded = encode_compiled_flow_pages(*seeded.writer.compiled_flow_cache(), 7, display, grace, settings, buffers);
    ASSERT_TRUE(encoded.is_ok() && encoded.value());
    ASSERT_TRUE(seeded.writer.write_compiled_record(display, 0, 7, grace, encoded.value(), {}).is_ok());
    ASSERT_TRUE(seeded.writer.write_compiled_text_slots({9, 0}, helvetica_first, {}, nullptr).is_ok());
    const std::string seeded_pdf = std::move(seeded).finish();
    EXPECT_EQ(content_of(seeded_pdf, 0), content_of(first_pdf, 1));
    EXPECT_NE(seeded_pdf.find("/F1 11 Tf\n10 761 Td\n(Grace) Tj"), std::string::npos);
    EXPECT_NE(content_of(seeded_pdf, 1).find("/F2 "), std::string::npos) << content_of(seeded_pdf, 1);

    // A writer that already named a font otherwise does not take the programs.
    OpenWriter renamed;
    ASSERT_TRUE(renamed.writer.resolve_font("Helvetica").is_ok());
    ASSERT_TRUE(renamed.writer.seed_compiled_flow_cache(*snapshot).is_ok());
    EXPECT_TRUE(renamed.writer.compiled_flow_cache()->programs.empty());
}

TEST(CompiledPages, SnapshotsLeaveOutProgramsThatNameOtherResources) {
    OpenWriter open;
    const std::vector<CanvasCommand> image_page{SetFontSize{pt(11)}, DrawString{pt(10), pt(20), "name"},
                                                DrawImage{pt(0), pt(0), pt(5), pt(5), SharedString("logo"), false, std::nullopt}};
    const std::vector<CompiledTextOverride> name{record("a", "b").front()};
    ASSERT_TRUE(open.writer.write_compiled_text_slots({3, 0}, image_page, name, nullptr).is_ok());
    ASSERT_TRUE(open.writer.write_compiled_text_slots({7, 0}, kPage, record("a", "b"), nullptr).is_ok());
    EXPECT_EQ(open.writer.compiled_flow_cache()->programs.size(), 2u);
    const auto snapshot = open.writer.compiled_flow_snapshot();
    ASSERT_EQ(snapshot->programs.size(), 1u);
    EXPECT_TRUE(snapshot->programs.contains(PageKey{7, 0}));
}

}  // namespace
}  // namespace qm::pdf
