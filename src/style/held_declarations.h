#pragma once
// Declarations held because their value holds var(): once the element's custom properties are
// known, each is substituted and set again, in order, into a block of its own, which the cascade
// applies right after the block that held them.

#include "css/value_var.h"
#include "style/specified_style.h"

namespace qm::style {

// The held declarations substituted and set into a fresh block. A declaration whose var()
// cannot be replaced, or whose substituted value its property refuses, is invalid at
// computed-value time: its property is set to unset.
[[nodiscard]] SpecifiedStyle substituted_held_block(const HeldDeclarationList& held,
                                                    const css::CustomPropertyView& custom);

}  // namespace qm::style
