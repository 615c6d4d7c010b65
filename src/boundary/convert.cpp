#include "boundary/convert.h"

#include <cmath>
#include <limits>

#include "base/quoted_text.h"

namespace qm::boundary {

namespace {

float nearest_float(double value) {
    // Rounding to nearest. Beyond the float range the cast alone is undefined, so the rounding is
    // spelled out there: up to halfway to 2^128 the value rounds to the largest float, from
    // halfway on (ties go to the even 2^128) it overflows to an infinity.
    constexpr double kLargestFloat = std::numeric_limits<float>::max();
    constexpr double kHalfwayToOverflow = 0x1.ffffffp127;
    const double magnitude = std::fabs(value);
    if (magnitude > kLargestFloat) {
        const float rounded = magnitude >= kHalfwayToOverflow ? std::numeric_limits<float>::infinity()
                                                              : std::numeric_limits<float>::max();
        return std::copysign(rounded, static_cast<float>(value < 0 ? -1 : 1));
    }
    return static_cast<float>(value);
}

BResult<std::uint64_t> py_to_u64_raw(PyObject* object) {
    const unsigned long long value = PyLong_AsUnsignedLongLong(object);
    if (value == std::numeric_limits<unsigned long long>::max() && PyErr_Occurred() != nullptr) {
        return fetched_err();
    }
    return static_cast<std::uint64_t>(value);
}

}  // namespace

BResult<Unit> check_item_count(PyObject* args, Py_ssize_t expected) {
    const Py_ssize_t length = PySequence_Size(args);
    if (length < 0) return fetched_err();
    if (length != expected) {
        return make_err(BoundaryError::value_error("expected a " + std::to_string(expected) + "-item sequence, got " +
                                                   std::to_string(length) + " items"));
    }
    return Unit{};
}

BResult<PyRef> get_item(PyObject* args, Py_ssize_t index) {
    PyObject* item = PySequence_GetItem(args, index);
    if (item == nullptr) return fetched_err();
    return PyRef::steal(item);
}

BResult<PyRef> dict_items(PyObject* dict) {
    PyObject* items = PyDict_Items(dict);
    if (items == nullptr) return fetched_err();
    return PyRef::steal(items);
}

BResult<std::pair<PyRef, PyRef>> split_pair(PyObject* pair) {
    PyRef key = TRY(get_item(pair, 0));
    PyRef value = TRY(get_item(pair, 1));
    return std::pair<PyRef, PyRef>(std::move(key), std::move(value));
}

BResult<std::string> text_item(PyObject* args, Py_ssize_t index, std::string_view name) {
    PyRef item = TRY(get_item(args, index));
    return str_arg(item.get(), ArgPlace(name));
}
BResult<std::string> path_item(PyObject* args, Py_ssize_t index, std::string_view name) {
    PyRef item = TRY(get_item(args, index));
    return path_arg(item.get(), ArgPlace(name));
}
BResult<bool> bool_item(PyObject* args, Py_ssize_t index, std::string_view name) {
    PyRef item = TRY(get_item(args, index));
    return bool_arg(item.get(), ArgPlace(name));
}
BResult<float> f32_item(PyObject* args, Py_ssize_t index, std::string_view name) {
    PyRef item = TRY(get_item(args, index));
    return f32_arg(item.get(), ArgPlace(name));
}
BResult<float> finite_f32_item(PyObject* args, Py_ssize_t index, std::string_view name) {
    PyRef item = TRY(get_item(args, index));
    return finite_f32_arg(item.get(), ArgPlace(name));
}
BResult<std::uint32_t> u32_item(PyObject* args, Py_ssize_t index, std::string_view name) {
    PyRef item = TRY(get_item(args, index));
    return u32_arg(item.get(), ArgPlace(name));
}

BResult<std::optional<std::int64_t>> optional_i64_item(PyObject* args, Py_ssize_t index, std::string_view name) {
    PyRef item = TRY(get_item(args, index));
    if (py_is_none(item.get())) return std::optional<std::int64_t>();
    return std::optional<std::int64_t>(TRY(i64_arg(item.get(), ArgPlace(name))));
}

BResult<std::optional<PyRef>> optional_object_item(PyObject* args, Py_ssize_t index) {
    PyRef item = TRY(get_item(args, index));
    if (py_is_none(item.get())) return std::optional<PyRef>();
    return std::optional<PyRef>(std::move(item));
}

BResult<PyRef> object_item(PyObject* args, Py_ssize_t index) { return get_item(args, index); }

ArgPlace ArgPlace::item(std::size_t index) const {
    ArgPlace place(*this);
    place.path_ += "[" + std::to_string(index) + "]";
    return place;
}

ArgPlace ArgPlace::key(std::string_view key) const {
    ArgPlace place(*this);
    place.path_ += "[" + quoted_text(key) + "]";
    return place;
}

std::string py_type_name(PyObject* object) {
    PyRef name = PyRef::steal(PyType_GetName(Py_TYPE(object)));
    if (name) {
        Py_ssize_t size = 0;
        if (const char* utf8 = PyUnicode_AsUTF8AndSize(name.get(), &size)) {
            return std::string(utf8, static_cast<std::size_t>(size));
        }
    }
    PyErr_Clear();
    return "object";
}

BoundaryError wrong_type(const ArgPlace& place, std::string_view expected, PyObject* received,
                         BoundaryError::Kind kind) {
    return BoundaryError::argument_error(
        kind, place.text() + " must be " + std::string(expected) + ", not " + py_type_name(received));
}

namespace {

// Replaces a pending TypeError of a failed conversion by the argument error; any other pending
// exception is fetched as it is.
BoundaryError conversion_failure(const ArgPlace& place, std::string_view expected, PyObject* received) {
    if (PyErr_ExceptionMatches(PyExc_TypeError) != 0) {
        PyErr_Clear();
        return wrong_type(place, expected, received);
    }
    return fetch_boundary_error();
}

BoundaryError int_range_error(const ArgPlace& place, BoundaryError::Kind kind, std::string_view range) {
    return BoundaryError::argument_error(kind, place.text() + " must be an int from " + std::string(range));
}

// An unsigned integer of at most `max`: negative values and those of 2^64 or more are
// CPython's OverflowError cases, the others above `max` a ValueError.
BResult<std::uint64_t> bounded_unsigned_arg(PyObject* object, const ArgPlace& place, std::uint64_t max,
                                            std::string_view range) {
    const unsigned long long value = PyLong_AsUnsignedLongLong(object);
    if (value == std::numeric_limits<unsigned long long>::max() && PyErr_Occurred() != nullptr) {
        if (PyErr_ExceptionMatches(PyExc_OverflowError) != 0) {
            PyErr_Clear();
            return make_err(int_range_error(place, BoundaryError::Kind::OverflowError, range));
        }
        return make_err(conversion_failure(place, "int", object));
    }
    if (value > max) return make_err(int_range_error(place, BoundaryError::Kind::ValueError, range));
    return static_cast<std::uint64_t>(value);
}

}  // namespace

BResult<std::string> str_arg(PyObject* object, const ArgPlace& place) {
    if (!PyUnicode_Check(object)) return make_err(wrong_type(place, "str", object));
    return py_str_to_string(object);
}

BResult<BorrowedText> borrowed_text_item(PyObject* args, Py_ssize_t index, std::string_view name) {
    PyRef item = TRY(get_item(args, index));
    if (!PyUnicode_Check(item.get())) return make_err(wrong_type(ArgPlace(name), "str", item.get()));
    const std::string_view text = TRY(py_str_utf8(item.get()));
    return BorrowedText{std::move(item), text};
}

BResult<std::optional<std::string>> optional_str_arg(PyObject* object, const ArgPlace& place) {
    if (py_is_none(object)) return std::optional<std::string>();
    if (!PyUnicode_Check(object)) return make_err(wrong_type(place, "str or None", object));
    return std::optional<std::string>(TRY(py_str_to_string(object)));
}

namespace {

// The str of a path object, or the argument error of one that gives none.
BResult<std::string> fspath_text(PyObject* object, const ArgPlace& place, std::string_view expected) {
    if (PyUnicode_Check(object)) return py_str_to_string(object);
    if (!PyBytes_Check(object)) {
        PyObject* path = PyOS_FSPath(object);
        if (path != nullptr) {
            const PyRef owned = PyRef::steal(path);
            if (PyUnicode_Check(path)) return py_str_to_string(path);
            // An os.PathLike refused as "not os.PathLike" would puzzle its caller: say what its path is.
            return make_err(BoundaryError::argument_error(
                BoundaryError::Kind::TypeError, place.text() + " must be " + std::string(expected) + ", not " +
                                                    py_type_name(object) + ": its __fspath__() gives " +
                                                    py_type_name(path)));
        }
        if (PyErr_ExceptionMatches(PyExc_TypeError) == 0) return fetched_err();
        PyErr_Clear();
    }
    return make_err(wrong_type(place, expected, object));
}

// A path the system would cut short at its first null byte names another file.
BResult<std::string> checked_path(std::string text, const ArgPlace& place) {
    if (text.find('\0') != std::string::npos)
        return make_err(BoundaryError::argument_error(BoundaryError::Kind::ValueError,
                                                      place.text() + " must not hold a null byte"));
    return text;
}

}  // namespace

BResult<std::string> path_arg(PyObject* object, const ArgPlace& place) {
    return checked_path(TRY(fspath_text(object, place, "str or os.PathLike")), place);
}

BResult<std::optional<std::string>> optional_path_arg(PyObject* object, const ArgPlace& place) {
    if (py_is_none(object)) return std::optional<std::string>();
    std::string text = TRY(fspath_text(object, place, "str, os.PathLike or None"));
    return std::optional<std::string>(TRY(checked_path(std::move(text), place)));
}

BResult<bool> bool_arg(PyObject* object, const ArgPlace& place) {
    if (!TRY(py_isinstance_builtin(object, "bool"))) return make_err(wrong_type(place, "bool", object));
    return py_to_bool(object);
}

BResult<double> f64_arg(PyObject* object, const ArgPlace& place) {
    const double value = PyFloat_AsDouble(object);
    if (value == -1.0 && PyErr_Occurred() != nullptr) return make_err(conversion_failure(place, "a number", object));
    return value;
}

BResult<float> f32_arg(PyObject* object, const ArgPlace& place) { return nearest_float(TRY(f64_arg(object, place))); }

BResult<float> finite_f32_arg(PyObject* object, const ArgPlace& place) {
    const float value = TRY(f32_arg(object, place));
    if (std::isfinite(value)) return value;
    return make_err(BoundaryError::argument_error(BoundaryError::Kind::ValueError,
                                                  place.text() + " must be a finite number"));
}

BResult<std::int64_t> i64_arg(PyObject* object, const ArgPlace& place) {
    const long long value = PyLong_AsLongLong(object);
    if (value == -1 && PyErr_Occurred() != nullptr) {
        if (PyErr_ExceptionMatches(PyExc_OverflowError) != 0) {
            PyErr_Clear();
            return make_err(int_range_error(place, BoundaryError::Kind::OverflowError,
                                            "-9223372036854775808 to 9223372036854775807"));
        }
        return make_err(conversion_failure(place, "int", object));
    }
    return static_cast<std::int64_t>(value);
}

BResult<std::uint32_t> u32_arg(PyObject* object, const ArgPlace& place) {
    return static_cast<std::uint32_t>(
        TRY(bounded_unsigned_arg(object, place, std::numeric_limits<std::uint32_t>::max(), "0 to 4294967295")));
}

BResult<std::uint8_t> u8_arg(PyObject* object, const ArgPlace& place) {
    return static_cast<std::uint8_t>(
        TRY(bounded_unsigned_arg(object, place, std::numeric_limits<std::uint8_t>::max(), "0 to 255")));
}

BResult<PyObject*> dict_arg(PyObject* object, const ArgPlace& place) {
    if (!TRY(py_isinstance_builtin(object, "dict"))) return make_err(wrong_type(place, "dict", object));
    return object;
}

BResult<std::string_view> py_str_utf8(PyObject* object) {
    Py_ssize_t size = 0;
    // CPython hands out only valid UTF-8 here: a lone surrogate raises UnicodeEncodeError.
    const char* utf8 = PyUnicode_AsUTF8AndSize(object, &size);
    if (utf8 == nullptr) return fetched_err();
    return std::string_view(utf8, static_cast<std::size_t>(size));
}

BResult<std::string> py_str_to_string(PyObject* object) { return std::string(TRY(py_str_utf8(object))); }

BResult<bool> py_to_bool(PyObject* object) {
    const bool is_bool = TRY(py_isinstance_builtin(object, "bool"));
    if (!is_bool) return make_err(BoundaryError::type_error("expected bool"));
    const int truth = PyObject_IsTrue(object);
    if (truth < 0) return fetched_err();
    return truth == 1;
}

BResult<double> py_to_f64(PyObject* object) {
    const double value = PyFloat_AsDouble(object);
    if (value == -1.0 && PyErr_Occurred() != nullptr) return fetched_err();
    return value;
}

BResult<std::int64_t> py_to_i64(PyObject* object) {
    const long long value = PyLong_AsLongLong(object);
    if (value == -1 && PyErr_Occurred() != nullptr) return fetched_err();
    return static_cast<std::int64_t>(value);
}

BResult<std::uint32_t> py_to_u32(PyObject* object) {
    const std::uint64_t value = TRY(py_to_u64_raw(object));
    if (value > std::numeric_limits<std::uint32_t>::max()) {
        return make_err(BoundaryError::value_error(std::string(kIntegerOutOfRange)));
    }
    return static_cast<std::uint32_t>(value);
}

bool py_is_none(PyObject* object) {
    auto builtins = py_import_module("builtins");
    if (builtins.is_err()) return false;
    auto none = py_get_attr(builtins->get(), "None");
    if (none.is_err()) return false;
    return none->get() == object;
}

std::span<const std::uint8_t> py_bytes_view(PyObject* bytes) {
    char* buffer = nullptr;
    Py_ssize_t length = 0;
    if (PyBytes_AsStringAndSize(bytes, &buffer, &length) != 0) {
        PyErr_Clear();
        return {};
    }
    if (buffer == nullptr || length <= 0) return {};
    return {reinterpret_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(length)};
}

BResult<PyRef> py_get_iter(PyObject* object) {
    PyObject* iterator = PyObject_GetIter(object);
    if (iterator == nullptr) return fetched_err();
    return PyRef::steal(iterator);
}

BResult<std::optional<PyRef>> py_iter_next(PyObject* iterator) {
    PyObject* item = PyIter_Next(iterator);
    if (item != nullptr) return std::optional<PyRef>(PyRef::steal(item));
    if (PyErr_Occurred() != nullptr) return fetched_err();
    return std::optional<PyRef>();
}

PyListCursor::PyListCursor(PyObject* list) : list_(list), length_(PyList_Size(list)) {
    if (length_ < 0) {
        PyErr_Clear();
        length_ = 0;
    }
}

std::optional<PyRef> PyListCursor::next() {
    if (index_ >= length_) return std::nullopt;
    PyObject* item = PyList_GetItem(list_, index_);
    if (item == nullptr) {
        // The list shrank under us: the walk ends here.
        PyErr_Clear();
        index_ = length_;
        return std::nullopt;
    }
    ++index_;
    return PyRef::borrow(item);
}

BResult<PyRef> py_import_module(std::string_view name) {
    PyObject* module = PyImport_ImportModule(to_c_string_nul_safe(name).c_str());
    if (module == nullptr) return fetched_err();
    return PyRef::steal(module);
}

BResult<PyRef> py_get_attr(PyObject* object, std::string_view name) {
    PyObject* attribute = PyObject_GetAttrString(object, to_c_string_nul_safe(name).c_str());
    if (attribute == nullptr) return fetched_err();
    return PyRef::steal(attribute);
}

BResult<bool> py_isinstance_builtin(PyObject* object, std::string_view type_name) {
    PyRef builtins = TRY(py_import_module("builtins"));
    PyRef type = TRY(py_get_attr(builtins.get(), type_name));
    const int answer = PyObject_IsInstance(object, type.get());
    if (answer < 0) return fetched_err();
    return answer == 1;
}

BResult<PyObject*> py_expect_bytes(PyObject* object) {
    if (!TRY(py_isinstance_builtin(object, "bytes"))) return make_err(BoundaryError::type_error("expected bytes"));
    return object;
}

BResult<PyRef> py_tuple_from_objects(std::vector<PyRef> objects) {
    PyRef tuple = PyRef::steal(PyTuple_New(static_cast<Py_ssize_t>(objects.size())));
    // On any failure the references still in `objects` and the partial tuple are released by
    // their owners.
    if (!tuple) return fetched_err();
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // PyTuple_SetItem takes the reference over even when it fails.
        if (PyTuple_SetItem(tuple.get(), static_cast<Py_ssize_t>(i), objects[i].release()) != 0) {
            return fetched_err();
        }
    }
    return tuple;
}

