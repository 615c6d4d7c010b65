#include "pdfcontent/images.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "base/numeric.h"
#include "base/packed_bits.h"
#include "codec/jpeg.h"
#include "pdfread/filters.h"
#include "raster/paint.h"
#include "pdfcontent/values.h"

namespace qm::pdfcontent {

using pdfread::PdfDictionary;
using pdfread::PdfDocument;
using pdfread::PdfObject;
using pdfread::PdfStream;

namespace {

Err<std::string> image_error(std::string message) { return make_err(std::move(message)); }

// Colours of distinct sample tuples kept while converting one image.
inline constexpr std::size_t kMaxCachedImageColors = 65536;

// Samples as the filters leave them: rows start on byte boundaries.
struct SampleGrid {
    std::uint32_t width = 0, height = 0, components = 1, bits = 8;
    std::size_t row_bytes = 0;
    std::vector<std::uint8_t> data;
    bool space_replaced = false;  // a JPEG whose space the image's did not fit

    std::uint32_t sample(const std::uint8_t* row, std::uint64_t index) const {
        return read_packed_bits(row, index * bits, bits);
    }
};

// Bytes per row of `width` pixels of `components` samples; none past the size limits.
std::optional<std::size_t> row_byte_count(std::uint32_t width, std::uint32_t components, std::uint32_t bits) {
    const auto bits_per_row = checked_mul(std::size_t{width} * components, bits);
    if (!bits_per_row) return std::nullopt;
    return (*bits_per_row + 7) / 8;
}

std::optional<std::uint32_t> positive_count(const PdfDocument& doc, const PdfDictionary& dict, std::string_view key) {
    const std::optional<float> v = pdf_number_entry(doc, dict, key);
    if (!v || !(*v >= 1) || *v > 4294967295.0f || std::floor(*v) != *v) return std::nullopt;
    return saturating_cast<std::uint32_t>(*v);
}

Result<std::pair<std::uint32_t, std::uint32_t>, std::string> image_size(const PdfDocument& doc, const PdfDictionary& dict,
                                                                        std::uint64_t max_pixels) {
    const auto width = positive_count(doc, dict, "Width");
    const auto height = positive_count(doc, dict, "Height");
    if (!width || !height) return image_error("image needs a positive Width and Height");
    if (std::uint64_t{*width} * *height > max_pixels) return image_error("image exceeds the pixel limit");
    return std::pair{*width, *height};
}

// The filter names of the dictionary (a name or an array of names).
Result<std::vector<std::string>, std::string> filter_names(const PdfDocument& doc, const PdfDictionary& dict) {
    const PdfObject* filter = pdf_entry(doc, dict, "Filter");
    if (!filter) return std::vector<std::string>{};
    if (const pdfread::PdfName* name = filter->as_name()) return std::vector<std::string>{name->bytes};
    const pdfread::PdfArray* array = filter->as_array();
    if (array == nullptr) return image_error("image data cannot be decoded");
    auto names = pdfread::pdf_array_names(*array);
    if (names.is_err()) return image_error("image data cannot be decoded");
    return std::move(names).value();
}

bool is_dct(std::string_view name) { return name == "DCTDecode" || name == "DCT"; }

struct DecodedData {
    std::vector<std::uint8_t> bytes;
    bool jpeg = false;
};

// The stream through its filters. A DCTDecode filter must come last: the filters before it run
// first and the JPEG decoder takes their output.
Result<DecodedData, std::string> decode_image_data(const PdfDocument& doc, const PdfStream& stream,
                                                   pdfread::PdfReadScope* scope) {
    const std::vector<std::string> names = TRY(filter_names(doc, stream.dict));
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (name == "JPXDecode" || name == "JBIG2Decode" || name == "CCITTFaxDecode" || name == "CCF")
            return image_error("unsupported image filter " + name);
        if (is_dct(name) && i + 1 != names.size()) return image_error("DCTDecode must be the last filter");
    }
    if (names.empty() || !is_dct(names.back())) {
        auto decoded = pdfread::pdf_decode_stream(stream, scope);
        if (decoded.is_err()) return image_error("image data cannot be decoded");
        return DecodedData{std::move(*decoded), false};
    }
    if (names.size() == 1) {
        const std::span<const std::uint8_t> jpeg = stream.encoded();
        return DecodedData{std::vector<std::uint8_t>(jpeg.begin(), jpeg.end()), true};
    }
    PdfStream before = stream;
    pdfread::PdfArray kept;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) kept.push_back(pdfread::make_name(names[i]));
    before.dict["Filter"] = PdfObject(std::move(kept));
    if (const PdfObject* params = pdf_entry(doc, stream.dict, "DecodeParms"); params && params->as_array()) {
        pdfread::PdfArray cut(*params->as_array());
        cut.resize(names.size() - 1);
        before.dict["DecodeParms"] = PdfObject(std::move(cut));
    } else {
        before.dict.erase("DecodeParms");
    }
    auto decoded = pdfread::pdf_decode_stream(before, scope);
    if (decoded.is_err()) return image_error("image data cannot be decoded");
    return DecodedData{std::move(*decoded), true};
}

