#pragma once
// A many-page PDF of plain text lines written by our own writer, for the benchmarks that read,
// stamp and compose existing PDF files, and the small file helpers they share.

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "canvas/display_list.h"
#include "fonts/registry.h"
#include "pdf/pdf_document_writer.h"

namespace qm::bench {

inline canvas::Pt bench_pt(double v) { return canvas::pt_from_milli(static_cast<std::int64_t>(v * 1000)); }

// `pages` pages of 50 lines of DejaVu Sans text and one rectangle each.
inline std::vector<std::uint8_t> text_pages_pdf(int pages) {
    using namespace qm::canvas;
    auto registry = std::make_shared<fonts::FontRegistry>();
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::vector<std::uint8_t> face((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!face.empty()) {
        (void)fonts::register_font_data(*registry, std::move(face), "DejaVu Sans", fonts::FontSourceKind::FontAsset);
    }
    std::vector<std::vector<CanvasCommand>> commands;
    for (int p = 0; p < pages; ++p) {
        std::vector<CanvasCommand> c{SetFontName{"DejaVu Sans"}, SetFontSize{bench_pt(10)}};
        for (int line = 0; line < 50; ++line) {
            c.push_back(DrawString{bench_pt(50), bench_pt(50 + line * 14),
                                   "Line " + std::to_string(line) + " of page " + std::to_string(p)});
        }
        c.push_back(DrawRect{bench_pt(50), bench_pt(770), bench_pt(200), bench_pt(4)});
        commands.push_back(std::move(c));
    }
    const Document doc = document_from_page_commands({bench_pt(612), bench_pt(792)}, std::move(commands));
    std::vector<std::uint8_t> out;
    if (pdf::write_pdf_to_buffer(doc, registry, {}, out, nullptr, nullptr).is_err()) out.clear();
    return out;
}

// A path in /tmp private to this process.
inline std::string bench_temp_path(const std::string& name) {
    return "/tmp/qm_bench_" + std::to_string(::getpid()) + "_" + name;
}

inline void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qm::bench
