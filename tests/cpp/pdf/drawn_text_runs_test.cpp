// Shaping ahead of the page pass: the runs found with the fonts they are drawn in, a document
// written the same with one worker or several, each distinct run shaped once, and runs shaped
// on another thread taken only when shaped with the writer's face, runs let go after their last
// draw, and runs layout shaped while measuring taken from the registry instead of being shaped
// again.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <utility>

#include "base/parallel.h"
#include "fonts/text_width.h"
#include "pdf/drawn_text_runs.h"
#include "pdf/preshaped_runs.h"
#include "pdf_test_support.h"
#include "trace/event_log.h"

namespace qm::pdf {
namespace {

using namespace canvas;
using test::pt;

struct Seen {
    std::string font;
    double size = 0;
    std::string text;
    friend bool operator==(const Seen&, const Seen&) = default;
};

std::vector<Seen> seen(const std::vector<Page>& pages) {
    std::vector<Seen> out;
    for (const DrawnTextRun& run : drawn_text_runs(pages))
        out.push_back({std::string(run.font_name), pt_to_f64(Pt{run.font_size}), std::string(run.text)});
    return out;
}

TEST(DrawnTextRuns, FontsFollowSavesRestoresAndForms) {
    struct Case {
        const char* name;
        std::vector<Page> pages;
        std::vector<Seen> expected;
    } cases[] = {
        {"default font", {{{DrawString{pt(0), pt(0), "a"}}}}, {{"Helvetica", 12, "a"}}},
        {"restore selects the saved font",
         {{{SetFontName{"A"}, SetFontSize{pt(9)}, SaveState{}, SetFontName{"B"}, SetFontSize{pt(20)},
            DrawString{pt(0), pt(0), "in"}, RestoreState{}, DrawStringTransformed{pt(0), pt(0), "out"},
            RestoreState{}, DrawString{pt(0), pt(0), "unbalanced restore keeps it"}}}},
         {{"B", 20, "in"}, {"A", 9, "out"}, {"A", 9, "unbalanced restore keeps it"}}},
        {"each page starts afresh",
         {{{SetFontName{"A"}, DrawString{pt(0), pt(0), "one"}}}, {{DrawString{pt(0), pt(0), "two"}}}},
         {{"A", 12, "one"}, {"Helvetica", 12, "two"}}},
        {"forms from a fresh state",
         {{{SetFontName{"A"},
            DefineForm{"f", pt(10), pt(10), {DrawString{pt(0), pt(0), "form"}}},
            DefineIsolatedForm{"g", pt(10), pt(10), {SetFontName{"C"}, DrawString{pt(0), pt(0), "group"}}},
            DrawString{pt(0), pt(0), "page"}}}},
         {{"A", 12, "page"}, {"C", 12, "group"}, {"Helvetica", 12, "form"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(seen(c.pages), c.expected) << c.name;
}

std::atomic<int> shaper_calls{0};

// One glyph per ASCII character at DejaVu's glyph ids, 600 units wide; "Z" cannot be shaped.
std::optional<fonts::ShapedRun> letter_shaper(const fonts::FaceTables&, std::string_view text) {
    ++shaper_calls;
    if (text.find('Z') != std::string_view::npos) return std::nullopt;
    fonts::ShapedRun run;
    run.units_per_em = 2048;
    for (std::size_t i = 0; i < text.size(); ++i)
        run.glyphs.push_back({static_cast<std::uint32_t>(i), 600, 0, 0, 0,
                              static_cast<std::uint16_t>(static_cast<unsigned char>(text[i]) - 29)});
    return run;
}

// Twelve pages (or `pages`) of three sizes of three texts in DejaVu Sans (one that the shaper
// refuses) and a standard font that is never shaped.
canvas::Document shaped_document(int pages = 12) {
    canvas::Document document;
    document.page_size = {pt(200), pt(200)};
    for (int page = 0; page < pages; ++page) {
        std::vector<CanvasCommand> commands{SetFontName{"DejaVu Sans"}, SetFontSize{pt(10 + page % 3)}};
        for (const char* text : {"Heading", "Zebra", "Body text", "Heading"})
            commands.push_back(DrawString{pt(10), pt(20), text});
        commands.push_back(SetFontName{"Helvetica"});
        commands.push_back(DrawString{pt(10), pt(40), "standard"});
        document.pages.push_back({std::move(commands)});
    }
    return document;
}

std::string write_with(const canvas::Document& document, std::shared_ptr<const fonts::FontRegistry> registry,
                       const PreshapedRuns* preshaped) {
    std::vector<std::uint8_t> out;
    PdfBufferSink sink(out);
    auto writer = PdfDocumentWriter::begin(sink, document.page_size, std::move(registry), PdfDocumentOptions{}, nullptr,
                                           nullptr);
    EXPECT_TRUE(writer.is_ok());
    EXPECT_TRUE(writer.value().write_pages(document, 0, preshaped).is_ok());
    EXPECT_TRUE(std::move(writer).value().finish().is_ok());
    return test::to_text(out);
}

TEST(ShapedDocumentRuns, SameBytesForAnyWorkerCountAndEachRunShapedOnce) {
    auto registry = test::dejavu_registry();
    if (!registry) GTEST_SKIP() << "DejaVu Sans is not installed";
    registry->shape_text_run = letter_shaper;
    const canvas::Document document = shaped_document();
    std::vector<std::string> outputs;
    for (const std::uint32_t workers : {1u, 4u}) {
        WorkerCountOverride count(workers);
        shaper_calls = 0;
        outputs.push_back(test::write_to_memory(document, PdfDocumentOptions{}, registry));
        // Three sizes times the three texts; "Zebra" falls back to the face's cmap each time.
        EXPECT_EQ(shaper_calls.load(), 9) << workers;
    }
    ASSERT_EQ(outputs[0].rfind("%PDF-", 0), 0u) << outputs[0].substr(0, 200);
    EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(ShapedDocumentRuns, RunsShapedAheadAreTakenOnlyWithTheWritersFace) {
    auto registry = test::dejavu_registry();
    auto other = test::dejavu_registry();
    if (!registry || !other) GTEST_SKIP() << "DejaVu Sans is not installed";
    registry->shape_text_run = letter_shaper;
    other->shape_text_run = letter_shaper;
    const canvas::Document document = shaped_document();
    const WorkerCountOverride one_thread(1);
    const std::string expected = write_with(document, registry, nullptr);
    ASSERT_EQ(expected.rfind("%PDF-", 0), 0u);

    shaper_calls = 0;
    const PreshapedRuns ahead = RunPreshaper(registry, PdfDocumentOptions{}).shape(document.pages);
    EXPECT_EQ(shaper_calls.load(), 9);
    EXPECT_EQ(ahead.size(), 9u);
    shaper_calls = 0;
    EXPECT_EQ(write_with(document, registry, &ahead), expected);
    EXPECT_EQ(shaper_calls.load(), 0) << "every run was shaped ahead";

    // Runs shaped with another registry's face, however alike, are shaped again.
    const PreshapedRuns foreign = RunPreshaper(other, PdfDocumentOptions{}).shape(document.pages);
    shaper_calls = 0;
    EXPECT_EQ(write_with(document, registry, &foreign), expected);
    EXPECT_EQ(shaper_calls.load(), 9);

    // Nothing is shaped ahead when the writer would not shape either.
    PdfDocumentOptions unshaped;
    unshaped.document_flag_c = false;
    EXPECT_TRUE(RunPreshaper(registry, unshaped).shape(document.pages).empty());
    EXPECT_TRUE(RunPreshaper(nullptr, PdfDocumentOptions{}).shape(document.pages).empty());
}

// A run is held while a page still draws it and let go after its last draw: once the pages are
// written the writer keeps none of the shows shaped ahead, which `ahead` then holds alone. A
// long document, shaped ahead a part at a time, is written as with all its runs shaped at once.
TEST(ShapedDocumentRuns, RunsAreLetGoAfterTheirLastDraw) {
    auto registry = test::dejavu_registry();
    if (!registry) GTEST_SKIP() << "DejaVu Sans is not installed";
    registry->shape_text_run = letter_shaper;
    for (const int pages : {12, 100}) {
        const canvas::Document document = shaped_document(pages);
        const PreshapedRuns ahead = RunPreshaper(registry, PdfDocumentOptions{}).shape(document.pages);
        ASSERT_EQ(ahead.size(), 9u);
        for (const std::uint32_t workers : {1u, 4u}) {
            WorkerCountOverride count(workers);
            const std::string expected = write_with(document, registry, nullptr);
            ASSERT_EQ(expected.rfind("%PDF-", 0), 0u);

            std::vector<std::uint8_t> out;
            PdfBufferSink sink(out);
            auto writer = PdfDocumentWriter::begin(sink, document.page_size, registry, PdfDocumentOptions{}, nullptr,
                                                   nullptr);
            ASSERT_TRUE(writer.is_ok());
            shaper_calls = 0;
            ASSERT_TRUE(writer.value().write_pages(document, 0, &ahead).is_ok());
            EXPECT_EQ(shaper_calls.load(), 0) << pages << " pages, " << workers << " workers";
            for (const auto& [key, run] : ahead) {
                // "Zebra" has no show: its draws fall back to the cmap.
                if (run.shaped.show) {
                    EXPECT_EQ(run.shaped.show.use_count(), 1) << key;
                }
            }
            ASSERT_TRUE(std::move(writer).value().finish().is_ok());
            EXPECT_EQ(test::to_text(out), expected) << pages << " pages, " << workers << " workers";
        }
    }
}

// Pages of text and vector paint are formatted on workers; a page with any other command makes
// its part of the document written page by page. A blend mode of Normal writes nothing, so
// either way gives the same file and the same log: fonts numbered in drawing order (Courier first
// drawn in the second part), glyph texts of shaped and unshaped runs, runs drawn across parts
// let go and drawn again, text that WinAnsi cannot hold reported in page order.
TEST(ShapedDocumentRuns, PagesFormattedOnWorkersWriteAsPagesWrittenInTurn) {
    auto registry = test::dejavu_registry();
    if (!registry) GTEST_SKIP() << "DejaVu Sans is not installed";
    registry->shape_text_run = letter_shaper;
    constexpr int kPages = 150;
    const auto document_with = [&](const auto& written_in_turn) {
        canvas::Document document;
        document.page_size = {pt(200), pt(200)};
        for (int page = 0; page < kPages; ++page) {
            std::vector<CanvasCommand> commands{SetFillColor{Color{0.2f, 0.4f, 0.6f}},
                                                DrawRect{pt(5), pt(5), pt(50), pt(8)},
                                                SaveState{},
                                                SetFontName{"DejaVu Sans"},
                                                SetFontSize{pt(9 + page % 2)},
                                                DrawString{pt(10), pt(20), "Heading"},
                                                DrawString{pt(10), pt(30), "Line " + std::to_string(page % 7)},
                                                DrawString{pt(10), pt(40), "Zebra " + std::to_string(page % 3)},
                                                RestoreState{},
                                                DrawString{pt(10), pt(50), "caf\xC3\xA9 \xE4\xB8\xAD " + std::to_string(page)}};
            if (page >= 70) {
                commands.push_back(SetFontName{"Courier"});
                commands.push_back(DrawStringTransformed{pt(10), pt(60), "late font", 1.0f, 0.0f, 0.0f, 1.0f});
            }
            if (written_in_turn(page)) commands.push_back(SetBlendMode{});
            document.pages.push_back({std::move(commands)});
        }
        return document;
    };
    const auto write = [&](const canvas::Document& document) {
        test::TempDir folder;
        const std::string log_path = folder.path() + "/jit.log";
        std::string pdf;
        {
            auto log = trace::EventLog::open(log_path, trace::EventLogKind::Jit);
            EXPECT_TRUE(log.is_ok());
            pdf = test::write_to_memory(document, PdfDocumentOptions{}, registry, log.is_ok() ? log.value() : nullptr);
        }
        // The log's lines but those that carry a time.
        std::ifstream in(log_path, std::ios::binary);
        std::string lines;
        for (std::string line; std::getline(in, line);)
            if (line.find("\"ms\":") == std::string::npos) lines += line + "\n";
        return std::make_pair(pdf, lines);
    };
    const WorkerCountOverride workers(4);
    const auto expected = write(document_with([](int) { return true; }));
    ASSERT_EQ(expected.first.rfind("%PDF-", 0), 0u) << expected.first.substr(0, 200);
    ASSERT_NE(expected.second.find("pdf.winansi.lossy"), std::string::npos);
    const struct {
        const char* name;
        bool (*written_in_turn)(int page);
    } cases[] = {
        {"every part on workers", [](int) { return false; }},
        {"the middle part in turn", [](int page) { return page == 100; }},
        {"the first part in turn", [](int page) { return page == 0; }},
    };
    for (const auto& c : cases) {
        const auto written = write(document_with(c.written_in_turn));
        EXPECT_EQ(written.first, expected.first) << c.name;
        EXPECT_EQ(written.second, expected.second) << c.name;
    }
}

TEST(ShapedDocumentRuns, RunsLayoutShapedAreNotShapedAgain) {
    const std::string kerning_off = fonts::prefix_shaping_feature_markers("Body text", false, true);
    const std::string ligatures_off = fonts::prefix_shaping_feature_markers("Body text", true, false);
    struct Case {
        const char* name;
        const char* measured_font;
        std::string measured_text;
        const char* drawn_font;
        std::string drawn_text;
        int extra_shapings;
    } cases[] = {
        // Shaping is in font units, so a run measured at one size serves every size.
        {"same face, switches and text", "DejaVu Sans", kerning_off, "DejaVu Sans", kerning_off, 0},
        {"other feature switches", "DejaVu Sans", kerning_off, "DejaVu Sans", ligatures_off, 1},
        {"switches measured, none drawn", "DejaVu Sans", kerning_off, "DejaVu Sans", "Body text", 1},
        {"other face", "Cantarell", kerning_off, "DejaVu Sans", kerning_off, 1},
        {"other text", "DejaVu Sans", kerning_off, "DejaVu Sans", kerning_off + "!", 1},
    };
    const WorkerCountOverride one_thread(1);
    for (const Case& c : cases) {
        const auto make_registry = [] {
            auto registry = test::dejavu_registry();
            if (registry && !test::register_face(*registry, test::kCantarellPath, "Cantarell")) registry = nullptr;
            if (registry) registry->shape_text_run = letter_shaper;
            return registry;
        };
        auto measured = make_registry();
        auto fresh = make_registry();
        if (!measured || !fresh) GTEST_SKIP() << "DejaVu Sans or Cantarell is not installed";
        const canvas::Document document = test::one_page(
            {SetFontName{c.drawn_font}, SetFontSize{pt(14)}, DrawString{pt(10), pt(20), c.drawn_text}}, 200, 200);
        // What a writer shapes alone, with nothing measured before.
        const std::string expected = write_with(document, fresh, nullptr);
        ASSERT_EQ(expected.rfind("%PDF-", 0), 0u) << c.name;

        (void)fonts::measure_text_width(*measured, c.measured_font, pt(10), c.measured_text);
        shaper_calls = 0;
        EXPECT_EQ(write_with(document, measured, nullptr), expected) << c.name;
        EXPECT_EQ(shaper_calls.load(), c.extra_shapings) << c.name;
        // Shaping ahead on a worker takes the measured run too.
        shaper_calls = 0;
        const PreshapedRuns ahead = RunPreshaper(measured, PdfDocumentOptions{}).shape(document.pages);
        EXPECT_EQ(shaper_calls.load(), c.extra_shapings) << c.name;
        EXPECT_EQ(write_with(document, measured, &ahead), expected) << c.name;
    }
}

}  // namespace
}  // namespace qm::pdf
