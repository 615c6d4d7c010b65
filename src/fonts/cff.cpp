#include "fonts/cff.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "base/decimal_text.h"
#include "base/numeric.h"
#include "fonts/font_text.h"

namespace qm::fonts {
namespace {

// Predefined charsets of the Compact Font Format specification, Appendix C.
constexpr std::uint16_t kExpertCharset[] = {
    0,   1,   229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 13,  14,  15,  99,  239, 240, 241, 242, 243,
    244, 245, 246, 247, 248, 27,  28,  249, 250, 251, 252, 253, 254, 255, 256, 257, 258, 259, 260, 261, 262,
    263, 264, 265, 266, 109, 110, 267, 268, 269, 270, 271, 272, 273, 274, 275, 276, 277, 278, 279, 280, 281,
    282, 283, 284, 285, 286, 287, 288, 289, 290, 291, 292, 293, 294, 295, 296, 297, 298, 299, 300, 301, 302,
    303, 304, 305, 306, 307, 308, 309, 310, 311, 312, 313, 314, 315, 316, 317, 318, 158, 155, 163, 319, 320,
    321, 322, 323, 324, 325, 326, 150, 164, 169, 327, 328, 329, 330, 331, 332, 333, 334, 335, 336, 337, 338,
    339, 340, 341, 342, 343, 344, 345, 346, 347, 348, 349, 350, 351, 352, 353, 354, 355, 356, 357, 358, 359,
    360, 361, 362, 363, 364, 365, 366, 367, 368, 369, 370, 371, 372, 373, 374, 375, 376, 377, 378};
constexpr std::uint16_t kExpertSubsetCharset[] = {
    0,   1,   231, 232, 235, 236, 237, 238, 13,  14,  15,  99,  239, 240, 241, 242, 243, 244, 245, 246, 247,
    248, 27,  28,  249, 250, 251, 253, 254, 255, 256, 257, 258, 259, 260, 261, 262, 263, 264, 265, 266, 109,
    110, 267, 268, 269, 270, 272, 300, 301, 302, 305, 314, 315, 158, 155, 163, 320, 321, 322, 323, 324, 325,
    326, 150, 164, 169, 327, 328, 329, 330, 331, 332, 333, 334, 335, 336, 337, 338, 339, 340, 341, 342, 343,
    344, 345, 346};
static_assert(std::size(kExpertCharset) == 166);
static_assert(std::size(kExpertSubsetCharset) == 87);
constexpr std::uint32_t kIsoAdobeGlyphs = 229;

// The CFF standard strings (Appendix A): SIDs 0 to 390.
constexpr std::array<std::string_view, kCffStandardStrings> kStandardStrings{
    ".notdef", "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quoteright",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash", "zero", "one", "two",
    "three", "four", "five", "six", "seven", "eight", "nine", "colon", "semicolon", "less", "equal", "greater",
    "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
    "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore",
    "quoteleft", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t",
    "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde", "exclamdown", "cent", "sterling",
    "fraction", "yen", "florin", "section", "currency", "quotesingle", "quotedblleft", "guillemotleft",
    "guilsinglleft", "guilsinglright", "fi", "fl", "endash", "dagger", "daggerdbl", "periodcentered", "paragraph",
    "bullet", "quotesinglbase", "quotedblbase", "quotedblright", "guillemotright", "ellipsis", "perthousand",
    "questiondown", "grave", "acute", "circumflex", "tilde", "macron", "breve", "dotaccent", "dieresis", "ring",
    "cedilla", "hungarumlaut", "ogonek", "caron", "emdash", "AE", "ordfeminine", "Lslash", "Oslash", "OE",
    "ordmasculine", "ae", "dotlessi", "lslash", "oslash", "oe", "germandbls", "onesuperior", "logicalnot", "mu",
    "trademark", "Eth", "onehalf", "plusminus", "Thorn", "onequarter", "divide", "brokenbar", "degree", "thorn",
    "threequarters", "twosuperior", "registered", "minus", "eth", "multiply", "threesuperior", "copyright",
    "Aacute", "Acircumflex", "Adieresis", "Agrave", "Aring", "Atilde", "Ccedilla", "Eacute", "Ecircumflex",
    "Edieresis", "Egrave", "Iacute", "Icircumflex", "Idieresis", "Igrave", "Ntilde", "Oacute", "Ocircumflex",
    "Odieresis", "Ograve", "Otilde", "Scaron", "Uacute", "Ucircumflex", "Udieresis", "Ugrave", "Yacute",
    "Ydieresis", "Zcaron", "aacute", "acircumflex", "adieresis", "agrave", "aring", "atilde", "ccedilla", "eacute",
    "ecircumflex", "edieresis", "egrave", "iacute", "icircumflex", "idieresis", "igrave", "ntilde", "oacute",
    "ocircumflex", "odieresis", "ograve", "otilde", "scaron", "uacute", "ucircumflex", "udieresis", "ugrave",
    "yacute", "ydieresis", "zcaron", "exclamsmall", "Hungarumlautsmall", "dollaroldstyle", "dollarsuperior",
    "ampersandsmall", "Acutesmall", "parenleftsuperior", "parenrightsuperior", "twodotenleader", "onedotenleader",
    "zerooldstyle", "oneoldstyle", "twooldstyle", "threeoldstyle", "fouroldstyle", "fiveoldstyle", "sixoldstyle",
    "sevenoldstyle", "eightoldstyle", "nineoldstyle", "commasuperior", "threequartersemdash", "periodsuperior",
    "questionsmall", "asuperior", "bsuperior", "centsuperior", "dsuperior", "esuperior", "isuperior", "lsuperior",
    "msuperior", "nsuperior", "osuperior", "rsuperior", "ssuperior", "tsuperior", "ff", "ffi", "ffl",
    "parenleftinferior", "parenrightinferior", "Circumflexsmall", "hyphensuperior", "Gravesmall", "Asmall",
    "Bsmall", "Csmall", "Dsmall", "Esmall", "Fsmall", "Gsmall", "Hsmall", "Ismall", "Jsmall", "Ksmall", "Lsmall",
    "Msmall", "Nsmall", "Osmall", "Psmall", "Qsmall", "Rsmall", "Ssmall", "Tsmall", "Usmall", "Vsmall", "Wsmall",
    "Xsmall", "Ysmall", "Zsmall", "colonmonetary", "onefitted", "rupiah", "Tildesmall", "exclamdownsmall",
    "centoldstyle", "Lslashsmall", "Scaronsmall", "Zcaronsmall", "Dieresissmall", "Brevesmall", "Caronsmall",
    "Dotaccentsmall", "Macronsmall", "figuredash", "hypheninferior", "Ogoneksmall", "Ringsmall", "Cedillasmall",
    "questiondownsmall", "oneeighth", "threeeighths", "fiveeighths", "seveneighths", "onethird", "twothirds",
    "zerosuperior", "foursuperior", "fivesuperior", "sixsuperior", "sevensuperior", "eightsuperior",
    "ninesuperior", "zeroinferior", "oneinferior", "twoinferior", "threeinferior", "fourinferior",
    "fiveinferior", "sixinferior", "seveninferior", "eightinferior", "nineinferior", "centinferior",
    "dollarinferior", "periodinferior", "commainferior", "Agravesmall", "Aacutesmall", "Acircumflexsmall",
    "Atildesmall", "Adieresissmall", "Aringsmall", "AEsmall", "Ccedillasmall", "Egravesmall", "Eacutesmall",
    "Ecircumflexsmall", "Edieresissmall", "Igravesmall", "Iacutesmall", "Icircumflexsmall", "Idieresissmall",
    "Ethsmall", "Ntildesmall", "Ogravesmall", "Oacutesmall", "Ocircumflexsmall", "Otildesmall", "Odieresissmall",
    "OEsmall", "Oslashsmall", "Ugravesmall", "Uacutesmall", "Ucircumflexsmall", "Udieresissmall", "Yacutesmall",
    "Thornsmall", "Ydieresissmall", "001.000", "001.001", "001.002", "001.003", "Black", "Bold", "Book", "Light",
    "Medium", "Regular", "Roman", "Semibold",
};

// The DICT real number: BCD nibbles to decimal text, then a correctly rounded conversion.
std::optional<float> read_real(const TableReader& r, std::size_t& at) {
    std::string text;
    while (true) {
        auto byte = r.u8(at++);
        if (!byte) return std::nullopt;
        for (int shift : {4, 0}) {
            const int nibble = (*byte >> shift) & 0x0F;
            if (nibble <= 9) text.push_back(static_cast<char>('0' + nibble));
            else if (nibble == 0xA) text.push_back('.');
            else if (nibble == 0xB) text.push_back('E');
            else if (nibble == 0xC) text += "E-";
            else if (nibble == 0xD) return std::nullopt;
            else if (nibble == 0xE) text.push_back('-');
            else {
                float value = 0;
                const char* end = text.data() + text.size();
                auto [ptr, ec] = std::from_chars(text.data(), end, value);
                if (text.empty() || ptr != end) return std::nullopt;
                if (ec == std::errc::result_out_of_range) {
                    // Beyond the f32 range: a magnitude below 1 underflows, anything else overflows.
                    const bool negative = text.front() == '-';
                    value = out_of_range_decimal_underflows(text) ? 0.0f : (negative ? -INFINITY : INFINITY);
                } else if (ec != std::errc()) {
                    return std::nullopt;
                }
                return value;
            }
        }
    }
}

std::optional<std::uint32_t> as_dict_int(double v) {
    if (!std::isfinite(v) || v != std::trunc(v) || std::fabs(v) > 2147483648.0 || v < 0) return std::nullopt;
    return saturating_cast<std::uint32_t>(v);
}

const CffDictEntry* last_entry(const CffDict& dict, std::uint16_t op) {
    for (auto it = dict.rbegin(); it != dict.rend(); ++it)
        if (it->op == op) return &*it;
    return nullptr;
}

CffLocalSubrs read_local_subrs(Bytes table, std::optional<CffPrivateRange> range, std::size_t count_size) {
    if (!range) return {true, std::nullopt};
    const auto end = checked_add(range->offset, range->size);
    if (!end || *end > table.size()) return {false, std::nullopt};
    auto priv = read_cff_dict(table.subspan(range->offset, range->size));
    if (!priv) return {false, std::nullopt};
    auto subrs = cff_dict_int(*priv, kCffOpSubrs);
    if (!subrs) return {true, std::nullopt};
    const auto at = checked_add(range->offset, *subrs);
    if (!at) return {false, std::nullopt};
    auto index = read_cff_index(table, *at, count_size);
    if (!index) return {false, std::nullopt};
    return {true, std::move(index)};
}

float axis_scalar_at_default(std::int16_t start, std::int16_t peak, std::int16_t end) {
    if (start > peak || peak > end || peak == 0 || (start < 0 && end > 0)) return 1.0f;
    return 0.0f;
}

}  // namespace

std::optional<CffIndex> read_cff_index(Bytes table, std::size_t offset, std::size_t count_size) {
    const TableReader r(table);
    const auto count = count_size == 2 ? std::optional<std::uint32_t>(r.u16(offset)) : r.u32(offset);
    if (!count) return std::nullopt;
    const auto after = checked_add(offset, count_size);
    if (!after) return std::nullopt;
    const std::size_t after_count = *after;
    if (*count == 0) return CffIndex{{}, after_count};
    if (*count == 0xFFFFFFFFu) return std::nullopt;
    auto off_size = r.u8(after_count);
    if (!off_size || *off_size < 1 || *off_size > 4) return std::nullopt;
    const std::size_t entries = std::size_t{*count} + 1;
    const std::size_t array_at = after_count + 1;
    if (!r.has(array_at, entries * *off_size)) return std::nullopt;
    const std::size_t base = array_at + entries * *off_size - 1;
    CffIndex index;
    index.objects.reserve(*count);
    std::uint32_t prev = 0;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::uint32_t off = *r.uint_n(array_at + i * *off_size, *off_size);
        if (off == 0 || off < prev || (i == 0 && off != 1)) return std::nullopt;
        if (i > 0) {
            auto object = r.slice(base + prev, off - prev);
            if (!object) return std::nullopt;
            index.objects.push_back(*object);
        }
        prev = off;
    }
    if (!r.has(base + 1, prev - 1)) return std::nullopt;
    index.end = base + prev;
    return index;
}

