#pragma once
// The snapshot of one element that selectors, container conditions and owner metadata read.
// Matching never looks at the DOM: everything a selector can test is in this record.

#include <cstdint>
#include <functional>
#include <map>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "canvas/pt.h"

namespace qm::css {

// The container-type keyword of an element's computed style.
enum class ContainerType : std::uint8_t { Normal = 0, Size = 1, InlineSize = 2 };

struct ElementInfo;

// An immutable run of records. The sibling and child lists of one parent are built once and
// every record that lists them views a slice of the same storage, so listing n siblings or
// copying a record costs O(1) instead of a copy of every record reached.
class ElementInfoList {
public:
    ElementInfoList() = default;
    ElementInfoList(std::vector<ElementInfo> records);  // NOLINT: a list is its records
    ElementInfoList(std::initializer_list<ElementInfo> records);

    [[nodiscard]] const ElementInfo* begin() const { return data_; }
    [[nodiscard]] const ElementInfo* end() const;
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] const ElementInfo& operator[](std::size_t i) const;
    [[nodiscard]] const ElementInfo& front() const { return (*this)[0]; }
    [[nodiscard]] const ElementInfo& back() const { return (*this)[size_ - 1]; }
    operator std::span<const ElementInfo>() const;  // NOLINT: views convert like vectors do
    // Records [from, to) sharing this list's storage.
    [[nodiscard]] ElementInfoList slice(std::size_t from, std::size_t to) const;

private:
    friend struct ElementInfo;
    // Empties the list and hands over its storage (the teardown of deep trees).
    std::shared_ptr<std::vector<ElementInfo>> take_storage();

    std::shared_ptr<std::vector<ElementInfo>> storage_;
    const ElementInfo* data_ = nullptr;
    std::size_t size_ = 0;
};

struct ElementInfo {
    // Container sizes in points, filled from the computed style (absent until then, and when a
    // size needs layout to resolve).
    std::optional<canvas::I32F32> container_width;
    std::optional<canvas::I32F32> container_height;
    std::optional<canvas::I32F32> container_inline_size;
    std::optional<canvas::I32F32> container_block_size;
    // The content width that the element's in-flow children fill: present only for a block
    // container whose width resolved without layout.
    std::optional<canvas::I32F32> flow_width;
    // The width its children resolve percentages against: the flow width, or the content width of
    // a flex container, whose items do not fill it.
    std::optional<canvas::I32F32> percentage_width;
    // The font sizes that em and rem in the conditions of a query against this container use.
    std::optional<canvas::I32F32> container_font_size;
    std::optional<canvas::I32F32> container_root_font_size;
    std::string tag;                          // local name, ASCII lower case
    std::vector<std::string> classes;         // ASCII lower case, attribute order, duplicates kept
    std::vector<std::string> container_names;  // computed container-name list
    // Relatives, present only when the builder was asked for them (always in descendant records).
    ElementInfoList preceding_siblings;  // document order, the nearest last
    ElementInfoList following_siblings;  // document order, the nearest first
    ElementInfoList children;            // document order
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

    // A copy of every field; the lists of records are immutable, so sharing them is as good as
    // copying them.
    ElementInfo clone() const { return *this; }
};

inline const ElementInfo* ElementInfoList::end() const { return data_ + size_; }

inline const ElementInfo& ElementInfoList::operator[](std::size_t i) const { return data_[i]; }

inline ElementInfoList::operator std::span<const ElementInfo>() const { return {data_, size_}; }

}  // namespace qm::css
