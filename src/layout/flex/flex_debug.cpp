#include "layout/flex/flex_debug.h"

namespace qm::layout {

namespace {

template <typename T, typename Format>
std::string join(std::span<const T> values, Format format) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += ", ";
        text += format(values[i]);
    }
    return text + "]";
}

}  // namespace

std::string debug_list(std::span<const std::uint32_t> values) {
    return join(values, [](std::uint32_t v) { return std::to_string(v); });
}

std::string debug_list(std::span<const canvas::Pt> values) {
    return join(values, [](canvas::Pt v) { return canvas::debug_text(v); });
}

std::string debug_optional(std::optional<std::uint32_t> value) {
    return value ? "Some(" + std::to_string(*value) + ")" : "None";
}

}  // namespace qm::layout