std::optional<CffDict> read_cff_dict(Bytes bytes) {
    const TableReader r(bytes);
    CffDict dict;
    std::vector<double> operands;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::uint8_t b0 = bytes[at++];
        if (b0 <= 27 || b0 == 31) {
            std::uint16_t op = b0;
            if (b0 == 12) {
                auto b1 = r.u8(at++);
                if (!b1) return std::nullopt;
                op = static_cast<std::uint16_t>(0x0C00 + *b1);
            }
            dict.push_back({op, std::move(operands)});
            operands.clear();
        } else if (b0 == 28) {
            auto v = r.i16(at);
            if (!v) return std::nullopt;
            at += 2;
            operands.push_back(*v);
        } else if (b0 == 29) {
            auto v = r.i32(at);
            if (!v) return std::nullopt;
            at += 4;
            operands.push_back(*v);
        } else if (b0 == 30) {
            auto v = read_real(r, at);
            if (!v) return std::nullopt;
            operands.push_back(*v);
        } else if (b0 <= 246) {
            operands.push_back(int{b0} - 139);
        } else if (b0 <= 254) {
            auto b1 = r.u8(at++);
            if (!b1) return std::nullopt;
            const int v = b0 <= 250 ? (b0 - 247) * 256 + *b1 + 108 : -(b0 - 251) * 256 - *b1 - 108;
            operands.push_back(v);
        } else {
            auto v = r.i32(at);
            if (!v) return std::nullopt;
            at += 4;
            operands.push_back(static_cast<float>(static_cast<double>(*v) / 65536.0));
        }
    }
    return dict;
}