// A JPEG's pixels as 8-bit samples: gray, RGB or CMYK as coded, for the image's space and
// Decode to read as any other samples. A space of another component count gives way to the
// device space of the JPEG's.
Result<SampleGrid, std::string> jpeg_samples(std::span<const std::uint8_t> bytes, std::uint64_t max_pixels,
                                             std::optional<PdfColorSpace>& space) {
    auto jpeg = codec::decode_jpeg_cmyk_samples(bytes);
    // Writers leave bytes after the image's EOI inside the stream (a repeated EOI, a line end),
    // which other readers pass over: the image ends at its EOI.
    if (jpeg.is_err() && jpeg.error().message == codec::kJpegTrailingBytes)
        jpeg = codec::decode_jpeg_cmyk_samples(bytes.first(jpeg.error().offset));
    if (jpeg.is_err()) return image_error("JPEG data cannot be decoded: " + jpeg.error().message);
    if (std::uint64_t{jpeg->width} * jpeg->height > max_pixels) return image_error("image exceeds the pixel limit");
    SampleGrid grid;
    grid.width = jpeg->width;
    grid.height = jpeg->height;
    grid.components = jpeg->layout == codec::JpegColorLayout::OneComponent     ? 1
                      : jpeg->layout == codec::JpegColorLayout::ThreeComponent ? 3
                                                                               : 4;
    grid.row_bytes = std::size_t{grid.width} * grid.components;
    const std::size_t pixels = std::size_t{grid.width} * grid.height;
    grid.data.resize(pixels * grid.components);
    for (std::size_t i = 0; i < pixels; ++i)
        std::memcpy(grid.data.data() + i * grid.components, jpeg->pixels.data() + i * 4, grid.components);
    if (!space || component_count(*space) != grid.components) {
        space = PdfColorSpace{grid.components == 1   ? DeviceColorKind::Gray
                              : grid.components == 3 ? DeviceColorKind::Rgb
                                                     : DeviceColorKind::Cmyk};
        grid.space_replaced = true;
    }
    return grid;
}

Result<SampleGrid, std::string> raw_samples(std::vector<std::uint8_t> data, std::uint32_t width, std::uint32_t height,
                                            std::uint32_t components, std::uint32_t bits) {
    SampleGrid grid{width, height, components, bits, 0, {}, false};
    const auto row = row_byte_count(width, components, bits);
    const auto total = row ? checked_mul(*row, height) : std::nullopt;
    if (!total) return image_error("image exceeds the pixel limit");
    if (data.size() < *total) return image_error("image data is shorter than its size");
    grid.row_bytes = *row;
    grid.data = std::move(data);
    return grid;
}

std::optional<std::uint32_t> bits_per_component(const PdfDocument& doc, const PdfDictionary& dict) {
    const std::optional<float> bits = pdf_number_entry(doc, dict, "BitsPerComponent");
    if (!bits) return 8;
    if (*bits == 1 || *bits == 2 || *bits == 4 || *bits == 8 || *bits == 16) return saturating_cast<std::uint32_t>(*bits);
    return std::nullopt;
}

