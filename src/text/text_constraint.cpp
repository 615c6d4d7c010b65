#include "text/text_constraint.h"

#include <string>

namespace qm::text {
namespace {

thread_local bool tls_recording = false;
thread_local std::optional<canvas::Pt> tls_constraint;

std::string milli_text(canvas::Pt p) { return canvas::format_i64_decimal(canvas::pt_to_milli(p)); }
std::string non_negative_milli(canvas::Pt p) { return milli_text(pt_max(p, canvas::Pt{})); }

}  // namespace

TextConstraintRecording::TextConstraintRecording() : previous_(tls_recording) { tls_recording = true; }
TextConstraintRecording::~TextConstraintRecording() { tls_recording = previous_; }

TextConstraintScope::TextConstraintScope(canvas::Pt constraint) : previous_(tls_constraint) {
    tls_constraint = pt_max(constraint, canvas::Pt{});
}
TextConstraintScope::~TextConstraintScope() { tls_constraint = previous_; }

std::optional<canvas::Pt> current_text_constraint() { return tls_constraint; }

void emit_text_constraint_meta(canvas::Canvas& canvas, canvas::Pt line_x, canvas::Pt box_width, canvas::Pt aux_length,
                               canvas::Pt line_width, canvas::Pt letter_spacing, canvas::Pt word_spacing,
                               bool css_derived, std::uint8_t alignment) {
    if (!tls_recording) return;
    static constexpr char kAlignLetters[] = {'l', 'c', 'r', 'j'};
    const canvas::Pt available = tls_constraint.value_or(box_width);
    std::string value = milli_text(line_x);
    for (const std::string& field : {non_negative_milli(box_width), non_negative_milli(aux_length),
                                     non_negative_milli(available), non_negative_milli(line_width),
                                     milli_text(letter_spacing), milli_text(word_spacing),
                                     std::string(css_derived ? "1" : "0"),
                                     std::string(1, kAlignLetters[alignment < 4 ? alignment : 0])}) {
        value.push_back(':');
        value.append(field);
    }
    canvas::canvas_meta_owned(canvas, kTextConstraintKey, std::move(value));
}

}  // namespace qm::text
