// Page content streams encoded off the writer's thread: when they are compressed and how hard,
// shared results, failed tasks, and files that do not depend on the number of workers.

#include "pdf/page_encoding.h"

#include <gtest/gtest.h>

#include "base/parallel.h"
#include "codec/deflate.h"
#include "codec/inflate.h"
#include "pdf/pdf_format.h"
#include "pdf_test_support.h"

namespace qm::pdf {
namespace {

using namespace canvas;
using test::pt;

// Content-stream-like text with repeats at varying distances, so that a deeper match search
// finds more than a shallow one.
std::string page_text(std::size_t size) {
    static const char* const kWords[] = {"0 0 m", "12.5 Td", "(total) Tj", "BT", "ET", "q", "Q", "1 0 0 1 cm",
                                         "/F1 11 Tf", "0.2 g", "re f", "(row) Tj"};
    std::string text;
    std::uint32_t state = 12345;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        text += kWords[(state >> 16) % std::size(kWords)];
        text += (state >> 8) % 7 == 0 ? "\n" : " ";
        text += std::to_string((state >> 4) % 97);
        text += ' ';
    }
    text.resize(size);
    return text;
}

std::string zlib_at(const std::string& text, std::uint32_t effort) {
    return std::string(bytes_as_text(codec::zlib_compress_parallel(text_as_bytes(text), effort)));
}

TEST(PageEncoding, CompressionByLengthAndSettings) {
    const std::string short_page = page_text(4095);
    const std::string long_page = page_text(4096);
    // The two efforts must differ on the long page for the effort checks to mean anything.
    ASSERT_NE(zlib_at(long_page, 4), zlib_at(long_page, 64));
    struct Case {
        const char* name;
        PageEncodeSettings settings;
        std::string content;
        std::optional<std::uint32_t> effort;  // none: stored raw
    } cases[] = {
        {"compression off", {false, 128, false}, long_page, std::nullopt},
        {"one byte under the minimum", {true, 4096, false}, short_page, std::nullopt},
        {"exactly the minimum", {true, 4096, false}, long_page, 4},
        {"short page", {true, 128, false}, short_page, 64},
        {"long page", {true, 128, false}, long_page, 4},
        {"compact short page", {true, 128, true}, short_page, 64},
        {"compact long page", {true, 128, true}, long_page, 64},
        {"empty page", {true, 0, false}, "", 64},
    };
    for (const Case& c : cases) {
        const EncodedPageStream encoded = encode_page_stream(c.settings, c.content);
        EXPECT_EQ(encoded.raw_length, c.content.size()) << c.name;
        EXPECT_EQ(encoded.flate, c.effort.has_value()) << c.name;
        EXPECT_EQ(*encoded.data, c.effort ? zlib_at(c.content, *c.effort) : c.content) << c.name;
        if (!c.effort) continue;
        auto inflated = codec::inflate_zlib(text_as_bytes(*encoded.data), 1u << 20);
        ASSERT_TRUE(inflated.is_ok()) << c.name;
        EXPECT_EQ(bytes_as_text(inflated.value()), c.content) << c.name;
    }
}

TEST(PageEncoding, EncodedJobsShareTheirBytes) {
    const EncodedPageStream earlier = encode_page_stream({true, 128, false}, page_text(5000));
    auto result = run_page_encode_task({false, 128, false}, PageEncodeJob{earlier});
    ASSERT_TRUE(result.is_ok());
    EXPECT_EQ(result.value().data.get(), earlier.data.get());
    EXPECT_EQ(result.value().raw_length, 5000u);
    EXPECT_TRUE(result.value().flate);
}

TEST(PageEncoding, MisfitCompiledPageFails) {
    auto program = std::make_shared<PaintProgram>();
    program->segments.push_back(std::make_shared<const std::string>("q\n"));
    CompiledTextOverride extra;
    extra.text = std::make_shared<const std::string>("x");
    auto result = run_page_encode_task({true, 128, false}, PageEncodeJob{CompiledPageJob{program, {extra}, {}}});
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error().message, "compiled flow page bindings do not match its parallel PDF paint program");
}

// Pages with content long enough to be compressed at the fast effort, each drawing its own text.
Document long_document(std::size_t pages) {
    Document document;
    document.page_size = {pt(612), pt(792)};
    for (std::size_t p = 0; p < pages; ++p) {
        Page page;
        for (int line = 0; line < 120; ++line) {
            page.commands.push_back(DrawRect{pt(10), pt(6.0 * line), pt(100 + p), pt(4)});
            page.commands.push_back(Fill{});
            page.commands.push_back(DrawString{pt(20), pt(6.0 * line), "page " + std::to_string(p) + " line " +
                                                                          std::to_string(line)});
        }
        document.pages.push_back(std::move(page));
    }
    return document;
}

// Pages past the writer's queue limit of raw content, each with an opacity of its own, whose
// graphics state is written with its page: with one worker these pages are formatted one by one
// on the writer's thread, with more on workers, and the queue must be written at the same pages.
Document document_past_queue_limit() {
    Document document;
    document.page_size = {pt(612), pt(792)};
    for (int p = 0; p < 40; ++p) {
        Page page;
        page.commands.push_back(SetOpacity{0.5f + 0.01f * static_cast<float>(p), 1.0f});
        for (int line = 0; line < 100; ++line)
            page.commands.push_back(DrawString{pt(20), pt(7.0 * line), page_text(1200)});
        page.commands.push_back(DrawString{pt(20), pt(720), "end of page"});
        document.pages.push_back(std::move(page));
    }
    return document;
}

TEST(PageEncoding, FileIsTheSameForAnyWorkerCount) {
    struct Case {
        const char* name;
        Document document;
        std::size_t pages;
        const char* last_line;
    };
    const Case cases[] = {
        {"short pages", long_document(9), 9, "line 119"},
        {"past the queue limit", document_past_queue_limit(), 40, "end of page"},
    };
    for (const Case& c : cases) {
        std::string one, eight;
        {
            WorkerCountOverride workers(1);
            one = test::write_to_memory(c.document, {});
        }
        {
            WorkerCountOverride workers(8);
            eight = test::write_to_memory(c.document, {});
        }
        ASSERT_FALSE(one.empty()) << c.name;
        EXPECT_EQ(one, eight) << c.name;
        EXPECT_NE(one.find("/Type /Pages /Count " + std::to_string(c.pages) + " "), std::string::npos) << c.name;
        if (!test::tool_available("qpdf")) continue;
        test::TempDir dir;
        const test::ToolRun check = test::run_tool("qpdf --check " + dir.file("pages.pdf", eight));
        EXPECT_EQ(check.status, 0) << c.name << ": " << check.output;
        // Every page's stream decodes to its text, written in page order.
        const test::ToolRun text =
            test::run_tool("qpdf --qdf --object-streams=disable " + dir.file("in.pdf", eight) + " " + dir.path() +
                           "/out.pdf && grep -a -c '" + c.last_line + "' " + dir.path() + "/out.pdf");
        EXPECT_EQ(text.output.substr(0, text.output.find('\n')), std::to_string(c.pages)) << c.name << ": " << text.output;
    }
}

}  // namespace
}  // namespace qm::pdf
