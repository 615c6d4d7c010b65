#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "../base/temp_directory.h"
#include "codec/png_encode.h"
#include "pdf/pdf_document_writer.h"
#include "pipeline/render_pipeline.h"
#include "pipeline_assets_util.h"

namespace qm::pipeline {
namespace {

// Counts the times any code of this process opens one file, as the kernel reports them. An open
// and its close alternate in the queue, so no two open events are ever merged.
class FileOpenCounter {
public:
    explicit FileOpenCounter(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0);
    }
    ~FileOpenCounter() { ::close(fd_); }
    FileOpenCounter(const FileOpenCounter&) = delete;
    FileOpenCounter& operator=(const FileOpenCounter&) = delete;

    // The opens since the last call.
    int opens() {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_OPEN) ++count;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    int fd_;
};

std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Each image reference is resolved, read and decoded once per render, however many pages draw it
// and whoever draws it: the img element, a background, a border image and the writer all find the
// one record. Nothing here confines file access, so any other read would reach the disk.
TEST(RenderAssets, AFileImageDrawnOnFiftyPagesIsReadOncePerRender) {
    qm::test::Directory dir;
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 8 * 8; ++i) pixels.insert(pixels.end(), {200, 40, 40, 255});
    const std::string path = dir.write("chart.png", codec::encode_png_rgba8(pixels, 8, 8).value());
    std::string html;
    for (int page = 0; page < 50; ++page)
        html += "<div class=page><img src='file://" + path + "'><div class=framed>x</div></div>";
    const std::string css = ".page{break-after:page} .framed{width:40px;height:20px;background:url(" + path +
                            ") no-repeat;border:4px solid;border-image:url(" + path + ") 2}";
    auto made = engine::new_pdf_engine({});
    ASSERT_TRUE(made.is_ok());
    const engine::PdfEngine engine = std::move(made).value();
    const auto prepared = prepare_document(engine, css, 0);

    FileOpenCounter counter(path);
    for (int render = 0; render < 2; ++render) {
        const std::shared_ptr<assets::AssetTable> table = test::no_bundle();
        auto rendered = render_document_pipeline(engine, 0, DocumentSource{html}, *prepared, nullptr, table);
        ASSERT_TRUE(rendered.is_ok());
        const canvas::Document& document = rendered.value().document;
        EXPECT_EQ(document.pages.size(), 50u);
        // The img element and the background of every page draw the file by its path.
        std::size_t draws = 0;
        for (const canvas::Page& page : document.pages)
            for (const canvas::CanvasCommand& command : page.commands)
                if (const auto* image = command.get_if<canvas::DrawImage>()) draws += image->resource_id.view() == path;
        EXPECT_EQ(draws, 100u);
        std::vector<std::uint8_t> pdf;
        auto written = pdf::write_pdf_to_buffer(document, engine.built.font_registry,
                                                engine.built.settings.document_options, pdf, nullptr, nullptr,
                                                [&table](std::string_view id) { return table->resource(id); });
        ASSERT_TRUE(written.is_ok());
        EXPECT_EQ(counter.opens(), 1) << "render " << render;
        // One image object serves every page.
        const std::string_view text(reinterpret_cast<const char*>(pdf.data()), pdf.size());
        EXPECT_EQ(occurrences(text, "/Subtype /Image"), 1u);
    }
}

}  // namespace
}  // namespace qm::pipeline
