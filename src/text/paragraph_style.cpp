#include "text/paragraph_style.h"

#include <string>

#include "base/fnv1a.h"

namespace qm::text {

std::uint64_t ParagraphStyleHash::operator()(const ParagraphStyle& style) const {
    Fnv1a64 hash;
    hash.update(style.font_name.view());
    for (const canvas::Pt value : {style.font_size, style.root_font_size, style.line_height}) {
        const std::int64_t milli = canvas::pt_to_milli(value);
        for (std::size_t i = 0; i < sizeof milli; ++i) hash.update_byte(static_cast<std::uint8_t>(milli >> (8 * i)));
    }
    hash.update_byte(static_cast<std::uint8_t>(style.font_weight >> 8));
    hash.update_byte(static_cast<std::uint8_t>(style.font_weight));
    hash.update_byte(static_cast<std::uint8_t>(style.text_align));
    hash.update_byte(static_cast<std::uint8_t>(style.underline) | static_cast<std::uint8_t>(style.visible) << 1);
    return hash.digest();
}

}  // namespace qm::text
