#include "fonts/bare_cff.h"

#include <algorithm>
#include <cmath>

#include "fonts/cff.h"
#include "fonts/charstring.h"
#include "fonts/cff_writer.h"
#include "fonts/sfnt_writer.h"
#include "fonts/table_reader.h"

namespace qm::fonts {

namespace {

constexpr std::uint16_t kCffOpFontBBox = 5;
constexpr std::uint16_t kCffOpFontMatrix = 0x0C07;
constexpr std::uint32_t kSfntVersionCff = 0x4F54544Fu;  // 'OTTO'
constexpr std::uint16_t kDefaultUnitsPerEm = 1000;
constexpr std::uint16_t kCffOpEncoding = 16;
constexpr std::uint16_t kCffOpDefaultWidthX = 20;  // in the Private DICT
constexpr std::uint16_t kCffOpNominalWidthX = 21;
// Reading every glyph's width runs every charstring: a program whose glyphs take more than this
// in all leaves the rest at defaultWidthX, rather than taking long to become a face.
constexpr std::uint32_t kMaxAdvanceTokens = 1u << 22;
// Writing a program upright runs every charstring whole: a program of more glyphs than a page
// of text shows is drawn as its face reads it, rather than taking long to become one.
constexpr std::uint16_t kMaxUprightGlyphs = 1024;
constexpr std::uint32_t kCffStandardEncoding = 0;  // predefined encodings, by their offset
constexpr std::uint32_t kCffExpertEncoding = 1;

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
    return (matrix ? font_matrix_units_per_em((*matrix)[0]) : std::nullopt).value_or(kDefaultUnitsPerEm);
}

std::uint16_t font_unit(double v) {
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(std::isfinite(v) ? std::round(v) : 0.0, -32768.0, 32767.0)));
}

// The parts of a bare program with one font that every reader of it needs.
struct BareCff {
    CffDict top;
    CffIndex strings;
    CffIndex charstrings;
};

std::optional<BareCff> read_bare_cff(Bytes cff) {
    if (cff.size() < 4 || cff[0] != 1 || cff[2] < 4 || cff[2] > cff.size()) return std::nullopt;
    const auto names = read_cff_index(cff, cff[2], 2);
    const auto top_dicts = names ? read_cff_index(cff, names->end, 2) : std::nullopt;
    if (!top_dicts || top_dicts->objects.size() != 1) return std::nullopt;
    auto strings = read_cff_index(cff, top_dicts->end, 2);
    auto top = read_cff_dict(top_dicts->objects[0]);
    const auto charstrings_at = top ? cff_dict_int(*top, kCffOpCharStrings) : std::nullopt;
    auto charstrings = charstrings_at ? read_cff_index(cff, *charstrings_at, 2) : std::nullopt;
    if (!strings || !charstrings || charstrings->objects.empty() || charstrings->objects.size() > kCffMaxGlyphs)
        return std::nullopt;
    return BareCff{std::move(*top), std::move(*strings), std::move(*charstrings)};
}

std::string sid_name(std::uint16_t sid, const CffIndex& strings) {
    if (sid < kCffStandardStrings) return std::string(cff_standard_string(sid));
    const std::size_t at = sid - std::size_t{kCffStandardStrings};
    if (at >= strings.objects.size()) return {};
    const Bytes text = strings.objects[at];
    return {text.begin(), text.end()};
}

// The built-in encoding: a predefined one by its offset, else format 0 (a code per glyph from
// glyph 1) or format 1 (ranges of codes for consecutive glyphs), each with optional
// supplements (more codes for glyphs named by SID).
std::optional<std::array<std::string, 256>> read_encoding(Bytes cff, std::uint32_t offset, const CffIndex& strings,
                                                          const std::vector<std::string>& glyph_names) {
    std::array<std::string, 256> out;
    if (offset <= kCffExpertEncoding) {
        for (std::size_t code = 0; code < out.size(); ++code) {
            const auto byte = static_cast<std::uint8_t>(code);
            const std::uint16_t sid =
                offset == kCffStandardEncoding ? cff_standard_encoding_sid(byte) : cff_expert_encoding_sid(byte);
            if (sid != 0) out[code] = sid_name(sid, strings);
        }
        return out;
    }
    const TableReader r(cff);
    std::size_t at = offset;
    const auto format = r.u8(at++);
    const auto count = r.u8(at++);
    if (!format || !count) return std::nullopt;
    std::size_t glyph = 1;
    const auto assign = [&](std::size_t code) {
        if (code < out.size() && glyph < glyph_names.size()) out[code] = glyph_names[glyph];
        ++glyph;
    };
    if ((*format & 0x7F) == 0) {
        for (std::size_t i = 0; i < *count; ++i) {
            const auto code = r.u8(at++);
            if (!code) return std::nullopt;
            assign(*code);
        }
    } else if ((*format & 0x7F) == 1) {
        for (std::size_t i = 0; i < *count; ++i, at += 2) {
            const auto first = r.u8(at);
            const auto left = r.u8(at + 1);
            if (!first || !left) return std::nullopt;
            for (std::size_t code = *first; code <= std::size_t{*first} + *left; ++code) assign(code);
        }
    } else {
        return std::nullopt;
    }
    if ((*format & 0x80) == 0) return out;
    const auto supplements = r.u8(at++);
    if (!supplements) return std::nullopt;
    for (std::size_t i = 0; i < *supplements; ++i, at += 3) {
        const auto code = r.u8(at);
        const auto sid = r.u16(at + 1);
        if (!code || !sid) return std::nullopt;
        out[*code] = sid_name(*sid, strings);
    }
    return out;
}

