#pragma once
// SpecifiedStyle: the declared values of one declaration block (a rule's normal or important
// part, one part of a style attribute, a page or margin-box block, a declaration under a
// supports test). Every slot starts unset; the property setters fill it; the cascade merges
// blocks and resolves them into a ComputedStyle. Nothing here is resolved: lengths are CSS
// lengths, colours CSS colours, and a value that holds var() is still text.
//
// The fields are generated from style/properties.def. Heavy slots (lists, texts, maps) live in
// shared copy-on-write storage, so copying a record copies pointers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "style/record_aliases.h"

namespace qm::style {

// Indexes into RevertLayerRequests, one per property group that accepts revert and revert-layer.
enum RevertLayerFlag : std::uint8_t {
#define QM_REVERT_FLAG(constant, index, css_name) constant = index,
#include "style/properties.def"
};
inline constexpr std::size_t kRevertLayerFlagCount = 0
#define QM_REVERT_FLAG(constant, index, css_name) +1
#include "style/properties.def"
    ;

// What a flag's byte asks of the property: the value before the declaring rule's cascade layer
// (revert-layer) or before its origin (revert).
enum RevertRequest : std::uint8_t { kNoRevert = 0, kRevertLayer = 1, kRevertOrigin = 2 };

// One RevertRequest per flag.
using RevertLayerRequests = std::array<std::uint8_t, kRevertLayerFlagCount>;

// The CSS property name of a flag ("display" for kFlagDisplay; "mask" for the mask group).
std::string_view revert_layer_flag_name(RevertLayerFlag flag);

struct SpecifiedStyle {
#define QM_SPECIFIED(name, Type, unset) Type name = unset;
#define QM_SPECIFIED_COW(name, Type) Cow<Type> name;
#define QM_SPECIFIED_LOG(name, Type) Cow<Type> name;
#define QM_SPECIFIED_RAW(name) Cow<std::string> name##_raw;
#define QM_SPECIFIED_SCALED_RAW(name) Cow<ScaledRawText> name##_raw;
#define QM_CUSTOM_MAP(name, Value) Cow<CustomMap<Value>> name;
#include "style/properties.def"

    RevertLayerRequests revert_layer{};

    // A record with every slot unset, every raw text absent, no flag set, empty declaration
    // lists and empty custom-property maps.
    static SpecifiedStyle new_unset() { return SpecifiedStyle{}; }

    // True when the block declared nothing: no slot set, no raw text, no revert-layer flag,
    // no `all` or `background` keyword, empty declaration lists and custom-property maps.
    bool is_all_unset() const;

    bool revert_layer_requested(RevertLayerFlag flag) const { return revert_layer[flag] == kRevertLayer; }
    void set_revert_layer(RevertLayerFlag flag, bool requested) {
        revert_layer[flag] = requested ? kRevertLayer : kNoRevert;
    }

    // Removes the custom property `name` (matched ASCII-case-insensitively, as every custom
    // property name is stored lower-cased) from all six custom-property maps.
    void remove_custom_property(std::string_view name);

    friend bool operator==(const SpecifiedStyle&, const SpecifiedStyle&) = default;
};

}  // namespace qm::style