std::optional<std::uint32_t> cff_dict_int(const CffDict& dict, std::uint16_t op) {
    const CffDictEntry* e = last_entry(dict, op);
    if (!e || e->operands.empty()) return std::nullopt;
    return as_dict_int(e->operands.back());
}

std::optional<CffPrivateRange> cff_private_dict_range(const CffDict& dict) {
    const CffDictEntry* e = last_entry(dict, kCffOpPrivate);
    if (!e || e->operands.size() != 2) return std::nullopt;
    auto size = as_dict_int(e->operands[0]);
    auto offset = as_dict_int(e->operands[1]);
    if (!size || !offset) return std::nullopt;
    return CffPrivateRange{*offset, *size};
}

std::optional<std::vector<std::uint16_t>> read_cff_charset(Bytes table, std::uint32_t offset, std::uint32_t n) {
    if (n == 0) return std::nullopt;
    std::vector<std::uint16_t> sids;
    if (offset <= 2) {
        if (offset == 0) {
            if (n > kIsoAdobeGlyphs) return std::nullopt;
            for (std::uint32_t i = 0; i < n; ++i) sids.push_back(static_cast<std::uint16_t>(i));
        } else {
            const std::uint16_t* table_sids = offset == 1 ? kExpertCharset : kExpertSubsetCharset;
            const std::size_t size = offset == 1 ? std::size(kExpertCharset) : std::size(kExpertSubsetCharset);
            if (n > size) return std::nullopt;
            sids.assign(table_sids, table_sids + n);
        }
        return sids;
    }
    const TableReader r(table);
    auto format = r.u8(offset);
    if (!format) return std::nullopt;
    sids.reserve(n);
    sids.push_back(0);
    std::size_t at = std::size_t{offset} + 1;
    if (*format == 0) {
        for (std::uint32_t i = 1; i < n; ++i, at += 2) {
            auto sid = r.u16(at);
            if (!sid) return std::nullopt;
            sids.push_back(*sid);
        }
        return sids;
    }
    if (*format != 1 && *format != 2) return std::nullopt;
    while (sids.size() < n) {
        auto first = r.u16(at);
        auto left = *format == 1 ? std::optional<std::uint16_t>(r.u8(at + 2)) : r.u16(at + 2);
        if (!first || !left) return std::nullopt;
        at += *format == 1 ? 3 : 4;
        const std::size_t covered = std::size_t{*left} + 1;
        if (covered > n - sids.size()) return std::nullopt;
        if (std::uint32_t{*first} + *left > 0xFFFF) return std::nullopt;
        for (std::size_t k = 0; k < covered; ++k) sids.push_back(static_cast<std::uint16_t>(*first + k));
    }
    return sids;
}

