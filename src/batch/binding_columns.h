#pragma once
// The binding columns a caller hands to a compiled document: one column of row values per slot,
// checked against the slots and put into slot order.

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "batch/compiled_document.h"
#include "engine/engine_error.h"
#include "pdf/binding_plan.h"

namespace qm::batch {

// Slot name to its column; the order of the map means nothing.
using Bindings = std::unordered_map<std::string, std::vector<std::string>>;

inline constexpr std::string_view kNoPageSlots = "compiled document has no page-local {{slot}} text bindings";
inline constexpr std::string_view kNoReflowSlots = "compiled document has no reflow-capable {{slot}} text bindings";

// Names as messages show them: ["a", "b"].
[[nodiscard]] std::string quoted_name_list(std::span<const std::string> names);

// The columns in slot order, all of one row count (at least one row). `no_slots_text` is the
// reason given when there are no slots at all.
[[nodiscard]] Result<pdf::SlotColumns, engine::EngineError> check_binding_columns(std::span<const std::string> slots,
                                                                                 Bindings bindings,
                                                                                 std::string_view no_slots_text);

// The reflow program, or why the document cannot reflow.
[[nodiscard]] Result<std::shared_ptr<const ReflowProgram>, engine::EngineError> check_reflow_capable(
    const CompiledDocument& document);

// The plan state's plan, or the invalid configuration it stands for.
template <typename Plan>
[[nodiscard]] Result<std::shared_ptr<const Plan>, engine::EngineError> ready_plan(const PlanState<Plan>& state,
                                                                                  std::string_view absent_text) {
    if (const auto* failed = std::get_if<std::shared_ptr<const std::string>>(&state))
        return make_err(engine::invalid_configuration(**failed));
    if (const auto* plan = std::get_if<std::shared_ptr<const Plan>>(&state)) return *plan;
    return make_err(engine::invalid_configuration(std::string(absent_text)));
}

}  // namespace qm::batch
