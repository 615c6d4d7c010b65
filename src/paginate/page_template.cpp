#include "paginate/page_template.h"

namespace qm::paginate {

void run_painter(const PagePaintCallback& painter, Canvas& canvas, const PageContext& context) {
    if (painter) painter->paint(canvas, context);
}

std::string named_template_name(std::string_view page_name, PageTemplateKind kind) {
    std::string name = "Named:";
    name += page_name;
    switch (kind) {
        case PageTemplateKind::NamedFirst: name += ":First"; break;
        case PageTemplateKind::NamedLeft: name += ":Left"; break;
        case PageTemplateKind::NamedRight: name += ":Right"; break;
        case PageTemplateKind::NamedBlankLeft: name += ":BlankLeft"; break;
        case PageTemplateKind::NamedBlankRight: name += ":BlankRight"; break;
        default: break;
    }
    return name;
}

}  // namespace qm::paginate
