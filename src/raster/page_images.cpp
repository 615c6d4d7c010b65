#include "raster/page_images.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "base/numeric.h"
#include "base/parallel.h"
#include "base/stop_request.h"
#include "canvas/page_info.h"
#include "codec/png_encode.h"

namespace qm::raster {

namespace {

Err<RasterError> config_error(std::string message) {
    return make_err(RasterError{RasterError::Kind::InvalidConfiguration, std::move(message)});
}
Err<RasterError> png_error(const std::string& message) {
    return make_err(RasterError{RasterError::Kind::Asset, "png encode failed: " + message});
}

// Straight RGBA from premultiplied, in place: c' = min(255, (c × 255 + ⌊a/2⌋) / a); a
// transparent pixel becomes all zeros.
void unpremultiply_pixels(std::uint8_t* pixels, std::size_t bytes) {
    for (std::size_t i = 0; i + 3 < bytes; i += 4) {
        const std::uint32_t a = pixels[i + 3];
        if (a == 255) continue;
        if (a == 0) {
            std::fill_n(&pixels[i], 3, std::uint8_t{0});
            continue;
        }
        for (int c = 0; c < 3; ++c)
            pixels[i + c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (pixels[i + c] * 255u + a / 2) / a));
    }
}

// Most of a page is opaque: groups of sixteen pixels whose alphas are all 255 are passed over
// after one test, in a loop of a fixed count that vectorises.
void unpremultiply(std::vector<std::uint8_t>& pixels) {
    constexpr std::size_t kGroupPixels = 16;
    std::size_t i = 0;
    for (; i + kGroupPixels * 4 <= pixels.size(); i += kGroupPixels * 4) {
        std::uint32_t all = ~0u;
        for (std::size_t k = 0; k < kGroupPixels; ++k) {
            std::uint32_t pixel;
            std::memcpy(&pixel, &pixels[i + k * 4], 4);
            all &= pixel;
        }
        std::array<std::uint8_t, 4> bytes;
        std::memcpy(bytes.data(), &all, 4);
        if (bytes[3] != 255) unpremultiply_pixels(&pixels[i], kGroupPixels * 4);
    }
    unpremultiply_pixels(pixels.data() + i, pixels.size() - i);
}

}  // namespace

Result<std::uint32_t, RasterError> pt_milli_to_pixels(std::int64_t milli, std::uint32_t dpi) {
    if (dpi == 0) return config_error("dpi must be > 0");
    const i128 n = static_cast<i128>(milli) * dpi;
    const i128 q = n >= 0 ? (n + 36000) / 72000 : -((36000 - n) / 72000);
    auto context = [&] { return "pt_milli=" + std::to_string(milli) + " dpi=" + std::to_string(dpi); };
    if (q > INT64_MAX || q < INT64_MIN) return config_error("pixel conversion overflow: " + context());
    const auto value = static_cast<std::int64_t>(q);
    if (value < 1) {
        return config_error("invalid non-positive pixel dimension " + std::to_string(value) + " for " + context());
    }
    if (value > 4294967295LL) {
        return config_error("pixel dimension out of range: " + std::to_string(value) + " for " + context());
    }
    return static_cast<std::uint32_t>(value);
}

