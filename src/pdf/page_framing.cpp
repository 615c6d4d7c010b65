#include "pdf/page_framing.h"

#include <optional>
#include <string>
#include <string_view>

#include "base/numeric.h"
#include "pdf/pdf_format.h"

namespace qm::pdf {

namespace {

constexpr std::size_t kFrameSlack = 80;

// What goes before the content to move it onto the sheet; nothing for an upright page without
// effective bleed.
std::optional<std::string> page_transform_head(const canvas::PageInfo& info) {
    const canvas::Pt b = canvas::effective_bleed(info);
    if (info.orientation == canvas::PageOrientation::Upright && b.raw() == 0) return std::nullopt;
    std::string matrix;
    switch (info.orientation) {
        case canvas::PageOrientation::Upright:
            matrix = "1 0 0 1 " + format_pdf_length(b) + " " + format_pdf_length(b);
            break;
        case canvas::PageOrientation::RotateLeft:
            matrix = "0 1 -1 0 " + format_pdf_length(canvas::pt_add(info.height, b)) + " " + format_pdf_length(b);
            break;
        case canvas::PageOrientation::RotateRight:
            matrix = "0 -1 1 0 " + format_pdf_length(b) + " " + format_pdf_length(canvas::pt_add(info.width, b));
            break;
    }
    return "q\n" + matrix + " cm\n";
}

void append_scale_head(std::string& out, canvas::Pt media_height) {
    const double ty = static_cast<double>(canvas::pt_to_f32(media_height)) * static_cast<double>(4e-8f);
    out += "q\n0.99999996 0 0 0.99999996 0 ";
    out += format_padded_decimal(saturating_cast<std::int64_t>(round_half_away(ty * 1e9)), 9);
    out += " cm\n";
}

// Ends the group whose content starts at `content_from`, on a line of its own.
void close_group(std::string& out, std::size_t content_from) {
    if (out.size() == content_from || out.back() != '\n') out.push_back('\n');
    out.push_back('Q');
    out.push_back('\n');
}

std::string wrap(std::string_view head, const std::string& content) {
    std::string out;
    out.reserve(content.size() + kFrameSlack);
    out += head;
    out += content;
    close_group(out, head.size());
    return out;
}

}  // namespace

std::string apply_page_transform(std::string content, const canvas::PageInfo& info) {
    const std::optional<std::string> head = page_transform_head(info);
    if (!head) return content;
    return wrap(*head, content);
}

std::string apply_top_anchored_scale(std::string content, canvas::Pt media_height) {
    std::string head;
    append_scale_head(head, media_height);
    return wrap(head, content);
}

PageFrame open_page_frame(std::string& out, const canvas::PageInfo& info) {
    PageFrame frame;
    append_scale_head(out, info.media_height);
    frame.scaled_from = out.size();
    if (const std::optional<std::string> head = page_transform_head(info)) {
        out += *head;
        frame.moved = true;
    }
    frame.content_from = out.size();
    return frame;
}

void close_page_frame(std::string& out, const PageFrame& frame) {
    if (frame.moved) close_group(out, frame.content_from);
    close_group(out, frame.scaled_from);
}

}  // namespace qm::pdf
