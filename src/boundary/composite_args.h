#pragma once
// Converters of structured arguments: text lists, text pairs, placement records, page pairs,
// binding maps and the compression mode. The first failing element ends a conversion and
// everything built so far is dropped.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "boundary/boundary_error.h"
#include "boundary/convert.h"

namespace qm::boundary {

// One plan item of a template composition.
struct PlacementEntry {
    std::string template_id;
    std::uint32_t template_page = 0;  // 0-based page of the template PDF
    std::uint32_t overlay_page = 0;   // 0-based page of the overlay PDF
    float dx = 0;                     // offset of the overlay page, points
    float dy = 0;
};

enum class CompiledFlowCompression { Throughput, Compact };

using TextPairs = std::vector<std::pair<std::string, std::string>>;
using PagePairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
// Its iteration order means nothing.
using BindingMap = std::unordered_map<std::string, std::vector<std::string>>;

inline constexpr std::string_view kBadCompression =
    "compression must be CompiledFlowCompression.Throughput ('throughput') or CompiledFlowCompression.Compact "
    "('compact')";

// Each converter names the argument in its errors, and an element by its place in it
// ("argument 'pairs[2][0]' must be str, not int").

// None gives absent; anything else must be a str.
[[nodiscard]] BResult<std::optional<std::string>> optional_text_item(PyObject* args, Py_ssize_t index,
                                                                     std::string_view name);
// None gives absent; anything else must be a path (convert.h).
[[nodiscard]] BResult<std::optional<std::string>> optional_path_item(PyObject* args, Py_ssize_t index,
                                                                     std::string_view name);
// Item 0: any iterable of str other than a str itself, whose characters are never meant.
[[nodiscard]] BResult<std::vector<std::string>> text_list_item(PyObject* args, std::string_view name);
// Any iterable of 2-item sequences of str.
[[nodiscard]] BResult<TextPairs> text_pairs_item(PyObject* args, Py_ssize_t index, std::string_view name);
// Any iterable of 2-item sequences of a str and a path.
[[nodiscard]] BResult<TextPairs> name_path_pairs_item(PyObject* args, Py_ssize_t index, std::string_view name);
// Item 1: any iterable of 5-item sequences (str, int, int, float, float).
[[nodiscard]] BResult<std::vector<PlacementEntry>> placements_item(PyObject* args, std::string_view name);
// Item 3: None (absent) or any iterable of 2-item sequences of int.
[[nodiscard]] BResult<std::optional<PagePairs>> page_pairs_item(PyObject* args, std::string_view name);
// Item 0: a dict (subclasses too) of str to iterables of str.
[[nodiscard]] BResult<BindingMap> binding_map_item(PyObject* args, std::string_view name);
// A str, compared after trimming Unicode white space and lowering ASCII letters.
[[nodiscard]] BResult<CompiledFlowCompression> compression_from_py(PyObject* args, Py_ssize_t index);

// The conversion of one object, shared by the item forms above.
[[nodiscard]] BResult<std::vector<std::string>> text_list_from_py(PyObject* iterable, const ArgPlace& place);
// The same for paths (convert.h).
[[nodiscard]] BResult<std::vector<std::string>> path_list_from_py(PyObject* iterable, const ArgPlace& place);
[[nodiscard]] BResult<CompiledFlowCompression> compression_from_text(std::string_view text);

}  // namespace qm::boundary
