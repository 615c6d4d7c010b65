#include "batch/binding_columns.h"

#include <algorithm>
#include <utility>

#include "base/quoted_text.h"

namespace qm::batch {

std::string quoted_name_list(std::span<const std::string> names) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += quoted_text(names[i]);
    }
    return out + "]";
}

Result<pdf::SlotColumns, engine::EngineError> check_binding_columns(std::span<const std::string> slots,
                                                                   Bindings bindings, std::string_view no_slots_text) {
    if (slots.empty()) return make_err(engine::invalid_configuration(std::string(no_slots_text)));
    if (bindings.size() != slots.size()) {
        std::vector<std::string> missing, unknown;
        for (const std::string& slot : slots)
            if (!bindings.contains(slot)) missing.push_back(slot);
        for (const auto& [name, column] : bindings)
            if (std::find(slots.begin(), slots.end(), name) == slots.end()) unknown.push_back(name);
        // Sorted, so that one call always gives one message whatever the map's order.
        std::sort(unknown.begin(), unknown.end());
        return make_err(engine::invalid_configuration("binding columns do not match compiled slots (missing=" +
                                                      quoted_name_list(missing) + ", unknown=" + quoted_name_list(unknown) +
                                                      ")"));
    }
    pdf::SlotColumns columns;
    columns.reserve(slots.size());
    for (const std::string& slot : slots) {
        auto found = bindings.find(slot);
        if (found == bindings.end())
            return make_err(engine::invalid_configuration("missing binding column for slot " + quoted_text(slot)));
        if (!columns.empty() && found->second.size() != columns.front().size())
            return make_err(engine::invalid_configuration(
                "binding column " + quoted_text(slot) + " has " + std::to_string(found->second.size()) +
                " rows; expected " + std::to_string(columns.front().size())));
        columns.push_back(std::move(found->second));
    }
    if (columns.front().empty()) return make_err(engine::EngineError{engine::NoDocuments{}});
    return columns;
}

Result<std::shared_ptr<const ReflowProgram>, engine::EngineError> check_reflow_capable(
    const CompiledDocument& document) {
    return ready_plan(document.reflow_plan, kNoReflowSlots);
}

}  // namespace qm::batch
