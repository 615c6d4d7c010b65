#include "boundary/vt_job_from_py.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "base/quoted_text.h"
#include "boundary/convert.h"
#include "boundary/result_builders.h"

namespace qm::boundary {
namespace {

using pdf::DpmMap;
using pdf::DpmValue;

constexpr std::uint32_t kDpmValueLimit = 10000;  // values of one tree, its root included

BoundaryError job_invalid(std::string_view reason) {
    return BoundaryError::value_error("PDF_VT_JOB_INVALID: " + std::string(reason));
}

BResult<DpmValue> dpm_value_from_py(PyObject* object, std::uint32_t depth, std::uint32_t& counter) {
    ++counter;
    if (depth > pdf::kDpmMaxDepth || counter > kDpmValueLimit) {
        return make_err(job_invalid("DPM exceeds depth 16 or 10000 values per node"));
    }
    if (PyUnicode_Check(object)) return DpmValue{TRY(py_str_to_string(object))};
    if (TRY(py_isinstance_builtin(object, "bool"))) return DpmValue{TRY(py_to_bool(object))};
    if (TRY(py_isinstance_builtin(object, "dict"))) {
        PyRef items = TRY(dict_items(object));
        DpmMap map;
        PyListCursor cursor(items.get());
        while (auto pair = cursor.next()) {
            auto [key, value] = TRY(split_pair(pair->get()));
            std::string key_text = TRY(py_str_to_string(key.get()));
            map.insert_or_assign(std::move(key_text), TRY(dpm_value_from_py(value.get(), depth + 1, counter)));
        }
        return DpmValue{std::move(map)};
    }
    if (TRY(py_isinstance_builtin(object, "list"))) {
        pdf::DpmList list;
        PyListCursor cursor(object);
        while (auto item = cursor.next()) list.push_back(TRY(dpm_value_from_py(item->get(), depth + 1, counter)));
        return DpmValue{std::move(list)};
    }
    if (TRY(py_isinstance_builtin(object, "int"))) {
        auto value = py_to_i64(object);
        if (value.is_err()) return make_err(job_invalid("DPM integers must fit signed 64-bit values"));
        return DpmValue{std::move(value).value()};
    }
    if (TRY(py_isinstance_builtin(object, "float"))) return DpmValue{TRY(py_to_f64(object))};
    return make_err(job_invalid("DPM values must be strings, booleans, numbers, lists or dictionaries"));
}

BResult<DpmMap> dpm_metadata_from_py(const std::optional<PyRef>& value) {
    if (!value) return DpmMap{};
    std::uint32_t counter = 0;
    DpmValue root = TRY(dpm_value_from_py(value->get(), 0, counter));
    auto* map = std::get_if<DpmMap>(&root.value);
    if (map == nullptr) return make_err(job_invalid("metadata must be a dictionary"));
    return std::move(*map);
}

struct VtNode {
    std::string id;
    DpmMap metadata;
};

// A list, subclasses included, at its place in the job.
BResult<PyObject*> list_arg(PyObject* object, const ArgPlace& place) {
    if (!TRY(py_isinstance_builtin(object, "list"))) return make_err(wrong_type(place, "list", object));
    return object;
}

BResult<VtNode> vt_node_from_py(PyObject* object, const ArgPlace& place,
                                std::initializer_list<std::string_view> allowed) {
    PyObject* dict = TRY(dict_arg(object, place));
    PyRef items = TRY(dict_items(dict));
    PyListCursor cursor(items.get());
    while (auto pair = cursor.next()) {
        PyRef key = TRY(get_item(pair->get(), 0));
        const std::string key_text = TRY(py_str_to_string(key.get()));
        if (std::find(allowed.begin(), allowed.end(), key_text) == allowed.end()) {
            return make_err(job_invalid("unknown field " + quoted_text(key_text)));
        }
    }
    auto id = TRY(py_dict_get_str(dict, "id"));
    if (!id) return make_err(job_invalid("id is required"));
    VtNode node;
    node.id = TRY(str_arg(id->get(), place.key("id")));
    node.metadata = TRY(dpm_metadata_from_py(TRY(py_dict_get_str(dict, "metadata"))));
    return node;
}

}  // namespace

BResult<std::optional<pdf::PdfVtJob>> vt_job_records_from_py(PyObject* object) {
    using Job = std::optional<pdf::PdfVtJob>;
    if (py_is_none(object)) return Job();
    const ArgPlace place("pdf_vt_job");
    VtNode job_node = TRY(vt_node_from_py(object, place, {"id", "metadata", "records"}));
    pdf::PdfVtJob job{std::move(job_node.id), std::move(job_node.metadata), {}};
    if (auto records = TRY(py_dict_get_str(object, "records"))) {
        const ArgPlace records_place = place.key("records");
        PyListCursor record_cursor(TRY(list_arg(records->get(), records_place)));
        for (std::size_t r = 0; auto record_object = record_cursor.next(); ++r) {
            const ArgPlace record_place = records_place.item(r);
            VtNode record_node =
                TRY(vt_node_from_py(record_object->get(), record_place, {"id", "metadata", "documents"}));
            auto documents = TRY(py_dict_get_str(record_object->get(), "documents"));
            if (!documents) return make_err(job_invalid("record documents are required"));
            const ArgPlace documents_place = record_place.key("documents");
            pdf::PdfVtRecord record{std::move(record_node.id), std::move(record_node.metadata), {}};
            PyListCursor document_cursor(TRY(list_arg(documents->get(), documents_place)));
            for (std::size_t d = 0; auto document_object = document_cursor.next(); ++d) {
                VtNode document = TRY(vt_node_from_py(document_object->get(), documents_place.item(d), {"id", "metadata"}));
                record.documents.push_back({std::move(document.id), std::move(document.metadata)});
            }
            job.records.push_back(std::move(record));
        }
    }
    if (auto valid = pdf::validate_vt_job_records(job); valid.is_err()) {
        return make_err(BoundaryError::value_error(std::move(valid).error().message));
    }
    return Job(std::move(job));
}

}  // namespace qm::boundary
