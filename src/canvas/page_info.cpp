#include "canvas/page_info.h"

#include <optional>
#include <string_view>

#include "canvas/canvas.h"
#include "canvas/display_list.h"

namespace qm::canvas {

namespace {

// The signed 64-bit decimal syntax: an optional sign, then one or more ASCII digits only.
std::optional<std::int64_t> parse_i64(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    // Accumulate as a negative number so that INT64_MIN fits.
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch < '0' || ch > '9') return std::nullopt;
        if (__builtin_mul_overflow(value, 10, &value)) return std::nullopt;
        if (__builtin_sub_overflow(value, ch - '0', &value)) return std::nullopt;
    }
    if (negative) return value;
    if (value == INT64_MIN) return std::nullopt;
    return -value;
}

const Meta* marker(const CanvasCommand& command, std::string_view key) {
    const Meta* meta = command.get_if<Meta>();
    if (meta == nullptr || meta->key.size() != key.size() || meta->key != key) return nullptr;
    return meta;
}

struct SizeMarker {
    std::int64_t width;
    std::int64_t height;
};

std::optional<SizeMarker> parse_size(std::string_view value) {
    const auto comma = value.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto width = parse_i64(value.substr(0, comma));
    const auto height = parse_i64(value.substr(comma + 1));
    if (!width || !height) return std::nullopt;
    return SizeMarker{*width, *height};
}

struct PresentationMarker {
    std::int64_t bleed;
    bool crop;
    bool cross;
    PageOrientation orientation;
};

std::optional<PresentationMarker> parse_presentation(std::string_view value) {
    std::string_view fields[4];
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const auto comma = value.find(',', start);
        const auto field = value.substr(start, comma == std::string_view::npos ? value.npos : comma - start);
        if (count == 4) return std::nullopt;
        fields[count++] = field;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (count != 4) return std::nullopt;
    const auto bleed = parse_i64(fields[0]);
    if (!bleed) return std::nullopt;
    if (fields[3].size() != 1 || fields[3][0] < '0' || fields[3][0] > '2') return std::nullopt;
    return PresentationMarker{*bleed, fields[1] == "1", fields[2] == "1",
                              static_cast<PageOrientation>(fields[3][0] - '0')};
}

}  // namespace

PageInfo page_info_from_commands(std::span<const CanvasCommand> commands, Pt fallback_width,
                                 Pt fallback_height) {
    PageInfo info;
    info.width = fallback_width;
    info.height = fallback_height;
    for (auto it = commands.rbegin(); it != commands.rend(); ++it) {
        const Meta* meta = marker(*it, kMetaPageSize);
        if (meta == nullptr) continue;
        if (auto size = parse_size(meta->value)) {
            info.width = pt_from_milli(size->width);
            info.height = pt_from_milli(size->height);
            break;
        }
    }
    for (auto it = commands.rbegin(); it != commands.rend(); ++it) {
        const Meta* meta = marker(*it, kMetaPagePresentation);
        if (meta == nullptr) continue;
        if (auto presentation = parse_presentation(meta->value)) {
            const Pt bleed = pt_from_milli(presentation->bleed);
            info.bleed = bleed.raw() < 0 ? Pt{} : bleed;
            info.crop_marks = presentation->crop;
            info.cross_marks = presentation->cross;
            info.orientation = presentation->orientation;
            break;
        }
    }
    const Pt bleed = effective_bleed(info);
    const Pt across = pt_add(pt_add(info.width, bleed), bleed);
    const Pt down = pt_add(pt_add(info.height, bleed), bleed);
    const bool upright = info.orientation == PageOrientation::Upright;
    info.media_width = upright ? across : down;
    info.media_height = upright ? down : across;
    return info;
}

PageInfo page_info_from_commands(const Page& page, Pt fallback_width, Pt fallback_height) {
    return page_info_from_commands(std::span<const CanvasCommand>(page.commands), fallback_width,
                                   fallback_height);
}

Pt effective_bleed(const PageInfo& info) {
    const Pt minimum = pt_from_milli(kMarksMinBleedMilli);
    if ((info.crop_marks || info.cross_marks) && info.bleed < minimum) return minimum;
    return info.bleed;
}

}  // namespace qm::canvas
