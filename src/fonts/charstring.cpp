#include "fonts/charstring.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "base/numeric.h"

namespace qm::fonts {

GlyphBounds glyph_bounds_from_box(const ControlBox& box) {
    if (!box.has_box) return {};
    const float values[4] = {box.x_min, box.y_min, box.x_max, box.y_max};
    std::int16_t out[4];
    for (int i = 0; i < 4; ++i) {
        const float v = values[i];
        if (std::isnan(v) || v < -32768.0f || v > 32767.0f) return {};
        out[i] = saturating_cast<std::int16_t>(std::trunc(v));
    }
    return {true, out[0], out[1], out[2], out[3]};
}

namespace {

using Status = CharstringStatus;

// Outline target of the font-unit instance: segments appended as they come.
struct SegmentTarget {
    std::vector<GlyphOutlineSegment>& out;
    void move_to(float x, float y) { out.push_back(GlyphOutlineSegment::move_to(x, y)); }
    void line_to(float x, float y) { out.push_back(GlyphOutlineSegment::line_to(x, y)); }
    void curve_to(float x1, float y1, float x2, float y2, float x, float y) {
        out.push_back(GlyphOutlineSegment::curve_to(x1, y1, x2, y2, x, y));
    }
    void close() { out.push_back(GlyphOutlineSegment::close()); }
};

// Outline target of the scaled instance: points mapped by the sink; non-finite segments dropped.
struct ScaledTarget {
    GlyphPathSink& sink;
    float mx(float x) const { return sink.scale * x + sink.offset_x; }
    float my(float y) const { return sink.scale * y + sink.offset_y; }
    void move_to(float x, float y) {
        const float px = mx(x), py = my(y);
        if (!std::isfinite(px) || !std::isfinite(py)) return;
        sink.segments.push_back(GlyphOutlineSegment::move_to(px, py));
        sink.has_current = sink.has_start = true;
        sink.current_x = sink.start_x = px;
        sink.current_y = sink.start_y = py;
    }
    void line_to(float x, float y) {
        const float px = mx(x), py = my(y);
        if (!sink.has_current || !std::isfinite(px) || !std::isfinite(py)) return;
        sink.segments.push_back(GlyphOutlineSegment::line_to(px, py));
        sink.current_x = px;
        sink.current_y = py;
    }
    void curve_to(float x1, float y1, float x2, float y2, float x, float y) {
        const float p[6] = {mx(x1), my(y1), mx(x2), my(y2), mx(x), my(y)};
        if (!sink.has_current) return;
        for (float v : p)
            if (!std::isfinite(v)) return;
        sink.segments.push_back(GlyphOutlineSegment::curve_to(p[0], p[1], p[2], p[3], p[4], p[5]));
        sink.current_x = p[4];
        sink.current_y = p[5];
    }
    void close() {
        if (!sink.has_current || !sink.has_start) return;
        sink.segments.push_back(GlyphOutlineSegment::close());
        sink.current_x = sink.start_x;
        sink.current_y = sink.start_y;
    }
};

// Target of a run for the width alone: draws nothing, and the run stops once the width is seen.
struct WidthTarget {
    void move_to(float, float) {}
    void line_to(float, float) {}
    void curve_to(float, float, float, float, float, float) {}
    void close() {}
};

std::optional<std::int64_t> integral(float v) {
    if (!std::isfinite(v) || v != std::trunc(v) || std::fabs(v) > 2147483648.0f) return std::nullopt;
    return saturating_cast<std::int64_t>(v);
}

std::int64_t subr_bias(std::size_t count) {
    if (count < 1240) return 107;
    if (count < 33900) return 1131;
    return 32768;
}

template <typename Target>
class Interpreter {
public:
    Interpreter(CharstringState& st, Target& target) : st_(st), target_(target) {}

