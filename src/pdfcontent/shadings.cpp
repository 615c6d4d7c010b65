#include "pdfcontent/shadings.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "base/packed_bits.h"
#include "pdfread/filters.h"
#include "pdfcontent/values.h"

namespace qm::pdfcontent {

using pdfread::PdfDictionary;
using pdfread::PdfDocument;
using pdfread::PdfObject;

namespace {

Err<std::string> shading_error(std::string message) { return make_err(std::move(message)); }

// Colours of a 1-input shading precomputed along its domain; the function runs once per entry.
inline constexpr std::size_t kShadingTableSize = 1024;
// Stitching bounds given stops of their own; the painter searches the stops for every pixel.
inline constexpr std::size_t kMaxShadingBounds = 256;

bool valid_bits(float bits, std::initializer_list<int> allowed) {
    return std::any_of(allowed.begin(), allowed.end(), [&](int b) { return bits == static_cast<float>(b); });
}

// Reads big-endian bit fields of any width up to 32 from the decoded mesh data.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> data) : data_(data) {}
    bool has(std::uint64_t bits) const { return position_ + bits <= std::uint64_t{data_.size()} * 8; }
    std::uint32_t read(std::uint32_t bits) {
        const std::uint32_t value = read_packed_bits(data_.data(), position_, bits);
        position_ += bits;
        return value;
    }
    void align() { position_ = (position_ + 7) / 8 * 8; }

private:
    std::span<const std::uint8_t> data_;
    std::uint64_t position_ = 0;
};

struct MeshFormat {
    std::uint32_t coordinate_bits = 0, component_bits = 0, flag_bits = 0;
    std::vector<float> decode;  // x, y, then one pair per colour value
    std::uint32_t values = 0;   // colour values per vertex