std::optional<std::vector<std::uint32_t>> read_cff_fdselect(Bytes table, std::uint32_t offset, std::uint32_t n,
                                                           std::uint32_t m) {
    const TableReader r(table);
    auto format = r.u8(offset);
    if (!format) return std::nullopt;
    std::vector<std::uint32_t> out;
    const std::size_t at = std::size_t{offset} + 1;
    if (*format == 0) {
        if (!r.has(at, n)) return std::nullopt;
        out.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint8_t fd = *r.u8(at + i);
            if (fd >= m) return std::nullopt;
            out.push_back(fd);
        }
        return out;
    }
    if (*format != 3 && *format != 4) return std::nullopt;
    const bool wide = *format == 4;
    const std::size_t count_size = wide ? 4 : 2, first_size = wide ? 4 : 2, fd_size = wide ? 2 : 1;
    auto n_ranges = r.uint_n(at, count_size);
    if (!n_ranges || *n_ranges == 0) return std::nullopt;
    const std::size_t range_size = first_size + fd_size;
    const std::size_t ranges_at = at + count_size;
    if (!r.has(ranges_at, std::size_t{*n_ranges} * range_size + first_size)) return std::nullopt;
    out.reserve(n);
    for (std::size_t i = 0; i < *n_ranges; ++i) {
        const std::size_t rec = ranges_at + i * range_size;
        const std::uint32_t first = *r.uint_n(rec, first_size);
        const std::uint32_t fd = *r.uint_n(rec + first_size, fd_size);
        const std::uint32_t next = *r.uint_n(rec + range_size, first_size);
        if (i == 0 && first != 0) return std::nullopt;
        if (first != out.size() || next < first || next > n) return std::nullopt;
        if (fd >= m && next > first) return std::nullopt;
        out.insert(out.end(), next - first, fd);
    }
    const std::uint32_t sentinel = *r.uint_n(ranges_at + std::size_t{*n_ranges} * range_size, first_size);
    if (sentinel != n || out.size() != n) return std::nullopt;
    return out;
}

