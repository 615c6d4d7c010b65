// Inflate and deflate throughput on 10 MB text-like and image-like buffers, side by side with
// the system's zlib on the same inputs.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>

#include "base/parallel.h"
#include "bench_inputs.h"
#include "codec/deflate.h"
#include "codec/inflate.h"

namespace {

using qm::codec::bench::image_like;
using qm::codec::bench::text_like;

constexpr std::size_t kSize = 10 * 1000 * 1000;

const std::vector<std::uint8_t>& input(int kind) {
    static const auto text = text_like(kSize);
    static const auto image = image_like(kSize);
    return kind == 0 ? text : image;
}

std::vector<std::uint8_t> zlib_compress(const std::vector<std::uint8_t>& data, int level) {
    uLongf size = compressBound(data.size());
    std::vector<std::uint8_t> out(size);
    compress2(out.data(), &size, data.data(), data.size(), level);
    out.resize(size);
    return out;
}

const std::vector<std::uint8_t>& compressed(int kind) {
    static const auto text = zlib_compress(input(0), 6);
    static const auto image = zlib_compress(input(1), 6);
    return kind == 0 ? text : image;
}

void label(benchmark::State& state) {
    state.SetLabel(state.range(0) == 0 ? "text" : "image");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_InflateOurs(benchmark::State& state) {
    const auto& z = compressed(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto out = qm::codec::inflate_zlib(z, static_cast<std::uint32_t>(kSize));
        if (!out.is_ok() || out.value().size() != kSize) state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out);
    }
    label(state);
}

void BM_InflateZlib(benchmark::State& state) {
    const auto& z = compressed(static_cast<int>(state.range(0)));
    std::vector<std::uint8_t> out(kSize);
    for (auto _ : state) {
        uLongf size = kSize;
        if (uncompress(out.data(), &size, z.data(), z.size()) != Z_OK) state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    label(state);
}

void BM_DeflateOurs(benchmark::State& state) {
    const auto& data = input(static_cast<int>(state.range(0)));
    qm::WorkerCountOverride workers(static_cast<std::uint32_t>(state.range(1)));
    std::size_t size = 0;
    for (auto _ : state) {
        auto out = qm::codec::zlib_compress_parallel(data, static_cast<std::uint32_t>(state.range(2)));
        size = out.size();
        benchmark::DoNotOptimize(out);
    }
    label(state);
    state.counters["ratio"] = static_cast<double>(size) / kSize;
    state.counters["workers"] = static_cast<double>(state.range(1));
    state.counters["effort"] = static_cast<double>(state.range(2));
}

void BM_DeflateZlib(benchmark::State& state) {
    const auto& data = input(static_cast<int>(state.range(0)));
    std::size_t size = 0;
    for (auto _ : state) {
        auto out = zlib_compress(data, static_cast<int>(state.range(1)));
        size = out.size();
        benchmark::DoNotOptimize(out);
    }
    label(state);
    state.counters["ratio"] = static_cast<double>(size) / kSize;
    state.counters["level"] = static_cast<double>(state.range(1));
}

BENCHMARK(BM_InflateOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InflateZlib)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeflateOurs)
    ->ArgsProduct({{0, 1}, {1, 2, 4, 8}, {64, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DeflateZlib)->ArgsProduct({{0, 1}, {1, 6}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
