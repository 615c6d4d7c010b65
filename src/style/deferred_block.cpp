#include "style/deferred_block.h"

#include "style/declaration_blocks.h"

namespace qm::style {

DeferredBlock::DeferredBlock(std::vector<css::Declaration> declarations, Pt viewport_width, Pt viewport_height,
                             bool important)
    : declarations_(std::move(declarations)),
      viewport_width_(viewport_width),
      viewport_height_(viewport_height),
      important_(important) {}

const SpecifiedStyle& DeferredBlock::get() const {
    std::call_once(read_once_, [this] {
        DeclarationBlocks blocks =
            split_inline_declarations(declarations_, viewport_width_, viewport_height_);
        style_ = std::make_unique<const SpecifiedStyle>(std::move(important_ ? blocks.important : blocks.normal));
    });
    return *style_;
}

}  // namespace qm::style
