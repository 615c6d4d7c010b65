#pragma once
// Building the plain Python values handed back to callers. Report dicts are built key by key
// and their insertion order is part of their format. Each helper inserts one value, releases
// what it holds and reports success or a BoundaryError; none leaves a partial insertion behind.
// Owned arguments (texts, lists, references passed by value) are consumed on every path.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "boundary/boundary_error.h"

namespace qm::boundary {

// Name → count, kept in byte order of the names.
using CountMap = std::map<std::string, std::uint32_t>;

// --- constructors -----------------------------------------------------------------------
// These three panic on failure: an empty container or a bytes copy that cannot be made.
[[nodiscard]] PyRef py_dict_new();
[[nodiscard]] PyRef py_list_new();
[[nodiscard]] PyRef py_bytes_from_slice(std::span<const std::uint8_t> bytes);
[[nodiscard]] BResult<PyRef> py_float_from_f64(double value);
[[nodiscard]] BResult<PyRef> py_int_from_i64(std::int64_t value);
[[nodiscard]] BResult<PyRef> py_bool_from(bool value);

// --- list appends -----------------------------------------------------------------------
[[nodiscard]] BResult<Unit> py_list_append_owned(PyObject* list, PyRef object);
[[nodiscard]] BResult<Unit> py_list_append_str(PyObject* list, std::string_view text);
[[nodiscard]] BResult<Unit> py_list_append_string(PyObject* list, std::string text);

// --- dict insertions --------------------------------------------------------------------
[[nodiscard]] BResult<Unit> py_dict_set_object(PyObject* dict, std::string_view key, PyRef object);
[[nodiscard]] BResult<Unit> py_dict_set_object_owned_key(PyObject* dict, std::string key, PyRef object);
[[nodiscard]] BResult<Unit> py_dict_set_borrowed(PyObject* dict, std::string_view key, PyObject* object);
[[nodiscard]] BResult<Unit> py_dict_set_str(PyObject* dict, std::string_view key, std::string_view value);
[[nodiscard]] BResult<Unit> py_dict_set_string(PyObject* dict, std::string_view key, std::string value);
[[nodiscard]] BResult<Unit> py_dict_set_owned_strings(PyObject* dict, std::string key, std::string value);
[[nodiscard]] BResult<Unit> py_dict_set_bool(PyObject* dict, std::string_view key, bool value);
[[nodiscard]] BResult<Unit> py_dict_set_f64(PyObject* dict, std::string_view key, double value);
// Widened exactly: 0.1f is stored as 0.10000000149011612.
[[nodiscard]] BResult<Unit> py_dict_set_f32(PyObject* dict, std::string_view key, float value);
[[nodiscard]] BResult<Unit> py_dict_set_u32(PyObject* dict, std::string_view key, std::uint32_t value);
[[nodiscard]] BResult<Unit> py_dict_set_u32_owned_key(PyObject* dict, std::string key, std::uint32_t value);
[[nodiscard]] BResult<Unit> py_dict_set_i64(PyObject* dict, std::string_view key, std::int64_t value);
[[nodiscard]] BResult<Unit> py_dict_set_u64(PyObject* dict, std::string_view key, std::uint64_t value);
// Absent values are stored as None.
[[nodiscard]] BResult<Unit> py_dict_set_optional_str(PyObject* dict, std::string_view key,
                                                     std::optional<std::string_view> value);
[[nodiscard]] BResult<Unit> py_dict_set_optional_bool(PyObject* dict, std::string_view key,
                                                      std::optional<bool> value);
[[nodiscard]] BResult<Unit> py_dict_set_optional_f64(PyObject* dict, std::string_view key,
                                                     std::optional<double> value);
[[nodiscard]] BResult<Unit> py_dict_set_optional_u32(PyObject* dict, std::string_view key,
                                                     std::optional<std::uint32_t> value);
[[nodiscard]] BResult<Unit> py_dict_set_optional_u64(PyObject* dict, std::string_view key,
                                                     std::optional<std::uint64_t> value);
[[nodiscard]] BResult<Unit> py_dict_set_optional_object(PyObject* dict, std::string_view key,
                                                        std::optional<PyRef> object);
[[nodiscard]] BResult<Unit> py_dict_set_str_list(PyObject* dict, std::string_view key,
                                                 std::vector<std::string> texts);
[[nodiscard]] BResult<Unit> py_dict_set_optional_uint_list(PyObject* dict, std::string_view key,
                                                           std::optional<std::vector<std::uint64_t>> values);
// An inner dict of name → int in the map's order; an empty map still stores an empty dict.
[[nodiscard]] BResult<Unit> py_dict_set_count_map(PyObject* dict, std::string_view key, CountMap counts);

// --- dict lookups -----------------------------------------------------------------------
// The value as a new reference, absent when the key is missing.
[[nodiscard]] BResult<std::optional<PyRef>> py_dict_get_str(PyObject* dict, std::string_view key);
[[nodiscard]] BResult<std::optional<PyRef>> py_dict_get_owned_key(PyObject* dict, std::string key);

// --- list builders ----------------------------------------------------------------------
[[nodiscard]] BResult<PyRef> py_list_from_str_pair(std::string_view first, std::string_view second);
[[nodiscard]] BResult<PyRef> py_list_from_strings(std::span<const std::string> texts);
[[nodiscard]] BResult<PyRef> py_list_from_str_items(std::vector<std::string> texts);

// The count stored under "frame_overflow", if any.
[[nodiscard]] std::optional<std::uint32_t> count_map_get_frame_overflow(const CountMap& counts);

}  // namespace qm::boundary