namespace {

using Png = std::vector<std::uint8_t>;

// Page-sized buffers passed from one page of a call to the next. A fresh buffer of that size is
// faulted in page by page and unmapped when freed, which costs a simple page a third of its time
// and serialises threads in the kernel; the pool holds at most two per worker, for one call.
class PageBuffers {
public:
    std::vector<std::uint8_t> take() {
        const std::lock_guard<std::mutex> guard(lock_);
        if (free_.empty()) return {};
        std::vector<std::uint8_t> buffer = std::move(free_.back());
        free_.pop_back();
        return buffer;
    }
    void give(std::vector<std::uint8_t> buffer) {
        const std::lock_guard<std::mutex> guard(lock_);
        free_.push_back(std::move(buffer));
    }

private:
    std::mutex lock_;
    std::vector<std::vector<std::uint8_t>> free_;
};

// One page painted and encoded; the forms of earlier pages and the decoded images are shared.
Result<Png, RasterError> render_page(const canvas::Document& doc, std::size_t index, std::uint32_t dpi,
                                     const PageImageOptions& options, const fonts::FontRegistry* registry,
                                     const std::shared_ptr<DecodedImageCache>& images, const PageForms& forms,
                                     PageBuffers& buffers) {
    const canvas::Page& page = doc.pages[index];
    const canvas::PageInfo info = canvas::page_info_from_commands(page.commands, doc.page_size.width, doc.page_size.height);
    const std::uint32_t w = TRY(pt_milli_to_pixels(canvas::pt_to_milli(info.media_width), dpi));
    const std::uint32_t h = TRY(pt_milli_to_pixels(canvas::pt_to_milli(info.media_height), dpi));
    const std::uint64_t count = std::uint64_t{w} * h;
    if (count > UINT32_MAX || count > kMaxRasterPixels) {
        return config_error("invalid raster size " + std::to_string(w) + "x" + std::to_string(h) + " at " +
                            std::to_string(dpi) + " DPI");
    }
    // Refused before any pixel is painted: the encoder would refuse it afterwards.
    if (count > kMaxPagePixels) return png_error("PNG dimensions exceed the image limit");

    const float s = static_cast<float>(static_cast<double>(dpi)) / 72.0f;
    const float bleed = canvas::pt_to_f32(canvas::effective_bleed(info));
    const float tw = canvas::pt_to_f32(info.width), th = canvas::pt_to_f32(info.height);
    RasterTransform base;
    switch (info.orientation) {
        case canvas::PageOrientation::Upright: base = {s, 0, 0, -s, bleed * s, (th + bleed) * s}; break;
        case canvas::PageOrientation::RotateLeft: base = {0, -s, -s, 0, (th + bleed) * s, (tw + bleed) * s}; break;
        default: base = {0, s, s, 0, bleed * s, bleed * s}; break;
    }
    Pixmap pixmap{w, h, buffers.take()};
    pixmap.bytes.assign(count * 4, options.transparent_background ? 0 : 255);
    RasterResources resources(registry, images, options.shaping, &forms, index);
    paint_display_list(page.commands, pixmap, base, th, tw, resources);
    unpremultiply(pixmap.bytes);
    std::vector<std::uint8_t> scratch = buffers.take();
    auto png = codec::encode_png_rgba8(pixmap.bytes, w, h, scratch);
    buffers.give(std::move(scratch));
    buffers.give(std::move(pixmap.bytes));
    if (png.is_err()) return png_error(png.error().message);
    return std::move(png).value();
}

}  // namespace

Result<std::vector<std::vector<std::uint8_t>>, RasterError> render_commands_to_png(const canvas::Document& doc,
                                                                                   const PageImageOptions& options,
                                                                                   const fonts::FontRegistry* registry,
                                                                                   ImageLookup images) {
    return render_commands_with_images_to_png(doc, options, registry,
                                              std::make_shared<DecodedImageCache>(std::move(images)));
}

Result<std::vector<std::vector<std::uint8_t>>, RasterError> render_commands_with_images_to_png(
    const canvas::Document& doc, const PageImageOptions& options, const fonts::FontRegistry* registry,
    std::shared_ptr<DecodedImageCache> cache) {
    const std::uint32_t dpi = options.dpi == 0 ? kDefaultDpi : options.dpi;
    const PageForms forms = PageForms::collect(doc);
    PageBuffers buffers;
    // Pages are independent: they are painted on the worker threads, and the bytes of each
    // page do not depend on how many there are.
    std::vector<std::size_t> indices(doc.pages.size());
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = i;
    std::vector<Result<Png, RasterError>> pages = parallel_map(
        indices, [&](std::uint32_t, std::size_t index) -> Result<Png, RasterError> {
            // After a stop request the remaining pages stay empty; the caller reports the stop.
            if (stop_requested()) return Png{};
            return render_page(doc, index, dpi, options, registry, cache, forms, buffers);
        });
    std::vector<Png> pngs;
    pngs.reserve(pages.size());
    for (auto& page : pages) {
        if (page.is_err()) return make_err(std::move(page.error()));
        pngs.push_back(std::move(page).value());
    }
    return pngs;
}

}  // namespace qm::raster