    Status run(Bytes cs, std::uint32_t depth) {
        if (depth > kMaxCharstringDepth) return Status::Error;
        std::size_t pos = 0;
        const std::size_t limit = st_.is_cff2 ? kCff2StackLimit : kCffStackLimit;
        while (pos < cs.size()) {
            // In the glyph's own charstring only: an accented glyph runs its base and accent
            // after its width is taken.
            if constexpr (std::is_same_v<Target, WidthTarget>) {
                if (depth == 0 && st_.width_seen) return Status::Stopped;
            }
            if (st_.tokens_left == 0) return Status::Error;
            --st_.tokens_left;
            const std::uint8_t b = cs[pos];
            if (b >= 32 || b == 28) {
                float value = 0;
                if (b <= 246 && b != 28) {
                    value = static_cast<float>(int{b} - 139);
                    pos += 1;
                } else if (b <= 250 && b != 28) {
                    if (pos + 1 >= cs.size()) return Status::Error;
                    value = static_cast<float>((b - 247) * 256 + cs[pos + 1] + 108);
                    pos += 2;
                } else if (b <= 254 && b != 28) {
                    if (pos + 1 >= cs.size()) return Status::Error;
                    value = static_cast<float>(-(b - 251) * 256 - cs[pos + 1] - 108);
                    pos += 2;
                } else if (b == 28) {
                    if (pos + 2 >= cs.size()) return Status::Error;
                    value = static_cast<float>(static_cast<std::int16_t>((cs[pos + 1] << 8) | cs[pos + 2]));
                    pos += 3;
                } else {
                    if (pos + 4 >= cs.size()) return Status::Error;
                    const auto raw = static_cast<std::int32_t>((std::uint32_t{cs[pos + 1]} << 24) |
                                                               (std::uint32_t{cs[pos + 2]} << 16) |
                                                               (std::uint32_t{cs[pos + 3]} << 8) | cs[pos + 4]);
                    value = static_cast<float>(static_cast<double>(raw) / 65536.0);
                    pos += 5;
                }
                if (st_.stack.size() >= limit) return Status::Error;
                st_.stack.push_back(value);
                continue;
            }
            std::uint16_t op = b;
            pos += 1;
            if (b == 12) {
                if (pos >= cs.size()) return Status::Error;
                op = static_cast<std::uint16_t>(0x0C00 | cs[pos]);
                pos += 1;
            }
            const bool last = pos == cs.size();
            switch (op) {
                case 1: case 3: case 18: case 23:
                    if (!stems()) return Status::Error;
                    break;
                case 19: case 20: {
                    if (!stems()) return Status::Error;
                    const std::size_t mask = (std::size_t{st_.stem_count} + 7) / 8;
                    if (mask > cs.size() - pos) return Status::Error;
                    pos += mask;
                    break;
                }
                case 21:
                    take_width(3);
                    if (n() != 2) return Status::Error;
                    move(st_.stack[0], st_.stack[1]);
                    break;
                case 22:
                    take_width(2);
                    if (n() != 1) return Status::Error;
                    move(st_.stack[0], 0);
                    break;
                case 4:
                    take_width(2);
                    if (n() != 1) return Status::Error;
                    move(0, st_.stack[0]);
                    break;
                case 5:
                    if (!st_.moveto_seen || n() % 2 != 0) return Status::Error;
                    for (std::size_t i = 0; i < n(); i += 2) line(st_.stack[i], st_.stack[i + 1]);
                    break;
                case 6: case 7: {
                    if (!st_.moveto_seen || n() < 1) return Status::Error;
                    bool horizontal = op == 6;
                    for (std::size_t i = 0; i < n(); ++i, horizontal = !horizontal)
                        horizontal ? line(st_.stack[i], 0) : line(0, st_.stack[i]);
                    break;
                }
                case 8:
                    if (!st_.moveto_seen || n() % 6 != 0) return Status::Error;
                    for (std::size_t i = 0; i < n(); i += 6) curve6(i);
                    break;
                case 24:
                    if (!st_.moveto_seen || n() < 8 || n() % 6 != 2) return Status::Error;
                    for (std::size_t i = 0; i + 2 < n(); i += 6) curve6(i);
                    line(st_.stack[n() - 2], st_.stack[n() - 1]);
                    break;
                case 25:
                    if (!st_.moveto_seen || n() < 8 || n() % 2 != 0) return Status::Error;
                    for (std::size_t i = 0; i + 6 < n(); i += 2) line(st_.stack[i], st_.stack[i + 1]);
                    curve6(n() - 6);
                    break;
                case 26: case 27:
                    if (!st_.moveto_seen || !vv_hh(op == 26)) return Status::Error;
                    break;
                case 30: case 31:
                    if (!st_.moveto_seen || !vh_hv(op == 31)) return Status::Error;
                    break;
                case 0x0C22: case 0x0C23: case 0x0C24: case 0x0C25:
                    if (!st_.moveto_seen || !flex(op)) return Status::Error;
                    break;
                case 10: case 29: {
                    const Status s = call(op == 29, depth);
                    if (s == Status::Error) return Status::Error;
                    if (s == Status::Endchar) return last ? Status::Endchar : Status::Error;
                    continue;  // the subroutine's operands stay for the caller
                }
                case 11:
                    if (st_.is_cff2) return Status::Error;
                    return Status::Ended;
                case 14: {
                    if (st_.is_cff2) return Status::Error;
                    const Status s = endchar(depth);
                    if (s == Status::Error) return Status::Error;
                    return last ? Status::Endchar : Status::Error;
                }
                case 15:
                    if (!vsindex()) return Status::Error;
                    break;
                case 16:
                    if (!blend()) return Status::Error;
                    continue;  // the blended values stay on the stack
                default:
                    return Status::Error;
            }
            st_.stack.clear();
        }
        return Status::Ended;
    }

