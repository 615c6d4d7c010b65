#include "style/dispatch.h"

#include "base/keyword_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "style/custom_maps.h"
#include "style/revert_layer.h"
#include "style/setters_background.h"
#include "style/setters_border.h"
#include "style/setters_box.h"
#include "style/setters_effects.h"
#include "style/setters_flex_grid.h"
#include "style/setters_font.h"
#include "style/setters_generated.h"
#include "style/setters_layout.h"
#include "style/setter_protocol.h"
#include "style/setters_text.h"
#include "style/value_stores.h"
#include "style/viewport_units.h"

namespace qm::style {
namespace {

struct PropertyEntry {
    std::string_view name;
    PropertyHandler handler;
};

// Names ordered by length, then by bytes: a lookup compares only names of its own length.
constexpr bool entry_before(std::string_view a, std::string_view b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

constexpr PropertyEntry kDeclaredProperties[] = {
#define QM_PROPERTY(name, handler) PropertyEntry{name, &handler},
#include "style/property_table.def"
};

static_assert(std::size(kDeclaredProperties) == 318, "the property table is closed: 318 names");

constexpr auto kProperties = [] {
    std::array<PropertyEntry, std::size(kDeclaredProperties)> table{};
    std::copy(std::begin(kDeclaredProperties), std::end(kDeclaredProperties), table.begin());
    std::sort(table.begin(), table.end(),
              [](const PropertyEntry& a, const PropertyEntry& b) { return entry_before(a.name, b.name); });
    return table;
}();

constexpr bool table_is_well_formed() {
    for (std::size_t i = 0; i < kProperties.size(); ++i) {
        const std::string_view name = kProperties[i].name;
        if (name.size() < kMinPropertyNameLength || name.size() > kMaxPropertyNameLength) return false;
        for (char c : name) {
            if (c >= 'A' && c <= 'Z') return false;
        }
        if (i > 0 && kProperties[i - 1].name == name) return false;
    }
    return true;
}
static_assert(table_is_well_formed(), "property names are unique, lower case and 3 to 28 bytes long");

constexpr auto kPropertyNames = [] {
    std::array<std::string_view, kProperties.size()> names{};
    for (std::size_t i = 0; i < kProperties.size(); ++i) names[i] = kProperties[i].name;
    return names;
}();

PropertyHandler find_handler(std::string_view lowered) {
    const auto it = std::lower_bound(kProperties.begin(), kProperties.end(), lowered,
                                     [](const PropertyEntry& e, std::string_view key) { return entry_before(e.name, key); });
    if (it == kProperties.end() || it->name != lowered) return nullptr;
    return it->handler;
}

// `revert` asks of the declaring rule's origin what `revert-layer` asks of its layer: the setter
// files the request, which is then marked as the origin's. The block's earlier revert-layer
// requests are set aside meanwhile, so that only the setter's own writes are marked. A property
// without a revert flag of its own takes `revert` as its setter reads it, on the block as it was.
bool file_setter_origin_requests(PropertyHandler handler, std::string_view lowered, std::string_view value,
                                 SpecifiedStyle& s) {
    SpecifiedStyle unfiled = s;
    constexpr std::uint8_t kSetAside = 3;
    std::replace(s.revert_layer.begin(), s.revert_layer.end(), std::uint8_t{kRevertLayer}, kSetAside);
    const bool taken = handler(lowered, "revert-layer", s);
    const bool filed = has_revert_requests(s.revert_layer, kRevertLayer);
    std::replace(s.revert_layer.begin(), s.revert_layer.end(), std::uint8_t{kRevertLayer}, std::uint8_t{kRevertOrigin});
    std::replace(s.revert_layer.begin(), s.revert_layer.end(), kSetAside, std::uint8_t{kRevertLayer});
    if (filed) return taken;
    s = std::move(unfiled);
    return handler(lowered, value, s);
}

struct RevertGroupName {
    std::string_view name;
    RevertLayerFlag flag;
};

constexpr auto kRevertGroupNames = [] {
    std::array table{
#define QM_REVERT_NAME(css_name, flag) RevertGroupName{css_name, flag},
#include "style/revert_groups.def"
    };
    std::sort(table.begin(), table.end(),
              [](const RevertGroupName& a, const RevertGroupName& b) { return a.name < b.name; });
    return table;
}();

// The table's groups of a property; none for a property whose setter files its own.
std::span<const RevertGroupName> revert_groups_of(std::string_view lowered) {
    const auto [first, last] = std::equal_range(
        kRevertGroupNames.begin(), kRevertGroupNames.end(), RevertGroupName{lowered, kFlagColor},
        [](const RevertGroupName& a, const RevertGroupName& b) { return a.name < b.name; });
    return {first, last};
}

void undeclare_revert_group(RevertLayerFlag group, SpecifiedStyle& s) {
    static const SpecifiedStyle kUnset{};
#define QM_REVERT_SLOT(flag, field) \
    if (group == (flag)) s.field = kUnset.field;
#include "style/revert_groups.def"
}

// revert of a property the table lists: its groups' slots are undeclared and the groups requested,
// over whatever its setter wrote.
bool file_table_requests(std::string_view lowered, SpecifiedStyle& s) {
    const std::span<const RevertGroupName> groups = revert_groups_of(lowered);
    for (const RevertGroupName& group : groups) {
        undeclare_revert_group(group.flag, s);
        s.revert_layer[group.flag] = kRevertOrigin;
    }
    return !groups.empty();
}

// A later value of the property overrides the table's requests for its groups. Only a block that
// holds such a request looks its groups up.
void withdraw_table_requests(std::string_view lowered, SpecifiedStyle& s) {
    // The flags from kFlagOrder on are the table's own; every declaration asks, so the test is one
    // comparison of bytes.
    constexpr std::size_t kTableFlags = kRevertLayerFlagCount - kFlagOrder;
    static constexpr std::array<std::uint8_t, kTableFlags> kNone{};
    if (std::memcmp(&s.revert_layer[kFlagOrder], kNone.data(), kTableFlags) == 0) return;
    for (const RevertGroupName& group : revert_groups_of(lowered)) s.revert_layer[group.flag] = kNoRevert;
}

bool set_property(PropertyHandler handler, std::string_view lowered, std::string_view value, SpecifiedStyle& s) {
    if (!DeclaredValue(value).is("revert")) {
        const bool taken = handler(lowered, value, s);
        if (taken) withdraw_table_requests(lowered, s);
        return taken;
    }
    const bool taken = file_setter_origin_requests(handler, lowered, value, s);
    return file_table_requests(lowered, s) || taken;
}

}  // namespace

bool is_known_property(std::string_view lowered_name) { return find_handler(lowered_name) != nullptr; }

std::span<const std::string_view> property_names() { return kPropertyNames; }

bool dispatch_property(std::string_view name, std::string_view value, SpecifiedStyle& s) {
    if (name.empty()) return false;
    if (name.starts_with("--")) {
        file_custom_property(custom_maps_of(s), name, value);
        return true;
    }
    if (name.size() < kMinPropertyNameLength || name.size() > kMaxPropertyNameLength) return false;
    // Lowered on the stack: a declaration costs no allocation before its setter runs.
    std::array<char, kMaxPropertyNameLength> buffer{};
    for (std::size_t i = 0; i < name.size(); ++i) buffer[i] = ascii_lower(name[i]);
    const std::string_view lowered(buffer.data(), name.size());
    const PropertyHandler handler = find_handler(lowered);
    if (handler == nullptr) return false;
    // A value with var() is valid until substitution shows otherwise. Once a declaration is
    // held, the block's later ones are held after it too, so that they still override it. One
    // whose substitution may give revert is held whatever its setter keeps, for only the cascade
    // can roll it back.
    const DeclaredValue declared(value);
    const bool may_revert = declared.holds_var() && ascii_contains_ignoring_case(declared.text(), "revert");
    const bool taken = !may_revert && set_property(handler, lowered, value, s);
    const bool held = taken ? s.held_declarations.has_value() : declared.holds_var();
    if (held) s.held_declarations.mut().push_back(HeldDeclaration{std::string(lowered), std::string(value)});
    return taken || held;
}

bool dispatch_substituted_property(std::string_view lowered_name, std::string_view value, SpecifiedStyle& s) {
    const PropertyHandler handler = find_handler(lowered_name);
    return handler != nullptr && set_property(handler, lowered_name, value, s);
}

bool dispatch_declaration(SpecifiedStyle& s, const css::Declaration& declaration, canvas::Pt width,
                          canvas::Pt height) {
    if (auto rewritten = rewrite_viewport_units(declaration.value, width, height)) {
        return dispatch_property(declaration.name, *rewritten, s);
    }
    return dispatch_property(declaration.name, declaration.value, s);
}

}  // namespace qm::style