// The Decode array, or the default ranges of the space.
std::vector<float> decode_ranges(const PdfDocument& doc, const PdfDictionary& dict, const PdfColorSpace* space,
                                 std::uint32_t components, std::uint32_t bits) {
    if (auto decode = pdf_number_array_entry(doc, dict, "Decode"); decode && decode->size() >= 2 * components) {
        decode->resize(2 * components);
        return *decode;
    }
    if (space && std::holds_alternative<IndexedColorSpace>(space->kind))
        return {0.0f, static_cast<float>((1u << bits) - 1)};
    if (space) {
        if (const auto* lab = std::get_if<LabColorSpace>(&space->kind))
            return {0, 100, lab->range[0], lab->range[1], lab->range[2], lab->range[3]};
    }
    return default_unit_ranges(components);
}

// Converts decoded component values of one pixel to RGB; none where nothing is painted.
class PixelColors {
public:
    PixelColors(const PdfColorSpace& space, std::vector<float> decode, std::uint32_t bits)
        : space_(space), decode_(std::move(decode)), max_sample_(static_cast<float>((1u << bits) - 1)) {}

    float value(std::uint32_t component, std::uint32_t sample) const {
        const float lo = decode_[2 * component], hi = decode_[2 * component + 1];
        return lo + static_cast<float>(sample) * (hi - lo) / max_sample_;
    }

    std::optional<Rgb8> color(std::span<const float> values) const {
        if (const auto* device = std::get_if<DeviceColorKind>(&space_.kind)) {
            std::array<std::uint8_t, 4> bytes{};
            for (std::size_t c = 0; c < values.size() && c < 4; ++c) bytes[c] = raster::unit_to_byte(values[c]);
            return pdf_color_to_rgb(std::span<const std::uint8_t>(bytes.data(), values.size()), *device);
        }
        const std::optional<canvas::Color> rgb = color_operands_to_rgb(space_, values);
        if (!rgb) return std::nullopt;
        return Rgb8{raster::unit_to_byte(rgb->r), raster::unit_to_byte(rgb->g), raster::unit_to_byte(rgb->b)};
    }

private:
    const PdfColorSpace& space_;
    std::vector<float> decode_;
    float max_sample_;
};

void put_pixel(std::uint8_t* px, const std::optional<Rgb8>& rgb) {
    if (!rgb) {
        px[0] = px[1] = px[2] = px[3] = 0;
        return;
    }
    px[0] = (*rgb)[0];
    px[1] = (*rgb)[1];
    px[2] = (*rgb)[2];
    px[3] = 255;
}

// Straight RGBA of the samples through the space, with colour-key masking on the raw samples.
// Device samples of 8 bits with the identity Decode are the component bytes themselves.
bool plain_device_bytes(const SampleGrid& grid, const PdfColorSpace& space, const std::vector<float>& decode) {
    if (grid.bits != 8 || !std::holds_alternative<DeviceColorKind>(space.kind)) return false;
    for (std::size_t i = 0; i < decode.size(); i += 2)
        if (decode[i] != 0.0f || decode[i + 1] != 1.0f) return false;
    return true;
}