    void close_open_contour() {
        if (!st_.no_open_contour) {
            target_.close();
            st_.no_open_contour = true;
        }
    }

private:
    std::size_t n() const { return st_.stack.size(); }

    // Drops a leading advance width when the operand count says one is there.
    void take_width(std::size_t count_with_width) {
        if (st_.is_cff2 || st_.width_seen || n() != count_with_width) return;
        pop_width();
    }

    void pop_width() {
        st_.width = st_.stack.front();
        st_.stack.erase(st_.stack.begin());
        st_.width_seen = true;
    }

    bool stems() {
        if (!st_.is_cff2 && !st_.width_seen && n() % 2 == 1) pop_width();
        if (n() % 2 != 0) return false;
        return !__builtin_add_overflow(st_.stem_count, static_cast<std::uint32_t>(n() / 2), &st_.stem_count);
    }

    void move(float dx, float dy) {
        if (st_.no_open_contour) st_.no_open_contour = false;
        else target_.close();
        st_.moveto_seen = true;
        st_.x += dx;
        st_.y += dy;
        st_.box.add(st_.x, st_.y);
        target_.move_to(st_.x, st_.y);
    }

    void line(float dx, float dy) {
        st_.x += dx;
        st_.y += dy;
        st_.box.add(st_.x, st_.y);
        target_.line_to(st_.x, st_.y);
    }

    void curve(float dx1, float dy1, float dx2, float dy2, float dx3, float dy3) {
        const float x1 = st_.x + dx1, y1 = st_.y + dy1;
        const float x2 = x1 + dx2, y2 = y1 + dy2;
        const float x3 = x2 + dx3, y3 = y2 + dy3;
        st_.box.add(x1, y1);
        st_.box.add(x2, y2);
        st_.box.add(x3, y3);
        st_.x = x3;
        st_.y = y3;
        target_.curve_to(x1, y1, x2, y2, x3, y3);
    }

    void curve6(std::size_t i) {
        const auto& s = st_.stack;
        curve(s[i], s[i + 1], s[i + 2], s[i + 3], s[i + 4], s[i + 5]);
    }

    // vvcurveto (vertical) and hhcurveto: an odd leading operand is the first curve's cross delta.
    bool vv_hh(bool vertical) {
        if (n() < 4) return false;
        const bool odd = n() % 2 == 1;
        if ((n() - (odd ? 1 : 0)) % 4 != 0) return false;
        const auto& s = st_.stack;
        std::size_t i = 0;
        float cross = 0;
        if (odd) cross = s[i++];
        for (; i + 4 <= n(); i += 4) {
            if (vertical) curve(cross, s[i], s[i + 1], s[i + 2], 0, s[i + 3]);
            else curve(s[i], cross, s[i + 1], s[i + 2], s[i + 3], 0);
            cross = 0;
        }
        return true;
    }

    // hvcurveto and vhcurveto: curves alternate their start tangent; a fifth operand of the
    // last group is the final curve's last delta.
    bool vh_hv(bool horizontal_first) {
        if (n() < 4 || (n() % 4 != 0 && n() % 4 != 1)) return false;
        const auto& s = st_.stack;
        bool horizontal = horizontal_first;
        const std::size_t groups = n() / 4;
        for (std::size_t g = 0; g < groups; ++g, horizontal = !horizontal) {
            const std::size_t i = 4 * g;
            const float extra = (g + 1 == groups && n() % 4 == 1) ? s[n() - 1] : 0;
            if (horizontal) curve(s[i], 0, s[i + 1], s[i + 2], extra, s[i + 3]);
            else curve(0, s[i], s[i + 1], s[i + 2], s[i + 3], extra);
        }
        return true;
    }

