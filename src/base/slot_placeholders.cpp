#include "base/slot_placeholders.h"

#include "base/keyword_text.h"

namespace qm {

bool is_valid_slot_name(std::string_view name) noexcept {
    if (name.empty() || name.size() > kMaxSlotNameBytes) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '.' || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::vector<SlotPlaceholder> find_slot_placeholders(std::string_view text) {
    std::vector<SlotPlaceholder> out;
    std::size_t from = 0;
    while (true) {
        std::size_t open = text.find("{{", from);
        if (open == std::string_view::npos) break;
        std::size_t close = text.find("}}", open + 2);
        if (close == std::string_view::npos) break;
        std::string_view name = trim_white_space(text.substr(open + 2, close - open - 2));
        if (is_valid_slot_name(name)) {
            out.push_back(SlotPlaceholder{open, close + 2, std::string(name)});
            from = close + 2;
        } else {
            from = open + 2;
        }
    }
    return out;
}

}  // namespace qm
