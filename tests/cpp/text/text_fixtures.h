#pragma once
// Helpers shared by the line-layout tests: milli-point conversions, paragraphs in Courier at a
// chosen size, and a registry of real Debian faces (DejaVu Sans, Liberation Sans).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "canvas/canvas.h"
#include "fonts/registry.h"
#include "text/paragraph.h"

namespace qm::text::test {

inline canvas::Pt pt(std::int64_t milli) { return canvas::pt_from_milli(milli); }
inline std::int64_t milli(canvas::Pt p) { return canvas::pt_to_milli(p); }

inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline constexpr const char* kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

#define QM_REQUIRE_FONT(path)                                                     \
    do {                                                                          \
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "missing font " << path; \
    } while (0)

// DejaVu Sans, DejaVu Sans Bold and Liberation Sans, registered once.
inline std::shared_ptr<const fonts::FontRegistry> real_fonts() {
    static const std::shared_ptr<const fonts::FontRegistry> registry = [] {
        auto r = std::make_shared<fonts::FontRegistry>();
        for (const char* path : {kDejaVuSans, kDejaVuSansBold, kLiberationSans})
            fonts::register_font_file(*r, path, fonts::FontSourceKind::ConfiguredFontFile);
        return std::shared_ptr<const fonts::FontRegistry>(std::move(r));
    }();
    return registry;
}

// The DejaVu faces of the given file names, registered in that order.
inline std::shared_ptr<const fonts::FontRegistry> dejavu_faces(const std::vector<std::string>& files) {
    auto registry = std::make_shared<fonts::FontRegistry>();
    for (const std::string& file : files)
        fonts::register_font_file(*registry, "/usr/share/fonts/truetype/dejavu/" + file,
                                  fonts::FontSourceKind::FontDirectoryFile);
    return registry;
}

// Courier, so that widths stay simple arithmetic: without a registry it is measured as viewers
// draw it, 600/1000 em for every character.
inline ParagraphStyle style_at(std::int64_t font_milli) {
    ParagraphStyle s;
    s.font_name = SharedString(std::string("Courier"));
    s.font_size = pt(font_milli);
    s.root_font_size = pt(font_milli);
    s.line_height = pt(font_milli * 12 / 10);
    return s;
}

// Every character is 0.6 em wide: 6 pt at 10 pt.
inline Paragraph paragraph_at(std::string text, std::int64_t font_milli = 10000) {
    return Paragraph::from_text(std::move(text), style_at(font_milli));
}

inline std::vector<std::string> texts_of(const ParagraphLines& lines) {
    std::vector<std::string> out;
    for (const ParagraphLine& line : lines) out.push_back(line.text);
    return out;
}

template <typename T>
std::vector<T> commands_of(const canvas::Canvas& canvas) {
    std::vector<T> out;
    for (const canvas::CanvasCommand& c : canvas.commands())
        if (const T* payload = c.template get_if<T>()) out.push_back(*payload);
    return out;
}

}  // namespace qm::text::test