ZeroedBytes samples_to_rgba(const SampleGrid& grid, const PdfColorSpace& space,
                            std::vector<float> decode, const std::vector<std::uint32_t>& color_key) {
    const std::uint32_t n = grid.components;
    ZeroedBytes rgba(std::size_t{grid.width} * grid.height * 4);
    if (color_key.empty() && plain_device_bytes(grid, space, decode)) {
        const DeviceColorKind kind = std::get<DeviceColorKind>(space.kind);
        std::uint8_t* out = rgba.data();
        for (std::uint32_t y = 0; y < grid.height; ++y) {
            const std::uint8_t* row = grid.data.data() + y * grid.row_bytes;
            for (std::uint32_t x = 0; x < grid.width; ++x, out += 4)
                put_pixel(out, pdf_color_to_rgb(std::span<const std::uint8_t>(row + std::size_t{x} * n, n), kind));
        }
        return rgba;
    }
    const PixelColors colors(space, std::move(decode), grid.bits);
    // One component of at most 8 bits: every possible sample converted once.
    std::vector<std::optional<Rgb8>> table;
    if (n == 1 && grid.bits <= 8) {
        table.resize(std::size_t{1} << grid.bits);
        for (std::uint32_t s = 0; s < table.size(); ++s) {
            const float v = colors.value(0, s);
            table[s] = colors.color(std::span<const float>(&v, 1));
        }
    }
    std::array<std::uint32_t, kMaxFunctionOutputs> samples{};
    std::array<float, kMaxFunctionOutputs> values{};
    std::array<std::uint32_t, kMaxFunctionOutputs> last_samples{};
    std::optional<Rgb8> last_color;
    bool has_last = false;
    const bool cache_colors =
        !std::holds_alternative<DeviceColorKind>(space.kind) && std::uint64_t{n} * grid.bits <= 64;
    std::unordered_map<std::uint64_t, std::optional<Rgb8>> cache;
    std::uint8_t* out = rgba.data();
    for (std::uint32_t y = 0; y < grid.height; ++y) {
        const std::uint8_t* row = grid.data.data() + y * grid.row_bytes;
        for (std::uint32_t x = 0; x < grid.width; ++x, out += 4) {
            for (std::uint32_t c = 0; c < n; ++c) samples[c] = grid.sample(row, std::uint64_t{x} * n + c);
            bool keyed = !color_key.empty();
            for (std::uint32_t c = 0; keyed && c < n; ++c)
                keyed = samples[c] >= color_key[2 * c] && samples[c] <= color_key[2 * c + 1];
            if (keyed) {
                put_pixel(out, std::nullopt);
                continue;
            }
            if (!table.empty()) {
                put_pixel(out, table[samples[0]]);
                continue;
            }
            // Neighbouring pixels often repeat, and images hold few distinct colours: a tint
            // transform runs once per distinct sample tuple while the cache holds it.
            if (!has_last || !std::equal(samples.begin(), samples.begin() + n, last_samples.begin())) {
                std::uint64_t key = 0;
                for (std::uint32_t c = 0; c < n && cache_colors; ++c) key = (key << grid.bits) | samples[c];
                const auto cached = cache_colors ? cache.find(key) : cache.end();
                if (cached != cache.end()) {
                    last_color = cached->second;
                } else {
                    for (std::uint32_t c = 0; c < n; ++c) values[c] = colors.value(c, samples[c]);
                    last_color = colors.color(std::span<const float>(values.data(), n));
                    if (cache_colors) {
                        if (cache.size() >= kMaxCachedImageColors) cache.clear();
                        cache.emplace(key, last_color);
                    }
                }
                std::copy_n(samples.begin(), n, last_samples.begin());
                has_last = true;
            }
            put_pixel(out, last_color);
        }
    }
    return rgba;
}

// One byte per pixel of a mask image, resized to width x height by the nearest pixel.
std::vector<std::uint8_t> resize_plane_nearest(const std::vector<std::uint8_t>& plane, std::uint32_t mw,
                                               std::uint32_t mh, std::uint32_t width, std::uint32_t height) {
    if (mw == width && mh == height) return plane;
    std::vector<std::uint8_t> out(std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint64_t sy = std::min<std::uint64_t>(std::uint64_t{y} * mh / height, mh - 1);
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint64_t sx = std::min<std::uint64_t>(std::uint64_t{x} * mw / width, mw - 1);
            out[std::size_t{y} * width + x] = plane[sy * mw + sx];
        }
    }
    return out;
}

struct MaskPlane {
    std::vector<std::uint8_t> alpha;
    std::uint32_t width = 0, height = 0;
};

// A stencil: 255 where the decoded sample is 0 (painted or kept), else 0.
std::vector<std::uint8_t> stencil_alpha(const SampleGrid& grid, const std::vector<float>& decode) {
    const bool inverted = decode.size() >= 2 && decode[0] > decode[1];
    std::vector<std::uint8_t> alpha(std::size_t{grid.width} * grid.height);
    for (std::uint32_t y = 0; y < grid.height; ++y) {
        const std::uint8_t* row = grid.data.data() + y * grid.row_bytes;
        for (std::uint32_t x = 0; x < grid.width; ++x)
            alpha[std::size_t{y} * grid.width + x] = (grid.sample(row, x) == 0) != inverted ? 255 : 0;
    }
    return alpha;
}

