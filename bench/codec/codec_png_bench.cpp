// PNG encode and decode of a 4000 x 3000 photo-like RGBA image, beside libpng.
#include <benchmark/benchmark.h>
#include <png.h>

#include "bench_inputs.h"
#include "codec/png_decode.h"
#include "codec/png_encode.h"

namespace {

constexpr std::uint32_t kW = 4000;
constexpr std::uint32_t kH = 3000;

const std::vector<std::uint8_t>& pixels() {
    static const auto px = qm::codec::bench::photo_rgba(kW, kH);
    return px;
}

const std::vector<std::uint8_t>& our_png() {
    static const auto file = qm::codec::encode_png_rgba8(pixels(), kW, kH).value();
    return file;
}

void megapixels(benchmark::State& state) {
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kW) * kH / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PngEncodeOurs(benchmark::State& state) {
    (void)pixels();
    for (auto _ : state) benchmark::DoNotOptimize(qm::codec::encode_png_rgba8(pixels(), kW, kH));
    megapixels(state);
}

void BM_PngEncodeLibpng(benchmark::State& state) {
    (void)pixels();
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = kW;
        image.height = kH;
        image.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = 0;
        png_image_write_to_memory(&image, nullptr, &size, 0, pixels().data(), 0, nullptr);
        std::vector<std::uint8_t> out(size);
        png_image_write_to_memory(&image, out.data(), &size, 0, pixels().data(), 0, nullptr);
        benchmark::DoNotOptimize(out);
    }
    megapixels(state);
}

void BM_PngDecodeOurs(benchmark::State& state) {
    const auto& file = our_png();
    for (auto _ : state) {
        auto img = qm::codec::decode_png(file);
        if (!img.is_ok()) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(img);
    }
    megapixels(state);
}

void BM_PngDecodeLibpng(benchmark::State& state) {
    std::vector<std::uint8_t> out(std::size_t{kW} * kH * 4);
    const auto& file = our_png();
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file.data(), file.size());
        image.format = PNG_FORMAT_RGBA;
        png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    megapixels(state);
}

BENCHMARK(BM_PngEncodeOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngEncodeLibpng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngDecodeOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngDecodeLibpng)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
