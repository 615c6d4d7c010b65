#include "boundary/trace_reports.h"

#include "boundary/result_builders.h"

namespace qm::boundary {

BResult<PyRef> trace_warnings_to_list(std::span<const trace::TraceWarning> warnings) {
    PyRef list = py_list_new();
    for (const auto& warning : warnings) {
        PyRef dict = py_dict_new();
        TRY(py_dict_set_str(dict.get(), "code", warning.code));
        if (warning.page) TRY(py_dict_set_u32(dict.get(), "page", *warning.page));
        TRY(py_dict_set_str(dict.get(), "message", warning.message));
        TRY(py_list_append_owned(list.get(), std::move(dict)));
    }
    return list;
}

}  // namespace qm::boundary