    std::uint64_t vertex_bits() const {
        return 2 * std::uint64_t{coordinate_bits} + std::uint64_t{values} * component_bits;
    }
    float scale(std::uint32_t raw, std::uint32_t bits, std::size_t pair) const {
        const double max = std::ldexp(1.0, static_cast<int>(bits)) - 1;
        return static_cast<float>(decode[2 * pair] + raw * (decode[2 * pair + 1] - decode[2 * pair]) / max);
    }
    // x, y and the colour values, appended to `out`.
    void read_vertex(BitReader& bits, std::vector<float>& out) const {
        out.push_back(scale(bits.read(coordinate_bits), coordinate_bits, 0));
        out.push_back(scale(bits.read(coordinate_bits), coordinate_bits, 1));
        for (std::uint32_t c = 0; c < values; ++c) out.push_back(scale(bits.read(component_bits), component_bits, 2 + c));
    }
};

Result<MeshFormat, std::string> mesh_format(const PdfDocument& doc, const PdfDictionary& dict, const PdfShading& s) {
    MeshFormat format;
    const auto coordinate = pdf_number_entry(doc, dict, "BitsPerCoordinate");
    const auto component = pdf_number_entry(doc, dict, "BitsPerComponent");
    if (!coordinate || !valid_bits(*coordinate, {1, 2, 4, 8, 12, 16, 24, 32}))
        return shading_error("mesh shading has an invalid BitsPerCoordinate");
    if (!component || !valid_bits(*component, {1, 2, 4, 8, 12, 16}))
        return shading_error("mesh shading has an invalid BitsPerComponent");
    format.coordinate_bits = saturating_cast<std::uint32_t>(*coordinate);
    format.component_bits = saturating_cast<std::uint32_t>(*component);
    if (s.type == 4 || s.type >= 6) {
        const auto flag = pdf_number_entry(doc, dict, "BitsPerFlag");
        if (!flag || !valid_bits(*flag, {2, 4, 8})) return shading_error("mesh shading has an invalid BitsPerFlag");
        format.flag_bits = saturating_cast<std::uint32_t>(*flag);
    }
    format.values = s.function ? 1 : component_count(s.space);
    auto decode = pdf_number_array_entry(doc, dict, "Decode");
    if (!decode || decode->size() < 4 + 2 * std::size_t{format.values})
        return shading_error("mesh shading needs a Decode array");
    decode->resize(4 + 2 * std::size_t{format.values});
    format.decode = std::move(*decode);
    return format;
}

// Boundary control points in the order a patch lists them, as indices 4i + j.
constexpr std::array<std::size_t, 12> kPatchBoundary = {0, 1, 2, 3, 7, 11, 15, 14, 13, 12, 8, 4};
constexpr std::array<std::size_t, 4> kPatchInterior = {5, 6, 10, 9};

// The inner control points that make a tensor patch of a Coons patch (ISO 32000-1 §8.7.4.5.8).
void coons_inner_points(ShadingPatch& patch) {
    const auto p = [&](std::size_t i, std::size_t j) { return patch.points[4 * i + j]; };
    const auto inner = [&](std::size_t i, std::size_t j, std::size_t ci, std::size_t cj) {
        // (i, j) next to the corner (ci, cj); the other indices mirror.
        const std::size_t oi = 3 - ci, oj = 3 - cj;
        std::array<float, 2> out{};
        for (int k = 0; k < 2; ++k) {
            out[k] = (-4 * p(ci, cj)[k] + 6 * (p(ci, j)[k] + p(i, cj)[k]) - 2 * (p(ci, oj)[k] + p(oi, cj)[k]) +
                      3 * (p(oi, j)[k] + p(i, oj)[k]) - p(oi, oj)[k]) /
                     9;
        }
        return out;
    };
    patch.points[5] = inner(1, 1, 0, 0);
    patch.points[6] = inner(1, 2, 0, 3);
    patch.points[10] = inner(2, 2, 3, 3);
    patch.points[9] = inner(2, 1, 3, 0);
}

Result<Unit, std::string> read_patches(BitReader& bits, const MeshFormat& format, PdfShading& s) {
    const bool tensor = s.type == 7;
    const std::uint64_t point_bits = 2 * std::uint64_t{format.coordinate_bits};
    const std::uint64_t color_bits = std::uint64_t{format.values} * format.component_bits;
    const auto read_point = [&]() {
        return std::array<float, 2>{format.scale(bits.read(format.coordinate_bits), format.coordinate_bits, 0),
                                    format.scale(bits.read(format.coordinate_bits), format.coordinate_bits, 1)};
    };
    const auto read_color = [&]() {
        std::vector<float> color(format.values);
        for (std::uint32_t c = 0; c < format.values; ++c)
            color[c] = format.scale(bits.read(format.component_bits), format.component_bits, 2 + c);
        return color;
    };
    while (bits.has(format.flag_bits)) {
        const std::uint32_t flag = bits.read(format.flag_bits);
        const bool shared = flag != 0 && !s.patches.empty() && flag <= 3;
        const std::uint64_t points = (tensor ? 16 : 12) - (shared ? 4 : 0);
        const std::uint64_t colors = shared ? 2 : 4;
        if (!bits.has(points * point_bits + colors * color_bits)) break;
        if (s.patches.size() >= kMaxShadingPatches) return shading_error("mesh shading has too many patches");
        ShadingPatch patch;
        std::size_t first_point = 0, first_color = 0;
        if (shared) {
            // The new patch starts on edge `flag` of the previous one, walking it forwards.
            const ShadingPatch& previous = s.patches.back();
            for (std::size_t k = 0; k < 4; ++k)
                patch.points[kPatchBoundary[k]] = previous.points[kPatchBoundary[(3 * flag + k) % 12]];
            patch.colors[0] = previous.colors[flag % 4];
            patch.colors[1] = previous.colors[(flag + 1) % 4];
            first_point = 4;
            first_color = 2;
        }
        for (std::size_t k = first_point; k < 12; ++k) patch.points[kPatchBoundary[k]] = read_point();
        if (tensor) {
            for (const std::size_t k : kPatchInterior) patch.points[k] = read_point();
        } else {
            coons_inner_points(patch);
        }
        for (std::size_t k = first_color; k < 4; ++k) patch.colors[k] = read_color();
        s.patches.push_back(std::move(patch));
        bits.align();
    }
    return Unit{};
}

Result<Unit, std::string> read_mesh(const PdfDocument& doc, const PdfObject& object, PdfShading& s,
                                    pdfread::PdfReadScope* scope) {
    const pdfread::PdfStream* stream = object.as_stream();
    if (!stream) return shading_error("mesh shadings must be streams");
    const MeshFormat format = TRY(mesh_format(doc, stream->dict, s));
    auto data = pdfread::pdf_decode_stream(*stream, scope);
    if (data.is_err()) return shading_error("mesh shading data cannot be decoded");
    BitReader bits(*data);
    // The parametric values of a mesh with a function span the Decode range of t.
    if (s.function) s.domain = {format.decode[4], format.decode[5]};
    ShadingMesh& mesh = s.triangles;
    mesh.values = format.values;
    const std::size_t stride = mesh.stride();
    const auto room = [&](std::uint64_t more) { return mesh.vertex_count() + more <= kMaxShadingVertices; };
    // Appends vertex i of the mesh again.
    const auto repeat = [&](std::size_t i) {
        for (std::size_t k = 0; k < stride; ++k) mesh.data.push_back(mesh.data[i * stride + k]);
    };
    if (s.type == 4) {
        // Free-form: flag 0 starts a triangle, 1 and 2 share an edge with the previous one.
        std::vector<float> pending;
        while (bits.has(format.flag_bits + format.vertex_bits())) {
            const std::uint32_t flag = bits.read(format.flag_bits);
            std::vector<float> vertex;
            format.read_vertex(bits, vertex);
            bits.align();
            const std::size_t n = mesh.vertex_count();
            if (flag == 0 || n < 3) {
                pending.insert(pending.end(), vertex.begin(), vertex.end());
                if (pending.size() == 3 * stride) {
                    if (!room(3)) return shading_error("mesh shading has too many vertices");
                    mesh.data.insert(mesh.data.end(), pending.begin(), pending.end());
                    pending.clear();
                }
                continue;
            }
            if (!pending.empty()) continue;  // an edge flag inside an unfinished triangle
            if (!room(3)) return shading_error("mesh shading has too many vertices");
            repeat(flag == 1 ? n - 2 : n - 3);
            repeat(n - 1);
            mesh.data.insert(mesh.data.end(), vertex.begin(), vertex.end());
        }
        return Unit{};
    }
    if (s.type >= 6) return read_patches(bits, format, s);
    // Lattice: rows of VerticesPerRow, each cell two triangles.
    const auto per_row = pdf_number_entry(doc, stream->dict, "VerticesPerRow");
    if (!per_row || !(*per_row >= 2) || *per_row > 1048576) return shading_error("lattice shading needs VerticesPerRow");
    const std::uint32_t columns = saturating_cast<std::uint32_t>(*per_row);
    std::vector<float> previous, row;
    const auto append = [&](const std::vector<float>& from, std::size_t i) {
        mesh.data.insert(mesh.data.end(), from.begin() + static_cast<std::ptrdiff_t>(i * stride),
                         from.begin() + static_cast<std::ptrdiff_t>((i + 1) * stride));
    };
    while (bits.has(format.vertex_bits())) {
        format.read_vertex(bits, row);
        if (row.size() < columns * stride) continue;
        if (!previous.empty()) {
            if (!room(6 * std::uint64_t{columns - 1})) return shading_error("mesh shading has too many vertices");
            for (std::uint32_t i = 0; i + 1 < columns; ++i) {
                append(previous, i), append(previous, i + 1), append(row, i);
                append(previous, i + 1), append(row, i + 1), append(row, i);
            }
        }
        previous = std::move(row);
        row.clear();
    }
    return Unit{};
}

// The components of a colour value list (one parametric value when there is a function).
std::optional<canvas::Color> shading_color(const PdfShading& s, std::span<const float> values) {
    if (!s.function) return color_operands_to_rgb(s.space, values);
    std::array<float, kMaxFunctionOutputs> out{};
    evaluate_pdf_function_set(*s.function, values, out);
    return color_operands_to_rgb(s.space, std::span<const float>(out.data(), s.function->outputs()));
}

// The parameter s along the axis or between the circles; none where nothing is painted.
std::optional<float> axial_parameter(const PdfShading& s, float x, float y) {
    const double dx = s.coords[2] - s.coords[0], dy = s.coords[3] - s.coords[1];
    const double length = dx * dx + dy * dy;
    if (length == 0) return std::nullopt;
    return static_cast<float>(((x - s.coords[0]) * dx + (y - s.coords[1]) * dy) / length);
}

std::optional<float> radial_parameter(const PdfShading& s, float x, float y) {
    const auto& c = s.coords;
    const auto roots = raster::two_circle_roots(c[0], c[1], c[2], c[3], c[4], c[5], x, y);
    if (!roots) return std::nullopt;
    // The larger parameter is drawn last, so it is the one visible.
    for (const double t : *roots) {
        if (!std::isfinite(t) || c[2] + t * (c[5] - c[2]) < 0) continue;
        if ((t >= 0 || s.extend[0]) && (t <= 1 || s.extend[1])) return static_cast<float>(t);
    }
    return std::nullopt;
}

// The parameter clipped by the extension rules and mapped onto the domain.
std::optional<float> domain_value(const PdfShading& s, std::optional<float> parameter) {
    if (!parameter) return std::nullopt;
    float t = *parameter;
    if (t < 0) {
        if (!s.extend[0]) return std::nullopt;
        t = 0;
    } else if (t > 1) {
        if (!s.extend[1]) return std::nullopt;
        t = 1;
    }
    return s.domain[0] + t * (s.domain[1] - s.domain[0]);
}

struct ShadingColorTable {
    std::vector<std::optional<canvas::Color>> entries;
    std::array<float, 2> domain;

