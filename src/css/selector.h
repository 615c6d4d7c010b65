#pragma once
// The selector model shared by the stylesheet compiler, the cascade and the matchers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm::css {

// Selector argument lists (:not, :is, :where, :has, nth-child(... of S)) nest at most this deep;
// a deeper selector does not parse, which bounds matching, copying and specificity too.
inline constexpr std::uint32_t kMaxSelectorNesting = 32;

enum class Combinator : std::uint8_t { Descendant = 0, Child = 1, NextSibling = 2, SubsequentSibling = 3 };

enum class AttributeOperator : std::uint8_t {
    Exists = 0,
    Equals = 1,
    Includes = 2,
    DashMatch = 3,
    Prefix = 4,
    Suffix = 5,
    Substring = 6,
};

struct AttributeSelector {
    std::string name;  // trimmed, ASCII lower case, never empty
    std::optional<std::string> value;
    std::uint8_t case_insensitive = 0;
    AttributeOperator op = AttributeOperator::Exists;
    friend bool operator==(const AttributeSelector&, const AttributeSelector&) = default;
};

// a*n + b.
struct AnB {
    std::int32_t a = 0;
    std::int32_t b = 0;
    friend bool operator==(const AnB&, const AnB&) = default;
};
using AnPlusB = AnB;

// The variant codes are part of the type: callers test code ranges.
enum class PseudoKind : std::uint8_t {
    Root = 0,
    Scope = 1,
    Empty = 2,
    Defined = 3,
    Dir = 4,
    Lang = 5,
    FirstChild = 6,
    LastChild = 7,
    OnlyChild = 8,
    FirstOfType = 9,
    LastOfType = 10,
    OnlyOfType = 11,
    NthChildEven = 12,
    NthChildOdd = 13,
    NthChildIndex = 14,
    NthChild = 15,
    NthChildOf = 16,
    NthLastChild = 17,
    NthOfTypeEven = 18,
    NthOfTypeOdd = 19,
    NthOfTypeIndex = 20,
    NthOfType = 21,
    NthLastOfType = 22,
    Hover = 23,
    Before = 24,
    After = 25,
    Marker = 26,
    FootnoteCall = 27,
    FootnoteMarker = 28,
    FirstLetter = 29,
    FirstLine = 30,
    Unsupported = 31,
    Not = 32,
    Is = 33,
    Where = 34,
    Has = 35,
};

// What is being styled: the element itself or one of its pseudo-elements.
enum class PseudoElement : std::uint8_t {
    None = 0,
    Before = 1,
    After = 2,
    Marker = 3,
    FootnoteCall = 4,
    FootnoteMarker = 5,
    FirstLetter = 6,
    FirstLine = 7,
};

struct CompoundSelector;
struct RelativeSelector;

struct PseudoClass {
    PseudoKind kind = PseudoKind::Unsupported;
    std::string text;                         // Dir, Lang
    std::uint32_t index = 0;                  // NthChildIndex, NthOfTypeIndex
    AnB anb;                                  // NthChild, NthChildOf, NthLastChild, NthOfType, NthLastOfType
    std::vector<CompoundSelector> list;       // NthChildOf, Not, Is, Where
    std::vector<RelativeSelector> relatives;  // Has
    friend bool operator==(const PseudoClass&, const PseudoClass&);
};

struct CompoundSelector {
    std::vector<std::string> classes;  // ASCII lower case, source order
    std::vector<AttributeSelector> attributes;
    std::vector<PseudoClass> pseudo_classes;  // pseudo-elements included
    std::optional<std::string> tag;           // ASCII lower case; "*" is any element
    std::optional<std::string> id;            // ASCII lower case
    friend bool operator==(const CompoundSelector&, const CompoundSelector&) = default;
};

struct RelativeSelector {
    CompoundSelector compound;
    Combinator combinator = Combinator::Descendant;
    friend bool operator==(const RelativeSelector&, const RelativeSelector&) = default;
};

inline bool operator==(const PseudoClass& x, const PseudoClass& y) {
    return x.kind == y.kind && x.text == y.text && x.index == y.index && x.anb == y.anb && x.list == y.list &&
           x.relatives == y.relatives;
}

struct ComplexSelector {
    std::vector<CompoundSelector> compounds;  // left to right, never empty once parsed
    std::vector<Combinator> combinators;      // entry i joins compound i and i + 1
    friend bool operator==(const ComplexSelector&, const ComplexSelector&) = default;
};

using SelectorList = std::vector<ComplexSelector>;

}  // namespace qm::css
