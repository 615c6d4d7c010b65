#pragma once
// Shared helpers of the setter tests: apply declarations through the dispatcher and check that
// a refused value leaves the whole block as it was.

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "css/color_types.h"
#include "css/value_length.h"
#include "style/dispatch.h"

namespace qm::style::testing {

using Decl = std::pair<std::string_view, std::string_view>;

inline const css::CssColorValue kRed{css::CssColorValue::Opaque{{1, 0, 0}}};
inline const css::CssColorValue kBlue{css::CssColorValue::Opaque{{0, 0, 1}}};

inline css::CssLength len(std::string_view text) { return *css::parse_css_length(text); }
// How many border declarations the block logged.
inline std::size_t log_size(const SpecifiedStyle& s) { return s.border_declarations.value_or_default().size(); }

// A fresh block after the declarations in order; each must be taken.
inline SpecifiedStyle block(std::initializer_list<Decl> declarations) {
    SpecifiedStyle s = SpecifiedStyle::new_unset();
    for (const auto& [name, value] : declarations) {
        EXPECT_TRUE(dispatch_property(name, value, s)) << name << ": " << value;
    }
    return s;
}

// One property whose valid value, applied first, must survive a refused value untouched.
struct RefusalCase {
    std::string_view name;
    std::string_view valid;
    std::string_view invalid;
};

// Values with var() that their property takes only once substituted: the block holds each as
// declared and nothing else.
inline void expect_held_for_substitution(std::initializer_list<Decl> declarations) {
    for (const auto& [name, value] : declarations) {
        SpecifiedStyle s = SpecifiedStyle::new_unset();
        EXPECT_TRUE(dispatch_property(name, value, s)) << name << ": " << value;
        SpecifiedStyle expected = SpecifiedStyle::new_unset();
        expected.held_declarations.set({HeldDeclaration{std::string(name), std::string(value)}});
        EXPECT_TRUE(s == expected) << name << ": " << value << " was not held alone";
    }
}

inline void expect_refusals_leave_block_unchanged(std::initializer_list<RefusalCase> cases) {
    for (const auto& c : cases) {
        SpecifiedStyle s = block({{c.name, c.valid}});
        const SpecifiedStyle before = s;
        EXPECT_FALSE(dispatch_property(c.name, c.invalid, s)) << c.name << ": " << c.invalid;
        EXPECT_TRUE(s == before) << c.name << ": " << c.invalid << " changed the block";
    }
}

// One declaration of a one-byte property and the code it must store.
struct KeywordCase {
    std::string_view name;
    std::string_view value;
    std::uint8_t SpecifiedStyle::*slot;
    std::uint8_t code;
};

inline void expect_keyword_codes(std::initializer_list<KeywordCase> cases) {
    for (const auto& c : cases) {
        SpecifiedStyle s = SpecifiedStyle::new_unset();
        EXPECT_TRUE(dispatch_property(c.name, c.value, s)) << c.name << ": " << c.value;
        EXPECT_EQ(s.*c.slot, c.code) << c.name << ": " << c.value;
    }
}

// A block after one declaration that must be taken.
inline SpecifiedStyle after(std::string_view name, std::string_view value) { return block({{name, value}}); }

}  // namespace qm::style::testing