CffLocalSubrs read_cff_local_subrs(Bytes table, std::optional<CffPrivateRange> range) {
    return read_local_subrs(table, range, 2);
}

CffLocalSubrs read_cff2_local_subrs(Bytes table, std::optional<CffPrivateRange> range) {
    return read_local_subrs(table, range, 4);
}

std::optional<CffTable> read_cff_table(const SfntTableDirectory& dir) {
    auto t = find_sfnt_table(dir, make_tag("CFF "));
    if (!t) return std::nullopt;
    const Bytes table = *t;
    const TableReader r(table);
    if (table.size() < 3 || table[0] != 1) return std::nullopt;
    const std::uint8_t hdr_size = table[2];
    if (hdr_size < 4 || hdr_size > table.size()) return std::nullopt;
    auto names = read_cff_index(table, hdr_size, 2);
    if (!names) return std::nullopt;
    auto top_dicts = read_cff_index(table, names->end, 2);
    if (!top_dicts || top_dicts->objects.size() != 1) return std::nullopt;
    auto strings = read_cff_index(table, top_dicts->end, 2);
    if (!strings) return std::nullopt;
    auto gsubrs = read_cff_index(table, strings->end, 2);
    if (!gsubrs) return std::nullopt;
    auto top = read_cff_dict(top_dicts->objects[0]);
    if (!top) return std::nullopt;
    if (const CffDictEntry* type = last_entry(*top, kCffOpCharstringType);
        type && !type->operands.empty() && type->operands.back() != 2.0)
        return std::nullopt;
    auto cs_offset = cff_dict_int(*top, kCffOpCharStrings);
    if (!cs_offset) return std::nullopt;
    auto charstrings = read_cff_index(table, *cs_offset, 2);
    if (!charstrings || charstrings->objects.empty() || charstrings->objects.size() > kCffMaxGlyphs)
        return std::nullopt;
    const auto glyphs = static_cast<std::uint32_t>(charstrings->objects.size());
    auto charset = read_cff_charset(table, cff_dict_int(*top, kCffOpCharset).value_or(0), glyphs);
    if (!charset) return std::nullopt;

    CffTable out{std::move(*charstrings), std::move(*gsubrs), {}, std::move(*charset), std::nullopt};
    if (last_entry(*top, kCffOpRos)) {
        auto fd_array_at = cff_dict_int(*top, kCffOpFdArray);
        auto fd_select_at = cff_dict_int(*top, kCffOpFdSelect);
        if (!fd_array_at || !fd_select_at) return std::nullopt;
        auto fd_array = read_cff_index(table, *fd_array_at, 2);
        if (!fd_array || fd_array->objects.empty()) return std::nullopt;
        std::size_t subr_objects = 0;
        for (const Bytes& fd_bytes : fd_array->objects) {
            auto fd = read_cff_dict(fd_bytes);
            if (!fd) return std::nullopt;
            auto subrs = read_cff_local_subrs(table, cff_private_dict_range(*fd));
            if (!subrs.ok) return std::nullopt;
            if (subrs.subrs && (subr_objects += subrs.subrs->objects.size()) > kMaxLocalSubrObjects) return std::nullopt;
            out.local_subrs.push_back(std::move(subrs.subrs));
        }
        auto fdselect = read_cff_fdselect(table, *fd_select_at, glyphs,
                                          static_cast<std::uint32_t>(fd_array->objects.size()));
        if (!fdselect) return std::nullopt;
        out.fdselect = std::move(fdselect);
    } else {
        auto subrs = read_cff_local_subrs(table, cff_private_dict_range(*top));
        if (!subrs.ok) return std::nullopt;
        out.local_subrs.push_back(std::move(subrs.subrs));
    }
    return out;
}

