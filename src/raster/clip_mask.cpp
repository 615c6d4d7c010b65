#include "raster/clip_mask.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "base/numeric.h"
#include "base/panic.h"
#include "raster/coverage.h"
#include "raster/paint.h"

namespace qm::raster {

namespace {

// How far a corner may lie from a pixel edge and still count as on it: the coverage of the sliver
// it adds or leaves out, even at a corner where two slivers meet, rounds away (1/2048 + 1/2048 of
// a pixel is below the half of 1/255 that would change a byte).
constexpr float kPixelEdgeTolerance = 1.0f / 2048;

bool on_pixel_edge(float v) { return std::fabs(v - std::round(v)) <= kPixelEdgeTolerance; }

std::uint32_t edge_within(float v, std::uint32_t limit) {
    return saturating_cast<std::uint32_t>(std::clamp<double>(v, 0.0, static_cast<double>(limit)));
}

PixelBounds normalised(const PixelBounds& box) { return box.empty() ? PixelBounds{} : box; }

struct FloatRect {
    float x0, y0, x1, y1;
};

// The four corners of a path that is one quadrilateral, finite, in the order drawn.
std::optional<std::array<std::array<float, 2>, 4>> quad_corners(std::span<const Polyline> path) {
    if (path.size() != 1) return std::nullopt;
    std::span<const std::array<float, 2>> points = path.front().points;
    // A closed polyline repeats its first point at the end.
    if (points.size() == 5 && points[4] == points[0]) points = points.first(4);
    if (points.size() != 4) return std::nullopt;
    std::array<std::array<float, 2>, 4> corners;
    for (std::size_t i = 0; i < 4; ++i) {
        if (!std::isfinite(points[i][0]) || !std::isfinite(points[i][1])) return std::nullopt;
        corners[i] = points[i];
    }
    return corners;
}

// The rectangle the corners make when its sides turn between vertical and horizontal at every corner.
std::optional<FloatRect> axis_aligned(const std::array<std::array<float, 2>, 4>& corners) {
    const bool first_vertical = corners[0][0] == corners[1][0];
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& a = corners[i];
        const auto& b = corners[(i + 1) % 4];
        const bool vertical = (i % 2 == 0) == first_vertical;
        if (vertical ? a[0] != b[0] : a[1] != b[1]) return std::nullopt;
    }
    FloatRect r{corners[0][0], corners[0][1], corners[0][0], corners[0][1]};
    for (const auto& [x, y] : corners) {
        r.x0 = std::min(r.x0, x), r.y0 = std::min(r.y0, y), r.x1 = std::max(r.x1, x), r.y1 = std::max(r.y1, y);
    }
    return r;
}

// Builds a clip's rows stretch by stretch: a stretch whose row equals the one before continues
// it; a row already made under the same key is kept once.
class RowBuilder {
public:
    explicit RowBuilder(ClipMask& out) : out_(out), width_(out.box.x1 - out.box.x0) {}

