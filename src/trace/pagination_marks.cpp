#include "trace/pagination_marks.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "base/base64.h"
#include "base/decimal_text.h"
#include "base/numeric.h"
#include "base/utf8.h"

namespace qm::trace {

namespace {

// Calls `piece` with every slice of `text` cut at `separator`, the empty ones included.
template <class Piece>
void for_each_piece(std::string_view text, char separator, Piece&& piece) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            piece(text.substr(start));
            return;
        }
        if (!piece(text.substr(start, end - start))) return;
        start = end + 1;
    }
}

float milli_to_points(std::int64_t milli) {
    return static_cast<float>(static_cast<double>(milli) / 1000.0);
}

}  // namespace

MarkerFields MarkerFields::parse(std::string_view value) {
    MarkerFields fields;
    for_each_piece(value, '|', [&](std::string_view piece) {
        const std::size_t equals = piece.find('=');
        if (equals != std::string_view::npos) {
            fields.fields_.insert_or_assign(std::string(piece.substr(0, equals)), std::string(piece.substr(equals + 1)));
        }
        return true;
    });
    return fields;
}

std::optional<std::string_view> MarkerFields::text(std::string_view name) const {
    const auto found = fields_.find(name);
    if (found == fields_.end()) return std::nullopt;
    return found->second;
}

bool MarkerFields::flag(std::string_view name) const { return text(name) == "1"; }

std::optional<std::int64_t> parse_marker_integer(std::string_view text) noexcept {
    return parse_decimal_integer(text, INT64_MIN, INT64_MAX);
}

std::optional<std::int64_t> MarkerFields::integer(std::string_view name) const {
    const auto value = text(name);
    return value ? parse_marker_integer(*value) : std::nullopt;
}

std::optional<std::uint32_t> MarkerFields::count(std::string_view name) const {
    const auto value = integer(name);
    if (!value || *value < 0 || *value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

std::optional<float> MarkerFields::length(std::string_view name) const {
    const auto value = integer(name);
    return value ? std::optional(milli_to_points(*value)) : std::nullopt;
}

std::optional<std::string> MarkerFields::base64_text(std::string_view name) const {
    const auto value = text(name);
    if (!value) return std::nullopt;
    auto bytes = base64_url_decode_unpadded(*value);
    if (!bytes) return std::nullopt;
    std::string decoded(bytes->begin(), bytes->end());
    if (!is_valid_utf8(decoded)) return std::nullopt;
    return decoded;
}

std::optional<FlowableBox> parse_bbox_marker(std::string_view value) {
    std::int64_t numbers[4] = {0, 0, 0, 0};
    std::size_t read = 0;
    bool valid = true;
    for_each_piece(value, ',', [&](std::string_view piece) {
        const auto number = parse_marker_integer(piece);
        if (!number) valid = false;
        else numbers[read++] = *number;
        return valid && read < 4;
    });
    if (!valid || read < 4) return std::nullopt;
    return FlowableBox{milli_to_points(numbers[0]), milli_to_points(numbers[1]), milli_to_points(numbers[2]),
                       milli_to_points(numbers[3])};
}

namespace {

bool has_area(const FlowableBox& box) { return box.width > 0.0f && box.height > 0.0f; }

bool contains(const FlowableBox& outer, const FlowableBox& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.width >= inner.x + inner.width &&
           outer.y + outer.height >= inner.y + inner.height;
}

// Both sides at least 1 pt and the area at least 4 square points.
bool is_material(float width, float height) { return width >= 1.0f && height >= 1.0f && width * height >= 4.0f; }

}  // namespace

std::uint32_t count_flowable_overlaps(std::span<const FlowableBox> boxes) {
    std::uint32_t count = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const FlowableBox& a = boxes[i];
        if (!has_area(a)) continue;
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const FlowableBox& b = boxes[j];
            if (!has_area(b) || contains(a, b) || contains(b, a)) continue;
            const float width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
            const float height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
            if (is_material(width, height)) count = saturating_add(count, 1U);
        }
    }
    return count;
}

TextOverlaps find_text_overlaps(std::span<const TextExtent> extents) {
    TextOverlaps overlaps;
    for (std::size_t i = 0; i < extents.size(); ++i) {
        for (std::size_t j = i + 1; j < extents.size(); ++j) {
            const TextExtent& a = extents[i];
            const TextExtent& b = extents[j];
            const float x = std::max(a.x0, b.x0), y = std::max(a.y0, b.y0);
            const float w = std::min(a.x1, b.x1) - x, h = std::min(a.y1, b.y1) - y;
            if (!is_material(w, h)) continue;
            overlaps.count = saturating_add(overlaps.count, 1U);
            if (overlaps.samples.size() < kTextOverlapSamplesPerPage) {
                overlaps.samples.push_back(
                    {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), FlowableBox{x, y, w, h}});
            }
        }
    }
    return overlaps;
}

std::string text_excerpt(std::string_view text) {
    constexpr std::size_t kExcerptCharacters = 48;
    std::string excerpt;
    std::size_t offset = 0, characters = 0;
    while (offset < text.size() && characters < kExcerptCharacters) {
        const DecodedCodePoint decoded = decode_utf8_lossy_at(text, offset);
        const char32_t c = decoded.code_point;
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        append_utf8(excerpt, control ? U' ' : c);
        offset += decoded.length;
        ++characters;
    }
    if (offset < text.size()) excerpt += "...";
    return excerpt;
}

}  // namespace qm::trace
