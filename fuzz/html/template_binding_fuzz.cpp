// Trusted fragments bound into a template with table, block and select slots: any bytes give
// success or an error message, never a crash, and binding twice leaves a sound tree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "html/dom.h"
#include "html/html_template.h"
#include "html/template_binding.h"
#include "html/tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char kTemplate[] =
        "<p>{{t}}</p><table><tr data-qm-bind-html=a></tr><tr><td data-qm-bind-html=b></td></tr></table>"
        "<section data-qm-bind-html=c></section><select data-qm-bind-html=d></select>";
    const qm::html::SlotIndexMap slots{{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}, {"t", 4}};
    // The input holds the four fragments separated by NUL bytes.
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    qm::html::BindingColumns columns(5);
    for (std::size_t i = 0; i < 4; ++i) {
        std::size_t cut = rest.find('\0');
        columns[i].emplace_back(rest.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    columns[4].emplace_back("title");
    qm::html::HtmlTemplateNode root = qm::html::lower_bind_html_slots(qm::html::parse_html_document(kTemplate), slots);
    qm::html::HtmlTemplateInstance instance = qm::html::instantiate_html_template(root, 1, 4);
    for (int round = 0; round < 2; ++round) (void)qm::html::parse_trusted_binding_fragment(instance, columns, 0);
    std::string text;
    qm::html::Node::text_content(instance.root, text);
    return 0;
}
