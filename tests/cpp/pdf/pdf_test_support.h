#pragma once
// Helpers of the PDF writer tests: a registry with a real face, one-call document writing, and
// the independent tools (qpdf, poppler, mupdf, fontTools) run on files in a temporary folder.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/display_list.h"
#include "fonts/registry.h"
#include "pdf/pdf_document_writer.h"
#include "../base/file_bytes.h"

namespace qm::pdf::test {

inline constexpr const char* kDejaVuSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline canvas::Pt pt(double points) { return canvas::pt_from_milli(static_cast<std::int64_t>(points * 1000.0)); }

inline constexpr const char* kCantarellPath = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";

// Registers the face of a file under a family name; false when the file is missing or invalid.
inline bool register_face(fonts::FontRegistry& registry, const char* path, std::string_view family) {
    std::vector<std::uint8_t> bytes = qm::test::file_bytes(path);
    if (bytes.empty()) return false;
    return fonts::register_font_data(registry, std::move(bytes), family, fonts::FontSourceKind::FontAsset).is_ok();
}

// A registry holding DejaVu Sans under "DejaVu Sans"; null when the face is not installed.
inline std::shared_ptr<fonts::FontRegistry> dejavu_registry() {
    auto registry = std::make_shared<fonts::FontRegistry>();
    return register_face(*registry, kDejaVuSansPath, "DejaVu Sans") ? registry : nullptr;
}

inline canvas::Document one_page(std::vector<canvas::CanvasCommand> commands, double width = 612, double height = 792) {
    canvas::Document document;
    document.page_size = {pt(width), pt(height)};
    document.pages.push_back({std::move(commands)});
    return document;
}

// A minimal version 4 display profile of the given colour space, valid for the ICC parser.
inline std::vector<std::uint8_t> icc_profile(const char* color_space) {
    std::vector<std::uint8_t> b(180, 0);
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    const auto put4 = [&](std::size_t at, const char* four) { std::memcpy(&b[at], four, 4); };
    put32(0, static_cast<std::uint32_t>(b.size()));
    b[8] = 4;
    b[9] = 0x30;
    put4(12, "mntr");
    put4(16, color_space);
    put4(20, "XYZ ");
    put4(36, "acsp");
    put32(128, 1);
    put4(132, "desc");
    put32(136, 144);
    put32(140, 12);
    put4(144, "desc");
    return b;
}

inline std::string to_text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// How often `what` starts in `text`, overlaps counted.
inline std::size_t occurrences(const std::string& text, std::string_view what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// The whole file, or the error message prefixed with "error: ".
inline std::string write_to_memory(const canvas::Document& document, const PdfDocumentOptions& options,
                                   std::shared_ptr<const fonts::FontRegistry> registry = nullptr,
                                   std::shared_ptr<trace::EventLog> jit_log = nullptr) {
    std::vector<std::uint8_t> out;
    auto result = write_pdf_to_buffer(document, std::move(registry), options, out, std::move(jit_log), nullptr);
    if (result.is_err()) return "error: " + result.error().message;
    EXPECT_EQ(result.value(), out.size());
    return to_text(out);
}

struct ToolRun {
    int status = -1;
    std::string output;
};

inline bool tool_available(const std::string& name) {
    return std::system(("command -v " + name + " > /dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command, standard error folded into the output.
inline ToolRun run_tool(const std::string& command) {
    ToolRun run;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A folder of its own under the system temporary folder, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm_pdf_XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name, const std::string& bytes) const {
        const std::string full = path_ + "/" + name;
        std::ofstream(full, std::ios::binary) << bytes;
        return full;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace qm::pdf::test
