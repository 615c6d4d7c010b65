#include "raster/page_images.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>

#include "base/numeric.h"
#include "base/parallel.h"
#include "base/stop_request.h"
#include "canvas/command_walk.h"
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
void unpremultiply(std::span<std::uint8_t> pixels) {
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

// Whether painting the commands blends other than Normal anywhere: in them, in the forms they
// define, or in the forms of earlier pages they draw, to any depth.
bool blends(std::span<const canvas::CanvasCommand> commands, const PageForms& forms, std::size_t page) {
    std::vector<std::span<const canvas::CanvasCommand>> lists{commands};
    std::unordered_set<std::string_view> entered;
    bool found = false;
    while (!lists.empty() && !found) {
        const std::span<const canvas::CanvasCommand> list = lists.back();
        lists.pop_back();
        canvas::visit_commands_deep(list, [&](const canvas::CanvasCommand& command) {
            if (const auto* set = command.get_if<canvas::SetBlendMode>())
                found = found || set->mode != canvas::BlendMode::Normal;
            const std::string* id = canvas::drawn_form_id(command);
            const auto form = id != nullptr ? forms.by_id.find(*id) : forms.by_id.end();
            if (form != forms.by_id.end() && form->second.second < page && entered.insert(form->first).second)
                lists.push_back(form->second.first.commands);
        });
    }
    return found;
}

// Premultiplied pixels composited onto opaque white, in place.
void flatten_onto_white(std::span<std::uint8_t> pixels) {
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const auto clear = static_cast<std::uint8_t>(255 - pixels[i + 3]);
        for (int c = 0; c < 3; ++c) pixels[i + c] = static_cast<std::uint8_t>(pixels[i + c] + clear);
        pixels[i + 3] = 255;
    }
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
// and serialises threads in the kernel.
class PageBuffers {
public:
    ZeroedBytes take() {
        const std::lock_guard<std::mutex> guard(lock_);
        if (free_.empty()) return {};
        ZeroedBytes buffer = std::move(free_.back());
        free_.pop_back();
        return buffer;
    }
    void give(ZeroedBytes buffer) {
        const std::lock_guard<std::mutex> guard(lock_);
        free_.push_back(std::move(buffer));
    }

private:
    std::mutex lock_;
    std::vector<ZeroedBytes> free_;
};

// One page painted, straight RGBA; the forms of earlier pages and the decoded images are shared.
Result<Pixmap, RasterError> paint_page(const canvas::Document& doc, std::size_t index, std::uint32_t dpi,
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
    // Blends mix with what the page group holds, which starts transparent; the paper is put
    // under the finished group. Without blends painting onto the paper gives the same.
    const bool onto_paper = !options.transparent_background && blends(page.commands, forms, index);
    Pixmap pixmap{w, h, buffers.take()};
    pixmap.bytes.assign(count * 4, options.transparent_background || onto_paper ? 0 : 255);
    RasterResources resources(registry, images, options.shaping, &forms, index);
    resources.groups = options.groups;
    paint_display_list(page.commands, pixmap, base, th, tw, resources);
    if (onto_paper) flatten_onto_white(pixmap.bytes);
    unpremultiply(pixmap.bytes);
    return pixmap;
}

// The jobs of one call: painting a page, and coding one chunk of a painted page's PNG. Every
// worker takes whichever job is next, so that the chunks of the last pages spread over all of
// them instead of the call lasting as long as the worker with the most pages. Pages are
// painted first, at most two more open than there are workers: more would only hold painted
// pages waiting for their coding.
class PageJobs {
public:
    using Paint = std::function<Result<Pixmap, RasterError>(std::size_t page)>;

    PageJobs(std::size_t pages, std::size_t workers, Paint paint, PageBuffers& buffers)
        : paint_(std::move(paint)), buffers_(buffers), pages_(pages), results_(pages), max_open_(workers + 2) {}

    // Runs jobs until none is left or another worker's job failed.
    void work() {
        std::unique_lock<std::mutex> lock(lock_);
        while (!abandoned_) {
            if (next_page_ < pages_.size() && open_pages_ < max_open_) {
                const std::size_t page = next_page_++;
                ++open_pages_;
                run_unlocked(lock, [&] { paint(page); });
            } else if (!coding_.empty()) {
                const std::size_t page = coding_.front();
                const std::size_t chunk = pages_[page].next_chunk++;
                if (pages_[page].next_chunk == pages_[page].parts->chunk_count()) coding_.pop_front();
                run_unlocked(lock, [&] { code(page, chunk); });
            } else if (running_ > 0) {
                changed_.wait(lock);
            } else {
                break;
            }
        }
    }

    std::vector<Result<Png, RasterError>> results() && {
        std::vector<Result<Png, RasterError>> out;
        out.reserve(results_.size());
        for (std::optional<Result<Png, RasterError>>& result : results_) out.push_back(std::move(*result));
        return out;
    }

private:
    struct OpenPage {
        Pixmap pixmap;
        std::optional<codec::PngRgba8Parts> parts;
        std::size_t next_chunk = 0;  // the next chunk handed out
        std::size_t coded = 0;
    };

    // A job run with the lock released. Should it throw, the other workers stop taking jobs
    // instead of waiting for work that will not come, and the map reports the failure.
    template <typename Job>
    void run_unlocked(std::unique_lock<std::mutex>& lock, Job&& job) {
        struct Running {
            PageJobs& jobs;
            std::unique_lock<std::mutex>& lock;
            ~Running() {
                if (!lock.owns_lock()) lock.lock();
                jobs.abandoned_ = jobs.abandoned_ || std::uncaught_exceptions() > 0;
                --jobs.running_;
                jobs.changed_.notify_all();
            }
        } running{*this, lock};
        ++running_;
        lock.unlock();
        job();
        lock.lock();
    }

    void paint(std::size_t page) {
        // After a stop request the remaining pages stay empty; the caller reports the stop.
        if (stop_requested()) return close(page, Png{});
        Result<Pixmap, RasterError> painted = paint_(page);
        if (painted.is_err()) return close(page, make_err(std::move(painted.error())));
        OpenPage& open = pages_[page];
        open.pixmap = std::move(painted).value();
        auto parts = codec::PngRgba8Parts::start(open.pixmap.bytes, open.pixmap.width, open.pixmap.height);
        if (parts.is_err()) return close(page, png_error(parts.error().message));
        open.parts.emplace(std::move(parts).value());
        const std::lock_guard<std::mutex> guard(lock_);
        coding_.push_back(page);
    }

    void code(std::size_t page, std::size_t chunk) {
        OpenPage& open = pages_[page];
        open.parts->code_chunk(chunk);
        {
            const std::lock_guard<std::mutex> guard(lock_);
            if (++open.coded < open.parts->chunk_count()) return;
        }
        close(page, open.parts->finish());
    }

    // The page's result; its buffers go back to the pool and another page may be painted.
    void close(std::size_t page, Result<Png, RasterError> result) {
        OpenPage& open = pages_[page];
        open.parts.reset();
        if (!open.pixmap.bytes.empty()) buffers_.give(std::move(open.pixmap.bytes));
        const std::lock_guard<std::mutex> guard(lock_);
        results_[page].emplace(std::move(result));
        --open_pages_;
    }

    Paint paint_;
    PageBuffers& buffers_;
    std::vector<OpenPage> pages_;
    std::vector<std::optional<Result<Png, RasterError>>> results_;
    const std::size_t max_open_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::size_t next_page_ = 0, open_pages_ = 0, running_ = 0;
    std::deque<std::size_t> coding_;  // painted pages with chunks not yet handed out
    bool abandoned_ = false;
};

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
    // Pages are independent and so are the chunks of a page's PNG: the bytes of each page do
    // not depend on how many there are, nor on the workers.
    const std::size_t workers = spawn_worker_count();
    PageJobs jobs(doc.pages.size(), workers,
                  [&](std::size_t page) { return paint_page(doc, page, dpi, options, registry, cache, forms, buffers); },
                  buffers);
    const std::vector<std::size_t> lanes(workers, 0);
    parallel_map_dealt(std::span<const std::size_t>(lanes), [&](std::uint32_t, std::size_t) {
        jobs.work();
        return Unit{};
    });
    std::vector<Result<Png, RasterError>> pages = std::move(jobs).results();
    std::vector<Png> pngs;
    pngs.reserve(pages.size());
    for (auto& page : pages) {
        if (page.is_err()) return make_err(std::move(page.error()));
        pngs.push_back(std::move(page).value());
    }
    return pngs;
}

}  // namespace qm::raster
