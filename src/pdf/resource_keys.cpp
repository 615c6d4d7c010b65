#include "pdf/resource_keys.h"

#include <bit>
#include <string_view>
#include <vector>

#include "base/siphash.h"
#include "pdf/image_data.h"

namespace qm::pdf {

namespace {

// The key's bytes go straight into the hash, which does not depend on how they were cut into
// writes: a list may be a page-sized raster, not worth copying to hash it once.
class KeyBytes {
public:
    template <typename U>
    void integer(U value) {
        for (std::size_t i = 0; i < sizeof(U); ++i) hasher_.write_byte(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void real(float value) { integer(std::bit_cast<std::uint32_t>(value)); }
    void text(std::string_view value) {
        hasher_.write(value);
        hasher_.write_byte(0xFF);
    }
    void list(std::span<const std::uint8_t> value) {
        integer(static_cast<std::uint32_t>(value.size()));
        hasher_.write(value);
    }
    [[nodiscard]] std::uint64_t hash() const { return hasher_.finish(); }

private:
    SipHasher13 hasher_;
};

}  // namespace

std::uint64_t hash_bytes_key(std::span<const std::uint8_t> bytes) {
    KeyBytes key;
    key.list(bytes);
    return key.hash();
}

std::uint64_t hash_image_key(const ImageXObjectData& image) {
    KeyBytes key;
    key.integer(image.width);
    key.integer(image.height);
    key.text(image.color_space);
    key.integer(image.bits_per_component);
    key.text(image.filter);
    key.integer(static_cast<std::uint32_t>(image.decode ? 1 : 0));
    if (image.decode) key.text(*image.decode);
    key.list(image.data);
    if (image.soft_mask) key.list(image.soft_mask->data);
    return key.hash();
}

std::uint64_t hash_paint_key(const canvas::Shading& shading, canvas::Pt page_height) {
    KeyBytes inner;
    const std::vector<canvas::ShadingStop>* stops = nullptr;
    if (const auto* axial = std::get_if<canvas::Shading::Axial>(&shading.value)) {
        inner.integer(std::uint8_t{1});
        for (float v : {axial->x0, axial->y0, axial->x1, axial->y1}) inner.real(v);
        stops = &axial->stops;
    } else if (const auto* radial = std::get_if<canvas::Shading::Radial>(&shading.value)) {
        inner.integer(std::uint8_t{2});
        inner.integer(static_cast<std::uint8_t>(radial->hard_stops));
        for (float v : {radial->x0, radial->y0, radial->r0, radial->x1, radial->y1, radial->r1}) inner.real(v);
        stops = &radial->stops;
    } else {
        const auto& conic = std::get<canvas::Shading::Conic>(shading.value);
        inner.integer(std::uint8_t{3});
        inner.integer(static_cast<std::uint8_t>(conic.hard_stops));
        for (float v : {conic.center_x, conic.center_y, conic.radius, conic.start_angle_deg}) inner.real(v);
        stops = &conic.stops;
    }
    inner.integer(static_cast<std::uint32_t>(stops->size()));
    for (const canvas::ShadingStop& stop : *stops)
        for (float v : {stop.offset, stop.color.r, stop.color.g, stop.color.b, stop.alpha}) inner.real(v);
    KeyBytes outer;
    outer.integer(inner.hash());
    outer.integer(static_cast<std::uint64_t>(canvas::pt_to_milli(page_height)));
    return outer.hash();
}

}  // namespace qm::pdf