std::optional<Cff2VariationStore> read_cff2_variation_store(Bytes table, std::size_t offset) {
    const TableReader t(table);
    auto length = t.u16(offset);
    if (!length) return std::nullopt;
    auto store_bytes = *length == 0 ? t.tail(offset + 2) : t.slice(offset + 2, *length);
    if (!store_bytes) return std::nullopt;
    const TableReader s(*store_bytes);
    auto format = s.u16(0);
    auto region_list_at = s.u32(2);
    auto data_count = s.u16(6);
    if (!format || *format != 1 || !region_list_at || !data_count) return std::nullopt;
    auto axis_count = s.u16(*region_list_at);
    auto region_count = s.u16(std::size_t{*region_list_at} + 2);
    if (!axis_count || !region_count) return std::nullopt;
    const std::size_t regions_at = std::size_t{*region_list_at} + 4;
    const std::size_t region_size = std::size_t{*axis_count} * 6;
    if (!s.has(regions_at, region_size * *region_count)) return std::nullopt;
    Cff2VariationStore store;
    store.region_scalars.reserve(*region_count);
    for (std::size_t i = 0; i < *region_count; ++i) {
        float scalar = 1.0f;
        for (std::size_t a = 0; a < *axis_count; ++a) {
            const std::size_t at = regions_at + i * region_size + a * 6;
            scalar *= axis_scalar_at_default(*s.i16(at), *s.i16(at + 2), *s.i16(at + 4));
        }
        store.region_scalars.push_back(scalar);
    }
    std::size_t region_refs = 0;
    for (std::size_t d = 0; d < *data_count; ++d) {
        auto data_at = s.u32(8 + 4 * d);
        if (!data_at) return std::nullopt;
        auto index_count = s.u16(std::size_t{*data_at} + 4);
        if (!index_count || !s.has(std::size_t{*data_at} + 6, 2 * std::size_t{*index_count})) return std::nullopt;
        if ((region_refs += *index_count) > kMaxVariationRegionRefs) return std::nullopt;
        std::vector<std::uint16_t> regions;
        regions.reserve(*index_count);
        for (std::size_t k = 0; k < *index_count; ++k) {
            const std::uint16_t region = *s.u16(std::size_t{*data_at} + 6 + 2 * k);
            if (region >= *region_count) return std::nullopt;
            regions.push_back(region);
        }
        store.data_regions.push_back(std::move(regions));
    }
    return store;
}

