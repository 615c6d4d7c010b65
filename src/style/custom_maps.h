#pragma once
// Helpers over one custom-property map held in copy-on-write storage. An absent map and an
// empty map mean the same; a lookup never copies, an erase copies only when the name is there.

#include <string>
#include <string_view>
#include <utility>

#include "style/cow.h"
#include "style/record_aliases.h"

namespace qm::style {

template <typename V>
bool custom_map_is_empty(const Cow<CustomMap<V>>& map) {
    return !map.has_value() || map->empty();
}

// The entry for `name`, or null.
template <typename V>
const V* find_custom(const Cow<CustomMap<V>>& map, std::string_view name) {
    if (!map.has_value()) return nullptr;
    auto it = map->find(std::string(name));
    return it == map->end() ? nullptr : &it->second;
}

template <typename V>
void erase_from_custom_map(Cow<CustomMap<V>>& map, std::string_view name) {
    if (find_custom(map, name) == nullptr) return;
    map.mut().erase(std::string(name));
}

template <typename V>
void insert_custom(Cow<CustomMap<V>>& map, std::string_view name, V value) {
    map.mut().insert_or_assign(std::string(name), std::move(value));
}

// The six maps of one record, so that filing a custom property is written once for both
// records: `custom_maps_of(specified)` or `custom_maps_of(computed)`.
struct CustomMapRefs {
#define QM_CUSTOM_MAP(name, Value) Cow<CustomMap<Value>>& name;
#include "style/properties.def"

    // Removes `name` (already lower-cased) from all six maps.
    void erase(std::string_view name) {
#define QM_CUSTOM_MAP(map, Value) erase_from_custom_map(map, name);
#include "style/properties.def"
    }

    bool all_empty() const {
        bool empty = true;
#define QM_CUSTOM_MAP(map, Value) empty = empty && custom_map_is_empty(map);
#include "style/properties.def"
        return empty;
    }
};

template <typename Record>
CustomMapRefs custom_maps_of(Record& record) {
    return CustomMapRefs{
#define QM_CUSTOM_MAP(name, Value) record.name,
#include "style/properties.def"
    };
}

}  // namespace qm::style
