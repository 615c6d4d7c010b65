#pragma once
// What text extraction needs of a page's fonts (ISO 32000-1 §9.6-§9.10): the code length, the
// ToUnicode map and the simple-font encoding. Loading also resolves the XObject, ColorSpace and
// ExtGState dictionaries of the resources, so that a page whose resources cannot be resolved
// fails as it does when it is drawn.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdfread/base_encodings.h"
#include "pdfread/cid_cmap.h"
#include "pdfread/document.h"
#include "pdfread/limits.h"
#include "pdfread/to_unicode.h"

namespace qm::pdfread {

enum class GlyphIdMapKind : std::uint8_t { None, Identity, Table };

// A glyph's metrics in vertical writing, in thousandths of the size: its advance (negative: down
// the column) and the position of its vertical origin from its horizontal one.
struct VerticalGlyphMetrics {
    float advance = -1000;
    float origin_x = 0, origin_y = 880;
};

// How far each code moves along the line: widths in thousandths of text space (never negative),
// by CID (a simple font's code), and the codes word spacing applies to.
struct PdfFontMetrics {
    std::unordered_map<std::uint16_t, float> widths;
    float default_width = 0;
    // Vertical writing (Identity-V, or a CMap of WMode 1): each glyph moves the pen by vertical_advance down the
    // column and hangs from its origin at vertical_origin_y above and half its width left
    // (DW2, in thousandths of the size).
    bool vertical = false;
    float vertical_origin_y = 880;
    float vertical_advance = -1000;
    std::unordered_map<std::uint16_t, VerticalGlyphMetrics> vertical_glyphs;  // W2, where it gives a CID its own
    // Found once at load, ascending (code length, code): the single-byte code 32, and codes whose
    // Differences or ToUnicode text is one space.
    std::vector<std::pair<std::uint8_t, std::uint32_t>> space_codes;
};

// What drawing a font's text needs beyond its text and metrics: names, glyph ids and the
// embedded program (or, for a standard font without one, its installed face). Loaded only when
// the caller draws.
struct PdfFontDrawing {
    // The canvas font name, and the name its program is registered under: a font with an
    // embedded program gets a name of its own ("Face+12-0", after the program stream's id), so
    // that two subsets of one face never share a program; a standard font drawn with its
    // installed face goes by its standard name.
    std::string name = "Helvetica";
    std::string face_name = "Helvetica";  // the BaseFont without subset tag or alias suffix
    GlyphIdMapKind glyph_map = GlyphIdMapKind::None;
    std::vector<std::uint16_t> glyph_table;  // codes past its end map to themselves
    std::shared_ptr<const std::vector<std::uint8_t>> program;
    std::uint32_t bold_strength = 0;  // synthetic bold in millionths of the font size
    bool own_type3_alias = false;     // this house's Type3 alias of an embedded face
    bool cid_font_type0 = false;      // a CIDFontType0 descendant: its program's charset finds glyphs by CID
    bool standard_substitute = false;  // `program` is the installed face of an unembedded standard font
    // A Type3 font other than this house's aliases, drawn by its glyph procedures: the procedure
    // stream of each single-byte code (none where its Differences name none), the FontMatrix and
    // the font's Resources when it has them.
    std::vector<std::optional<PdfObjectId>> type3_procedures;
    std::array<float, 6> type3_matrix{0.001f, 0, 0, 0.001f, 0, 0};
    std::optional<PdfObject> type3_resources;
};

struct PdfTextFont {
    ToUnicodeMap to_unicode;
    // A TrueType CID font without ToUnicode: the character each glyph id stands for in its
    // program's Unicode cmap, and its CIDToGIDMap table (empty for Identity).
    std::unordered_map<std::uint16_t, char32_t> glyph_characters;
    std::vector<std::uint16_t> cid_glyphs;
    std::map<std::uint8_t, std::string> differences;  // single-byte code -> text of its glyph name
    PdfBaseEncoding base_encoding = PdfBaseEncoding::Standard;
    // A composite font's embedded CMap, when it has codespace ranges: it splits the strings and
    // gives the CIDs. Without one, a composite font's codes are two bytes or one (two_byte_codes),
    // each its own CID.
    std::optional<CidCmap> cid_cmap;
    bool two_byte_codes = false;
    PdfFontMetrics metrics;
    PdfFontDrawing drawing;
};

// The CID's width: its entry, else the default width.
[[nodiscard]] float code_width(const PdfFontMetrics& metrics, std::uint16_t cid);
[[nodiscard]] bool is_space_code(const PdfFontMetrics& metrics, const CharacterCode& code);
// In vertical writing: the CID's W2 entry, else the DW2 advance and origin height with the
// origin half its width across.
[[nodiscard]] VerticalGlyphMetrics vertical_glyph_metrics(const PdfFontMetrics& metrics, std::uint16_t cid);

enum class PdfFontLoad : std::uint8_t { TextOnly, Drawing };

// Fonts by resource name (the name's bytes as lossy UTF-8).
using PdfTextFonts = std::map<std::string, PdfTextFont, std::less<>>;

// Fails only when the font object is a reference that cannot be resolved. With a scope the
// decoded ToUnicode streams count against its budget.
[[nodiscard]] PdfResult<PdfTextFont> load_pdf_text_font(const PdfDocument& document, const PdfObject& font,
                                                        PdfReadScope* scope = nullptr,
                                                        PdfFontLoad load = PdfFontLoad::TextOnly);

// A string operand's character codes in the font: as its CMap splits them, else one byte each,
// or two bytes big-endian (an odd last byte is dropped, fewer than two bytes give nothing).
[[nodiscard]] std::optional<std::vector<CharacterCode>> split_character_codes(std::string_view bytes,
                                                                              const PdfTextFont& font);
// The text of one character code: ToUnicode, else a composite font's glyph of the CID through
// the program's cmap or the code as a code point, else the Differences, else the base encoding;
// empty when nothing gives one.
[[nodiscard]] std::string character_code_text(const PdfTextFont& font, const CharacterCode& code);

// Fails, with no partial result, when the resources object, its Font, XObject, ColorSpace or
// ExtGState value, an ExtGState entry or a font object cannot be resolved; anything merely
// malformed leaves defaults.
[[nodiscard]] PdfResult<PdfTextFonts> load_pdf_text_resources(const PdfDocument& document, const PdfObject& resources,
                                                              PdfReadScope* scope = nullptr);

// The page's inherited Resources loaded; a page without them (or whose lookup fails) has no fonts.
[[nodiscard]] PdfResult<PdfTextFonts> pdf_page_text_fonts(const PdfDocument& document, PdfObjectId page,
                                                          PdfReadScope* scope = nullptr);

// The text a string operand shows in the font: its ToUnicode entries, else the simple font's
// Differences and base encoding, else the string as a PDF text string, else lossy UTF-8.
// Nothing for an operand that is not a String when the text-string decoding fails.
[[nodiscard]] std::optional<std::string> text_operand_unicode(const PdfObject& operand, const PdfTextFont* font);

// The text of one show-text operand: strings in the font, the elements of an array in order,
// and one space for a number below -100 (a word gap in a TJ array).
void show_text_array_text(const PdfObject& element, const PdfTextFont* font, std::string& out);

}  // namespace qm::pdfread
