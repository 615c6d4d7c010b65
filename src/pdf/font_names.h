#pragma once
// Font names as the PDF writer sees them: the canonical name of a font the content selects,
// the standard-14 test, PostScript base-font names, and the check that a profile's fonts can
// all be embedded before any page is written.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "canvas/display_list.h"
#include "fonts/registry.h"
#include "pdf/document_options.h"
#include "pdf/writer_io_error.h"

namespace qm::pdf {

// The font selected before any SetFontName.
inline constexpr std::string_view kDefaultFontName = "Helvetica";

// Trimmed and unquoted; the registered face's name when the registry knows the font.
[[nodiscard]] std::string lookup_registered_font(const fonts::FontRegistry* registry, std::string_view name);

// The exact standard-14 spelling ("Helvetica-Bold") of a name whose key is one of the 14 fonts.
[[nodiscard]] std::optional<std::string_view> standard14_base_font_name(std::string_view name);
[[nodiscard]] bool is_standard14_font_name(std::string_view name);

// ASCII letters, digits and "-" kept, spaces as "-", the rest dropped; empty gives "Helvetica".
[[nodiscard]] std::string postscript_font_name(std::string_view name);
// "{TAG}+{name}" with the subset tag ("AAAAAA" when the tag is not UTF-8), or the name alone.
[[nodiscard]] std::string subset_font_name(std::string_view face_name, const std::optional<fonts::SubsetTag>& tag);

// The current font name of a command list as SetFontName, SaveState and RestoreState change it
// (a RestoreState with nothing saved changes nothing). The name points into the commands applied.
class CurrentFontTracker {
public:
    // True when the command selected a font.
    bool apply(const canvas::CanvasCommand& command);
    [[nodiscard]] std::string_view current() const noexcept { return current_; }

private:
    std::string_view current_{kDefaultFontName};
    std::vector<std::string_view> saved_;
};

// The font names the text commands of a list draw with (forms included, glyph runs not).
void collect_text_font_names(const std::vector<canvas::CanvasCommand>& commands, std::set<std::string>& names);

// Under a profile that embeds fonts, every text font of the pages must be in the registry.
[[nodiscard]] Result<Unit, WriterIoError> check_embedded_font_requirements(const std::vector<canvas::Page>& pages,
                                                                         const fonts::FontRegistry* registry,
                                                                         const PdfDocumentOptions& options);

// The two messages of a font a profile cannot embed.
[[nodiscard]] WriterIoError missing_font_registry_error(PdfProfile profile);
[[nodiscard]] WriterIoError unresolved_font_error(PdfProfile profile, std::string_view name);

}  // namespace qm::pdf
