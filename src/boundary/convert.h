#pragma once
// Reading Python objects into native values and calling into the host interpreter. Every
// function needs the interpreter lock, returns a value or a BoundaryError, keeps no Python
// object beyond the call and imports "builtins" afresh whenever it needs it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "boundary/boundary_error.h"

namespace qm::boundary {

// --- argument sequences -------------------------------------------------------------------

// "expected a {n}-item sequence, got {m} items" unless the sequence has exactly n items.
[[nodiscard]] BResult<Unit> check_item_count(PyObject* args, Py_ssize_t expected);
[[nodiscard]] BResult<PyRef> get_item(PyObject* args, Py_ssize_t index);
// The items of a dict as a new list of pairs, so that converting them cannot disturb an
// iteration of the dict.
[[nodiscard]] BResult<PyRef> dict_items(PyObject* dict);
// Items 0 and 1 of a pair.
[[nodiscard]] BResult<std::pair<PyRef, PyRef>> split_pair(PyObject* pair);

// Item converters: take item i, convert it naming the argument in its errors, release it.
[[nodiscard]] BResult<std::string> text_item(PyObject* args, Py_ssize_t index, std::string_view name);
// A str item's UTF-8 text read in place, with the str held for as long as the text is read: a
// document's HTML is not copied for the length of its render.
struct BorrowedText {
    PyRef owner;
    std::string_view text;
    operator std::string_view() const noexcept { return text; }
};
[[nodiscard]] BResult<BorrowedText> borrowed_text_item(PyObject* args, Py_ssize_t index, std::string_view name);
[[nodiscard]] BResult<std::string> path_item(PyObject* args, Py_ssize_t index, std::string_view name);
[[nodiscard]] BResult<bool> bool_item(PyObject* args, Py_ssize_t index, std::string_view name);
[[nodiscard]] BResult<float> f32_item(PyObject* args, Py_ssize_t index, std::string_view name);
[[nodiscard]] BResult<float> finite_f32_item(PyObject* args, Py_ssize_t index, std::string_view name);
[[nodiscard]] BResult<std::uint32_t> u32_item(PyObject* args, Py_ssize_t index, std::string_view name);
[[nodiscard]] BResult<std::optional<std::int64_t>> optional_i64_item(PyObject* args, Py_ssize_t index,
                                                                     std::string_view name);
// None gives absent; anything else the object itself as a new reference.
[[nodiscard]] BResult<std::optional<PyRef>> optional_object_item(PyObject* args, Py_ssize_t index);
[[nodiscard]] BResult<PyRef> object_item(PyObject* args, Py_ssize_t index);

// --- argument places --------------------------------------------------------------------

// Where a value taken from a caller sits, named by the errors of its conversion: "argument
// 'html'", "argument 'htmls[3]'", "argument 'bindings["total"][0]'".
class ArgPlace {
public:
    explicit ArgPlace(std::string_view argument) : path_(argument) {}
    [[nodiscard]] ArgPlace item(std::size_t index) const;
    [[nodiscard]] ArgPlace key(std::string_view key) const;
    [[nodiscard]] std::string text() const { return "argument '" + path_ + "'"; }

private:
    std::string path_;
};

// The name of an object's type, as Python prints it ("int", "NoneType").
[[nodiscard]] std::string py_type_name(PyObject* object);
// The argument error "{place} must be {expected}, not {type of received}" of the given kind.
[[nodiscard]] BoundaryError wrong_type(const ArgPlace& place, std::string_view expected, PyObject* received,
                                       BoundaryError::Kind kind = BoundaryError::Kind::TypeError);

// Conversions of a caller's value; a value of the wrong type or out of range gives an argument
// error naming its place and, for a wrong type, the type received.
[[nodiscard]] BResult<std::string> str_arg(PyObject* object, const ArgPlace& place);
[[nodiscard]] BResult<std::optional<std::string>> optional_str_arg(PyObject* object, const ArgPlace& place);
// A file system path: a str, or an os.PathLike whose __fspath__ gives a str.
[[nodiscard]] BResult<std::string> path_arg(PyObject* object, const ArgPlace& place);
[[nodiscard]] BResult<std::optional<std::string>> optional_path_arg(PyObject* object, const ArgPlace& place);
[[nodiscard]] BResult<bool> bool_arg(PyObject* object, const ArgPlace& place);
// Anything CPython converts to a float, ints included.
[[nodiscard]] BResult<double> f64_arg(PyObject* object, const ArgPlace& place);
[[nodiscard]] BResult<float> f32_arg(PyObject* object, const ArgPlace& place);
// As f32_arg, refusing NaN and the infinities (also a double too large for a float) with a ValueError.
[[nodiscard]] BResult<float> finite_f32_arg(PyObject* object, const ArgPlace& place);
[[nodiscard]] BResult<std::int64_t> i64_arg(PyObject* object, const ArgPlace& place);
// A negative value, or one of 2^64 or more, is an OverflowError; one from 2^32 (2^8) on a
// ValueError.
[[nodiscard]] BResult<std::uint32_t> u32_arg(PyObject* object, const ArgPlace& place);
[[nodiscard]] BResult<std::uint8_t> u8_arg(PyObject* object, const ArgPlace& place);
// The object itself (borrowed) when it is a dict, subclasses included.
[[nodiscard]] BResult<PyObject*> dict_arg(PyObject* object, const ArgPlace& place);

// --- one object -------------------------------------------------------------------------

inline constexpr std::string_view kIntegerOutOfRange = "integer out of range";

// The str's UTF-8 form, which CPython keeps with the str until it is freed.
[[nodiscard]] BResult<std::string_view> py_str_utf8(PyObject* object);
[[nodiscard]] BResult<std::string> py_str_to_string(PyObject* object);
// Only True and False: 0, 1 and None give TypeError "expected bool".
[[nodiscard]] BResult<bool> py_to_bool(PyObject* object);
// Anything CPython converts to a float, ints included.
[[nodiscard]] BResult<double> py_to_f64(PyObject* object);
[[nodiscard]] BResult<std::int64_t> py_to_i64(PyObject* object);
[[nodiscard]] BResult<std::uint32_t> py_to_u32(PyObject* object);
// Whether the object is builtins.None; a failed lookup answers false.
[[nodiscard]] bool py_is_none(PyObject* object);
// The buffer of an object already known to be bytes, valid while the object lives; empty on
// any failure.
[[nodiscard]] std::span<const std::uint8_t> py_bytes_view(PyObject* bytes);

// --- iteration --------------------------------------------------------------------------

[[nodiscard]] BResult<PyRef> py_get_iter(PyObject* object);
// The next item, or absent at the end.
[[nodiscard]] BResult<std::optional<PyRef>> py_iter_next(PyObject* iterator);

// Walks a list by index up to the length it had when the cursor was made; a failed read ends
// the walk.
class PyListCursor {
public:
    explicit PyListCursor(PyObject* list);
    std::optional<PyRef> next();

private:
    PyObject* list_;
    Py_ssize_t length_;
    Py_ssize_t index_ = 0;
};

// --- host calls -------------------------------------------------------------------------

[[nodiscard]] BResult<PyRef> py_import_module(std::string_view name);
[[nodiscard]] BResult<PyRef> py_get_attr(PyObject* object, std::string_view name);
// isinstance(object, builtins.<type_name>).
[[nodiscard]] BResult<bool> py_isinstance_builtin(PyObject* object, std::string_view type_name);
// The object itself (borrowed) if it is bytes; else TypeError "expected bytes".
[[nodiscard]] BResult<PyObject*> py_expect_bytes(PyObject* object);
// Consumes the references; on failure those not yet stored are released with the tuple.
[[nodiscard]] BResult<PyRef> py_tuple_from_objects(std::vector<PyRef> objects);
[[nodiscard]] BResult<PyRef> py_call(PyObject* callable, std::vector<PyRef> args);
[[nodiscard]] BResult<PyRef> py_call_method0(PyObject* object, std::string_view name);
// object.now(argument); consumes the argument even when "now" cannot be read.
[[nodiscard]] BResult<PyRef> py_datetime_now(PyObject* object, PyRef argument);
// module.urlopen(url) with the URL as a new str.
[[nodiscard]] BResult<PyRef> py_urlopen(PyObject* module, std::string_view url);

// --- result side ------------------------------------------------------------------------

// A new reference to builtins.None; panics if it cannot be found.
[[nodiscard]] PyRef py_none();
[[nodiscard]] BResult<PyRef> py_str_from_text(std::string_view text);

}  // namespace qm::boundary
