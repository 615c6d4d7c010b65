// The object layer, page tree, page objects, framing and sinks of the PDF writer.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "base/parallel.h"
#include "pdf/page_framing.h"
#include "pdf/pdf_format.h"
#include "pdf_test_support.h"

namespace qm::pdf {
namespace {

using canvas::CanvasCommand;
using test::pt;

struct Fixture {
    std::vector<std::uint8_t> bytes;
    PdfBufferSink sink{bytes};
    PdfDocumentWriter writer;
    explicit Fixture(PdfDocumentOptions options = {})
        : writer(PdfDocumentWriter::begin(sink, {pt(612), pt(792)}, nullptr, options, nullptr, nullptr).value()) {}
    std::string written_since(std::size_t start) const { return std::string(bytes.begin() + start, bytes.end()); }
};

TEST(PdfObjects, HeaderFixedObjectsAndVersionByProfile) {
    const struct {
        PdfProfile profile;
        PdfVersion requested;
        const char* header;
        std::uint32_t first_free;
    } cases[] = {
        {PdfProfile::None, PdfVersion::V1_7, "%PDF-1.7\n", 4},
        {PdfProfile::PdfUa1, PdfVersion::V2_0, "%PDF-2.0\n", 4},
        {PdfProfile::PdfUa2, PdfVersion::V1_7, "%PDF-2.0\n", 4},
    };
    for (const auto& c : cases) {
        PdfDocumentOptions options;
        options.pdf_profile = c.profile;
        options.pdf_version = c.requested;
        if (c.profile != PdfProfile::None) options.document_lang = "en";
        Fixture f(options);
        EXPECT_EQ(test::to_text(f.bytes), std::string(c.header) + "%\xE2\xE3\xCF\xD3\n");
        EXPECT_EQ(f.writer.byte_offset(), 15u);
        EXPECT_EQ(f.writer.next_object_number(), c.first_free);
    }
}

TEST(PdfObjects, ProfileErrorWritesNothing) {
    std::vector<std::uint8_t> bytes;
    PdfBufferSink sink(bytes);
    PdfDocumentOptions options;
    options.pdf_profile = PdfProfile::PdfX4;
    auto result = PdfDocumentWriter::begin(sink, {pt(10), pt(10)}, nullptr, options, nullptr, nullptr);
    ASSERT_TRUE(result.is_err());
    EXPECT_TRUE(bytes.empty());
}

TEST(PdfObjects, ObjectsAndStreamsAreFramedWithExactOffsets) {
    Fixture f;
    const std::uint32_t n = f.writer.next_object_number();
    ASSERT_TRUE(f.writer.write_object(n, "<< /A 1 >>").is_ok());
    EXPECT_EQ(f.writer.xref_offsets()[n], 15u);
    EXPECT_EQ(f.written_since(15), "4 0 obj\n<< /A 1 >>\nendobj\n");

    const struct {
        std::string entries;
        std::string data;
        std::uint32_t min_bytes;
        std::string expected_head;
        bool compressed;
    } streams[] = {
        {"", "", 128, "<< /Length 0 >>\nstream\n", false},
        {"  /Type /X  ", "abc", 128, "<< /Type /X /Length 3 >>\nstream\n", false},
        {"/K 1", std::string(99, 'a'), 100, "<< /K 1 /Length 99 >>\nstream\n", false},
        {"/K 1", std::string(100, 'a'), 100, "<< /K 1 /Filter /FlateDecode /Length ", true},
        {"", std::string(100, 'a'), 100, "<< /Filter /FlateDecode /Length ", true},
    };
    for (const auto& s : streams) {
        PdfDocumentOptions options;
        options.compression_min_bytes = s.min_bytes;
        Fixture g(options);
        const std::uint32_t number = g.writer.next_object_number();
        ASSERT_TRUE(g.writer.write_stream_object(number, s.entries, s.data).is_ok());
        const std::string out = g.written_since(15);
        EXPECT_TRUE(out.starts_with("4 0 obj\n" + s.expected_head)) << out;
        EXPECT_TRUE(out.ends_with("\nendstream\nendobj\n"));
        if (!s.compressed) {
            EXPECT_NE(out.find("stream\n" + s.data + "\nendstream"), std::string::npos);
        }
        EXPECT_EQ(g.writer.statistics().content_stream_compressed, s.compressed ? 1u : 0u);
    }
}

TEST(PdfObjects, VtScopeKeysOnlyOnXObjectsUnderPdfVt1) {
    const struct {
        PdfProfile profile;
        const char* entries;
        const char* expected;
    } cases[] = {
        {PdfProfile::None, "/Type /XObject /Subtype /Image /W 1 /Intent /RelativeColorimetric", "/Intent /RelativeColorimetric /Length"},
        {PdfProfile::PdfVt1, "/Type /XObject /Subtype /Image /W 1 /Intent /RelativeColorimetric",
         "/Intent /RelativeColorimetric /GTS_Scope /File /GTS_Encapsulated true /Length"},
        {PdfProfile::PdfVt1, "/Type /XObject /Subtype /Image /SMask 9 0 R /Intent /RelativeColorimetric",
         "/GTS_Encapsulated false /Length"},
        {PdfProfile::PdfVt1, "/Type /XObject /Subtype /Form", "/Subtype /Form /GTS_Scope /File /GTS_Encapsulated false /Length"},
        {PdfProfile::PdfVt1, "/N 3", "<< /N 3 /Length"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes;
        PdfBufferSink sink(bytes);
        PdfDocumentOptions options;
        options.pdf_profile = c.profile;
        if (c.profile == PdfProfile::PdfVt1) {
            options.document_title = "T";
            options.document_timestamp = parse_document_timestamp("2024-01-01T00:00:00Z").value();
            options.output_intent = OutputIntent{test::icc_profile("CMYK"), "FOGRA", std::nullopt, 4};
        }
        auto writer = PdfDocumentWriter::begin(sink, {pt(10), pt(10)}, nullptr, options, nullptr, nullptr);
        ASSERT_TRUE(writer.is_ok()) << writer.error().message;
        ASSERT_TRUE(writer->write_raw_stream_object(9, c.entries, "x").is_ok());
        EXPECT_NE(test::to_text(bytes).find(c.expected), std::string::npos) << c.entries;
    }
}

TEST(PdfObjects, NameTreeLevels) {
    const struct {
        std::size_t entries;
        std::size_t objects_written;  // root included
        bool root_has_kids;
    } cases[] = {{64, 1, false}, {65, 3, true}, {64 * 64 + 1, 64 + 2 + 2, true}};
    for (const auto& c : cases) {
        Fixture f;
        std::map<std::string, std::uint32_t> entries;
        for (std::size_t i = 0; i < c.entries; ++i) entries.emplace("k" + std::to_string(100000 + i), 7);
        const std::uint32_t root = f.writer.next_object_number();
        ASSERT_TRUE(f.writer.write_name_tree(root, entries).is_ok());
        const std::string out = f.written_since(15);
        std::size_t objects = 0;
        for (std::size_t at = out.find(" 0 obj\n"); at != std::string::npos; at = out.find(" 0 obj\n", at + 1)) ++objects;
        EXPECT_EQ(objects, c.objects_written) << c.entries;
        const std::size_t root_at = out.find("\n" + std::to_string(root) + " 0 obj\n");
        const std::string root_body = out.substr(root_at == std::string::npos ? 0 : root_at);
        EXPECT_EQ(root_body.find(" /Kids [") != std::string::npos, c.root_has_kids);
        EXPECT_EQ(root_body.substr(0, root_body.find("endobj")).find("/Limits"), std::string::npos);
    }
}

TEST(PdfPages, PageTreeNodesOf256AndObjectOrder) {
    std::vector<std::vector<canvas::CanvasCommand>> lists(257);
    canvas::Document document = canvas::document_from_page_commands({pt(100), pt(100)}, std::move(lists));
    const std::string pdf = test::write_to_memory(document, {});
    EXPECT_NE(pdf.find("2 0 obj\n<< /Type /Pages /Count 257 /Kids [4 0 R 517 0 R] >>"), std::string::npos);
    EXPECT_NE(pdf.find("/Type /Pages /Parent 2 0 R /Count 256 /Kids [6 0 R 8 0 R"), std::string::npos);
    EXPECT_NE(pdf.find("517 0 obj\n<< /Type /Pages /Parent 2 0 R /Count 1 /Kids [519 0 R] >>"), std::string::npos);
    EXPECT_NE(pdf.find("6 0 obj\n<< /Type /Page /Parent 4 0 R /MediaBox [0 0 100 100] /Resources 3 0 R /Contents 5 0 R >>"),
              std::string::npos);
}

TEST(PdfPages, MixedPageSizesAreRefusedBeyondOneHundredthOfAPoint) {
    const struct {
        double width;
        bool ok;
    } cases[] = {{100.01, true}, {100.011, false}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes;
        PdfBufferSink sink(bytes);
        auto writer = PdfDocumentWriter::begin(sink, {pt(100), pt(100)}, nullptr, {}, nullptr, nullptr).value();
        auto result = writer.write_pages(test::one_page({}, c.width, 100), 0);
        EXPECT_EQ(result.is_ok(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(result.error().message, "mixed page sizes are not supported in a single PDF stream");
            EXPECT_EQ(bytes.size(), 15u);
        }
    }
}

TEST(PdfPages, PageBoxesStructParentsAndFraming) {
    canvas::PageInfo info;
    info.width = info.media_width = pt(200);
    info.height = info.media_height = pt(300);
    info.bleed = pt(9);
    EXPECT_EQ(format_page_boxes(PdfProfile::None, info),
              " /TrimBox [9 9 191 291] /BleedBox [0 0 200 300] /CropBox [0 0 200 300]");
    info.bleed = pt(3);
    info.crop_marks = true;
    EXPECT_EQ(format_page_boxes(PdfProfile::None, info),
              " /TrimBox [6 6 194 294] /BleedBox [0 0 200 300] /CropBox [0 0 200 300]");
    info.bleed = {};
    info.crop_marks = false;
    EXPECT_EQ(format_page_boxes(PdfProfile::None, info), "");
    EXPECT_EQ(format_page_boxes(PdfProfile::PdfX4, info),
              " /TrimBox [0 0 200 300] /BleedBox [0 0 200 300] /CropBox [0 0 200 300]");

    EXPECT_EQ(apply_top_anchored_scale("x", pt(792)), "q\n0.99999996 0 0 0.99999996 0 0.000031680 cm\nx\nQ\n");
    EXPECT_EQ(apply_top_anchored_scale("x\n", pt(842)), "q\n0.99999996 0 0 0.99999996 0 0.000033680 cm\nx\nQ\n");
    canvas::PageInfo page;
    page.width = pt(400);
    page.height = pt(600);
    EXPECT_EQ(apply_page_transform("c\n", page), "c\n");
    page.crop_marks = true;
    EXPECT_EQ(apply_page_transform("c\n", page), "q\n1 0 0 1 6 6 cm\nc\nQ\n");
    page.crop_marks = false;
    page.orientation = canvas::PageOrientation::RotateLeft;
    EXPECT_EQ(apply_page_transform("c", page), "q\n0 1 -1 0 600 0 cm\nc\nQ\n");
    page.orientation = canvas::PageOrientation::RotateRight;
    EXPECT_EQ(apply_page_transform("c", page), "q\n0 -1 1 0 0 400 cm\nc\nQ\n");
}

// A 400 x 600 pt page on a sheet 612 pt high.
canvas::PageInfo framed_page(bool crop_marks, canvas::PageOrientation orientation) {
    canvas::PageInfo page;
    page.width = pt(400);
    page.height = pt(600);
    page.media_height = pt(612);
    page.crop_marks = crop_marks;
    page.orientation = orientation;
    return page;
}

// A frame written around content in place gives the bytes of both wrappers applied to it.
TEST(PdfPages, FramesWrittenInPlaceEqualTheWrappers) {
    struct Row {
        bool crop_marks;
        canvas::PageOrientation orientation;
        std::string content;
    };
    const std::vector<Row> rows = {
        {false, canvas::PageOrientation::Upright, "c\n"},    {false, canvas::PageOrientation::Upright, "c"},
        {false, canvas::PageOrientation::Upright, ""},       {true, canvas::PageOrientation::Upright, "c"},
        {true, canvas::PageOrientation::Upright, ""},        {false, canvas::PageOrientation::RotateLeft, "c\n"},
        {true, canvas::PageOrientation::RotateRight, "BT\nET"},
    };
    for (const Row& row : rows) {
        const canvas::PageInfo page = framed_page(row.crop_marks, row.orientation);
        std::string framed = "left over";
        framed.clear();
        const PageFrame frame = open_page_frame(framed, page);
        framed += row.content;
        close_page_frame(framed, frame);
        EXPECT_EQ(framed, apply_top_anchored_scale(apply_page_transform(row.content, page), page.media_height))
            << "content \"" << row.content << "\", crop marks " << row.crop_marks;
    }
}

// A page's stream is its commands' operators inside the page's frame, whatever the frame holds.
TEST(PdfPages, PageContentSitsInsideItsFrame) {
    struct Row {
        bool crop_marks;
        canvas::PageOrientation orientation;
        std::vector<CanvasCommand> commands;
        std::string operators;
    };
    using enum canvas::PageOrientation;
    const std::vector<CanvasCommand> square{canvas::DrawRect{pt(0), pt(0), pt(5), pt(5)}};
    const std::vector<Row> rows = {
        {false, Upright, square, "0 595 5 5 re\nf\n"},  {true, Upright, square, "0 595 5 5 re\nf\n"},
        {false, RotateLeft, square, "0 595 5 5 re\nf\n"}, {true, RotateRight, square, "0 595 5 5 re\nf\n"},
        {true, RotateLeft, {}, ""},                        {false, Upright, {}, ""},
    };
    for (const Row& row : rows) {
        const canvas::PageInfo page = framed_page(row.crop_marks, row.orientation);
        Fixture f;
        const auto content = f.writer.render_page_content(row.commands, 0, page);
        ASSERT_TRUE(content.is_ok());
        const std::string framed = apply_top_anchored_scale(apply_page_transform(row.operators, page), page.media_height);
        EXPECT_EQ(content.value(), framed)
            << "crop marks " << row.crop_marks << ", orientation " << static_cast<int>(row.orientation);
    }
}

TEST(PdfPages, PageObjectsCarryTheBoxesOfTheirOwnGeometry) {
    // Geometry changing from page to page, and back: each page object as formatted alone.
    const auto geometry = [](double width, double height, double bleed, bool crop, canvas::PageOrientation turn) {
        canvas::PageInfo info;
        info.width = pt(width);
        info.height = pt(height);
        info.bleed = pt(bleed);
        info.crop_marks = crop;
        info.orientation = turn;
        const canvas::Pt edge = canvas::effective_bleed(info);
        const canvas::Pt across = canvas::pt_add(canvas::pt_add(info.width, edge), edge);
        const canvas::Pt down = canvas::pt_add(canvas::pt_add(info.height, edge), edge);
        const bool upright = turn == canvas::PageOrientation::Upright;
        info.media_width = upright ? across : down;
        info.media_height = upright ? down : across;
        return info;
    };
    using enum canvas::PageOrientation;
    const canvas::PageInfo letter = geometry(612, 792, 0, false, Upright);
    const canvas::PageInfo bled = geometry(612, 792, 9, false, Upright);
    const canvas::PageInfo marked = geometry(612, 792, 0, true, RotateLeft);
    const canvas::PageInfo small = geometry(200.5, 300.25, 0, false, Upright);
    const canvas::PageInfo sequence[] = {letter, letter, bled, letter, marked, marked, small, bled};
    Fixture f;
    for (std::uint32_t i = 0; i < std::size(sequence); ++i) {
        const canvas::PageInfo& info = sequence[i];
        const std::size_t start = f.bytes.size();
        const std::uint32_t number = f.writer.next_object_number();
        ASSERT_TRUE(f.writer.write_page_object(2, "9 0 R", number, i, info).is_ok());
        EXPECT_EQ(f.written_since(start), std::to_string(number) + " 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " +
                                              format_pdf_length(info.media_width) + " " +
                                              format_pdf_length(info.media_height) + "]" +
                                              format_page_boxes(PdfProfile::None, info) +
                                              " /Resources 3 0 R /Contents 9 0 R >>\nendobj\n")
            << i;
    }
}

// Tagged pages of text in an embedded face, with a structure element that runs on over the
// page breaks: enough for fonts, ToUnicode entries and the structure tree to span pages.
canvas::Document tagged_text_pages(std::uint32_t pages) {
    canvas::BeginTag article;
    article.role = "Art";
    article.group_only = true;
    canvas::Document document;
    document.page_size = {pt(612), pt(792)};
    std::uint32_t mcid = 0;
    for (std::uint32_t page = 0; page < pages; ++page) {
        std::vector<CanvasCommand> commands{canvas::SetFontName{"DejaVu Sans"}, canvas::SetFontSize{12}};
        if (page == 0) commands.push_back(article);
        for (std::uint32_t line = 0; line < 40; ++line) {
            canvas::BeginTag paragraph;
            paragraph.role = "P";
            paragraph.mcid = mcid++;
            commands.push_back(paragraph);
            commands.push_back(canvas::DrawString{pt(72), pt(72 + 14 * line),
                                                  "Page " + std::to_string(page + 1) + " line " +
                                                      std::to_string(line) + (page % 2 ? " \u00e9t\u00e9" : " gr\u00fcn")});
            commands.push_back(canvas::EndTag{});
        }
        if (page + 1 == pages) commands.push_back(canvas::EndTag{});
        document.pages.push_back({std::move(commands)});
    }
    return document;
}

TEST(PdfPages, ReleasingWriterEmptiesEveryWrittenPageAndWritesTheSameBytes) {
    const auto registry = test::dejavu_registry();
    if (!registry) GTEST_SKIP() << "DejaVu Sans is not installed";
    PdfDocumentOptions options;
    options.pdf_profile = PdfProfile::Tagged;
    options.document_title = "Pages";
    for (const bool compress : {true, false}) {
        options.compress_streams = compress;
        const canvas::Document kept = tagged_text_pages(70);
        canvas::Document released = kept;
        std::vector<std::uint8_t> kept_bytes, released_bytes;
        PdfBufferSink kept_sink(kept_bytes), released_sink(released_bytes);
        auto kept_writer = PdfDocumentWriter::begin(kept_sink, kept.page_size, registry, options, nullptr, nullptr).value();
        auto released_writer =
            PdfDocumentWriter::begin(released_sink, released.page_size, registry, options, nullptr, nullptr).value();
        ASSERT_TRUE(kept_writer.write_pages(kept, 0).is_ok());
        ASSERT_TRUE(released_writer.write_pages_releasing(released, 0).is_ok());
        ASSERT_TRUE(std::move(kept_writer).finish().is_ok());
        ASSERT_TRUE(std::move(released_writer).finish().is_ok());

        ASSERT_EQ(released.pages.size(), kept.pages.size());
        for (const canvas::Page& page : released.pages) {
            EXPECT_TRUE(page.commands.empty());
            EXPECT_EQ(page.commands.capacity(), 0u);
        }
        const std::string pdf = test::to_text(released_bytes);
        EXPECT_EQ(pdf, test::to_text(kept_bytes)) << "compress " << compress;
        EXPECT_EQ(test::occurrences(pdf, "/Type /Page "), 70u);
        EXPECT_NE(pdf.find("/StructTreeRoot"), std::string::npos);
    }
}

TEST(PdfFinish, MinimalDocumentLayoutAndTrailer) {
    const std::string pdf = test::write_to_memory(test::one_page({}, 100, 100), {});
    EXPECT_NE(pdf.find("3 0 obj\n<< /Font <<  >> >>\nendobj\n"), std::string::npos);
    EXPECT_NE(pdf.find("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\nxref\n0 7\n0000000000 65535 f \n"),
              std::string::npos);
    EXPECT_NE(pdf.find("trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n"), std::string::npos);
    EXPECT_TRUE(pdf.ends_with("%%EOF"));
    // Every in-use entry points at the start of its object's first line.
    const std::size_t table = pdf.find("xref\n0 7\n") + 9 + 20;
    for (std::uint32_t n = 1; n < 7; ++n) {
        const std::uint64_t offset = std::stoull(pdf.substr(table + (n - 1) * 20, 10));
        EXPECT_EQ(pdf.compare(offset, std::to_string(n).size() + 7, std::to_string(n) + " 0 obj\n"), 0) << n;
    }
}

TEST(PdfFinish, ReservedButUnwrittenNumbersAreFreeEntries) {
    std::vector<std::uint8_t> bytes;
    PdfBufferSink sink(bytes);
    auto writer = PdfDocumentWriter::begin(sink, {pt(100), pt(100)}, nullptr, {}, nullptr, nullptr).value();
    ASSERT_TRUE(writer.write_pages(test::one_page({}, 100, 100), 0).is_ok());
    const std::uint32_t unused = writer.next_object_number();
    ASSERT_EQ(unused, 7u);
    ASSERT_TRUE(std::move(writer).finish().is_ok());
    const std::string pdf = test::to_text(bytes);
    EXPECT_NE(pdf.find("xref\n0 8\n0000000007 65535 f \n"), std::string::npos);
    EXPECT_NE(pdf.find("0000000000 00001 f \ntrailer"), std::string::npos);
}

TEST(PdfSinks, FileAndMemorySinksWriteIdenticalBytes) {
    std::vector<canvas::CanvasCommand> commands;
    for (int i = 0; i < 30000; ++i) {
        commands.push_back(canvas::MoveTo{pt(i % 500), pt(i % 700)});
        commands.push_back(canvas::LineTo{pt(i % 300), pt(i % 200)});
        commands.push_back(canvas::Stroke{});
    }
    canvas::Document document = test::one_page(commands);
    document.pages.push_back(document.pages.front());
    PdfDocumentOptions options;
    options.compress_streams = false;  // a content stream larger than the file buffer
    const std::string memory = test::write_to_memory(document, options);
    ASSERT_GT(memory.size(), kPdfFileSinkCapacity);
    test::TempDir dir;
    const std::string path = dir.path() + "/out.pdf";
    {
        auto sink = PdfFileSink::create(path);
        ASSERT_TRUE(sink.is_ok());
        auto written = write_pdf_to_file(document, nullptr, options, sink.value(), nullptr, nullptr);
        ASSERT_TRUE(written.is_ok());
        ASSERT_TRUE(sink->flush().is_ok());
        EXPECT_EQ(written.value(), memory.size());
    }
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(file, memory);
}

TEST(PdfSinks, BytesDoNotDependOnTheWorkerCount) {
    std::vector<CanvasCommand> commands;
    for (int i = 0; i < 40000; ++i) {
        commands.push_back(canvas::MoveTo{pt(i % 500), pt(i % 700)});
        commands.push_back(canvas::LineTo{pt(i % 300), pt(i % 200)});
    }
    const canvas::Document document = test::one_page(commands);
    PdfDocumentOptions options = {};
    options.pdf_profile = PdfProfile::PdfX4;  // hashed identity: every byte feeds the identifiers
    options.document_title = "T";
    options.document_timestamp = timestamp_from_source_date_epoch_value("1700000000").value();
    options.output_intent = OutputIntent{test::icc_profile("RGB "), "sRGB", std::nullopt, 3};
    std::string one, eight;
    {
        WorkerCountOverride workers(1);
        one = test::write_to_memory(document, options);
    }
    {
        WorkerCountOverride workers(8);
        eight = test::write_to_memory(document, options);
    }
    ASSERT_GT(one.size(), 200000u);
    EXPECT_EQ(one, eight);
    EXPECT_NE(one.find("xmp:CreateDate=\"2023-11-14T22:13:20Z\""), std::string::npos);
}

TEST(PdfSinks, FileSinkReportsDeviceErrors) {
    const int fd = ::open("/dev/full", O_WRONLY);
    if (fd < 0) GTEST_SKIP() << "/dev/full is not available";
    PdfFileSink sink(fd);
    const std::string big(kPdfFileSinkCapacity + 10, 'x');
    auto result = sink.write_all({reinterpret_cast<const std::uint8_t*>(big.data()), big.size()});
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error().kind, WriterIoErrorKind::Other);
    EXPECT_FALSE(result.error().message.empty());
}

}  // namespace
}  // namespace qm::pdf
