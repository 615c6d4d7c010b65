#pragma once
// What the pagination trace reads from the markers a render leaves in its pages: the fields of a
// "__qm_pagination_event" value ("name=value|name=value"), the box of a "__qm_bbox" value
// ("x,y,w,h" in milli-points), and the overlap measures taken over a page's boxes. Malformed
// values never fail: they read as absent fields or no box.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qm::trace {

class MarkerFields {
public:
    // Names and values are copied verbatim; a later field of the same name replaces an earlier one.
    static MarkerFields parse(std::string_view value);

    [[nodiscard]] std::optional<std::string_view> text(std::string_view name) const;
    // Exactly "1".
    [[nodiscard]] bool flag(std::string_view name) const;
    // An optional sign and ASCII digits within the signed 64-bit range.
    [[nodiscard]] std::optional<std::int64_t> integer(std::string_view name) const;
    [[nodiscard]] std::optional<std::uint32_t> count(std::string_view name) const;
    // Milli-points read as points, rounded to a float.
    [[nodiscard]] std::optional<float> length(std::string_view name) const;
    // URL-safe base64 without padding that decodes to valid UTF-8.
    [[nodiscard]] std::optional<std::string> base64_text(std::string_view name) const;

private:
    std::map<std::string, std::string, std::less<>> fields_;
};

// An optional sign and ASCII digits within the signed 64-bit range; nothing else.
[[nodiscard]] std::optional<std::int64_t> parse_marker_integer(std::string_view text) noexcept;

struct FlowableBox {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    friend bool operator==(const FlowableBox&, const FlowableBox&) = default;
};

// Four integers cut at ","; pieces after the fourth are ignored. Sizes are kept as read.
[[nodiscard]] std::optional<FlowableBox> parse_bbox_marker(std::string_view value);

// Pairs of boxes with positive sides that overlap by at least 1 x 1 pt and 4 square points;
// a box lying wholly inside the other is nesting, not overprint. Saturates.
[[nodiscard]] std::uint32_t count_flowable_overlaps(std::span<const FlowableBox> boxes);

// A text block's extent: (x0, y0) to (x1, y1).
struct TextExtent {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
};

struct TextOverlapPair {
    std::uint32_t first = 0, second = 0;  // positions in the list, first < second
    FlowableBox overlap;
};

inline constexpr std::size_t kTextOverlapSamplesPerPage = 4;

struct TextOverlaps {
    std::uint32_t count = 0;  // saturates
    std::vector<TextOverlapPair> samples;  // the first kTextOverlapSamplesPerPage pairs found
};

// Pairs whose intersection is at least 1 x 1 pt and 4 square points.
[[nodiscard]] TextOverlaps find_text_overlaps(std::span<const TextExtent> extents);

// The first 48 characters, control characters shown as blanks, "..." after a longer text.
[[nodiscard]] std::string text_excerpt(std::string_view text);

}  // namespace qm::trace
