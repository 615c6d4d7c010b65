#pragma once
// The declaration block of a compiled style rule, kept as its declarations and read into a
// specified record only when a rule that holds it first matches. A record is about 10 KB
// whatever it declares, so a large stylesheet whose rules mostly never match would otherwise
// cost far more than its text.

#include <memory>
#include <mutex>
#include <span>

#include "css/declarations.h"
#include "style/computed_values.h"
#include "style/specified_style.h"
#include "style/value_types.h"

namespace qm::style {

// Holds the rule's declarations itself rather than sharing them with the rule's other part:
// most rules have one part, and a shared holder would cost an allocation per rule.
class DeferredBlock {
public:
    // `svg_paint`: the block's declarations of inherited SVG content properties, which HTML
    // elements pass down to the svg drawings inside them.
    DeferredBlock(css::PackedDeclarations declarations, bool important, SvgPaintDeclarationList svg_paint = {});

    // The block's record, read on first use against the viewport the sheet was compiled for;
    // safe from several threads.
    const SpecifiedStyle& get(Pt viewport_width, Pt viewport_height) const;
    // The declarations as written, for readers of properties that the record does not hold
    // (those of SVG content).
    [[nodiscard]] const css::PackedDeclarations& declarations() const { return declarations_; }
    [[nodiscard]] std::span<const SvgPaintDeclaration> svg_paint_declarations() const {
        return svg_paint_ ? std::span<const SvgPaintDeclaration>(*svg_paint_) : std::span<const SvgPaintDeclaration>();
    }
    // The computed-value stages the record declares, read with the record.
    ComputedStages stages(Pt viewport_width, Pt viewport_height) const {
        get(viewport_width, viewport_height);
        return stages_;
    }

private:
    css::PackedDeclarations declarations_;
    bool important_;
    // Null when there are none, as for most blocks.
    std::unique_ptr<const SvgPaintDeclarationList> svg_paint_;
    mutable std::once_flag read_once_;
    mutable std::unique_ptr<const SpecifiedStyle> style_;
    mutable ComputedStages stages_ = 0;
};

}  // namespace qm::style
