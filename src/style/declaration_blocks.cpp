#include "style/declaration_blocks.h"

#include <string>

#include "style/dispatch.h"

namespace qm::style {

DeclarationBlocks split_inline_declarations(std::span<const css::Declaration> declarations, Pt viewport_width,
                                            Pt viewport_height) {
    DeclarationBlocks blocks{SpecifiedStyle::new_unset(), SpecifiedStyle::new_unset()};
    for (const css::Declaration& d : declarations)
        if (d.important == 0) (void)dispatch_declaration(blocks.normal, d, viewport_width, viewport_height);
    for (const css::Declaration& d : declarations)
        if (d.important != 0) (void)dispatch_declaration(blocks.important, d, viewport_width, viewport_height);
    return blocks;
}

bool supports_declaration(std::string_view property, std::string_view value) {
    SpecifiedStyle block = SpecifiedStyle::new_unset();
    (void)dispatch_declaration(block, css::Declaration{std::string(property), std::string(value), 0}, Pt{}, Pt{});
    return !block.is_all_unset();
}

}  // namespace qm::style
