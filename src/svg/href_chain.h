#pragma once
// Patterns and gradients that name another of their kind through href take from it what they
// leave out: its attributes, and its content when they have none of their own.

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "svg/compile_context.h"

namespace qm::svg {

// Elements an href chain follows at most, the first included.
inline constexpr std::size_t kMaxHrefChain = 16;

// An element and the elements it names through href one after another. The chain ends at an
// element whose local name is none of `kinds`, or that it holds already.
class HrefChain {
public:
    HrefChain(const SvgCompileContext& ctx, std::size_t element, std::initializer_list<std::string_view> kinds);

    // The attribute of the first element that has it, by its name or its lower-case name.
    [[nodiscard]] std::optional<std::string_view> attribute(std::string_view name, std::string_view lower_case) const;
    [[nodiscard]] std::optional<std::string_view> attribute(std::string_view name) const { return attribute(name, name); }

    // The first element with a child element named `child` (any child when empty); the first
    // element of the chain when none has one.
    [[nodiscard]] std::size_t content(std::string_view child = {}) const;

private:
    const XmlDocument& doc_;
    std::vector<std::size_t> links_;
};

}  // namespace qm::svg
