#include "boundary/result_builders.h"

#include "boundary/convert.h"

namespace qm::boundary {

namespace {

BResult<PyRef> checked(PyObject* object) {
    if (object == nullptr) return fetched_err();
    return PyRef::steal(object);
}

// Stores an already made value under a key; the helper's references are released on return.
BResult<Unit> dict_store(PyObject* dict, std::string_view key, PyRef value) {
    PyRef key_str = TRY(py_str_from_text(key));
    if (PyDict_SetItem(dict, key_str.get(), value.get()) != 0) return fetched_err();
    return Unit{};
}

// Makes the value (after the key, as the key comes first) and stores it.
template <typename MakeValue>
BResult<Unit> dict_set(PyObject* dict, std::string_view key, MakeValue make_value) {
    PyRef key_str = TRY(py_str_from_text(key));
    PyRef value = TRY(make_value());
    if (PyDict_SetItem(dict, key_str.get(), value.get()) != 0) return fetched_err();
    return Unit{};
}

BResult<PyRef> make_u64(std::uint64_t value) { return checked(PyLong_FromUnsignedLongLong(value)); }

}  // namespace

BResult<PyRef> py_bool_from(bool value) { return checked(PyBool_FromLong(value ? 1 : 0)); }

PyRef py_dict_new() {
    PyObject* dict = PyDict_New();
    if (dict == nullptr) QM_PANIC("PyDict allocation failed: " + fetch_boundary_error().describe());
    return PyRef::steal(dict);
}

PyRef py_list_new() {
    PyObject* list = PyList_New(0);
    if (list == nullptr) QM_PANIC("PyList allocation failed: " + fetch_boundary_error().describe());
    return PyRef::steal(list);
}

PyRef py_bytes_from_slice(std::span<const std::uint8_t> bytes) {
    PyObject* object =
        PyBytes_FromStringAndSize(reinterpret_cast<const char*>(bytes.data()), static_cast<Py_ssize_t>(bytes.size()));
    if (object == nullptr) QM_PANIC("PyBytes allocation failed: " + fetch_boundary_error().describe());
    return PyRef::steal(object);
}

BResult<PyRef> py_float_from_f64(double value) { return checked(PyFloat_FromDouble(value)); }
BResult<PyRef> py_int_from_i64(std::int64_t value) { return checked(PyLong_FromLongLong(value)); }

BResult<Unit> py_list_append_owned(PyObject* list, PyRef object) {
    if (PyList_Append(list, object.get()) != 0) return fetched_err();
    return Unit{};
}

BResult<Unit> py_list_append_str(PyObject* list, std::string_view text) {
    PyRef str = TRY(py_str_from_text(text));
    return py_list_append_owned(list, std::move(str));
}

BResult<Unit> py_list_append_string(PyObject* list, std::string text) { return py_list_append_str(list, text); }

BResult<Unit> py_dict_set_object(PyObject* dict, std::string_view key, PyRef object) {
    return dict_store(dict, key, std::move(object));
}

BResult<Unit> py_dict_set_object_owned_key(PyObject* dict, std::string key, PyRef object) {
    return dict_store(dict, key, std::move(object));
}

BResult<Unit> py_dict_set_borrowed(PyObject* dict, std::string_view key, PyObject* object) {
    return dict_store(dict, key, PyRef::borrow(object));
}

BResult<Unit> py_dict_set_str(PyObject* dict, std::string_view key, std::string_view value) {
    return dict_set(dict, key, [&] { return py_str_from_text(value); });
}

BResult<Unit> py_dict_set_string(PyObject* dict, std::string_view key, std::string value) {
    return py_dict_set_str(dict, key, value);
}

BResult<Unit> py_dict_set_owned_strings(PyObject* dict, std::string key, std::string value) {
    return py_dict_set_str(dict, key, value);
}

BResult<Unit> py_dict_set_bool(PyObject* dict, std::string_view key, bool value) {
    return dict_set(dict, key, [&] { return py_bool_from(value); });
}

BResult<Unit> py_dict_set_f64(PyObject* dict, std::string_view key, double value) {
    return dict_set(dict, key, [&] { return py_float_from_f64(value); });
}

BResult<Unit> py_dict_set_f32(PyObject* dict, std::string_view key, float value) {
    return py_dict_set_f64(dict, key, static_cast<double>(value));
}

BResult<Unit> py_dict_set_u32(PyObject* dict, std::string_view key, std::uint32_t value) {
    return dict_set(dict, key, [&] { return make_u64(value); });
}

BResult<Unit> py_dict_set_u32_owned_key(PyObject* dict, std::string key, std::uint32_t value) {
    return py_dict_set_u32(dict, key, value);
}

BResult<Unit> py_dict_set_i64(PyObject* dict, std::string_view key, std::int64_t value) {
    return dict_set(dict, key, [&] { return py_int_from_i64(value); });
}

BResult<Unit> py_dict_set_u64(PyObject* dict, std::string_view key, std::uint64_t value) {
    return dict_set(dict, key, [&] { return make_u64(value); });
}

BResult<Unit> py_dict_set_optional_str(PyObject* dict, std::string_view key, std::optional<std::string_view> value) {
    return dict_set(dict, key, [&]() -> BResult<PyRef> {
        if (!value) return py_none();
        return py_str_from_text(*value);
    });
}

BResult<Unit> py_dict_set_optional_bool(PyObject* dict, std::string_view key, std::optional<bool> value) {
    return dict_set(dict, key, [&]() -> BResult<PyRef> {
        if (!value) return py_none();
        return py_bool_from(*value);
    });
}

BResult<Unit> py_dict_set_optional_f64(PyObject* dict, std::string_view key, std::optional<double> value) {
    return dict_set(dict, key, [&]() -> BResult<PyRef> {
        if (!value) return py_none();
        return py_float_from_f64(*value);
    });
}

BResult<Unit> py_dict_set_optional_u32(PyObject* dict, std::string_view key, std::optional<std::uint32_t> value) {
    return dict_set(dict, key, [&]() -> BResult<PyRef> {
        if (!value) return py_none();
        return make_u64(*value);
    });
}

BResult<Unit> py_dict_set_optional_u64(PyObject* dict, std::string_view key, std::optional<std::uint64_t> value) {
    return dict_set(dict, key, [&]() -> BResult<PyRef> {
        if (!value) return py_none();
        return make_u64(*value);
    });
}

BResult<Unit> py_dict_set_optional_object(PyObject* dict, std::string_view key, std::optional<PyRef> object) {
    return dict_set(dict, key, [&]() -> BResult<PyRef> {
        if (!object) return py_none();
        return std::move(*object);
    });
}

BResult<Unit> py_dict_set_str_list(PyObject* dict, std::string_view key, std::vector<std::string> texts) {
    return dict_set(dict, key, [&] { return py_list_from_str_items(std::move(texts)); });
}

BResult<Unit> py_dict_set_optional_uint_list(PyObject* dict, std::string_view key,
                                             std::optional<std::vector<std::uint64_t>> values) {
    return dict_set(dict, key, [&]() -> BResult<PyRef> {
        if (!values) return py_none();
        // An ordinary error here, unlike py_list_new.
        PyRef list = TRY(checked(PyList_New(0)));
        for (const std::uint64_t value : *values) {
            PyRef item = TRY(make_u64(value));
            TRY(py_list_append_owned(list.get(), std::move(item)));
        }
        return list;
    });
}

BResult<Unit> py_dict_set_count_map(PyObject* dict, std::string_view key, CountMap counts) {
    return dict_set(dict, key, [&]() -> BResult<PyRef> {
        PyRef inner = py_dict_new();
        while (!counts.empty()) {
            auto node = counts.extract(counts.begin());
            TRY(py_dict_set_u32(inner.get(), node.key(), node.mapped()));
        }
        return inner;
    });
}

BResult<std::optional<PyRef>> py_dict_get_str(PyObject* dict, std::string_view key) {
    PyRef key_str = TRY(py_str_from_text(key));
    PyObject* value = PyDict_GetItemWithError(dict, key_str.get());
    if (value != nullptr) return std::optional<PyRef>(PyRef::borrow(value));
    if (PyErr_Occurred() != nullptr) return fetched_err();
    return std::optional<PyRef>();
}

BResult<std::optional<PyRef>> py_dict_get_owned_key(PyObject* dict, std::string key) {
    return py_dict_get_str(dict, key);
}

BResult<PyRef> py_list_from_str_pair(std::string_view first, std::string_view second) {
    PyRef list = TRY(checked(PyList_New(0)));
    TRY(py_list_append_str(list.get(), first));
    TRY(py_list_append_str(list.get(), second));
    return list;
}

BResult<PyRef> py_list_from_strings(std::span<const std::string> texts) {
    PyRef list = TRY(checked(PyList_New(0)));
    for (const std::string& text : texts) TRY(py_list_append_str(list.get(), text));
    return list;
}

BResult<PyRef> py_list_from_str_items(std::vector<std::string> texts) {
    return py_list_from_strings(texts);
}

std::optional<std::uint32_t> count_map_get_frame_overflow(const CountMap& counts) {
    const auto found = counts.find("frame_overflow");
    if (found == counts.end()) return std::nullopt;
    return found->second;
}

}  // namespace qm::boundary
