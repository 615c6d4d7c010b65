// Inflate and deflate throughput on 10 MB text-like and image-like buffers, and deflate on the
// page content streams of a few KB the PDF writer compresses one call per page, side by side
// with the system's zlib on the same inputs.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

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

// The page content streams: an invoice, a page of running text and a page of table rows.
constexpr const char* kPageStreams[] = {"invoice", "text_page", "table_page"};

const std::vector<std::uint8_t>& page_stream(int kind) {
    static const auto streams = [] {
        std::vector<std::vector<std::uint8_t>> out;
        for (const char* name : kPageStreams) {
            std::ifstream in(std::string(QM_FIXTURES_DIR) + "/codec/page_streams/" + name + ".content", std::ios::binary);
            out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return out;
    }();
    return streams[static_cast<std::size_t>(kind)];
}

void page_label(benchmark::State& state, std::size_t compressed_size) {
    const auto& data = page_stream(static_cast<int>(state.range(0)));
    if (data.empty()) state.SkipWithError("page stream fixture missing");
    state.SetLabel(kPageStreams[state.range(0)]);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    state.counters["in"] = static_cast<double>(data.size());
    state.counters["out"] = static_cast<double>(compressed_size);
}

void BM_PageDeflateOurs(benchmark::State& state) {
    const auto& data = page_stream(static_cast<int>(state.range(0)));
    std::size_t size = 0;
    for (auto _ : state) {
        auto out = qm::codec::zlib_compress_parallel(data, static_cast<std::uint32_t>(state.range(1)));
        size = out.size();
        benchmark::DoNotOptimize(out);
    }
    page_label(state, size);
    state.counters["effort"] = static_cast<double>(state.range(1));
}

// zlib at its quickest for many small inputs: one stream set up once and reset per input, so
// that the figure holds no allocation or table clearing beyond what deflateReset does.
void BM_PageDeflateZlib(benchmark::State& state) {
    const auto& data = page_stream(static_cast<int>(state.range(0)));
    z_stream stream{};
    if (deflateInit(&stream, static_cast<int>(state.range(1))) != Z_OK) state.SkipWithError("deflateInit failed");
    std::vector<std::uint8_t> out(deflateBound(&stream, data.size()));
    std::size_t size = 0;
    for (auto _ : state) {
        deflateReset(&stream);
        stream.next_in = const_cast<Bytef*>(data.data());
        stream.avail_in = static_cast<uInt>(data.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        if (deflate(&stream, Z_FINISH) != Z_STREAM_END) state.SkipWithError("deflate failed");
        size = stream.total_out;
        benchmark::DoNotOptimize(out.data());
    }
    deflateEnd(&stream);
    page_label(state, size);
    state.counters["level"] = static_cast<double>(state.range(1));
}

BENCHMARK(BM_InflateOurs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InflateZlib)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeflateOurs)
    ->ArgsProduct({{0, 1}, {1, 2, 4, 8}, {64, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DeflateZlib)->ArgsProduct({{0, 1}, {1, 6}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageDeflateOurs)->ArgsProduct({{0, 1, 2}, {64, 4}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageDeflateZlib)->ArgsProduct({{0, 1, 2}, {1, 6, 9}})->Unit(benchmark::kMicrosecond);

}  // namespace
