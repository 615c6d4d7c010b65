#include "fonts/cff_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <string_view>

#include "base/numeric.h"
#include "fonts/cff.h"

namespace qm::fonts {

namespace {

// Type 2 charstring numbers: integers in their short forms, else 16.16 fixed.
void put_number(std::vector<std::uint8_t>& out, std::int64_t fixed) {
    if (fixed % 65536 == 0) {
        const std::int64_t v = fixed / 65536;
        if (v >= -107 && v <= 107) {
            out.push_back(static_cast<std::uint8_t>(v + 139));
            return;
        }
        if (v >= 108 && v <= 1131) {
            out.push_back(static_cast<std::uint8_t>(247 + ((v - 108) >> 8)));
            out.push_back(static_cast<std::uint8_t>((v - 108) & 0xFF));
            return;
        }
        if (v >= -1131 && v <= -108) {
            out.push_back(static_cast<std::uint8_t>(251 + ((-v - 108) >> 8)));
            out.push_back(static_cast<std::uint8_t>((-v - 108) & 0xFF));
            return;
        }
    }
    const auto v = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::clamp<std::int64_t>(fixed, INT32_MIN, INT32_MAX)));
    out.insert(out.end(), {255, static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                           static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}

std::int64_t to_fixed(double v) {
    // Glyph coordinates stay well inside 16.16; anything else is clamped, and NaN is 0.
    return saturating_cast<std::int64_t>(round_half_away(std::clamp(v, -32000.0, 32000.0) * 65536.0));
}

// The outline as a Type 2 charstring: the width first, then moves, lines and curves by their
// deltas (taken between rounded points, so no error adds up), then endchar.
std::vector<std::uint8_t> type2_charstring(const Type2Outline& outline) {
    std::vector<std::uint8_t> out;
    const std::int64_t width = to_fixed(outline.width);
    bool width_written = width == 0;
    const auto write_width = [&]() {
        if (!width_written) put_number(out, width);
        width_written = true;
    };
    std::array<std::int64_t, 2> pen{0, 0};
    const auto delta_to = [&](const OutlinePoint& p) {
        const std::array<std::int64_t, 2> at{to_fixed(p.x), to_fixed(p.y)};
        put_number(out, at[0] - pen[0]);
        put_number(out, at[1] - pen[1]);
        pen = at;
    };
    const auto& segments = outline.segments;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& s = segments[i];
        if (s.kind == Type2Outline::Kind::Move) {
            // A move that nothing draws from is dropped.
            if (i + 1 == segments.size() || segments[i + 1].kind == Type2Outline::Kind::Move) continue;
            write_width();
            delta_to(s.points[0]);
            out.push_back(21);  // rmoveto
            continue;
        }
        if (s.kind == Type2Outline::Kind::Line) {
            delta_to(s.points[0]);
            out.push_back(5);  // rlineto
        } else {
            for (const OutlinePoint& p : s.points) delta_to(p);
            out.push_back(8);  // rrcurveto
        }
    }
    write_width();
    out.push_back(14);  // endchar
    return out;
}

void put_u16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// A CFF INDEX of the objects (CFF §5).
std::vector<std::uint8_t> cff_index(const std::vector<std::vector<std::uint8_t>>& objects) {
    std::vector<std::uint8_t> out;
    put_u16(out, static_cast<std::uint32_t>(objects.size()));
    if (objects.empty()) return out;
    std::size_t total = 1;
    for (const auto& object : objects) total += object.size();
    const std::uint8_t size = total <= 0xFF ? 1 : total <= 0xFFFF ? 2 : total <= 0xFFFFFF ? 3 : 4;
    out.push_back(size);
    std::size_t offset = 1;
    const auto put_offset = [&](std::size_t v) {
        for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    put_offset(offset);
    for (const auto& object : objects) put_offset(offset += object.size());
    for (const auto& object : objects) out.insert(out.end(), object.begin(), object.end());
    return out;
}

// A DICT integer in its five-byte form, so that offsets can be written before they are known.
void put_dict_int(std::vector<std::uint8_t>& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    out.insert(out.end(), {29, static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16),
                           static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)});
}

