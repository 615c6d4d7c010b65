#include "layout/debug_lines.h"

#include <cstdio>
#include <cstdlib>

namespace qm::layout {

bool scroll_debug_enabled() {
    static const bool enabled = std::getenv("QUILLMARK_SCROLL_DEBUG") != nullptr;
    return enabled;
}

bool baseline_debug_enabled() {
    static const bool enabled = std::getenv("QUILLMARK_BASELINE_DEBUG") != nullptr;
    return enabled;
}

bool split_debug_enabled() {
    static const bool enabled = std::getenv("QUILLMARK_SPLIT_DEBUG") != nullptr;
    return enabled;
}

void write_debug_line(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

const char* debug_bool(bool value) { return value ? "true" : "false"; }

}  // namespace qm::layout