// What a program says of its glyph names; none when it is CID-keyed.
std::optional<CffGlyphNames> glyph_names_of(const BareCff& program, Bytes cff) {
    if (std::any_of(program.top.begin(), program.top.end(),
                    [](const CffDictEntry& entry) { return entry.op == kCffOpRos; }))
        return std::nullopt;
    const auto glyphs = static_cast<std::uint32_t>(program.charstrings.objects.size());
    const auto sids = read_cff_charset(cff, cff_dict_int(program.top, kCffOpCharset).value_or(0), glyphs);
    if (!sids) return std::nullopt;
    CffGlyphNames out;
    out.glyph_names.reserve(sids->size());
    for (const std::uint16_t sid : *sids) out.glyph_names.push_back(sid_name(sid, program.strings));
    auto encoding = read_encoding(cff, cff_dict_int(program.top, kCffOpEncoding).value_or(kCffStandardEncoding),
                                  program.strings, out.glyph_names);
    if (!encoding) return std::nullopt;
    out.encoding = std::move(*encoding);
    return out;
}

// Each glyph's advance in font units, as its charstring gives it: the width operand after the
// Private DICT's nominalWidthX, else its defaultWidthX. None for a CID-keyed program, whose
// Private DICTs lie in its font DICTs and whose PDF widths always place its glyphs.
std::optional<std::vector<std::uint16_t>> glyph_advances(Bytes cff, const CffDict& top, const CffTable& table,
                                                         std::uint16_t glyphs) {
    if (table.fdselect) return std::nullopt;
    const auto range = cff_private_dict_range(top);
    if (!range || range->offset > cff.size() || range->size > cff.size() - range->offset) return std::nullopt;
    const auto private_dict = read_cff_dict(cff.subspan(range->offset, range->size));
    if (!private_dict) return std::nullopt;
    const auto width_entry = [&](std::uint16_t op) {
        const auto numbers = dict_numbers(*private_dict, op, 1);
        return numbers ? (*numbers)[0] : 0.0;
    };
    const double default_width = width_entry(kCffOpDefaultWidthX);
    const double nominal_width = width_entry(kCffOpNominalWidthX);
    std::vector<std::uint16_t> out(glyphs);
    std::uint32_t tokens_left = kMaxAdvanceTokens;
    for (std::uint16_t glyph = 0; glyph < glyphs; ++glyph) {
        const auto operand = cff_glyph_width_operand(table, glyph, tokens_left);
        out[glyph] = advance_in_font_units(operand ? nominal_width + *operand : default_width);
    }
    return out;
}

// The face of the program with one advance per glyph, or every glyph one em wide when there are
// none.
std::optional<std::vector<std::uint8_t>> write_face(const BareCff& program, Bytes cff,
                                                    std::span<const std::uint16_t> advances) {
    const CffDict& top = program.top;
    const auto glyphs = static_cast<std::uint16_t>(program.charstrings.objects.size());
    const std::uint16_t em = units_per_em(top);
    const std::vector<std::uint16_t> one_em{em};
    if (advances.empty()) advances = one_em;
    const std::vector<double> box = dict_numbers(top, kCffOpFontBBox, 4).value_or(std::vector<double>(4, 0.0));

    std::vector<std::uint8_t> head(54, 0);
    put_u32be(head, 0, 0x00010000u);
    put_u32be(head, 4, 0x00010000u);
    put_u32be(head, 12, 0x5F0F3CF5u);
    put_u16be(head, 18, em);
    for (std::size_t i = 0; i < 4; ++i) put_u16be(head, 36 + 2 * i, font_unit(box[i]));
    put_u16be(head, 46, 8);  // smallest readable size in pixels
    put_u16be(head, 48, 2);  // mixed directional glyphs
    std::vector<std::uint8_t> maxp(6, 0);
    put_u32be(maxp, 0, 0x00005000u);
    put_u16be(maxp, 4, glyphs);
    std::vector<std::uint8_t> hhea(36, 0);
    put_u32be(hhea, 0, 0x00010000u);
    put_u16be(hhea, 4, font_unit(box[3]));
    put_u16be(hhea, 6, font_unit(box[1]));
    put_u16be(hhea, 10, *std::max_element(advances.begin(), advances.end()));
    put_u16be(hhea, 18, 1);  // caret slope rise: upright
    put_u16be(hhea, 34, static_cast<std::uint16_t>(advances.size()));
    std::vector<std::uint8_t> hmtx(4 * advances.size() + 2 * (std::size_t{glyphs} - advances.size()), 0);
    for (std::size_t glyph = 0; glyph < advances.size(); ++glyph) put_u16be(hmtx, 4 * glyph, advances[glyph]);
    return write_sfnt_file(kSfntVersionCff, {{make_tag("CFF "), cff}, {make_tag("head"), head},
                                             {make_tag("hhea"), hhea}, {make_tag("hmtx"), hmtx},
                                             {make_tag("maxp"), maxp}});
}

