#pragma once
// The snapshot of one element that selectors, container conditions and owner metadata read.
// Matching never looks at the DOM: everything a selector can test is in this record.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "canvas/pt.h"

namespace qm::css {

// The container-type keyword of an element's computed style.
enum class ContainerType : std::uint8_t { Normal = 0, Size = 1, InlineSize = 2 };

struct ElementInfo {
    // Container sizes in points, filled from the computed style (absent until then, and when a
    // size needs layout to resolve).
    std::optional<canvas::I32F32> container_width;
    std::optional<canvas::I32F32> container_height;
    std::optional<canvas::I32F32> container_inline_size;
    std::optional<canvas::I32F32> container_block_size;
    std::string tag;                          // local name, ASCII lower case
    std::vector<std::string> classes;         // ASCII lower case, attribute order, duplicates kept
    std::vector<std::string> container_names;  // computed container-name list
    // Relatives, present only when the builder was asked for them (always in descendant records).
    std::vector<ElementInfo> preceding_siblings;  // document order, the nearest last
    std::vector<ElementInfo> following_siblings;  // document order, the nearest first
    std::vector<ElementInfo> children;            // document order
    std::optional<std::string> id;    // ASCII lower case
    std::optional<std::string> lang;  // inherited, as written
    std::optional<std::string> dir;   // inherited, ASCII lower case
    std::map<std::string, std::string, std::less<>> attributes;  // lower-cased name to value
    std::uint32_t child_position = 1;
    std::uint32_t child_count = 1;
    std::uint32_t type_position = 1;
    std::uint32_t type_count = 1;
    std::uint8_t is_root = 0;
    std::uint8_t is_empty = 0;
    std::uint8_t is_defined = 1;
    ContainerType container_type = ContainerType::Normal;

    ElementInfo() = default;
    ElementInfo(const ElementInfo&) = default;
    ElementInfo(ElementInfo&&) noexcept = default;
    ElementInfo& operator=(const ElementInfo&) = default;
    ElementInfo& operator=(ElementInfo&&) noexcept = default;
    // Deep trees of relatives are torn down without recursion.
    ~ElementInfo();

    // A deep copy of every field, the three lists of records recursively.
    ElementInfo clone() const { return *this; }
};

}  // namespace qm::css