    bool flex(std::uint16_t op) {
        const auto& s = st_.stack;
        const float y0 = st_.y;
        switch (op) {
            case 0x0C22:  // hflex
                if (n() != 7) return false;
                curve(s[0], 0, s[1], s[2], s[3], 0);
                curve(s[4], 0, s[5], -s[2], s[6], 0);
                return true;
            case 0x0C23:  // flex
                if (n() != 13) return false;
                curve(s[0], s[1], s[2], s[3], s[4], s[5]);
                curve(s[6], s[7], s[8], s[9], s[10], s[11]);
                return true;
            case 0x0C24: {  // hflex1
                if (n() != 9) return false;
                curve(s[0], s[1], s[2], s[3], s[4], 0);
                const float y5 = st_.y + s[7];
                curve(s[5], 0, s[6], s[7], s[8], y0 - y5);
                return true;
            }
            default: {  // flex1
                if (n() != 11) return false;
                const float x0 = st_.x;
                float dx = 0, dy = 0;
                for (int k = 0; k < 10; k += 2) {
                    dx += s[k];
                    dy += s[k + 1];
                }
                curve(s[0], s[1], s[2], s[3], s[4], s[5]);
                const float x5 = st_.x + s[6] + s[8];
                const float y5 = st_.y + s[7] + s[9];
                if (std::fabs(dx) > std::fabs(dy)) curve(s[6], s[7], s[8], s[9], s[10], y0 - y5);
                else curve(s[6], s[7], s[8], s[9], x0 - x5, s[10]);
                return true;
            }
        }
    }

    Status call(bool global, std::uint32_t depth) {
        if (st_.stack.empty()) return Status::Error;
        const float number = st_.stack.back();
        st_.stack.pop_back();
        auto value = integral(number);
        if (!value) return Status::Error;
        const CffIndex* subrs = global ? st_.global_subrs : st_.local_subrs;
        if (!subrs) return Status::Error;
        const std::int64_t index = *value + subr_bias(subrs->objects.size());
        if (index < 0 || index >= static_cast<std::int64_t>(subrs->objects.size())) return Status::Error;
        return run(subrs->objects[static_cast<std::size_t>(index)], depth + 1);
    }

    std::optional<std::uint16_t> glyph_for_code(float code) const {
        auto c = integral(code);
        if (!c || *c < 0 || *c > 255 || !st_.font) return std::nullopt;
        const std::uint16_t sid = cff_standard_encoding_sid(static_cast<std::uint8_t>(*c));
        const auto& charset = st_.font->charset;
        for (std::size_t g = 0; g < charset.size() && g <= 0xFFFF; ++g)
            if (charset[g] == sid) return static_cast<std::uint16_t>(g);
        return std::nullopt;
    }

    Status endchar(std::uint32_t depth) {
        const std::size_t count = n();
        if (count == 0) {
        } else if (count == 1 && !st_.width_seen) {
            pop_width();
        } else if (count == 4 || (count == 5 && !st_.width_seen)) {
            if (count == 5) pop_width();
            return accented(depth);
        } else {
            return Status::Error;
        }
        st_.stack.clear();
        close_open_contour();
        return Status::Endchar;
    }

    // The accented-character form: base glyph, then the accent placed at (adx, ady).
    Status accented(std::uint32_t depth) {
        const float adx = st_.stack[0], ady = st_.stack[1];
        auto base = glyph_for_code(st_.stack[2]);
        auto accent = glyph_for_code(st_.stack[3]);
        if (!base || !accent) return Status::Error;
        const auto& glyphs = st_.font->charstrings.objects;
        if (*base >= glyphs.size() || *accent >= glyphs.size()) return Status::Error;
        st_.stack.clear();
        if (run(glyphs[*base], depth + 1) != Status::Endchar) return Status::Error;
        st_.stack.clear();
        st_.x = adx;
        st_.y = ady;
        st_.moveto_seen = false;
        st_.no_open_contour = true;
        if (run(glyphs[*accent], depth + 1) != Status::Endchar) return Status::Error;
        st_.stack.clear();
        return Status::Endchar;
    }

    bool vsindex() {
        if (!st_.is_cff2 || st_.vsindex_seen || st_.blend_seen || n() != 1 || !st_.variation_store) return false;
        auto index = integral(st_.stack[0]);
        if (!index || *index < 0) return false;
        auto scalars = cff2_region_scalars(*st_.variation_store, static_cast<std::uint32_t>(*index));
        if (!scalars) return false;
        st_.blend_scalars = std::move(*scalars);
        st_.vsindex_seen = true;
        return true;
    }

    bool blend() {
        if (!st_.is_cff2 || st_.stack.empty()) return false;
        st_.blend_seen = true;
        auto count = integral(st_.stack.back());
        st_.stack.pop_back();
        if (!count || *count < 0) return false;
        const std::size_t values = static_cast<std::size_t>(*count);
        const std::size_t k = st_.blend_scalars.size();
        const std::size_t needed = (k + 1) * values;
        if (values > n() || needed > n()) return false;
        const std::size_t first = n() - needed;
        for (std::size_t i = 0; i < values; ++i) {
            float v = st_.stack[first + i];
            for (std::size_t j = 0; j < k; ++j) v += st_.stack[first + values + i * k + j] * st_.blend_scalars[j];
            st_.stack[first + i] = v;
        }
        st_.stack.resize(first + values);
        return true;
    }

