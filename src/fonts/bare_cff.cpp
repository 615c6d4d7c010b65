#include "fonts/bare_cff.h"

#include <algorithm>
#include <cmath>

#include "fonts/cff.h"
#include "fonts/sfnt_writer.h"

namespace qm::fonts {

namespace {

constexpr std::uint16_t kCffOpFontBBox = 5;
constexpr std::uint16_t kCffOpFontMatrix = 0x0C07;
constexpr std::uint32_t kSfntVersionCff = 0x4F54544Fu;  // 'OTTO'
constexpr std::uint16_t kDefaultUnitsPerEm = 1000;

std::optional<std::vector<double>> dict_numbers(const CffDict& dict, std::uint16_t op, std::size_t count) {
    std::optional<std::vector<double>> out;
    for (const CffDictEntry& entry : dict) {
        if (entry.op == op && entry.operands.size() == count) out = entry.operands;
    }
    return out;
}

// Font units per em: the inverse of the FontMatrix's x scale, when that is a usable em.
std::uint16_t units_per_em(const CffDict& top) {
    const auto matrix = dict_numbers(top, kCffOpFontMatrix, 6);
    if (!matrix || !((*matrix)[0] > 0)) return kDefaultUnitsPerEm;
    const double em = std::round(1.0 / (*matrix)[0]);
    return em >= 16 && em <= 16384 ? static_cast<std::uint16_t>(em) : kDefaultUnitsPerEm;
}

std::uint16_t font_unit(double v) {
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(std::isfinite(v) ? std::round(v) : 0.0, -32768.0, 32767.0)));
}

}  // namespace

std::optional<std::vector<std::uint8_t>> opentype_from_bare_cff(Bytes cff) {
    if (cff.size() < 4 || cff[0] != 1 || cff[2] < 4 || cff[2] > cff.size()) return std::nullopt;
    const auto names = read_cff_index(cff, cff[2], 2);
    const auto top_dicts = names ? read_cff_index(cff, names->end, 2) : std::nullopt;
    if (!top_dicts || top_dicts->objects.size() != 1) return std::nullopt;
    const auto top = read_cff_dict(top_dicts->objects[0]);
    const auto charstrings_at = top ? cff_dict_int(*top, kCffOpCharStrings) : std::nullopt;
    const auto charstrings = charstrings_at ? read_cff_index(cff, *charstrings_at, 2) : std::nullopt;
    if (!charstrings || charstrings->objects.empty() || charstrings->objects.size() > kCffMaxGlyphs) return std::nullopt;
    const auto glyphs = static_cast<std::uint16_t>(charstrings->objects.size());
    const std::uint16_t em = units_per_em(*top);
    const std::vector<double> box = dict_numbers(*top, kCffOpFontBBox, 4).value_or(std::vector<double>(4, 0.0));

    std::vector<std::uint8_t> head(54, 0);
    put_u32be(head, 0, 0x00010000u);
    put_u32be(head, 4, 0x00010000u);
    put_u32be(head, 12, 0x5F0F3CF5u);
    put_u16be(head, 18, em);
    for (std::size_t i = 0; i < 4; ++i) put_u16be(head, 36 + 2 * i, font_unit(box[i]));
    put_u16be(head, 46, 8);  // smallest readable size in pixels
    put_u16be(head, 48, 2);  // mixed directional glyphs
    std::vector<std::uint8_t> hhea(36, 0);
    put_u32be(hhea, 0, 0x00010000u);
    put_u16be(hhea, 4, font_unit(box[3]));
    put_u16be(hhea, 6, font_unit(box[1]));
    put_u16be(hhea, 10, em);  // the widest advance: every glyph gets one em; PDF widths place them
    put_u16be(hhea, 18, 1);   // caret slope rise: upright
    put_u16be(hhea, 34, 1);   // one long metric
    std::vector<std::uint8_t> maxp(6, 0);
    put_u32be(maxp, 0, 0x00005000u);
    put_u16be(maxp, 4, glyphs);
    std::vector<std::uint8_t> hmtx(4 + 2 * std::size_t{glyphs - 1u}, 0);
    put_u16be(hmtx, 0, em);
    auto face = write_sfnt_file(kSfntVersionCff, {{make_tag("CFF "), cff}, {make_tag("head"), head},
                                                  {make_tag("hhea"), hhea}, {make_tag("hmtx"), hmtx},
                                                  {make_tag("maxp"), maxp}});
    if (!face) return std::nullopt;
    // Only a program whose outlines can be read is worth a face.
    auto dir = parse_sfnt_face_tables(*face, 0);
    if (dir.is_err() || !read_cff_table(dir.value())) return std::nullopt;
    return face;
}

std::optional<std::vector<std::uint16_t>> cff_glyph_ids_by_cid(const SfntTableDirectory& dir) {
    const std::optional<CffTable> table = read_cff_table(dir);
    if (!table || !table->fdselect) return std::nullopt;
    const std::vector<std::uint16_t>& cids = table->charset;
    std::vector<std::uint16_t> out(cids.empty() ? 0 : std::size_t{*std::max_element(cids.begin(), cids.end())} + 1, 0);
    for (std::size_t glyph = cids.size(); glyph-- > 0;) out[cids[glyph]] = static_cast<std::uint16_t>(glyph);
    return out;
}

}  // namespace qm::fonts
