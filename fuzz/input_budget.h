#pragma once
// What a fuzz target tells the CPU budget of its input (input_budget.cpp) beyond the input's size.
#include <cstdint>
#include <span>
#include <vector>

namespace qm::fuzz {

// Adds the pixels of the images the input had made to its budget, at a cost for each: painting
// and coding a page follow the page size the input asks for, which a few bytes can make large.
void budget_pixels(std::uint64_t pixels);

// Adds the pages the input had laid out to its budget, at a cost for each: a few bytes of a
// synthetic story can ask for a block of a thousand lines in frames one line high.
void budget_pages(std::uint64_t pages);

// Adds the bytes of content the input had the PDF writer make to its budget, at a cost for each:
// forms and shadings expand as they are written and compressed, and a few bytes can ask for many.
void budget_content_bytes(std::uint64_t bytes);

// The pixels of PNG files, from the width and height their headers give.
inline std::uint64_t png_pixels(std::span<const std::vector<std::uint8_t>> pngs) {
    auto field = [](const std::vector<std::uint8_t>& png, std::size_t at) {
        return std::uint64_t{png[at]} << 24 | std::uint64_t{png[at + 1]} << 16 | std::uint64_t{png[at + 2]} << 8 |
               png[at + 3];
    };
    std::uint64_t pixels = 0;
    // The signature, then the header chunk's length and type, then its width and height.
    for (const auto& png : pngs)
        if (png.size() >= 24) pixels += field(png, 16) * field(png, 20);
    return pixels;
}

}  // namespace qm::fuzz
