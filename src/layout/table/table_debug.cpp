#include "layout/table/table_debug.h"

#include <cstdio>
#include <cstdlib>

#include "base/keyword_text.h"
#include "base/utf8.h"

namespace qm::layout {

namespace {

std::optional<std::string_view> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string_view(value);
}

}  // namespace

bool table_debug_value_on(std::optional<std::string_view> value) {
    if (!value || !is_valid_utf8(*value)) return false;
    const std::string_view trimmed = trim_white_space(*value);
    return trimmed == "1" || ascii_equal_ignore_case(trimmed, "true") || ascii_equal_ignore_case(trimmed, "yes");
}

bool table_debug_enabled() {
    static const bool enabled = table_debug_value_on(environment("QUILLMARK_TABLE_DEBUG"));
    return enabled;
}

bool table_verbose_debug_enabled() {
    static const bool enabled =
        table_debug_enabled() && table_debug_value_on(environment("QUILLMARK_TABLE_DEBUG_VERBOSE"));
    return enabled;
}

std::string table_identity_text(const TableData& data) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&data)));
    return buffer;
}

std::string debug_points(canvas::Pt value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", static_cast<double>(canvas::pt_to_f32(value)));
    return buffer;
}

std::string debug_integer_list(std::span<const std::int64_t> values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ", ";
        out += std::to_string(values[i]);
    }
    out += "]";
    return out;
}

}  // namespace qm::layout
