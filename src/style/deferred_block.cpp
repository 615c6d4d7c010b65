#include "style/deferred_block.h"

#include "style/declaration_blocks.h"

namespace qm::style {

DeferredBlock::DeferredBlock(std::shared_ptr<const RuleDeclarations> source, bool important)
    : source_(std::move(source)), important_(important) {}

const SpecifiedStyle& DeferredBlock::get() const {
    std::call_once(read_once_, [this] {
        DeclarationBlocks blocks =
            split_inline_declarations(source_->declarations, source_->viewport_width, source_->viewport_height);
        style_ = std::make_unique<const SpecifiedStyle>(std::move(important_ ? blocks.important : blocks.normal));
    });
    return *style_;
}

}  // namespace qm::style
