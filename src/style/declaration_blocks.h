#pragma once
// Declarations turned into declaration blocks: the normal and the important block of a list of
// declarations (an element's style attribute, a style rule), and the declaration test of
// @supports, both through the property setters.

#include <span>
#include <string_view>
#include <utility>

#include "css/declarations.h"
#include "css/supports.h"
#include "style/specified_style.h"

namespace qm::style {

struct DeclarationBlocks {
    SpecifiedStyle normal;
    SpecifiedStyle important;
};

// The declarations without the important flag into the first block, those with it into the
// second, each in order; viewport units are written as points for the viewport given.
[[nodiscard]] DeclarationBlocks split_inline_declarations(std::span<const css::Declaration> declarations,
                                                          Pt viewport_width, Pt viewport_height);

// True when a setter takes the declaration into a fresh block (a CSS-wide keyword, a value kept
// as var() text and revert-layer included).
[[nodiscard]] bool supports_declaration(std::string_view property, std::string_view value);

// The @supports tests that the property setters answer.
class SetterSupportsTests final : public css::SupportsTests {
public:
    bool supports_declaration(std::string_view property, std::string_view value) const override {
        return style::supports_declaration(property, value);
    }
};

}  // namespace qm::style