Result<SampleGrid, std::string> mask_samples(const PdfDocument& doc, const PdfStream& stream, std::uint32_t bits,
                                             const PdfImageContext& context) {
    const std::uint64_t max_pixels = context.max_pixels;
    const auto [width, height] = TRY(image_size(doc, stream.dict, max_pixels));
    DecodedData data = TRY(decode_image_data(doc, stream, context.scope));
    if (data.jpeg) {
        std::optional<PdfColorSpace> gray = PdfColorSpace{DeviceColorKind::Gray};
        SampleGrid grid = TRY(jpeg_samples(data.bytes, max_pixels, gray));
        if (grid.components != 1) return image_error("a mask must have one component");
        return grid;
    }
    return raw_samples(std::move(data.bytes), width, height, 1, bits);
}

// The soft mask's gray values as alpha.
Result<MaskPlane, std::string> soft_mask(const PdfDocument& doc, const PdfObject& value, const PdfImageContext& context) {
    const PdfObject* object = pdf_resolved(doc, value);
    const PdfStream* stream = object ? object->as_stream() : nullptr;
    if (!stream) return image_error("SMask must be a stream");
    const std::optional<std::uint32_t> bits = bits_per_component(doc, stream->dict);
    if (!bits) return image_error("SMask has an invalid BitsPerComponent");
    const SampleGrid grid = TRY(mask_samples(doc, *stream, *bits, context));
    const PdfColorSpace gray{DeviceColorKind::Gray};
    const std::vector<float> decode = decode_ranges(doc, stream->dict, &gray, 1, grid.bits);
    const PixelColors colors(gray, decode, grid.bits);
    MaskPlane plane{std::vector<std::uint8_t>(std::size_t{grid.width} * grid.height), grid.width, grid.height};
    for (std::uint32_t y = 0; y < grid.height; ++y) {
        const std::uint8_t* row = grid.data.data() + y * grid.row_bytes;
        for (std::uint32_t x = 0; x < grid.width; ++x)
            plane.alpha[std::size_t{y} * grid.width + x] = raster::unit_to_byte(colors.value(0, grid.sample(row, x)));
    }
    return plane;
}

// A Mask stream: a stencil whose marked samples are masked out.
Result<MaskPlane, std::string> stencil_mask(const PdfDocument& doc, const PdfStream& stream,
                                           const PdfImageContext& context) {
    const SampleGrid grid = TRY(mask_samples(doc, stream, 1, context));
    const std::vector<float> decode = pdf_number_array_entry(doc, stream.dict, "Decode").value_or(std::vector<float>{0, 1});
    return MaskPlane{stencil_alpha(grid, decode), grid.width, grid.height};
}

void apply_alpha(std::span<std::uint8_t> rgba, const MaskPlane& mask, std::uint32_t width, std::uint32_t height) {
    const std::vector<std::uint8_t> alpha = resize_plane_nearest(mask.alpha, mask.width, mask.height, width, height);
    for (std::size_t i = 0; i < alpha.size(); ++i)
        rgba[i * 4 + 3] = static_cast<std::uint8_t>(raster::div255_exact(std::uint32_t{rgba[i * 4 + 3]} * alpha[i]));
}

// A soft mask's Matte: the colour the image's samples were already blended with.
std::optional<Rgb8> matte_color(const PdfDocument& doc, const PdfObject& smask, const PdfColorSpace& space) {
    const PdfObject* object = pdf_resolved(doc, smask);
    const PdfStream* stream = object ? object->as_stream() : nullptr;
    const auto matte = stream ? pdf_number_array_entry(doc, stream->dict, "Matte") : std::nullopt;
    const std::uint32_t n = component_count(space);
    if (!matte || matte->size() < n) return std::nullopt;
    return PixelColors(space, default_unit_ranges(n), 8).color(std::span<const float>(matte->data(), n));
}

// Undoes the blend with the matte colour: c = m + (c' - m) / alpha.
void remove_matte(std::span<std::uint8_t> rgba, const Rgb8& matte) {
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        const std::int32_t a = rgba[i + 3];
        if (a == 0 || a == 255) continue;
        for (int c = 0; c < 3; ++c) {
            const std::int32_t m = matte[c];
            const std::int32_t value = m + ((rgba[i + c] - m) * 255 + (rgba[i + c] >= m ? a / 2 : -a / 2)) / a;
            rgba[i + c] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
        }
    }
}

raster::DecodedImage premultiplied(ZeroedBytes rgba, std::uint32_t width, std::uint32_t height) {
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        const std::uint32_t a = rgba[i + 3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c) rgba[i + c] = static_cast<std::uint8_t>(raster::div255_exact(rgba[i + c] * a));
    }
    return raster::DecodedImage{width, height, std::move(rgba)};
}

