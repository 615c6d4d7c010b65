#include "pdf/page_framing.h"

#include <string>
#include <string_view>

#include "base/numeric.h"
#include "pdf/pdf_format.h"

namespace qm::pdf {

namespace {

constexpr std::size_t kFrameSlack = 80;

std::string wrap(std::string_view head, const std::string& content) {
    std::string out;
    out.reserve(content.size() + kFrameSlack);
    out += head;
    out += content;
    if (content.empty() || content.back() != '\n') out.push_back('\n');
    out.push_back('Q');
    out.push_back('\n');
    return out;
}

}  // namespace

std::string apply_page_transform(std::string content, const canvas::PageInfo& info) {
    const canvas::Pt b = canvas::effective_bleed(info);
    if (info.orientation == canvas::PageOrientation::Upright && b.raw() == 0) return content;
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
    return wrap("q\n" + matrix + " cm\n", content);
}

std::string apply_top_anchored_scale(std::string content, canvas::Pt media_height) {
    const double ty = static_cast<double>(canvas::pt_to_f32(media_height)) * static_cast<double>(4e-8f);
    return wrap("q\n0.99999996 0 0 0.99999996 0 " + format_padded_decimal(saturating_cast<std::int64_t>(round_half_away(ty * 1e9)), 9) + " cm\n", content);
}

}  // namespace qm::pdf