std::optional<Cff2Table> read_cff2_table(const SfntTableDirectory& dir) {
    auto t = find_sfnt_table(dir, make_tag("CFF2"));
    if (!t) return std::nullopt;
    const Bytes table = *t;
    const TableReader r(table);
    if (table.size() < 5 || table[0] != 2 || table[2] < 5) return std::nullopt;
    const std::size_t header = table[2];
    const std::uint16_t top_length = *r.u16(3);
    auto top_bytes = r.slice(header, top_length);
    if (!top_bytes) return std::nullopt;
    auto top = read_cff_dict(*top_bytes);
    if (!top) return std::nullopt;
    auto gsubrs = read_cff_index(table, header + top_length, 4);
    if (!gsubrs) return std::nullopt;
    auto cs_offset = cff_dict_int(*top, kCffOpCharStrings);
    if (!cs_offset) return std::nullopt;
    auto charstrings = read_cff_index(table, *cs_offset, 4);
    if (!charstrings || charstrings->objects.empty() || charstrings->objects.size() > kCffMaxGlyphs)
        return std::nullopt;
    const auto glyphs = static_cast<std::uint32_t>(charstrings->objects.size());
    Cff2Table out{std::move(*charstrings), std::move(*gsubrs), {}, {}, std::nullopt};
    if (last_entry(*top, kCffOpVariationStore)) {
        auto at = cff_dict_int(*top, kCffOpVariationStore);
        if (!at) return std::nullopt;
        auto store = read_cff2_variation_store(table, *at);
        if (!store) return std::nullopt;
        out.variation_store = std::move(*store);
    }
    if (!last_entry(*top, kCffOpFdArray)) {
        out.local_subrs.push_back(std::nullopt);
        return out;
    }
    auto fd_array_at = cff_dict_int(*top, kCffOpFdArray);
    if (!fd_array_at) return std::nullopt;
    auto fd_array = read_cff_index(table, *fd_array_at, 4);
    if (!fd_array || fd_array->objects.empty()) return std::nullopt;
    std::size_t subr_objects = 0;
    for (const Bytes& fd_bytes : fd_array->objects) {
        auto fd = read_cff_dict(fd_bytes);
        if (!fd) return std::nullopt;
        auto subrs = read_cff2_local_subrs(table, cff_private_dict_range(*fd));
        if (!subrs.ok) return std::nullopt;
        if (subrs.subrs && (subr_objects += subrs.subrs->objects.size()) > kMaxLocalSubrObjects) return std::nullopt;
        out.local_subrs.push_back(std::move(subrs.subrs));
    }
    const auto dicts = static_cast<std::uint32_t>(fd_array->objects.size());
    if (last_entry(*top, kCffOpFdSelect)) {
        auto at = cff_dict_int(*top, kCffOpFdSelect);
        if (!at) return std::nullopt;
        auto fdselect = read_cff_fdselect(table, *at, glyphs, dicts);
        if (!fdselect) return std::nullopt;
        out.fdselect = std::move(fdselect);
    } else if (dicts != 1) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<float>> cff2_region_scalars(const Cff2VariationStore& store, std::uint32_t vsindex) {
    if (vsindex == 0 && store.data_regions.empty()) return std::vector<float>{};
    if (vsindex >= store.data_regions.size()) return std::nullopt;
    std::vector<float> out;
    out.reserve(store.data_regions[vsindex].size());
    for (std::uint16_t region : store.data_regions[vsindex]) out.push_back(store.region_scalars[region]);
    return out;
}

std::uint16_t cff_standard_encoding_sid(std::uint8_t code) {
    // CFF specification, Appendix B: codes 32..126 are SIDs 1..95; the upper half is sparse.
    if (code >= 32 && code <= 126) return static_cast<std::uint16_t>(code - 31);
    static constexpr std::array<std::pair<std::uint8_t, std::uint16_t>, 54> kUpper = {{
        {161, 96},  {162, 97},  {163, 98},  {164, 99},  {165, 100}, {166, 101}, {167, 102}, {168, 103},
        {169, 104}, {170, 105}, {171, 106}, {172, 107}, {173, 108}, {174, 109}, {175, 110}, {177, 111},
        {178, 112}, {179, 113}, {180, 114}, {182, 115}, {183, 116}, {184, 117}, {185, 118}, {186, 119},
        {187, 120}, {188, 121}, {189, 122}, {191, 123}, {193, 124}, {194, 125}, {195, 126}, {196, 127},
        {197, 128}, {198, 129}, {199, 130}, {200, 131}, {202, 132}, {203, 133}, {205, 134}, {206, 135},
        {207, 136}, {208, 137}, {225, 138}, {227, 139}, {232, 140}, {233, 141}, {234, 142}, {235, 143},
        {241, 144}, {245, 145}, {248, 146}, {249, 147}, {250, 148}, {251, 149},
    }};
    for (const auto& [c, sid] : kUpper)
        if (c == code) return sid;
    return 0;
}

std::string_view cff_standard_string(std::uint16_t sid) {
    return sid < kStandardStrings.size() ? kStandardStrings[sid] : std::string_view{};
}

std::uint16_t cff_expert_encoding_sid(std::uint8_t code) {
    // CFF specification, Appendix B: the Expert charset's glyphs after .notdef, at these codes.
    static constexpr std::array<std::uint8_t, std::size(kExpertCharset) - 1> kCodes = {
        32,  33,  34,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,
        54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  65,  66,  67,  68,  69,  73,  76,  77,  78,  79,  82,
        83,  84,  86,  87,  88,  89,  90,  91,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105,
        106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126,
        161, 162, 163, 166, 167, 168, 169, 170, 172, 175, 178, 179, 182, 183, 184, 188, 189, 190, 191, 192, 193,
        194, 195, 196, 197, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216,
        217, 218, 219, 220, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237,
        238, 239, 240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255};
    for (std::size_t i = 0; i < kCodes.size(); ++i)
        if (kCodes[i] == code) return kExpertCharset[i + 1];
    return 0;
}

}  // namespace qm::fonts
