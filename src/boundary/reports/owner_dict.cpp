#include "boundary/reports/owner_dict.h"

#include "boundary/convert.h"
#include "boundary/result_builders.h"

namespace qm::boundary {

BResult<PyRef> owner_to_dict(const page_analysis::OwnerInfo& owner) {
    if (!owner.identifies()) return py_none();
    PyRef dict = py_dict_new();
    TRY(py_dict_set_optional_str(dict.get(), "selector", owner.selector));
    TRY(py_dict_set_optional_str(dict.get(), "dom_path", owner.dom_path));
    TRY(py_dict_set_optional_str(dict.get(), "role", owner.role));
    TRY(py_dict_set_optional_str(dict.get(), "component", owner.component));
    TRY(py_dict_set_optional_str(dict.get(), "tag", owner.tag));
    TRY(py_dict_set_optional_str(dict.get(), "id", owner.id));
    TRY(py_dict_set_optional_str(dict.get(), "classes", owner.classes));
    TRY(py_dict_set_optional_str(dict.get(), "label", owner.label()));
    return dict;
}

}  // namespace qm::boundary
