// Declaration values at document scale: 100,000 typical values (lengths, calc(), colours in
// several syntaxes, font shorthands, positions, background layers) through their parsers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "css/value_color.h"
#include "css/value_font.h"
#include "css/value_image.h"
#include "css/value_length.h"
#include "css/value_position.h"

namespace {

using namespace qm::css;

enum class Kind { Length, Color, Font, Position, Size };

struct Value {
    Kind kind;
    std::string text;
};

std::vector<Value> typical_values(std::size_t count) {
    static const Value kSamples[] = {
        {Kind::Length, "12px"},
        {Kind::Length, "1.5em"},
        {Kind::Length, "calc(100% - 2em)"},
        {Kind::Length, "clamp(10px, 5%, 40px)"},
        {Kind::Length, "0"},
        {Kind::Color, "#333"},
        {Kind::Color, "rgba(0, 0, 0, 0.25)"},
        {Kind::Color, "steelblue"},
        {Kind::Color, "hsl(210 40% 50% / 0.8)"},
        {Kind::Color, "oklch(0.7 0.1 200)"},
        {Kind::Font, "italic bold 12px/1.4 'Helvetica Neue', Arial, sans-serif"},
        {Kind::Position, "right 10px bottom 20%"},
        {Kind::Size, "50% auto, cover"},
    };
    std::vector<Value> out;
    out.reserve(count);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        out.push_back(kSamples[(state >> 8) % std::size(kSamples)]);
    }
    return out;
}

void BM_ParseTypicalValues(benchmark::State& state) {
    const auto values = typical_values(100000);
    for (auto _ : state) {
        std::size_t accepted = 0;
        for (const auto& v : values) {
            switch (v.kind) {
                case Kind::Length: accepted += parse_css_length(v.text).has_value(); break;
                case Kind::Color: accepted += parse_css_color(v.text).has_value(); break;
                case Kind::Font: accepted += parse_font_shorthand(v.text).has_value(); break;
                case Kind::Position: accepted += parse_background_position(v.text).has_value(); break;
                case Kind::Size: accepted += parse_background_size(v.text).size(); break;
            }
        }
        benchmark::DoNotOptimize(accepted);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 100000);
}
BENCHMARK(BM_ParseTypicalValues)->Unit(benchmark::kMillisecond);

}  // namespace
