#include "style/container_fields.h"

#include <algorithm>

#include "css/value_length.h"

namespace qm::style {

css::ContainerType element_container_type(ContainerTypeKeyword keyword) {
    switch (keyword) {
        case ContainerTypeKeyword::InlineSize: return css::ContainerType::InlineSize;
        case ContainerTypeKeyword::Size: return css::ContainerType::Size;
        case ContainerTypeKeyword::Normal:
        case ContainerTypeKeyword::ScrollState: return css::ContainerType::Normal;
    }
    return css::ContainerType::Normal;
}

namespace {

constexpr std::size_t kTop = 0;
constexpr std::size_t kRight = 1;
constexpr std::size_t kBottom = 2;
constexpr std::size_t kLeft = 3;

// A length that resolves before layout: absolute, font-relative, or with a percentage when a
// base is known. Keywords (auto, min-content, ...) resolve to nothing.
std::optional<Pt> resolve_before_layout(const CssLength& length, std::optional<Pt> percentage_base,
                                        const ComputedStyle& style) {
    using Kind = CssLength::Kind;
    switch (length.kind()) {
        case Kind::Absolute:
        case Kind::Percent:
        case Kind::Em:
        case Kind::Rem:
        case Kind::Calc:
        case Kind::FontRelative:
        case Kind::Math:
            if (!percentage_base && css::length_has_percentage(length)) return std::nullopt;
            return css::resolve_length_to_pt(length, percentage_base.value_or(Pt{}), Pt{style.font_size},
                                             Pt{style.root_font_size});
        default: return std::nullopt;
    }
}

std::optional<Pt> border_side(const ComputedStyle& style, std::size_t side) {
    const BorderStyle line = style.border_style[side];
    if (line == BorderStyle::None || line == BorderStyle::Hidden) return Pt{};
    return resolve_before_layout(style.border_width[side], std::nullopt, style);
}

// Padding plus border across one axis (left and right, or top and bottom); padding
// percentages refer to the containing block's width.
std::optional<Pt> padding_and_border(const ComputedStyle& style, std::size_t first, std::size_t second,
                                     std::optional<Pt> parent_width) {
    Pt sum{};
    for (const std::size_t side : {first, second}) {
        const auto padding = resolve_before_layout(style.padding[side], parent_width, style);
        const auto border = border_side(style, side);
        if (!padding || !border) return std::nullopt;
        sum = canvas::pt_add(sum, canvas::pt_add(*padding, *border));
    }
    return sum;
}

// A declared box size as its content-box size.
std::optional<Pt> content_size(std::optional<Pt> declared, const ComputedStyle& style, std::optional<Pt> extras) {
    if (!declared) return std::nullopt;
    if (style.box_sizing == BoxSizing::ContentBox) return *declared;
    if (!extras) return std::nullopt;
    return std::max(Pt{}, canvas::pt_sub(*declared, *extras));
}

// A declared size without a percentage (a height, or a width across a vertical writing mode)
// as its content-box size along the axis of the two given sides.
std::optional<Pt> declared_content_size(const CssLength& size, std::size_t first, std::size_t second,
                                        const ComputedStyle& style, std::optional<Pt> parent_width) {
    return content_size(resolve_before_layout(size, std::nullopt, style), style,
                        padding_and_border(style, first, second, parent_width));
}

bool fills_parent_width(const ComputedStyle& style) {
    switch (style.display) {
        case DisplayKind::Block:
        case DisplayKind::FlowRoot:
        case DisplayKind::ListItem:
        case DisplayKind::Flex:
        case DisplayKind::Grid: break;
        default: return false;
    }
    return style.float_side == FloatSide::None && style.position != Position::Absolute &&
           style.position != Position::Fixed;
}

bool is_block_container(DisplayKind display) {
    return display == DisplayKind::Block || display == DisplayKind::FlowRoot || display == DisplayKind::ListItem;
}

// The width a parent gives its children: the flow width they fill, and the width their
// percentages resolve against.
struct ParentWidths {
    std::optional<Pt> flow;
    std::optional<Pt> percentage;
};

// The content-box width: declared, or filling the parent's flow width less margins, borders and
// padding; then held within min-width and max-width. Nothing when any part needs layout.
std::optional<Pt> content_width(const ComputedStyle& style, ParentWidths parent) {
    const std::optional<Pt> parent_width = parent.percentage;
    const auto extras = padding_and_border(style, kLeft, kRight, parent_width);
    std::optional<Pt> width;
    if (!style.width.is(CssLength::Kind::Auto)) {
        width = content_size(resolve_before_layout(style.width, parent_width, style), style, extras);
    } else if (parent.flow && extras && fills_parent_width(style)) {
        Pt used = canvas::pt_sub(*parent.flow, *extras);
        for (const std::size_t side : {kLeft, kRight}) {
            if (style.margin[side].is(CssLength::Kind::Auto)) continue;
            const auto margin = resolve_before_layout(style.margin[side], parent_width, style);
            if (!margin) return std::nullopt;
            used = canvas::pt_sub(used, *margin);
        }
        width = std::max(Pt{}, used);
    }
    if (!width) return std::nullopt;
    if (!style.max_width.is(CssLength::Kind::Auto)) {
        const auto max = content_size(resolve_before_layout(style.max_width, parent_width, style), style, extras);
        if (!max) return std::nullopt;
        width = std::min(*width, *max);
    }
    if (!style.min_width.is(CssLength::Kind::Auto)) {
        const auto min = content_size(resolve_before_layout(style.min_width, parent_width, style), style, extras);
        if (!min) return std::nullopt;
        width = std::max(*width, *min);
    }
    return width;
}

std::optional<canvas::I32F32> raw_value(std::optional<Pt> length) {
    if (!length) return std::nullopt;
    return length->value;
}

// The record's fields for an element of a parent giving these widths.
void fill_container_fields(css::ElementInfo& info, const ComputedStyle& style, ParentWidths parent) {
    info.container_names = style.container_name.value_or_default();
    info.container_type = element_container_type(style.container_type);
    const bool horizontal = style.writing_mode == WritingMode::HorizontalTb;
    const std::optional<Pt> parent_width = parent.percentage;
    const auto width = raw_value(horizontal ? content_width(style, parent)
                                            : declared_content_size(style.width, kLeft, kRight, style, parent_width));
    const auto height = raw_value(declared_content_size(style.height, kTop, kBottom, style, parent_width));
    info.container_width = width;
    info.container_height = height;
    info.container_inline_size = horizontal ? width : height;
    info.container_block_size = horizontal ? height : width;
    info.container_font_size = style.font_size;
    info.container_root_font_size = style.root_font_size;
    info.flow_width = horizontal && is_block_container(style.display) ? width : std::nullopt;
    const bool flex = style.display == DisplayKind::Flex || style.display == DisplayKind::InlineFlex;
    info.percentage_width = horizontal && (flex || is_block_container(style.display)) ? width : std::nullopt;
}

}  // namespace

void set_container_fields(css::ElementInfo& info, const ComputedStyle& style,
                          std::span<const css::ElementInfo> ancestors) {
    ParentWidths parent;
    if (!ancestors.empty()) {
        const css::ElementInfo& record = ancestors.back();
        if (record.flow_width) parent.flow = Pt{*record.flow_width};
        if (record.percentage_width) parent.percentage = Pt{*record.percentage_width};
    }
    fill_container_fields(info, style, parent);
}

void set_root_container_fields(css::ElementInfo& info, const ComputedStyle& style, std::optional<Pt> page_width) {
    fill_container_fields(info, style, ParentWidths{page_width, page_width});
}

}  // namespace qm::style
