#include "pdfread/truetype_glyphs.h"

#include <unordered_map>

#include "base/utf8.h"
#include "fonts/cmap.h"
#include "fonts/post_glyph_names.h"
#include "pdfread/glyph_names.h"

namespace qm::pdfread {
namespace {

// The one character a glyph name stands for: its glyph list character, else the forms
// glyph_name_to_text reads, else a standard Macintosh name.
std::optional<char32_t> glyph_name_character(std::string_view name) {
    if (const auto listed = glyph_list_character(name)) return listed;
    if (const auto text = glyph_name_to_text(name)) {
        std::size_t at = 0;
        const DecodedCodePoint c = decode_utf8_lossy_at(*text, at);
        if (c.length == text->size()) return c.code_point;
    }
    return fonts::mac_standard_glyph_character(name);
}

class ProgramGlyphs {
public:
    explicit ProgramGlyphs(const fonts::SfntTableDirectory& dir) : dir_(dir) {
        for (const fonts::CmapSubtable& sub : fonts::parse_cmap_subtables(dir)) {
            if (fonts::is_unicode_cmap_subtable(sub)) {
                if (!unicode_ || (sub.platform_id == 3 && sub.encoding_id == 1)) unicode_ = sub.data;
            } else if (sub.platform_id == 3 && sub.encoding_id == 0) {
                symbol_ = sub.data;
            } else if (sub.platform_id == 1 && sub.encoding_id == 0) {
                mac_roman_ = sub.data;
            }
        }
        for (std::uint16_t code = 0; code < 256; ++code) {
            const char32_t c = base_encoding_code_point(PdfBaseEncoding::MacRoman, static_cast<std::uint8_t>(code));
            if (c != 0) mac_code_.emplace(c, static_cast<std::uint8_t>(code));
        }
    }

    // A symbolic font's code straight through the (3,0) subtable, whose codes lie in one of the
    // ranges 0x0000, 0xF000, 0xF100 or 0xF200 plus the byte, else through the (1,0) subtable.
    std::uint16_t direct(std::uint8_t code) const {
        if (symbol_) {
            for (const std::uint32_t high : {0xF000u, 0x0000u, 0xF100u, 0xF200u}) {
                if (const std::uint16_t glyph = lookup(*symbol_, high | code)) return glyph;
            }
        }
        return mac_roman_ ? lookup(*mac_roman_, code) : 0;
    }

    // The glyph of a character through the Unicode subtable, else through the Macintosh Roman
    // code the character has there; `name` is tried in the 'post' table last.
    std::uint16_t named(char32_t c, std::string_view name) {
        if (c != 0 && unicode_) {
            if (const std::uint16_t glyph = lookup(*unicode_, c)) return glyph;
        }
        if (c != 0 && mac_roman_) {
            if (const auto mac = mac_code_.find(c); mac != mac_code_.end()) {
                if (const std::uint16_t glyph = lookup(*mac_roman_, mac->second)) return glyph;
            }
        }
        return post_glyph(c, name);
    }

private:
    static std::uint16_t lookup(fonts::Bytes subtable, std::uint32_t code) {
        return fonts::cmap_lookup_glyph(subtable, code).value_or(0);
    }

    // The glyph the 'post' table gives the name, or the character of its name; read once.
    std::uint16_t post_glyph(char32_t c, std::string_view name) {
        if (!post_read_) {
            post_read_ = true;
            const std::vector<std::string> names = fonts::post_glyph_names(dir_);
            for (std::size_t gid = names.size(); gid-- > 1;) {
                if (names[gid].empty()) continue;
                post_by_name_.insert_or_assign(names[gid], static_cast<std::uint16_t>(gid));
                if (const auto character = glyph_name_character(names[gid]))
                    post_by_character_.insert_or_assign(*character, static_cast<std::uint16_t>(gid));
            }
        }
        if (!name.empty()) {
            if (const auto found = post_by_name_.find(std::string(name)); found != post_by_name_.end()) return found->second;
        }
        const auto found = post_by_character_.find(c);
        return found == post_by_character_.end() ? 0 : found->second;
    }

    const fonts::SfntTableDirectory& dir_;
    std::optional<fonts::Bytes> unicode_, symbol_, mac_roman_;
    std::unordered_map<char32_t, std::uint8_t> mac_code_;
    bool post_read_ = false;
    std::unordered_map<std::string, std::uint16_t> post_by_name_;
    std::unordered_map<char32_t, std::uint16_t> post_by_character_;
};

}  // namespace

std::optional<std::vector<std::uint16_t>> truetype_glyph_table(fonts::Bytes program, const SimpleFontCodes& codes) {
    const auto dir = fonts::parse_sfnt_face_tables(program, 0);
    if (dir.is_err()) return std::nullopt;
    ProgramGlyphs glyphs(dir.value());
    // Codes go through glyph names when the encoding names them (a named base encoding or
    // Differences) or the font says it is nonsymbolic; a symbolic font's Encoding is ignored.
    // Each way is the other's fallback, for files whose flags and cmaps disagree.
    const bool by_name = !codes.symbolic && (codes.has_encoding || codes.nonsymbolic);
    std::vector<std::uint16_t> table(256, 0);
    bool found = false;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto code = static_cast<std::uint8_t>(i);
        const std::string& name = codes.differences[code];
        char32_t c = name.empty() ? 0 : glyph_name_character(name).value_or(0);
        // Codes the encoding leaves undefined take StandardEncoding's character.
        if (name.empty()) c = base_encoding_code_point(codes.base.value_or(PdfBaseEncoding::Standard), code);
        if (c == 0 && name.empty()) c = base_encoding_code_point(PdfBaseEncoding::Standard, code);
        std::uint16_t glyph = by_name ? glyphs.named(c, name) : glyphs.direct(code);
        if (glyph == 0) glyph = by_name ? glyphs.direct(code) : glyphs.named(c, name);
        table[i] = glyph;
        found = found || glyph != 0;
    }
    if (!found) return std::nullopt;
    return table;
}

}  // namespace qm::pdfread