bool names_resource_space(const PdfDocument& doc, const PdfObject& space) {
    const PdfObject* value = pdf_resolved(doc, space);
    const pdfread::PdfName* name = value ? value->as_name() : nullptr;
    return name && name->bytes != "DeviceGray" && name->bytes != "DeviceRGB" && name->bytes != "DeviceCMYK";
}

Result<PdfColorSpace, std::string> image_color_space(const PdfDocument& doc, const PdfObject& object,
                                                     const PdfImageContext& context) {
    if (names_resource_space(doc, object)) {
        const pdfread::PdfName* name = pdf_resolved(doc, object)->as_name();
        std::optional<PdfColorSpace> named =
            context.resource_color_space ? context.resource_color_space(name->bytes) : std::nullopt;
        if (!named) return image_error("unknown image colour space " + name->bytes);
        return std::move(*named);
    }
    return parse_pdf_color_space(doc, object, context.scope);
}

Result<raster::DecodedImage, std::string> decode_stencil_image(const PdfDocument& doc, const PdfStream& image,
                                                       std::uint32_t width, std::uint32_t height,
                                                       const PdfImageContext& context) {
    DecodedData data = TRY(decode_image_data(doc, image, context.scope));
    if (data.jpeg) return image_error("a stencil mask cannot be a JPEG");
    const SampleGrid grid = TRY(raw_samples(std::move(data.bytes), width, height, 1, 1));
    const std::vector<float> decode = pdf_number_array_entry(doc, image.dict, "Decode").value_or(std::vector<float>{0, 1});
    const std::vector<std::uint8_t> alpha = stencil_alpha(grid, decode);
    const Rgb8 rgb{raster::unit_to_byte(context.stencil_color.r), raster::unit_to_byte(context.stencil_color.g),
                   raster::unit_to_byte(context.stencil_color.b)};
    const std::uint32_t paint_alpha = raster::unit_to_byte(context.stencil_alpha);
    ZeroedBytes rgba(alpha.size() * 4);
    for (std::size_t i = 0; i < alpha.size(); ++i) {
        rgba[i * 4] = rgb[0];
        rgba[i * 4 + 1] = rgb[1];
        rgba[i * 4 + 2] = rgb[2];
        rgba[i * 4 + 3] = static_cast<std::uint8_t>(raster::div255_exact(alpha[i] * paint_alpha));
    }
    return premultiplied(std::move(rgba), width, height);
}

}  // namespace

Result<raster::DecodedImage, std::string> decode_pdf_image(const PdfDocument& doc, const PdfStream& image,
                                                   const PdfImageContext& context) {
    const PdfDictionary& dict = image.dict;
    const auto [width, height] = TRY(image_size(doc, dict, context.max_pixels));
    if (pdf_bool_entry(doc, dict, "ImageMask", false)) return decode_stencil_image(doc, image, width, height, context);

    std::optional<PdfColorSpace> space;
    if (const PdfObject* cs = pdfread::dictionary_get(dict, "ColorSpace")) space = TRY(image_color_space(doc, *cs, context));
    if (space && std::holds_alternative<PatternColorSpace>(space->kind))
        return image_error("an image cannot use a Pattern colour space");
    DecodedData data = TRY(decode_image_data(doc, image, context.scope));
    SampleGrid grid;
    if (data.jpeg) {
        grid = TRY(jpeg_samples(data.bytes, context.max_pixels, space));
    } else {
        if (!space) space = PdfColorSpace{DeviceColorKind::Gray};
        const std::optional<std::uint32_t> bits = bits_per_component(doc, dict);
        if (!bits) return image_error("image has an invalid BitsPerComponent");
        if (std::holds_alternative<IndexedColorSpace>(space->kind) && *bits == 16)
            return image_error("an Indexed image cannot have 16 bits per component");
        grid = TRY(raw_samples(std::move(data.bytes), width, height, component_count(*space), *bits));
    }
    std::vector<std::uint32_t> color_key;
    const PdfObject* mask = pdf_entry(doc, dict, "Mask");
    if (const auto ranges = mask ? pdf_number_array(doc, *mask) : std::nullopt;
        ranges && ranges->size() >= 2 * grid.components) {
        for (std::size_t i = 0; i < 2 * grid.components; ++i)
            color_key.push_back(saturating_cast<std::uint32_t>(std::max((*ranges)[i], 0.0f)));
    }
    // A Decode array for a space the samples are not in has no meaning for them.
    std::vector<float> decode = grid.space_replaced ? default_unit_ranges(grid.components)
                                                    : decode_ranges(doc, dict, &*space, grid.components, grid.bits);
    ZeroedBytes rgba = samples_to_rgba(grid, *space, std::move(decode), color_key);

    // A soft mask replaces a Mask; an unreadable one leaves the image opaque.
    if (const PdfObject* smask = pdf_entry(doc, dict, "SMask"); smask && smask->as_stream()) {
        if (auto plane = soft_mask(doc, *smask, context); plane.is_ok()) {
            apply_alpha(rgba, *plane, grid.width, grid.height);
            if (const auto matte = matte_color(doc, *smask, *space); matte && !grid.space_replaced)
                remove_matte(rgba, *matte);
        }
    } else if (mask && mask->as_stream()) {
        if (auto plane = stencil_mask(doc, *mask->as_stream(), context); plane.is_ok())
            apply_alpha(rgba, *plane, grid.width, grid.height);
    }
    return premultiplied(std::move(rgba), grid.width, grid.height);
}

