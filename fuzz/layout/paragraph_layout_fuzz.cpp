// Lays out and draws arbitrary text at arbitrary widths: the first eight bytes choose the width,
// the font size, the white-space mode, the alignment, the writing mode, a first-line style with
// its text-transform and a few style switches; the rest is the text. Contract: every layout answers, every draw records, nothing crashes or hangs.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "canvas/canvas.h"
#include "fonts/registry.h"
#include "layout/paragraph_flowable.h"

namespace {

using qm::canvas::Pt;

std::shared_ptr<const qm::fonts::FontRegistry> fuzz_registry() {
    static const std::shared_ptr<const qm::fonts::FontRegistry> registry = [] {
        auto r = std::make_shared<qm::fonts::FontRegistry>();
        const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        if (std::filesystem::exists(path))
            qm::fonts::register_font_file(*r, path, qm::fonts::FontSourceKind::ConfiguredFontFile);
        return std::shared_ptr<const qm::fonts::FontRegistry>(std::move(r));
    }();
    return registry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    const std::int64_t width_milli = (std::int64_t{data[0]} << 8 | data[1]) * 50 - 100000;  // -100..3176 pt
    const std::int64_t font_milli = std::int64_t{data[2]} * 250;                            // 0..63.75 pt
    const std::uint8_t mode = data[3];
    const std::uint8_t switches = data[4];
    const std::int64_t height_milli = std::int64_t{data[5]} * 1000;
    const std::string text(reinterpret_cast<const char*>(data + 8), size - 8);

    qm::text::ParagraphStyle style;
    style.font_size = qm::canvas::pt_from_milli(font_milli);
    style.line_height = qm::canvas::pt_from_milli(font_milli * 12 / 10);
    style.line_height_normal = (switches & 1) != 0;
    style.small_caps = (switches & 2) != 0;
    style.letter_spacing = qm::canvas::pt_from_milli((switches & 4) != 0 ? 700 : 0);
    style.word_break = static_cast<qm::style::WordBreak>(data[6] % 5);
    style.hyphens = static_cast<qm::style::Hyphens>(data[7] % 3);
    style.text_overflow = (switches & 8) != 0 ? qm::style::TextOverflow::Ellipsis : qm::style::TextOverflow::Clip;
    if ((switches & 16) != 0) style.max_lines = data[7] % 4;
    style.direction = (switches & 32) != 0 ? qm::style::Direction::Rtl : qm::style::Direction::Ltr;
    style.text_indent = qm::css::CssLength::absolute(qm::canvas::pt_from_milli(std::int64_t{data[6]} * 100 - 5000));
    style.text_emphasis_style = (switches & 64) != 0 ? 1 : 0;
    if ((data[6] & 0x80) != 0) {
        style.writing_mode = static_cast<qm::style::WritingMode>(1 + data[5] % 4);
        style.text_orientation = static_cast<qm::style::TextOrientation>((data[7] >> 2) % 3);
    }

    qm::text::Paragraph paragraph = qm::text::Paragraph::from_text(text, style);
    paragraph.no_wrap = (mode & 1) != 0;
    paragraph.preserve_spaces = (mode & 2) != 0;
    paragraph.break_spaces = (mode & 4) != 0;
    if ((mode & 8) != 0) {
        auto first = std::make_shared<qm::text::FirstLineStyle>();
        first->style = style;
        first->style.font_size = qm::canvas::pt_from_milli(font_milli * 2);
        first->text_transform = static_cast<qm::text::TextTransformCode>((mode >> 6) % 4);
        paragraph.first_line_style = first;
    }
    if ((switches & 128) != 0) paragraph = std::move(paragraph).with_font_registry(fuzz_registry());

    qm::layout::ParagraphFlowable flowable(std::move(paragraph));
    flowable.set_alignment(static_cast<qm::text::TextAlignment>((mode >> 4) % 4));
    const Pt width = qm::canvas::pt_from_milli(width_milli);
    const Pt height = qm::canvas::pt_from_milli(height_milli);
    const qm::layout::WrapSize wrapped = flowable.wrap(width, height);
    (void)flowable.natural_width();
    (void)flowable.min_content_width(width);
    (void)flowable.last_baseline(width);

    qm::canvas::Canvas canvas = qm::canvas::canvas_new(qm::canvas::pt_from_milli(595000), qm::canvas::pt_from_milli(842000));
    flowable.draw(canvas, Pt{}, Pt{}, width, wrapped.height);
    if (auto cut = flowable.split(width, height)) {
        cut->first->draw(canvas, Pt{}, Pt{}, width, height);
        (void)cut->rest->wrap(width, height);
        cut->rest->draw(canvas, Pt{}, Pt{}, width, height);
    }
    return 0;
}
