#include "style/held_declarations.h"

#include "style/dispatch.h"
#include "style/setter_protocol.h"

namespace qm::style {

SpecifiedStyle substituted_held_block(const HeldDeclarationList& held, const css::CustomPropertyView& custom) {
    SpecifiedStyle block = SpecifiedStyle::new_unset();
    for (const HeldDeclaration& declaration : held) {
        std::optional<std::string> value = declaration.value;
        if (DeclaredValue(declaration.value).holds_var()) value = css::substitute_var_text(custom, declaration.value, 0);
        if (!value || !dispatch_substituted_property(declaration.name, *value, block))
            (void)dispatch_substituted_property(declaration.name, "unset", block);
    }
    return block;
}

}  // namespace qm::style