namespace {

struct Abbreviation {
    std::string_view shorter, full;
};

constexpr Abbreviation kInlineKeys[] = {
    {"BPC", "BitsPerComponent"}, {"CS", "ColorSpace"}, {"D", "Decode"},  {"DP", "DecodeParms"}, {"F", "Filter"},
    {"H", "Height"},             {"IM", "ImageMask"},  {"I", "Interpolate"}, {"W", "Width"},     {"L", "Length"},
};
constexpr Abbreviation kInlineNames[] = {
    {"G", "DeviceGray"},       {"RGB", "DeviceRGB"},         {"CMYK", "DeviceCMYK"},   {"I", "Indexed"},
    {"AHx", "ASCIIHexDecode"}, {"A85", "ASCII85Decode"},     {"LZW", "LZWDecode"},     {"Fl", "FlateDecode"},
    {"RL", "RunLengthDecode"}, {"CCF", "CCITTFaxDecode"},    {"DCT", "DCTDecode"},
};

PdfObject expand_inline_name(const PdfObject& value) {
    if (const pdfread::PdfName* name = value.as_name()) {
        for (const Abbreviation& a : kInlineNames)
            if (name->bytes == a.shorter) return pdfread::make_name(a.full);
        return value;
    }
    if (const pdfread::PdfArray* array = value.as_array()) {
        pdfread::PdfArray expanded;
        for (const PdfObject& element : *array) expanded.push_back(element.as_name() ? expand_inline_name(element) : element);
        return PdfObject(std::move(expanded));
    }
    return value;
}

}  // namespace

std::optional<std::string> pdf_image_resource_space_name(const PdfDocument& doc, const PdfDictionary& image) {
    const PdfObject* space = pdfread::dictionary_get(image, "ColorSpace");
    if (space == nullptr || !names_resource_space(doc, *space)) return std::nullopt;
    return pdf_resolved(doc, *space)->as_name()->bytes;
}

PdfDictionary expand_inline_image_dictionary(const PdfDictionary& dict) {
    PdfDictionary expanded;
    for (const auto& [key, value] : dict) {
        std::string full = key;
        for (const Abbreviation& a : kInlineKeys)
            if (key == a.shorter) full = std::string(a.full);
        const bool named_value = full == "ColorSpace" || full == "Filter";
        expanded.insert_or_assign(std::move(full), named_value ? expand_inline_name(value) : value);
    }
    return expanded;
}

Result<raster::DecodedImage, std::string> decode_pdf_inline_image(const PdfDocument& doc, const PdfDictionary& dict,
                                                          std::span<const std::uint8_t> data,
                                                          const PdfImageContext& context) {
    const PdfStream stream{expand_inline_image_dictionary(dict), std::vector<std::uint8_t>(data.begin(), data.end())};
    return decode_pdf_image(doc, stream, context);
}

}  // namespace qm::pdfcontent
