#include "fonts/glyf.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"

namespace qm::fonts {
namespace {

constexpr std::uint8_t kOnCurve = 0x01;
constexpr std::uint8_t kXShort = 0x02;
constexpr std::uint8_t kYShort = 0x04;
constexpr std::uint8_t kRepeat = 0x08;
constexpr std::uint8_t kXSame = 0x10;
constexpr std::uint8_t kYSame = 0x20;

// Pops the glyph id pushed by read_glyf_glyph on every return path.
struct ChainGuard {
    std::vector<std::uint16_t>& chain;
    ~ChainGuard() { chain.pop_back(); }
};

std::optional<std::vector<std::int32_t>> read_coordinates(const TableReader& g, std::size_t& at,
                                                          const std::vector<std::uint8_t>& flags,
                                                          std::uint8_t short_bit, std::uint8_t same_bit) {
    std::vector<std::int32_t> out;
    out.reserve(flags.size());
    std::int32_t value = 0;
    for (std::uint8_t f : flags) {
        if (f & short_bit) {
            auto b = g.u8(at++);
            if (!b) return std::nullopt;
            value += (f & same_bit) ? *b : -std::int32_t{*b};
        } else if (!(f & same_bit)) {
            auto d = g.i16(at);
            if (!d) return std::nullopt;
            at += 2;
            value += *d;
        }
        if (value < -32768 || value > 32767) return std::nullopt;
        out.push_back(value);
    }
    return out;
}

std::optional<GlyphContours> read_simple(const TableReader& g, std::size_t n) {
    if (!g.has(0, 10 + 2 * n)) return std::nullopt;
    std::vector<std::uint16_t> ends(n);
    for (std::size_t k = 0; k < n; ++k) {
        ends[k] = *g.u16(10 + 2 * k);
        if (k > 0 && ends[k] <= ends[k - 1]) return std::nullopt;
    }
    const std::uint16_t last = ends.back();
    if (last == 0xFFFF) return std::nullopt;
    const std::size_t points = std::size_t{last} + 1;
    auto instruction_length = g.u16(10 + 2 * n);
    if (!instruction_length) return std::nullopt;
    std::size_t at = 12 + 2 * n + *instruction_length;
    if (at > g.size()) return std::nullopt;

    std::vector<std::uint8_t> flags;
    flags.reserve(points);
    while (flags.size() < points) {
        auto f = g.u8(at++);
        if (!f) return std::nullopt;
        std::size_t count = 1;
        if (*f & kRepeat) {
            auto c = g.u8(at++);
            if (!c) return std::nullopt;
            count += *c;
        }
        if (flags.size() + count > points) return std::nullopt;
        flags.insert(flags.end(), count, *f);
    }
    auto xs = read_coordinates(g, at, flags, kXShort, kXSame);
    if (!xs) return std::nullopt;
    auto ys = read_coordinates(g, at, flags, kYShort, kYSame);
    if (!ys) return std::nullopt;

    GlyphContours contours;
    contours.reserve(n);
    std::size_t start = 0;
    for (std::uint16_t end : ends) {
        GlyphContour c;
        c.reserve(end + 1 - start);
        for (std::size_t i = start; i <= end; ++i)
            c.push_back({static_cast<float>((*xs)[i]), static_cast<float>((*ys)[i]), (flags[i] & kOnCurve) != 0});
        contours.push_back(std::move(c));
        start = std::size_t{end} + 1;
    }
    return contours;
}

std::optional<GlyphContours> read_glyph(const SfntTableDirectory& dir, std::uint16_t glyph_id, std::uint32_t depth,
                                        std::vector<std::uint16_t>& chain, GlyfReadBudget& budget);

}  // namespace

std::optional<GlyphContours> read_glyf_glyph(const SfntTableDirectory& dir, std::uint16_t glyph_id,
                                             std::uint32_t depth, std::vector<std::uint16_t>& chain) {
    GlyfReadBudget budget;
    return read_glyph(dir, glyph_id, depth, chain, budget);
}

namespace {

std::optional<GlyphContours> read_glyph(const SfntTableDirectory& dir, std::uint16_t glyph_id, std::uint32_t depth,
                                        std::vector<std::uint16_t>& chain, GlyfReadBudget& budget) {
    if (depth >= kMaxCompositeDepth) return std::nullopt;
    if (budget.reads_left == 0) return std::nullopt;
    --budget.reads_left;
    if (std::find(chain.begin(), chain.end(), glyph_id) != chain.end()) return std::nullopt;
    const TableReader maxp = sfnt_table_reader(dir, make_tag("maxp"));
    if (maxp.size() < 6 || glyph_id >= *maxp.u16(4)) return std::nullopt;
    auto head = find_sfnt_table(dir, make_tag("head"));
    auto loca_t = find_sfnt_table(dir, make_tag("loca"));
    auto glyf_t = find_sfnt_table(dir, make_tag("glyf"));
    if (!head || !loca_t || !glyf_t || head->size() < 52) return std::nullopt;
    const TableReader loca(*loca_t);
    const std::uint16_t format = *TableReader(*head).u16(50);
    std::size_t start = 0, end = 0;
    if (format == 0) {
        if (loca.size() < std::size_t{glyph_id} * 2 + 4) return std::nullopt;
        start = std::size_t{*loca.u16(std::size_t{glyph_id} * 2)} * 2;
        end = std::size_t{*loca.u16(std::size_t{glyph_id} * 2 + 2)} * 2;
    } else if (format == 1) {
        if (loca.size() < std::size_t{glyph_id} * 4 + 8) return std::nullopt;
        start = *loca.u32(std::size_t{glyph_id} * 4);
        end = *loca.u32(std::size_t{glyph_id} * 4 + 4);
    } else {
        return std::nullopt;
    }
    // An empty record is a glyph without outline (a space); as a component it adds nothing.
    if (end == start && end <= glyf_t->size()) return GlyphContours{};
    if (end < start || end > glyf_t->size() || end - start < 10) return std::nullopt;
    const Bytes glyph = glyf_t->subspan(start, end - start);

    chain.push_back(glyph_id);
    ChainGuard guard{chain};
    const std::int16_t contours = *TableReader(glyph).i16(0);
    if (contours < 0) return read_glyf_composite(glyph, dir, depth, chain, budget);
    if (contours == 0) return GlyphContours{};
    return read_simple(TableReader(glyph), static_cast<std::size_t>(contours));
}

}  // namespace

std::optional<GlyphContours> read_glyf_composite(Bytes glyph, const SfntTableDirectory& dir, std::uint32_t depth,
                                                 std::vector<std::uint16_t>& chain, GlyfReadBudget& budget) {
    const TableReader g(glyph);
    GlyphContours result;
    std::size_t points = 0;
    std::size_t at = 10;
    std::uint16_t flags = 0;
    do {
        auto f = g.u16(at);
        auto index = g.u16(at + 2);
        if (!f || !index) return std::nullopt;
        flags = *f;
        at += 4;
        std::int32_t arg1 = 0, arg2 = 0;
        const bool xy = flags & kArgsXY;
        if (flags & kArgWords) {
            auto a = g.u16(at), b = g.u16(at + 2);
            if (!a || !b) return std::nullopt;
            arg1 = xy ? std::int32_t{static_cast<std::int16_t>(*a)} : std::int32_t{*a};
            arg2 = xy ? std::int32_t{static_cast<std::int16_t>(*b)} : std::int32_t{*b};
            at += 4;
        } else {
            auto a = g.u8(at), b = g.u8(at + 1);
            if (!a || !b) return std::nullopt;
            arg1 = xy ? std::int32_t{static_cast<std::int8_t>(*a)} : std::int32_t{*a};
            arg2 = xy ? std::int32_t{static_cast<std::int8_t>(*b)} : std::int32_t{*b};
            at += 2;
        }
        float a = 1, b = 0, c = 0, d = 1;
        if (flags & kTwoByTwo) {
            auto v0 = g.f2dot14(at), v1 = g.f2dot14(at + 2), v2 = g.f2dot14(at + 4), v3 = g.f2dot14(at + 6);
            if (!v0 || !v1 || !v2 || !v3) return std::nullopt;
            a = *v0, b = *v1, c = *v2, d = *v3;
            at += 8;
        } else if (flags & kXYScale) {
            auto v0 = g.f2dot14(at), v1 = g.f2dot14(at + 2);
            if (!v0 || !v1) return std::nullopt;
            a = *v0, d = *v1;
            at += 4;
        } else if (flags & kHaveScale) {
            auto v = g.f2dot14(at);
            if (!v) return std::nullopt;
            a = d = *v;
            at += 2;
        }
        auto component = read_glyph(dir, *index, depth + 1, chain, budget);
        if (!component) return std::nullopt;
        for (auto& contour : *component)
            for (auto& p : contour) {
                const float x = p.x, y = p.y;
                p.x = a * x + c * y;
                p.y = b * x + d * y;
            }
        float dx = 0, dy = 0;
        if (xy) {
            dx = static_cast<float>(arg1);
            dy = static_cast<float>(arg2);
            const bool scaled = flags & kScaledOffset, unscaled = flags & kUnscaledOffset;
            if (scaled && unscaled) return std::nullopt;
            if (scaled) {
                const float ox = dx, oy = dy;
                dx = a * ox + c * oy;
                dy = b * ox + d * oy;
            }
        } else {
            // Point matching: a point of the composite so far against one of the component.
            const GlyphContourPoint* parent = nullptr;
            const GlyphContourPoint* child = nullptr;
            std::size_t k = 0;
            for (const auto& contour : result)
                for (const auto& p : contour)
                    if (k++ == static_cast<std::size_t>(arg1)) parent = &p;
            k = 0;
            for (const auto& contour : *component)
                for (const auto& p : contour)
                    if (k++ == static_cast<std::size_t>(arg2)) child = &p;
            if (!parent || !child) return std::nullopt;
            dx = parent->x - child->x;
            dy = parent->y - child->y;
        }
        if (flags & kRoundXY) {
            dx = static_cast<float>(round_half_away(dx));
            dy = static_cast<float>(round_half_away(dy));
        }
        for (auto& contour : *component) {
            for (auto& p : contour) {
                p.x += dx;
                p.y += dy;
            }
            points += contour.size();
            result.push_back(std::move(contour));
        }
        if (points > kMaxOutlinePoints) return std::nullopt;
    } while (flags & kMoreComponents);
    if (flags & kHaveInstructions) {
        auto length = g.u16(at);
        if (!length || !g.has(at + 2, *length)) return std::nullopt;
    }
    return result;
}

}  // namespace qm::fonts
