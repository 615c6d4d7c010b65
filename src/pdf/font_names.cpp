#include "pdf/font_names.h"

#include <vector>

#include "base/keyword_text.h"
#include "base/utf8.h"
#include "canvas/command_walk.h"
#include "fonts/font_text.h"

namespace qm::pdf {

namespace {

constexpr std::array<std::string_view, 14> kStandard14 = {
    "Courier",     "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique", "Helvetica",
    "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique", "Times-Roman", "Times-Bold",
    "Times-Italic", "Times-BoldItalic", "Symbol", "ZapfDingbats",
};

}  // namespace

// Forms start again from the default font.
void collect_text_font_names(const std::vector<canvas::CanvasCommand>& root, std::set<std::string>& names) {
    const std::span<const canvas::CanvasCommand> roots[] = {root};
    canvas::for_each_command_list(roots, [&](std::span<const canvas::CanvasCommand> list) {
        std::string current(kDefaultFontName);
        for (const canvas::CanvasCommand& command : list) {
            if (const auto* set = command.get_if<canvas::SetFontName>()) current = set->name;
            else if (command.is<canvas::DrawString>() || command.is<canvas::DrawStringTransformed>()) names.insert(current);
        }
    });
}

bool CurrentFontTracker::apply(const canvas::CanvasCommand& command) {
    if (command.is<canvas::SaveState>()) {
        saved_.push_back(current_);
    } else if (command.is<canvas::RestoreState>()) {
        if (!saved_.empty()) {
            current_ = saved_.back();
            saved_.pop_back();
        }
    } else if (const auto* set = command.get_if<canvas::SetFontName>()) {
        current_ = set->name;
        return true;
    }
    return false;
}

std::string lookup_registered_font(const fonts::FontRegistry* registry, std::string_view name) {
    std::string_view stripped = trim_white_space(name);
    stripped = fonts::trim_char(stripped, '"');
    stripped = fonts::trim_char(stripped, '\'');
    if (registry != nullptr)
        if (const fonts::FontFaceEntry* face = fonts::font_registry_lookup(*registry, stripped)) return face->face_name;
    return std::string(stripped);
}

std::optional<std::string_view> standard14_base_font_name(std::string_view name) {
    const std::string key = fonts::normalize_font_family_key(name);
    for (std::string_view standard : kStandard14)
        if (ascii_lowercase(standard) == key) return standard;
    return std::nullopt;
}

bool is_standard14_font_name(std::string_view name) { return standard14_base_font_name(name).has_value(); }

std::string postscript_font_name(std::string_view name) {
    std::string out;
    for (char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') out.push_back(c);
        else if (c == ' ') out.push_back('-');
    }
    return out.empty() ? std::string(kDefaultFontName) : out;
}

std::string subset_font_name(std::string_view face_name, const std::optional<fonts::SubsetTag>& tag) {
    std::string base = postscript_font_name(face_name);
    if (!tag) return base;
    const std::string_view tag_text(tag->data(), tag->size());
    return (is_valid_utf8(tag_text) ? std::string(tag_text) : std::string("AAAAAA")) + "+" + base;
}

WriterIoError missing_font_registry_error(PdfProfile profile) {
    return WriterIoError::invalid_input(std::string(pdf_profile_name(profile)) +
                                        " requires a font registry for embedded font resolution");
}

WriterIoError unresolved_font_error(PdfProfile profile, std::string_view name) {
    return WriterIoError::invalid_input(std::string(pdf_profile_name(profile)) + " requires embedded fonts; unresolved font '" +
                                        std::string(name) + "'. register an embeddable font asset.");
}

Result<Unit, WriterIoError> check_embedded_font_requirements(const std::vector<canvas::Page>& pages,
                                                             const fonts::FontRegistry* registry,
                                                             const PdfDocumentOptions& options) {
    if (!requires_embedded_fonts(options.pdf_profile)) return Unit{};
    std::set<std::string> names;
    for (const canvas::Page& page : pages) collect_text_font_names(page.commands, names);
    if (names.empty()) return Unit{};
    if (registry == nullptr) return make_err(missing_font_registry_error(options.pdf_profile));
    for (const std::string& name : names)
        if (fonts::font_registry_lookup(*registry, name) == nullptr)
            return make_err(unresolved_font_error(options.pdf_profile, name));
    return Unit{};
}

}  // namespace qm::pdf
