#include "style/setter_protocol.h"

namespace qm::style {

bool DeclaredValue::is_any_of(std::initializer_list<std::string_view> keywords) const {
    for (std::string_view keyword : keywords) {
        if (is(keyword)) return true;
    }
    return false;
}

std::uint8_t match_keyword(const DeclaredValue& value, std::span<const KeywordCode> table) {
    for (const KeywordCode& row : table) {
        if (value.is(row.keyword)) return row.code;
    }
    return kNoCode;
}

bool apply_keyword_property(const KeywordProperty& property, std::string_view declared, SpecifiedStyle& s) {
    const DeclaredValue value(declared);
    std::uint8_t& slot = s.*property.slot;
    if (property.flag && value.is_revert_layer()) {
        slot = kUnsetKeyword;
        if (property.raw) (s.*property.raw).reset();
        s.set_revert_layer(*property.flag, true);
        return true;
    }
    std::uint8_t code = match_keyword(value, property.keywords);
    if (code == kNoCode && property.read_keyword) code = property.read_keyword(value.text());
    if (code != kNoCode) {
        slot = code;
    } else if (property.raw && value.holds_var()) {
        slot = kUnsetKeyword;
        (s.*property.raw).set(value.lowered());
        if (property.flag) clear_flag(s, *property.flag);
        return true;
    } else {
        return false;
    }
    if (property.raw) (s.*property.raw).reset();
    if (property.flag) clear_flag(s, *property.flag);
    return true;
}

std::size_t side_value_index(std::size_t values, std::size_t sides, std::size_t i) {
    QM_VERIFY(values >= 1 && values <= sides && i < sides);
    if (sides == 2) return values == 1 ? 0 : i;
    if (sides != 4) return 0;
    static constexpr std::size_t kFour[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    return kFour[values - 1][i];
}

}  // namespace qm::style