    // Rows [y, end) of the box, all the row made by `make` (width bytes) unless `key` made one.
    template <typename Make>
    void add(std::uint32_t y, std::uint32_t end, std::uint64_t key, Make&& make) {
        if (end <= y) return;
        if (last_key_ && *last_key_ == key) return;
        last_key_ = key;
        auto [found, fresh] = made_.try_emplace(key, static_cast<std::uint32_t>(out_.bytes.size() / width_));
        if (fresh) {
            out_.bytes.resize(out_.bytes.size() + width_);
            make(out_.bytes.data() + out_.bytes.size() - width_);
        }
        out_.runs.push_back({y, found->second});
    }

private:
    ClipMask& out_;
    std::size_t width_;
    std::optional<std::uint64_t> last_key_;
    std::unordered_map<std::uint64_t, std::uint32_t> made_;
};

// The row a clip has at y (a row of its box) and where the stretch of rows equal to it ends;
// rows of a clip without stretches are numbered by their place, each its own stretch.
struct Stretch {
    std::uint32_t row, end;
};
Stretch stretch_at(const ClipMask& clip, std::uint32_t y) {
    if (clip.runs.empty()) return {y - clip.box.y0, y + 1};
    const auto after = std::upper_bound(clip.runs.begin(), clip.runs.end(), y,
                                        [](std::uint32_t at, const ClipRowRun& run) { return at < run.y; });
    return {std::prev(after)->row, after == clip.runs.end() ? clip.box.y1 : after->y};
}

// `inner` (within the box of `outer`, which has bytes) multiplied into `outer`: each byte
// div255(outer x inner), a solid inner keeping outer's bytes. Each pair of rows is multiplied
// once, however many rows have it.
std::shared_ptr<const ClipMask> multiplied(const ClipMask& outer, ClipMask inner) {
    auto out = std::make_shared<ClipMask>();
    out->width = inner.width;
    out->height = inner.height;
    out->box = inner.box;
    if (out->box.empty()) return out;
    const std::uint32_t width = out->box.x1 - out->box.x0, from = out->box.x0 - outer.box.x0;
    RowBuilder rows(*out);
    for (std::uint32_t y = out->box.y0; y < out->box.y1;) {
        const Stretch a = stretch_at(outer, y);
        const Stretch b = inner.solid() ? Stretch{0, out->box.y1} : stretch_at(inner, y);
        const std::uint32_t end = std::min({a.end, b.end, out->box.y1});
        rows.add(y, end, std::uint64_t{a.row} << 32 | b.row, [&](std::uint8_t* to) {
            const std::uint8_t* outer_row = outer.row(y) + from;
            if (inner.solid()) {
                std::copy_n(outer_row, width, to);
                return;
            }
            const std::uint8_t* inner_row = inner.row(y);
            for (std::uint32_t x = 0; x < width; ++x)
                to[x] = static_cast<std::uint8_t>(div255(std::uint32_t{outer_row[x]} * inner_row[x]));
        });
        y = end;
    }
    return out;
}

// The coverage of an axis-aligned rectangle within `visible`: the rows wholly inside it all have
// the same bytes, so that row is rasterised once, and every other row of its box on its own. The
// box is the one the coverage of the whole rectangle has: its bounds widened by a pixel.
ClipMask rectangle_coverage(std::span<const Polyline> path, const FloatRect& rect, FillRule rule, std::uint32_t width,
                            std::uint32_t height, const PixelBounds& visible) {
    const PixelBounds frame{edge_within(std::floor(rect.x0) - 1, width), edge_within(std::floor(rect.y0) - 1, height),
                            edge_within(std::ceil(rect.x1) + 1, width), edge_within(std::ceil(rect.y1) + 1, height)};
    ClipMask out{width, height, normalised(intersect_bounds(frame, visible)), {}, {}};
    if (out.box.empty()) return out;
    const std::uint32_t row_width = out.box.x1 - out.box.x0;
    const auto rasterised = [&](std::uint32_t y) {
        return [&, y](std::uint8_t* to) {
            const auto row = rasterize_coverage(path, rule, width, height, true, {out.box.x0, y, out.box.x1, y + 1});
            QM_VERIFY(row && row->x == out.box.x0 && row->width == row_width);
            std::copy_n(row->coverage.data(), row_width, to);
        };
    };
    // Rows [inside, outside) lie wholly within the rectangle: y >= y0 and y + 1 <= y1.
    const std::uint32_t inside = std::clamp(edge_within(std::ceil(rect.y0), height), out.box.y0, out.box.y1);
    const std::uint32_t outside = std::clamp(edge_within(std::floor(rect.y1), height), inside, out.box.y1);
    RowBuilder rows(out);
    std::uint64_t key = 0;
    for (std::uint32_t y = out.box.y0; y < inside; ++y) rows.add(y, y + 1, key++, rasterised(y));
    rows.add(inside, outside, key++, rasterised(inside));
    for (std::uint32_t y = outside; y < out.box.y1; ++y) rows.add(y, y + 1, key++, rasterised(y));
    return out;
}

}  // namespace

std::optional<PixelBounds> pixel_aligned_rect(std::span<const Polyline> path, std::uint32_t width,
                                              std::uint32_t height) {
    auto corners = quad_corners(path);
    if (!corners) return std::nullopt;
    for (auto& [x, y] : *corners) {
        if (!on_pixel_edge(x) || !on_pixel_edge(y)) return std::nullopt;
        x = std::round(x), y = std::round(y);
    }
    const std::optional<FloatRect> rect = axis_aligned(*corners);
    if (!rect) return std::nullopt;
    return normalised(PixelBounds{edge_within(rect->x0, width), edge_within(rect->y0, height),
                                  edge_within(rect->x1, width), edge_within(rect->y1, height)});
}

std::shared_ptr<const ClipMask> intersect_clip(const std::shared_ptr<const ClipMask>& clip,
                                               std::span<const Polyline> path, FillRule rule, std::uint32_t width,
                                               std::uint32_t height) {
    const PixelBounds visible = clip ? clip->box : PixelBounds{0, 0, width, height};
    const bool outer_bytes = clip && !clip->solid();
    if (const std::optional<PixelBounds> rect = pixel_aligned_rect(path, width, height)) {
        ClipMask inner{width, height, normalised(intersect_bounds(*rect, visible)), {}, {}};
        if (clip && inner.box == clip->box) return clip;
        // Multiplying by 255 keeps every byte: only the box shrinks.
        return outer_bytes ? multiplied(*clip, std::move(inner)) : std::make_shared<const ClipMask>(std::move(inner));
    }
    ClipMask inner{width, height, {}, {}, {}};
    const auto corners = quad_corners(path);
    const std::optional<FloatRect> rect = corners ? axis_aligned(*corners) : std::nullopt;
    // A rectangle taller than a band of rows is kept row by row; a smaller one costs little whole.
    if (rect && static_cast<double>(rect->y1) - rect->y0 > kCoverageBandRows) {
        inner = rectangle_coverage(path, *rect, rule, width, height, visible);
    } else if (std::optional<CoverageMask> coverage = rasterize_coverage(path, rule, width, height, true, visible)) {
        // Outside the path's box, and outside the clip before it, nothing is visible.
        inner.box = PixelBounds{coverage->x, coverage->y, coverage->x + coverage->width, coverage->y + coverage->height};
        inner.bytes = std::move(coverage->coverage);
    }
    return outer_bytes ? multiplied(*clip, std::move(inner)) : std::make_shared<const ClipMask>(std::move(inner));
}

}  // namespace qm::raster
