#include "text/paragraph_style.h"

#include <string>

namespace qm::text {

SharedString default_paragraph_font_name() {
    // One storage for every default style, so copies and comparisons stay cheap.
    static const SharedString kName(std::string("Helvetica"));
    return kName;
}

}  // namespace qm::text
