#pragma once
// Deterministic benchmark inputs: text-like and image-like bytes and a photo-like RGBA image.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace qm::codec::bench {

inline std::vector<std::uint8_t> text_like(std::size_t n) {
    static const char* words[] = {"the ", "page ", "margin ", "box ", "flow ", "table ", "image ", "stream ",
                                  "glyph ", "line ", "paragraph ", "border ", "colour ", "of ", "and ", "to\n",
                                  "BT /F1 12 Tf ", "72 712 Td ", "(Hello) Tj ", "ET\n", "q 1 0 0 1 0 0 cm ", "Q\n"};
    std::mt19937 rng(7);
    std::vector<std::uint8_t> out;
    out.reserve(n + 32);
    while (out.size() < n) {
        const char* w = words[rng() % (sizeof(words) / sizeof(words[0]))];
        while (*w) out.push_back(static_cast<std::uint8_t>(*w++));
    }
    out.resize(n);
    return out;
}

// Photo-like RGBA: smooth gradients with mild noise and a few hard edges.
inline std::vector<std::uint8_t> photo_rgba(std::uint32_t w, std::uint32_t h) {
    std::mt19937 rng(11);
    std::vector<std::uint8_t> px(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(std::size_t{y} * w + x) * 4];
            const int noise = static_cast<int>(rng() % 7) - 3;
            const int edge = ((x / 300 + y / 300) % 2) * 40;
            p[0] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(127 + 100 * std::sin(x / 200.0)) + noise + edge, 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(255.0 * y / h) + noise, 0, 255));
            p[2] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(127 + 100 * std::cos((x + y) / 350.0)) + noise, 0, 255));
            p[3] = 255;
        }
    return px;
}

// Image-like bytes: the RGBA rows of a photo-like image.
inline std::vector<std::uint8_t> image_like(std::size_t n) {
    const std::uint32_t w = 1600;
    const std::uint32_t h = static_cast<std::uint32_t>((n + w * 4 - 1) / (w * 4));
    auto px = photo_rgba(w, h);
    px.resize(n);
    return px;
}

}  // namespace qm::codec::bench