BResult<PyRef> py_call(PyObject* callable, std::vector<PyRef> args) {
    PyRef tuple = TRY(py_tuple_from_objects(std::move(args)));
    PyObject* result = PyObject_Call(callable, tuple.get(), nullptr);
    if (result == nullptr) return fetched_err();
    return PyRef::steal(result);
}

BResult<PyRef> py_call_method0(PyObject* object, std::string_view name) {
    PyRef method = TRY(py_get_attr(object, name));
    return py_call(method.get(), {});
}

BResult<PyRef> py_datetime_now(PyObject* object, PyRef argument) {
    PyRef now = TRY(py_get_attr(object, "now"));
    std::vector<PyRef> args;
    args.push_back(std::move(argument));
    return py_call(now.get(), std::move(args));
}

BResult<PyRef> py_urlopen(PyObject* module, std::string_view url) {
    PyRef urlopen = TRY(py_get_attr(module, "urlopen"));
    PyRef text = TRY(py_str_from_text(url));
    std::vector<PyRef> args;
    args.push_back(std::move(text));
    return py_call(urlopen.get(), std::move(args));
}

PyRef py_none() {
    auto builtins = py_import_module("builtins");
    if (builtins.is_ok()) {
        auto none = py_get_attr(builtins->get(), "None");
        if (none.is_ok()) return std::move(none).value();
    }
    QM_PANIC("builtins.None must exist");
}

BResult<PyRef> py_str_from_text(std::string_view text) {
    PyObject* str = PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
    if (str == nullptr) return fetched_err();
    return PyRef::steal(str);
}

}  // namespace qm::boundary
