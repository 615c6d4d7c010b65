#pragma once
// @font-face rules: a family name that the document uses in font-family, standing for one or
// more faces with their weight, width and style ranges. The faces are named by local() sources
// and by the file names of url() sources, for the font registry to find; a url() source (a data
// URI among them) is also handed to a loader when the caller has one, and the first face that
// loads is held by the record.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "canvas/pt.h"
#include "css/declarations.h"
#include "css/font_types.h"

namespace qm::css {

enum class FontFaceStyle : std::uint8_t { Normal = 0, Italic = 1, Oblique = 2 };

struct FontFaceRule {
    std::vector<SharedString> sources;  // face names, no two equal ASCII-case-insensitively
    FontFaceHandle source;              // the face loaded from a url() source, or null
    canvas::I32F32 size_adjust{std::int64_t{1} << 32};
    SharedUnicodeRanges unicode_ranges;
    std::uint16_t weight_min = 400;
    std::uint16_t weight_max = 400;
    std::uint16_t stretch_min = 1000;  // tenths of a percent
    std::uint16_t stretch_max = 1000;
    FontFaceStyle style = FontFaceStyle::Normal;
};

// The @font-face rules of a document by normalised family key, each list in rule order.
using FontFaceTable = std::unordered_map<std::string, std::vector<FontFaceRule>>;

// Loads the face a url() source names (a bundle asset, a data URI, an allowed file). A source
// that cannot be loaded gives null; the loader reports why, and the rule falls back to its
// other sources.
class FontFaceSourceLoader {
public:
    virtual ~FontFaceSourceLoader() = default;
    [[nodiscard]] virtual FontFaceHandle load_font_face(std::string_view url) const = 0;
};

struct CompiledFontFace {
    std::string family;  // trimmed, as written
    FontFaceRule rule;
};

// Nothing when font-family or src is missing, the family is empty or not one name, or no
// source gives a face name or a loaded face. `loader` may be null.
[[nodiscard]] std::optional<CompiledFontFace> compile_font_face(const std::vector<Declaration>& declarations,
                                                                const FontFaceSourceLoader* loader);

// The argument of local() or url(): one identifier or string, several identifiers joined by
// spaces, or else the text with its surrounding quotes removed.
[[nodiscard]] std::optional<std::string> parse_font_name_argument(std::string_view text);

// The unicode-range descriptor: the ranges kept, in order.
[[nodiscard]] std::vector<UnicodeRange> parse_unicode_ranges(std::string_view value);

}  // namespace qm::css