    explicit ShadingColorTable(const PdfShading& s) : entries(kShadingTableSize), domain(s.domain) {
        for (std::size_t i = 0; i < kShadingTableSize; ++i) {
            const float f = static_cast<float>(i) / (kShadingTableSize - 1);
            const float t = s.domain[0] + f * (s.domain[1] - s.domain[0]);
            entries[i] = shading_color(s, std::span<const float>(&t, 1));
        }
    }
    // `fraction` is the position within the domain, 0..1; neighbouring entries are blended.
    std::optional<canvas::Color> at(float fraction) const {
        const float position = std::clamp(fraction, 0.0f, 1.0f) * (kShadingTableSize - 1);
        const std::size_t i = std::min(saturating_cast<std::size_t>(position), kShadingTableSize - 2);
        const float f = position - static_cast<float>(i);
        const std::optional<canvas::Color>& a = entries[i];
        const std::optional<canvas::Color>& b = entries[i + 1];
        if (!a || !b) return f < 0.5f ? a : b;
        return canvas::Color{a->r + (b->r - a->r) * f, a->g + (b->g - a->g) * f, a->b + (b->b - a->b) * f};
    }
    // The colour of a value of the domain.
    std::optional<canvas::Color> at_value(float t) const {
        const float span = domain[1] - domain[0];
        return at(span == 0 ? 0.0f : (t - domain[0]) / span);
    }
};

// A function-based shading at a point of its domain; nothing outside the domain.
std::optional<canvas::Color> function_based_color(const PdfShading& s, float u, float v) {
    if (u < s.domain_2d[0] || u > s.domain_2d[1] || v < s.domain_2d[2] || v > s.domain_2d[3]) return std::nullopt;
    const std::array<float, 2> in{u, v};
    return shading_color(s, in);
}

// A function-based shading sampled on a lattice over its domain and blended between the
// nodes: the function runs a bounded number of times however many pixels it covers.
inline constexpr std::size_t kShadingLatticeNodes = 129;

struct ShadingColorLattice {
    std::vector<std::optional<canvas::Color>> nodes;
    std::array<float, 4> domain;

