#include "svg/svg_image.h"

#include "base/siphash.h"

namespace qm::svg {

std::size_t SvgImageDrawings::KeyHash::operator()(const Key& key) const noexcept {
    SipHasher13 hasher;
    hasher.write(key.text);
    hasher.write_i64_le(key.width_milli);
    hasher.write_i64_le(key.height_milli);
    return static_cast<std::size_t>(hasher.finish());
}

CompiledSvgRef SvgImageDrawings::drawing(std::string_view text, canvas::Pt width, canvas::Pt height) {
    Key key{std::string(text), canvas::pt_to_milli(width), canvas::pt_to_milli(height)};
    {
        std::lock_guard lock(mutex_);
        if (const auto found = drawings_.find(key); found != drawings_.end()) return found->second;
    }
    // Compiled outside the lock, so that other drawings are not held up; when two threads
    // compile one key, the first stored drawing is kept and both get it.
    CompiledSvgRef compiled = compile_svg_shared(text, width, height, options_);
    std::lock_guard lock(mutex_);
    return drawings_.try_emplace(std::move(key), std::move(compiled)).first->second;
}

std::string define_svg_image_form(canvas::Canvas& canvas, const CompiledSvg& drawing, bool pixelated) {
    SvgFormDefinition form = svg_form_definition(pixelated, drawing, false);
    canvas::canvas_define_form(canvas, form.resource_id, drawing.width, drawing.height, std::move(form.commands));
    return std::move(form.resource_id);
}

}  // namespace qm::svg
