// JPEG decode of a 4000 x 3000 photo-like image (quality 90, 4:2:0), beside libjpeg.
#include <benchmark/benchmark.h>

#include <cstdio>

#include <jpeglib.h>

#include "bench_inputs.h"
#include "codec/jpeg.h"

namespace {

constexpr std::uint32_t kW = 4000;
constexpr std::uint32_t kH = 3000;

std::vector<std::uint8_t> encode(bool progressive) {
    const auto rgba = qm::codec::bench::photo_rgba(kW, kH);
    std::vector<std::uint8_t> rgb(std::size_t{kW} * kH * 3);
    for (std::size_t i = 0; i < std::size_t{kW} * kH; ++i)
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = rgba[i * 4 + c];
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = kW;
    cinfo.image_height = kH;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = rgb.data() + std::size_t{cinfo.next_scanline} * kW * 3;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

const std::vector<std::uint8_t>& file(bool progressive) {
    static const auto baseline = encode(false);
    static const auto prog = encode(true);
    return progressive ? prog : baseline;
}

void megapixels(benchmark::State& state) {
    state.SetLabel(state.range(0) ? "progressive" : "baseline");
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kW) * kH / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_JpegDecodeOurs(benchmark::State& state) {
    const auto& data = file(state.range(0) != 0);
    for (auto _ : state) {
        auto img = qm::codec::decode_jpeg(data);
        if (!img.is_ok()) state.SkipWithError(img.error().message.c_str());
        benchmark::DoNotOptimize(img);
    }
    megapixels(state);
}

void BM_JpegDecodeLibjpeg(benchmark::State& state) {
    const auto& data = file(state.range(0) != 0);
    std::vector<std::uint8_t> out(std::size_t{kW} * kH * 4);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr jerr{};
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, data.data(), data.size());
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = out.data() + std::size_t{cinfo.output_scanline} * kW * 4;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(out.data());
    }
    megapixels(state);
}

BENCHMARK(BM_JpegDecodeOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegDecodeLibjpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