    explicit ShadingColorLattice(const PdfShading& s)
        : nodes(kShadingLatticeNodes * kShadingLatticeNodes), domain(s.domain_2d) {
        constexpr float kLast = kShadingLatticeNodes - 1;
        for (std::size_t j = 0; j < kShadingLatticeNodes; ++j)
            for (std::size_t i = 0; i < kShadingLatticeNodes; ++i) {
                const float u = domain[0] + static_cast<float>(i) / kLast * (domain[1] - domain[0]);
                const float v = domain[2] + static_cast<float>(j) / kLast * (domain[3] - domain[2]);
                const std::array<float, 2> in{u, v};
                nodes[j * kShadingLatticeNodes + i] = shading_color(s, in);
            }
    }

    std::optional<canvas::Color> at(float u, float v) const {
        if (u < domain[0] || u > domain[1] || v < domain[2] || v > domain[3]) return std::nullopt;
        constexpr float kLast = kShadingLatticeNodes - 1;
        const auto position = [&](float x, float lo, float hi) { return hi > lo ? (x - lo) / (hi - lo) * kLast : 0.0f; };
        const float fu = position(u, domain[0], domain[1]), fv = position(v, domain[2], domain[3]);
        const std::size_t i = std::min(saturating_cast<std::size_t>(fu), kShadingLatticeNodes - 2);
        const std::size_t j = std::min(saturating_cast<std::size_t>(fv), kShadingLatticeNodes - 2);
        const float a = fu - static_cast<float>(i), b = fv - static_cast<float>(j);
        const auto& c00 = nodes[j * kShadingLatticeNodes + i];
        const auto& c10 = nodes[j * kShadingLatticeNodes + i + 1];
        const auto& c01 = nodes[(j + 1) * kShadingLatticeNodes + i];
        const auto& c11 = nodes[(j + 1) * kShadingLatticeNodes + i + 1];
        if (!c00 || !c10 || !c01 || !c11)
            return nodes[(b < 0.5f ? j : j + 1) * kShadingLatticeNodes + (a < 0.5f ? i : i + 1)];
        const auto mix = [&](float p00, float p10, float p01, float p11) {
            return (1 - b) * ((1 - a) * p00 + a * p10) + b * ((1 - a) * p01 + a * p11);
        };
        return canvas::Color{mix(c00->r, c10->r, c01->r, c11->r), mix(c00->g, c10->g, c01->g, c11->g),
                             mix(c00->b, c10->b, c01->b, c11->b)};
    }
};

std::optional<float> parameter_at(const PdfShading& s, float x, float y) {
    return s.type == 2 ? axial_parameter(s, x, y) : radial_parameter(s, x, y);
}

void composite_color(std::uint8_t* px, const canvas::Color& c, float alpha, float coverage, canvas::BlendMode blend) {
    raster::composite_pixel(px, raster::RgbaF{c.r * alpha, c.g * alpha, c.b * alpha, alpha}, coverage, blend);
}

struct PaintBox {
    std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

PaintBox paint_box(const raster::Pixmap& target, const raster::CoverageMask* area) {
    if (!area) return {0, 0, target.width, target.height};
    return {std::min(area->x, target.width), std::min(area->y, target.height),
            std::min(area->x + area->width, target.width), std::min(area->y + area->height, target.height)};
}

// Coverage of the pixel by the area and the clip, 0..1.
float pixel_coverage(std::uint32_t x, std::uint32_t y, const raster::CoverageMask* area, const raster::ClipMask* clip) {
    float coverage = 1;
    if (area) coverage = area->coverage[std::size_t{y - area->y} * area->width + (x - area->x)] / 255.0f;
    if (clip) coverage *= clip->at(x, y) / 255.0f;
    return coverage;
}

// Paints the triangles with Gouraud colours, the parametric value of a mesh with a function
// looked up in `table`; `budget` counts down the pixel tests left.
void paint_triangles(raster::Pixmap& target, const PdfShading& s, const ShadingMesh& mesh, const ShadingColorTable* table,
                     const raster::RasterTransform& to_device, const PaintBox& box, const raster::CoverageMask* area,
                     const raster::ClipMask* clip, const ShadingPaintOptions& options, std::uint64_t& budget) {
    std::vector<float> mixed(mesh.values);
    for (std::size_t t = 0; t + 2 < mesh.vertex_count(); t += 3) {
        const std::span<const float> v[3] = {mesh.vertex(t), mesh.vertex(t + 1), mesh.vertex(t + 2)};
        std::array<std::array<float, 2>, 3> p;
        for (int i = 0; i < 3; ++i) p[i] = apply(to_device, v[i][0], v[i][1]);
        const double det = (double{p[1][0]} - p[0][0]) * (double{p[2][1]} - p[0][1]) -
                           (double{p[2][0]} - p[0][0]) * (double{p[1][1]} - p[0][1]);
        if (!std::isfinite(det) || std::fabs(det) < 1e-12) continue;
        const float min_x = std::min({p[0][0], p[1][0], p[2][0]}), max_x = std::max({p[0][0], p[1][0], p[2][0]});
        const float min_y = std::min({p[0][1], p[1][1], p[2][1]}), max_y = std::max({p[0][1], p[1][1], p[2][1]});
        const std::int64_t x0 = std::max<std::int64_t>(box.x0, saturating_cast<std::int64_t>(std::floor(min_x)));
        const std::int64_t x1 = std::min<std::int64_t>(box.x1, saturating_cast<std::int64_t>(std::ceil(max_x)));
        const std::int64_t y0 = std::max<std::int64_t>(box.y0, saturating_cast<std::int64_t>(std::floor(min_y)));
        const std::int64_t y1 = std::min<std::int64_t>(box.y1, saturating_cast<std::int64_t>(std::ceil(max_y)));
        if (x1 <= x0 || y1 <= y0) continue;
        const auto tests = static_cast<std::uint64_t>((x1 - x0) * (y1 - y0));
        if (tests > budget) {
            budget = 0;
            return;
        }
        budget -= tests;
        for (std::int64_t y = y0; y < y1; ++y) {
            for (std::int64_t x = x0; x < x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const double w1 = ((px - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (py - p[0][1])) / det;
                const double w2 = ((p[1][0] - p[0][0]) * (py - p[0][1]) - (px - p[0][0]) * (p[1][1] - p[0][1])) / det;
                const double w0 = 1 - w1 - w2;
                constexpr double kEdge = -1e-6;
                if (w0 < kEdge || w1 < kEdge || w2 < kEdge) continue;
                const auto ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
                const float coverage = pixel_coverage(ux, uy, area, clip);
                if (coverage <= 0) continue;
                for (std::size_t c = 0; c < mesh.values; ++c)
                    mixed[c] = static_cast<float>(w0 * v[0][2 + c] + w1 * v[1][2 + c] + w2 * v[2][2 + c]);
                const std::optional<canvas::Color> color =
                    table ? table->at_value(mixed[0]) : shading_color(s, mixed);
                if (!color) continue;
                composite_color(&target.bytes[(std::size_t{uy} * target.width + ux) * 4], *color, options.opacity,
                                coverage, options.blend);
            }
        }
    }
}

// Bernstein weights of a cubic at t.
std::array<double, 4> cubic_weights(double t) {
    const double r = 1 - t;
    return {r * r * r, 3 * t * r * r, 3 * t * t * r, t * t * t};
}

// Device pixels per side of the triangles a patch is cut into, at most.
inline constexpr float kPatchStepPixels = 4;
inline constexpr std::uint32_t kMaxPatchSteps = 32;

// The patch cut into a grid of triangles, finer for patches that cover more pixels.
void tessellate_patch(const ShadingPatch& patch, const raster::RasterTransform& to_device, ShadingMesh& out) {
    float min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
    for (const auto& p : patch.points) {
        const auto [x, y] = apply(to_device, p[0], p[1]);
        min_x = std::min(min_x, x), max_x = std::max(max_x, x);
        min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    }
    const float extent = std::max(max_x - min_x, max_y - min_y);
    if (!std::isfinite(extent)) return;
    const std::uint32_t steps =
        std::clamp<std::uint32_t>(saturating_cast<std::uint32_t>(std::ceil(extent / kPatchStepPixels)), 1, kMaxPatchSteps);
    ShadingMesh grid;
    grid.values = out.values;
    for (std::uint32_t a = 0; a <= steps; ++a) {
        const double u = static_cast<double>(a) / steps;
        const std::array<double, 4> bu = cubic_weights(u);
        for (std::uint32_t b = 0; b <= steps; ++b) {
            const double v = static_cast<double>(b) / steps;
            const std::array<double, 4> bv = cubic_weights(v);
            double x = 0, y = 0;
            for (std::size_t i = 0; i < 4; ++i)
                for (std::size_t j = 0; j < 4; ++j) {
                    x += bu[i] * bv[j] * patch.points[4 * i + j][0];
                    y += bu[i] * bv[j] * patch.points[4 * i + j][1];
                }
            grid.data.push_back(static_cast<float>(x));
            grid.data.push_back(static_cast<float>(y));
            for (std::size_t c = 0; c < out.values; ++c)
                grid.data.push_back(static_cast<float>(
                    (1 - u) * (1 - v) * patch.colors[0][c] + (1 - u) * v * patch.colors[1][c] +
                    u * v * patch.colors[2][c] + u * (1 - v) * patch.colors[3][c]));
        }
    }
    const auto append = [&](std::uint32_t a, std::uint32_t b) {
        const std::span<const float> vertex = grid.vertex(std::size_t{a} * (steps + 1) + b);
        out.data.insert(out.data.end(), vertex.begin(), vertex.end());
    };
    for (std::uint32_t a = 0; a < steps; ++a)
        for (std::uint32_t b = 0; b < steps; ++b) {
            append(a, b), append(a, b + 1), append(a + 1, b);
            append(a, b + 1), append(a + 1, b + 1), append(a + 1, b);
        }
}

}  // namespace

Result<PdfShading, std::string> parse_pdf_shading(const PdfDocument& doc, const PdfObject& object,
                                                 pdfread::PdfReadScope* scope) {
    const PdfObject* value = pdf_resolved(doc, object);
    const PdfDictionary* dict = value ? value->dictionary_or_stream_dictionary() : nullptr;
    if (!dict) return shading_error("a shading must be a dictionary or a stream");
    PdfShading s;
    const auto type = pdf_number_entry(doc, *dict, "ShadingType");
    if (!type || !valid_bits(*type, {1, 2, 3, 4, 5, 6, 7})) return shading_error("unsupported ShadingType");
    s.type = saturating_cast<std::uint32_t>(*type);
    const PdfObject* cs = pdfread::dictionary_get(*dict, "ColorSpace");
    if (!cs) return shading_error("a shading needs a ColorSpace");
    s.space = TRY(parse_pdf_color_space(doc, *cs, scope));
    // Indexed colours cannot be interpolated; meshes without a function interpolate indices.
    const bool indexed = std::holds_alternative<IndexedColorSpace>(s.space.kind);
    if (std::holds_alternative<PatternColorSpace>(s.space.kind) || (indexed && s.type <= 3))
        return shading_error("a shading cannot use this colour space");
    if (const auto background = pdf_number_array_entry(doc, *dict, "Background"))
        s.background = color_operands_to_rgb(s.space, *background);
    if (const auto bbox = pdf_number_array_entry(doc, *dict, "BBox"); bbox && bbox->size() >= 4)
        s.bbox = std::array<float, 4>{std::min((*bbox)[0], (*bbox)[2]), std::min((*bbox)[1], (*bbox)[3]),
                                      std::max((*bbox)[0], (*bbox)[2]), std::max((*bbox)[1], (*bbox)[3])};
    if (const PdfObject* function = pdfread::dictionary_get(*dict, "Function")) {
        s.function = TRY(parse_pdf_function_set(doc, *function, scope));
        if (s.function->outputs() < component_count(s.space))
            return shading_error("shading function gives too few components");
    } else if (s.type <= 3) {
        return shading_error("this shading needs a Function");
    }
    const std::uint32_t inputs = s.type == 1 ? 2 : 1;
    if (s.function && s.function->inputs() != inputs) return shading_error("shading function takes the wrong inputs");

    if (s.type == 1) {
        if (const auto domain = pdf_number_array_entry(doc, *dict, "Domain"); domain && domain->size() >= 4)
            s.domain_2d = {(*domain)[0], (*domain)[1], (*domain)[2], (*domain)[3]};
        if (const auto m = pdf_number_array_entry(doc, *dict, "Matrix"); m && m->size() >= 6)
            s.matrix = raster::RasterTransform{(*m)[0], (*m)[2], (*m)[1], (*m)[3], (*m)[4], (*m)[5]};
        if (!inverse(s.matrix)) return shading_error("shading Matrix is singular");
    } else if (s.type <= 3) {
        const std::size_t count = s.type == 2 ? 4 : 6;
        const auto coords = pdf_number_array_entry(doc, *dict, "Coords");
        if (!coords || coords->size() < count) return shading_error("shading needs its Coords");
        std::copy_n(coords->begin(), count, s.coords.begin());
        if (s.type == 3 && (s.coords[2] < 0 || s.coords[5] < 0)) return shading_error("radial shading has a negative radius");
        if (const auto domain = pdf_number_array_entry(doc, *dict, "Domain"); domain && domain->size() >= 2)
            s.domain = {(*domain)[0], (*domain)[1]};
        if (const PdfObject* extend = pdf_entry(doc, *dict, "Extend"); extend && extend->as_array()) {
            const pdfread::PdfArray& flags = *extend->as_array();
            for (std::size_t i = 0; i < 2 && i < flags.size(); ++i)
                s.extend[i] = flags[i].as_bool() && *flags[i].as_bool();
        }
    } else {
        TRY(read_mesh(doc, *value, s, scope));
    }
    return s;
}

std::optional<canvas::Color> pdf_shading_color_at(const PdfShading& s, float x, float y) {
    if (s.type == 1) {
        const std::optional<raster::RasterTransform> to_domain = inverse(s.matrix);
        if (!to_domain) return std::nullopt;
        const auto [u, v] = apply(*to_domain, x, y);
        return function_based_color(s, u, v);
    }
    if (s.type == 2 || s.type == 3) {
        const std::optional<float> t = domain_value(s, parameter_at(s, x, y));
        if (!t) return std::nullopt;
        return shading_color(s, std::span<const float>(&*t, 1));
    }
    return std::nullopt;
}

std::optional<std::array<float, 4>> pdf_shading_extent(const PdfShading& s) {
    std::optional<std::array<float, 4>> extent;
    const auto include = [&](float x, float y) {
        if (!extent) extent = std::array<float, 4>{x, y, x, y};
        auto& e = *extent;
        e = {std::min(e[0], x), std::min(e[1], y), std::max(e[2], x), std::max(e[3], y)};
    };
    const auto& c = s.coords;
    if (s.type == 1) {
        for (const float u : {s.domain_2d[0], s.domain_2d[1]}) {
            for (const float v : {s.domain_2d[2], s.domain_2d[3]}) {
                const auto [x, y] = apply(s.matrix, u, v);
                include(x, y);
            }
        }
    } else if (s.type == 3 && !s.extend[0] && !s.extend[1]) {
        include(c[0] - c[2], c[1] - c[2]), include(c[0] + c[2], c[1] + c[2]);
        include(c[3] - c[5], c[4] - c[5]), include(c[3] + c[5], c[4] + c[5]);
    } else if (s.type >= 4) {
        for (std::size_t i = 0; i < s.triangles.vertex_count(); ++i) {
            const std::span<const float> vertex = s.triangles.vertex(i);
            include(vertex[0], vertex[1]);
        }
        for (const ShadingPatch& patch : s.patches)
            for (const auto& [x, y] : patch.points) include(x, y);
        // A mesh without vertices paints nothing: an empty extent.
        if (!extent) extent = std::array<float, 4>{0, 0, 0, 0};
    }
    if (s.bbox) {
        const auto& b = *s.bbox;
        if (!extent) return b;
        auto& e = *extent;
        e = {std::max(e[0], b[0]), std::max(e[1], b[1]), std::min(e[2], b[2]), std::min(e[3], b[3])};
    }
    return extent;
}

std::vector<canvas::ShadingStop> pdf_shading_stops(const PdfShading& s, std::uint32_t count) {
    count = std::max<std::uint32_t>(count, 2);
    const float t0 = s.domain[0], t1 = s.domain[1];
    const auto stop_at = [&](float offset, float t) {
        const std::optional<canvas::Color> color = shading_color(s, std::span<const float>(&t, 1));
        return canvas::ShadingStop{offset, color.value_or(canvas::Color{}), color ? 1.0f : 0.0f};
    };
    // The bounds of stitching functions inside the domain: offset and value, by offset.
    std::vector<std::pair<float, float>> bounds;
    for (const PdfFunctionRef& function : s.function ? s.function->functions : std::vector<PdfFunctionRef>{}) {
        const auto* stitching = std::get_if<StitchingFunction>(&function->kind);
        for (const float bound : stitching ? stitching->bounds : std::vector<float>{}) {
            const float offset = (bound - t0) / (t1 - t0);
            if (offset > 0 && offset < 1 && bounds.size() < kMaxShadingBounds) bounds.emplace_back(offset, bound);
        }
    }
    std::sort(bounds.begin(), bounds.end());
    std::vector<canvas::ShadingStop> stops;
    stops.reserve(count + 2 * bounds.size());
    auto bound = bounds.begin();
    for (std::uint32_t i = 0; i < count; ++i) {
        const float offset = static_cast<float>(i) / static_cast<float>(count - 1);
        // A bound gets the values just either side of it at its one offset: where the pieces
        // do not meet (a repeated or reflected gradient) the colour jumps there, not across
        // the samples around it.
        for (; bound != bounds.end() && bound->first <= offset; ++bound) {
            stops.push_back(stop_at(bound->first, std::nextafter(bound->second, t0)));
            stops.push_back(stop_at(bound->first, std::nextafter(bound->second, t1)));
        }
        stops.push_back(stop_at(offset, t0 + offset * (t1 - t0)));
    }
    return stops;
}

void paint_pdf_shading(raster::Pixmap& target, const PdfShading& s, const raster::RasterTransform& shading_to_device,
                       const raster::CoverageMask* area, const raster::ClipMask* clip, const ShadingPaintOptions& options) {
    const std::optional<raster::RasterTransform> to_shading = inverse(shading_to_device);
    if (!to_shading || target.bytes.empty()) return;
    const PaintBox box = paint_box(target, area);
    const bool background = options.paint_background && s.background;
    if (s.type >= 4) {
        if (background) {
            for (std::uint32_t y = box.y0; y < box.y1; ++y)
                for (std::uint32_t x = box.x0; x < box.x1; ++x)
                    if (const float coverage = pixel_coverage(x, y, area, clip); coverage > 0)
                        composite_color(&target.bytes[(std::size_t{y} * target.width + x) * 4], *s.background,
                                        options.opacity, coverage, options.blend);
        }
        const std::optional<ShadingColorTable> table =
            s.function ? std::optional<ShadingColorTable>(ShadingColorTable(s)) : std::nullopt;
        const ShadingColorTable* lookup = table ? &*table : nullptr;
        std::uint64_t budget = kMaxShadingPixelTests;
        paint_triangles(target, s, s.triangles, lookup, shading_to_device, box, area, clip, options, budget);
        ShadingMesh cut;
        cut.values = s.triangles.values;
        for (const ShadingPatch& patch : s.patches) {
            if (budget == 0) break;
            cut.data.clear();
            tessellate_patch(patch, shading_to_device, cut);
            paint_triangles(target, s, cut, lookup, shading_to_device, box, area, clip, options, budget);
        }
        return;
    }
    const std::optional<ShadingColorTable> table =
        s.type == 1 ? std::nullopt : std::optional<ShadingColorTable>(ShadingColorTable(s));
    // A function-based shading runs its function at each pixel, sharp where the function jumps
    // (repeated stripes), while that costs no more than the lattice of the costliest program.
    const std::uint64_t pixels = std::uint64_t{box.x1 - box.x0} * (box.y1 - box.y0);
    const bool per_pixel = s.function && pixels * pdf_function_set_cost(*s.function) <=
                                             kShadingLatticeNodes * kShadingLatticeNodes * kMaxCalculatorOperators;
    const std::optional<ShadingColorLattice> lattice =
        s.type == 1 && !per_pixel ? std::optional<ShadingColorLattice>(ShadingColorLattice(s)) : std::nullopt;
    const std::optional<raster::RasterTransform> matrix_inverse = inverse(s.matrix);
    const raster::RasterTransform to_domain = matrix_inverse ? concat(*matrix_inverse, *to_shading) : *to_shading;
    for (std::uint32_t y = box.y0; y < box.y1; ++y) {
        for (std::uint32_t x = box.x0; x < box.x1; ++x) {
            const float coverage = pixel_coverage(x, y, area, clip);
            if (coverage <= 0) continue;
            const auto [sx, sy] = apply(*to_shading, x + 0.5f, y + 0.5f);
            if (s.bbox && (sx < (*s.bbox)[0] || sx > (*s.bbox)[2] || sy < (*s.bbox)[1] || sy > (*s.bbox)[3])) continue;
            std::optional<canvas::Color> color;
            if (table) {
                const std::optional<float> parameter = parameter_at(s, sx, sy);
                const std::optional<float> t = domain_value(s, parameter);
                if (t) color = table->at_value(*t);
            } else {
                const auto [u, v] = apply(to_domain, x + 0.5f, y + 0.5f);
                color = lattice ? lattice->at(u, v) : function_based_color(s, u, v);
            }
            if (!color && background) color = s.background;
            if (!color) continue;
            composite_color(&target.bytes[(std::size_t{y} * target.width + x) * 4], *color, options.opacity, coverage,
                            options.blend);
        }
    }
}

raster::DecodedImage rasterize_pdf_shading(const PdfShading& shading, const raster::RasterTransform& shading_to_image,
                                   std::uint32_t width, std::uint32_t height, const ShadingPaintOptions& options) {
    raster::Pixmap pixels = raster::Pixmap::transparent(width, height);
    if (pixels.bytes.empty()) return {};
    paint_pdf_shading(pixels, shading, shading_to_image, nullptr, nullptr, options);
    return raster::DecodedImage{pixels.width, pixels.height, std::move(pixels.bytes)};
}

}  // namespace qm::pdfcontent
