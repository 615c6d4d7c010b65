#include "style/deferred_block.h"

#include "style/declaration_blocks.h"

namespace qm::style {

DeferredBlock::DeferredBlock(css::PackedDeclarations declarations, bool important, SvgPaintDeclarationList svg_paint)
    : declarations_(std::move(declarations)), important_(important) {
    if (!svg_paint.empty()) svg_paint_ = std::make_unique<const SvgPaintDeclarationList>(std::move(svg_paint));
}

const SpecifiedStyle& DeferredBlock::get(Pt viewport_width, Pt viewport_height) const {
    std::call_once(read_once_, [&] {
        DeclarationBlocks blocks = split_inline_declarations(declarations_.unpack(), viewport_width, viewport_height);
        style_ = std::make_unique<const SpecifiedStyle>(std::move(important_ ? blocks.important : blocks.normal));
        stages_ = declared_stages(*style_);
    });
    return *style_;
}

}  // namespace qm::style