    CharstringState& st_;
    Target& target_;
};

template <typename Target>
GlyphBounds run_glyph(Target& target, const CffIndex& charstrings, const CffIndex& gsubrs,
                      const std::vector<std::optional<CffIndex>>& local_subrs,
                      const std::optional<std::vector<std::uint32_t>>& fdselect, const CffTable* font,
                      const Cff2VariationStore* store, std::uint16_t glyph_id, CffWidthRun* width_run = nullptr) {
    if (glyph_id >= charstrings.objects.size()) return {};
    std::uint32_t fd = 0;
    if (fdselect && glyph_id < fdselect->size()) fd = (*fdselect)[glyph_id];
    CharstringState st;
    st.stack.reserve(store ? 64 : kCffStackLimit);
    st.global_subrs = &gsubrs;
    st.font = font;
    st.variation_store = store;
    st.is_cff2 = store != nullptr;
    st.width_seen = st.is_cff2;
    if (fd < local_subrs.size() && local_subrs[fd]) st.local_subrs = &*local_subrs[fd];
    if (store) {
        auto scalars = cff2_region_scalars(*store, 0);
        if (!scalars) return {};
        st.blend_scalars = std::move(*scalars);
    }
    if (width_run != nullptr) st.tokens_left = std::min(st.tokens_left, width_run->tokens_left);
    Interpreter<Target> interp(st, target);
    const Status status = interp.run(charstrings.objects[glyph_id], 0);
    if (width_run != nullptr) width_run->tokens_left = st.tokens_left;
    if (st.is_cff2) {
        if (status == Status::Error) return {};
        interp.close_open_contour();
    } else if (status != Status::Endchar && status != Status::Stopped) {
        return {};
    }
    if (width_run != nullptr) width_run->width = st.width;
    return glyph_bounds_from_box(st.box);
}

template <typename Target>
CharstringStatus run_with(CharstringState& state, Target& target, Bytes charstring, std::uint32_t depth) {
    Interpreter<Target> interp(state, target);
    return interp.run(charstring, depth);
}

}  // namespace

CharstringStatus run_charstring(CharstringState& state, std::vector<GlyphOutlineSegment>& out, Bytes charstring,
                                std::uint32_t depth) {
    SegmentTarget target{out};
    return run_with(state, target, charstring, depth);
}

CharstringStatus run_charstring_scaled(CharstringState& state, GlyphPathSink& sink, Bytes charstring,
                                       std::uint32_t depth) {
    ScaledTarget target{sink};
    return run_with(state, target, charstring, depth);
}

GlyphBounds cff_glyph_outline(const CffTable& table, std::uint16_t glyph_id, std::vector<GlyphOutlineSegment>& out) {
    SegmentTarget target{out};
    return run_glyph(target, table.charstrings, table.global_subrs, table.local_subrs, table.fdselect, &table, nullptr,
                     glyph_id);
}

std::optional<float> cff_glyph_width_operand(const CffTable& table, std::uint16_t glyph_id, std::uint32_t& tokens_left) {
    WidthTarget target;
    CffWidthRun run{std::nullopt, tokens_left};
    (void)run_glyph(target, table.charstrings, table.global_subrs, table.local_subrs, table.fdselect, &table, nullptr,
                    glyph_id, &run);
    tokens_left = run.tokens_left;
    return run.width;
}

GlyphBounds cff2_glyph_outline(const Cff2Table& table, std::uint16_t glyph_id,
                               std::vector<GlyphOutlineSegment>& out) {
    SegmentTarget target{out};
    return run_glyph(target, table.charstrings, table.global_subrs, table.local_subrs, table.fdselect, nullptr,
                     &table.variation_store, glyph_id);
}

GlyphBounds cff_glyph_outline_scaled(const CffTable& table, std::uint16_t glyph_id, GlyphPathSink& sink) {
    ScaledTarget target{sink};
    return run_glyph(target, table.charstrings, table.global_subrs, table.local_subrs, table.fdselect, &table, nullptr,
                     glyph_id);
}

GlyphBounds cff2_glyph_outline_scaled(const Cff2Table& table, std::uint16_t glyph_id, GlyphPathSink& sink) {
    ScaledTarget target{sink};
    return run_glyph(target, table.charstrings, table.global_subrs, table.local_subrs, table.fdselect, nullptr,
                     &table.variation_store, glyph_id);
}

}  // namespace qm::fonts