// A DICT real (CFF §4): the decimal text in nibbles.
void put_dict_real(std::vector<std::uint8_t>& out, double v) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof(text), v);
    std::vector<std::uint8_t> nibbles;
    for (const char* c = text; ec == std::errc() && c < end; ++c) {
        if (*c >= '0' && *c <= '9') {
            nibbles.push_back(static_cast<std::uint8_t>(*c - '0'));
        } else if (*c == '.') {
            nibbles.push_back(0xA);
        } else if (*c == '-') {
            nibbles.push_back(0xE);
        } else if (*c == 'e') {
            const bool negative = c + 1 < end && c[1] == '-';
            if (negative || (c + 1 < end && c[1] == '+')) ++c;
            nibbles.push_back(negative ? 0xC : 0xB);
        }
    }
    nibbles.push_back(0xF);
    if (nibbles.size() % 2 != 0) nibbles.push_back(0xF);
    out.push_back(30);
    for (std::size_t i = 0; i < nibbles.size(); i += 2) out.push_back(static_cast<std::uint8_t>(nibbles[i] << 4 | nibbles[i + 1]));
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> write_cff_program(const std::vector<std::string>& names,
                                    const std::vector<std::vector<std::uint8_t>>& charstrings,
                                    const std::array<double, 6>& matrix) {
    // Every name after .notdef is a string of its own, with the next custom SID.
    std::vector<std::vector<std::uint8_t>> strings;
    std::vector<std::uint8_t> charset{0};  // format 0
    for (std::size_t gid = 1; gid < names.size(); ++gid) {
        put_u16(charset, static_cast<std::uint32_t>(kCffStandardStrings + strings.size()));
        strings.push_back(bytes_of(names[gid]));
    }
    const std::vector<std::uint8_t> private_dict{139, 20};  // defaultWidthX 0
    const std::vector<std::uint8_t> header{1, 0, 4, 4};
    const std::vector<std::uint8_t> name_index = cff_index({bytes_of("Type1")});
    const std::vector<std::uint8_t> string_index = cff_index(strings);
    const std::vector<std::uint8_t> global_subrs = cff_index({});
    const std::vector<std::uint8_t> charstring_index = cff_index(charstrings);

    const auto top_dict = [&](std::int32_t charset_at, std::int32_t charstrings_at, std::int32_t private_at) {
        std::vector<std::uint8_t> dict;
        if (matrix != std::array<double, 6>{0.001, 0, 0, 0.001, 0, 0}) {
            for (const double v : matrix) put_dict_real(dict, v);
            dict.insert(dict.end(), {12, 7});
        }
        put_dict_int(dict, charset_at);
        dict.push_back(15);
        put_dict_int(dict, charstrings_at);
        dict.push_back(17);
        put_dict_int(dict, static_cast<std::int32_t>(private_dict.size()));
        put_dict_int(dict, private_at);
        dict.push_back(18);
        return dict;
    };
    const std::size_t top_size = cff_index({top_dict(0, 0, 0)}).size();
    const std::size_t charset_at = header.size() + name_index.size() + top_size + string_index.size() + global_subrs.size();
    const std::size_t charstrings_at = charset_at + charset.size();
    const std::size_t private_at = charstrings_at + charstring_index.size();
    const std::vector<std::uint8_t> top_index = cff_index({top_dict(static_cast<std::int32_t>(charset_at),
                                                                    static_cast<std::int32_t>(charstrings_at),
                                                                    static_cast<std::int32_t>(private_at))});
    std::vector<std::uint8_t> out;
    for (const auto& part : {std::cref(header), std::cref(name_index), std::cref(top_index), std::cref(string_index),
                             std::cref(global_subrs), std::cref(charset), std::cref(charstring_index), std::cref(private_dict)})
        out.insert(out.end(), part.get().begin(), part.get().end());
    return out;
}

// The part of a FontMatrix beyond its scale, to be applied to the outlines: the face keeps the
// scale alone, as its em.
std::optional<std::array<double, 6>> outline_transform(const std::array<double, 6>& matrix) {
    if (!font_matrix_moves_glyphs(matrix)) return std::nullopt;
    const double scale = font_matrix_scale(matrix);
    std::array<double, 6> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = matrix[i] / scale;
    return out;
}

// The advance stays as it is: a flipped glyph still moves the pen forward.
void transform_outline(const std::array<double, 6>& t, Type2Outline& outline) {
    for (Type2Outline::Segment& segment : outline.segments) {
        for (OutlinePoint& p : segment.points) p = {t[0] * p.x + t[2] * p.y + t[4], t[1] * p.x + t[3] * p.y + t[5]};
    }
}

}  // namespace

double font_matrix_scale(const std::array<double, 6>& m) { return std::hypot(m[0], m[1]); }

std::optional<std::uint16_t> font_matrix_units_per_em(double scale) {
    if (!(scale > 0)) return std::nullopt;
    const double em = std::round(1.0 / scale);
    if (!(em >= 16 && em <= 16384)) return std::nullopt;
    return static_cast<std::uint16_t>(em);
}

bool usable_font_matrix(const std::array<double, 6>& m) {
    return std::all_of(m.begin(), m.end(), [](double v) { return std::isfinite(v); }) &&
           font_matrix_units_per_em(font_matrix_scale(m)).has_value();
}

bool font_matrix_moves_glyphs(const std::array<double, 6>& m) {
    const bool only_scales = m[0] > 0 && m[3] == m[0] && m[1] == 0 && m[2] == 0 && m[4] == 0 && m[5] == 0;
    return !only_scales && usable_font_matrix(m);
}

std::vector<std::uint8_t> write_cff(const std::vector<std::string>& names,
                                    std::vector<std::optional<Type2Outline>> outlines,
                                    const std::array<double, 6>& matrix) {
    const auto transform = outline_transform(matrix);
    std::vector<std::vector<std::uint8_t>> charstrings;
    charstrings.reserve(outlines.size());
    for (std::optional<Type2Outline>& outline : outlines) {
        if (outline && transform) transform_outline(*transform, *outline);
        charstrings.push_back(outline ? type2_charstring(*outline) : std::vector<std::uint8_t>{14});  // endchar
    }
    const double scale = font_matrix_scale(matrix);
    return write_cff_program(names, charstrings, transform ? std::array<double, 6>{scale, 0, 0, scale, 0, 0} : matrix);
}

}  // namespace qm::fonts
