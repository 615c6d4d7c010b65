#pragma once
// Compiled documents re-rendered with other data bound to "{{name}}" text slots: the split of
// each page into static commands and self-contained binding groups, and the substitution of a
// record's values into those groups or into content templates cut from their rendering.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "canvas/display_list.h"
#include "fonts/registry.h"
#include "pdf/writer_io_error.h"

namespace qm::pdf {

using SlotIndex = std::unordered_map<std::string, std::uint32_t>;
// One column per declared slot, one value per record.
using SlotColumns = std::vector<std::vector<std::string>>;

struct BindingPagePlan {
    std::vector<canvas::CanvasCommand> static_commands;
    std::vector<canvas::CanvasCommand> binding_commands;
    std::uint32_t slot_occurrences = 0;
};

struct BindingCommandPlan {
    std::vector<BindingPagePlan> pages;
    SlotIndex slot_index;
    std::uint32_t static_command_total = 0;
    std::uint32_t binding_command_total = 0;
};

[[nodiscard]] WriterResult<BindingCommandPlan> build_binding_command_plan(const std::vector<canvas::Page>& pages,
                                                                         const std::vector<std::string>& slot_names);

// Whether a text command draws a placeholder, or a form definition holds one at any depth.
[[nodiscard]] bool commands_contain_binding_slot(const canvas::CanvasCommand& command);

[[nodiscard]] std::string substitute_slot_values(std::string_view text, const SlotIndex& slots,
                                                 const SlotColumns& columns, std::size_t record);
[[nodiscard]] std::vector<canvas::CanvasCommand> build_binding_page_commands(
    const std::vector<canvas::CanvasCommand>& commands, const SlotIndex& slots, const SlotColumns& columns,
    std::size_t record);

struct TextTemplate {
    std::vector<std::variant<std::string, std::uint32_t>> parts;  // literal bytes or a column
    std::uint32_t slot_references = 0;
    std::uint32_t literal_bytes = 0;
};

[[nodiscard]] TextTemplate compile_text_template(std::string_view content, const SlotIndex& slots);
// Each value written as the body of a PDF literal string.
void render_text_template(const TextTemplate& text_template, const SlotColumns& columns, std::size_t record,
                          std::string& out);
[[nodiscard]] bool slot_text_uses_registered_font(const std::vector<canvas::CanvasCommand>& commands,
                                                  const fonts::FontRegistry* registry);

}  // namespace qm::pdf
