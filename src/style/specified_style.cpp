#include "style/specified_style.h"

#include <algorithm>

#include "base/keyword_text.h"
#include "style/custom_maps.h"

namespace qm::style {

namespace {

constexpr std::string_view kFlagNames[kRevertLayerFlagCount] = {
#define QM_REVERT_FLAG(constant, index, css_name) css_name,
#include "style/properties.def"
};

// A declaration-order list is unset when absent or empty.
template <typename T>
bool log_is_empty(const Cow<T>& log) {
    return !log.has_value() || log->empty();
}

}  // namespace

std::string_view revert_layer_flag_name(RevertLayerFlag flag) {
    QM_VERIFY(flag < kRevertLayerFlagCount);
    return kFlagNames[flag];
}

bool SpecifiedStyle::is_all_unset() const {
    static const SpecifiedStyle kUnset{};
#define QM_SPECIFIED(name, Type, unset) \
    if (!(name == kUnset.name)) return false;
#define QM_SPECIFIED_COW(name, Type) \
    if (name.has_value()) return false;
#define QM_SPECIFIED_LOG(name, Type) \
    if (!log_is_empty(name)) return false;
#define QM_SPECIFIED_RAW(name) \
    if (name##_raw.has_value()) return false;
#define QM_SPECIFIED_SCALED_RAW(name) \
    if (name##_raw.has_value()) return false;
#define QM_CUSTOM_MAP(name, Value) \
    if (!custom_map_is_empty(name)) return false;
#include "style/properties.def"
    return std::all_of(revert_layer.begin(), revert_layer.end(),
                       [](std::uint8_t flag) { return flag == 0; });
}

void SpecifiedStyle::remove_custom_property(std::string_view name) {
    custom_maps_of(*this).erase(ascii_lowercase(name));
}

}  // namespace qm::style
