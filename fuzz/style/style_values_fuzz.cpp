// One value text through the style-record readers of CSS text: read as a gradient colour stop
// that may hold var(), and filed as a custom property of a computed style that later stops
// refer to. A result or no value, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "style/color_stop_var.h"
#include "style/computed_style.h"

namespace {

const qm::style::ComputedStyle& sample_style() {
    static const qm::style::ComputedStyle style = [] {
        qm::style::ComputedStyle s = qm::style::root_computed_style(qm::canvas::pt_from_milli(12000).value);
        s.set_custom_property("--w", "12px");
        s.set_custom_property("--c", "rgba(0, 0, 255, 0.5)");
        s.set_custom_property("--a", "var(--b)");
        s.set_custom_property("--b", "calc(var(--a) + 1px)");
        s.set_custom_property("--x", "--y");
        s.set_custom_property("--y", "rgb(var(--x) 0 0)");
        return s;
    }();
    return style;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qm::style::ComputedStyle style = sample_style();
    (void)qm::style::parse_color_stop_var(style, text);
    style.set_custom_property("--fuzz", text);
    (void)qm::style::parse_color_stop_var(style, "var(--fuzz) var(--fuzz)");
    (void)qm::style::parse_color_stop_var(style, "red var(--fuzz)");
    style.remove_custom_property(text);
    return 0;
}