// A name-keyed program whose FontMatrix skews, flips or moves its glyphs, written again with that
// part in its outlines; none for any other program. `table` reads the program's outlines, and
// `advances` (one per glyph, or none) stay each glyph's advance.
std::optional<std::vector<std::uint8_t>> with_upright_matrix(const BareCff& program, Bytes cff, const CffTable& table,
                                                             std::span<const std::uint16_t> advances) {
    const auto numbers = dict_numbers(program.top, kCffOpFontMatrix, 6);
    if (!numbers) return std::nullopt;
    std::array<double, 6> matrix{};
    std::copy(numbers->begin(), numbers->end(), matrix.begin());
    const auto glyphs = static_cast<std::uint16_t>(program.charstrings.objects.size());
    if (!font_matrix_moves_glyphs(matrix) || glyphs > kMaxUprightGlyphs) return std::nullopt;
    const auto names = glyph_names_of(program, cff);
    if (!names) return std::nullopt;
    std::vector<std::optional<Type2Outline>> outlines;
    outlines.reserve(glyphs);
    std::vector<GlyphOutlineSegment> segments;
    for (std::uint16_t glyph = 0; glyph < glyphs; ++glyph) {
        segments.clear();
        // A glyph whose charstring fails is drawn empty rather than in part.
        if (!cff_glyph_outline(table, glyph, segments).present) {
            outlines.emplace_back();
            continue;
        }
        Type2Outline outline{{}, advances.empty() ? 0.0 : advances[glyph]};
        // CFF outlines are cubic, and each contour closes by itself.
        for (const GlyphOutlineSegment& s : segments) {
            const auto at = [&](std::size_t i) { return OutlinePoint{s.v[2 * i], s.v[2 * i + 1]}; };
            if (s.kind == SegmentKind::MoveTo) outline.segments.push_back({Type2Outline::Kind::Move, {at(0)}});
            if (s.kind == SegmentKind::LineTo) outline.segments.push_back({Type2Outline::Kind::Line, {at(0)}});
            if (s.kind == SegmentKind::CurveTo) outline.segments.push_back({Type2Outline::Kind::Curve, {at(0), at(1), at(2)}});
        }
        outlines.push_back(std::move(outline));
    }
    return write_cff(names->glyph_names, std::move(outlines), matrix);
}

}  // namespace

std::uint16_t advance_in_font_units(double width) {
    return static_cast<std::uint16_t>(std::clamp(std::isfinite(width) ? std::round(width) : 0.0, 0.0, 65535.0));
}

std::optional<std::vector<std::uint8_t>> opentype_from_bare_cff(Bytes cff, std::span<const std::uint16_t> known_advances) {
    const auto program = read_bare_cff(cff);
    if (!program) return std::nullopt;
    // First every glyph one em wide, to read the program's outlines through the face; only a
    // program whose outlines can be read is worth a face.
    auto face = write_face(*program, cff, {});
    if (!face) return std::nullopt;
    const auto dir = parse_sfnt_face_tables(*face, 0);
    const std::optional<CffTable> table = dir.is_ok() ? read_cff_table(dir.value()) : std::nullopt;
    if (!table) return std::nullopt;
    const auto glyphs = static_cast<std::uint16_t>(program->charstrings.objects.size());
    std::vector<std::uint16_t> advances(known_advances.begin(), known_advances.end());
    if (advances.size() != glyphs) advances = glyph_advances(cff, program->top, *table, glyphs).value_or(std::vector<std::uint16_t>{});
    if (const auto upright = with_upright_matrix(*program, cff, *table, advances)) {
        const auto rewritten = read_bare_cff(*upright);
        return rewritten ? write_face(*rewritten, *upright, advances) : std::nullopt;
    }
    return advances.empty() ? std::move(face) : write_face(*program, cff, advances);
}

std::optional<std::vector<std::uint16_t>> cff_glyph_ids_by_cid(const SfntTableDirectory& dir) {
    const std::optional<CffTable> table = read_cff_table(dir);
    if (!table || !table->fdselect) return std::nullopt;
    const std::vector<std::uint16_t>& cids = table->charset;
    std::vector<std::uint16_t> out(cids.empty() ? 0 : std::size_t{*std::max_element(cids.begin(), cids.end())} + 1, 0);
    for (std::size_t glyph = cids.size(); glyph-- > 0;) out[cids[glyph]] = static_cast<std::uint16_t>(glyph);
    return out;
}

std::optional<CffGlyphNames> cff_glyph_names(Bytes cff) {
    const auto program = read_bare_cff(cff);
    return program ? glyph_names_of(*program, cff) : std::nullopt;
}

}  // namespace qm::fonts
