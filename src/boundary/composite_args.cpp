#include "boundary/composite_args.h"

#include "base/keyword_text.h"
#include "boundary/convert.h"

namespace qm::boundary {

namespace {

// Walks an iterable other than a str and hands each element (a borrowed object) and its place
// to `visit`, which returns BResult<Unit>; the first error ends the walk. `expected` words what
// the whole must be ("an iterable of str").
template <typename Visit>
BResult<Unit> for_each_element(PyObject* iterable, const ArgPlace& place, std::string_view expected, Visit visit) {
    if (PyUnicode_Check(iterable)) return make_err(wrong_type(place, expected, iterable));
    PyObject* iterator_object = PyObject_GetIter(iterable);
    if (iterator_object == nullptr) {
        if (PyErr_ExceptionMatches(PyExc_TypeError) == 0) return fetched_err();
        PyErr_Clear();
        return make_err(wrong_type(place, expected, iterable));
    }
    const PyRef iterator = PyRef::steal(iterator_object);
    for (std::size_t index = 0;; ++index) {
        std::optional<PyRef> element = TRY(py_iter_next(iterator.get()));
        if (!element) return Unit{};
        TRY(visit(element->get(), place.item(index)));
    }
}

// An element that must be a sequence of exactly `count` items; a str is none.
BResult<Unit> check_element_items(PyObject* element, const ArgPlace& place, Py_ssize_t count,
                                  std::string_view expected) {
    if (PyUnicode_Check(element)) return make_err(wrong_type(place, expected, element));
    const Py_ssize_t length = PySequence_Size(element);
    if (length < 0) {
        if (PyErr_ExceptionMatches(PyExc_TypeError) == 0) return fetched_err();
        PyErr_Clear();
        return make_err(wrong_type(place, expected, element));
    }
    if (length != count) {
        return make_err(BoundaryError::argument_error(
            BoundaryError::Kind::ValueError, place.text() + ": expected a " + std::to_string(count) +
                                                 "-item sequence, got " + std::to_string(length) + " items"));
    }
    return Unit{};
}

// Item i of an element already checked to be a sequence, converted at its place.
template <typename Convert>
auto element_item(PyObject* element, const ArgPlace& place, Py_ssize_t index, Convert convert)
    -> decltype(convert(nullptr, place)) {
    PyRef item = TRY(get_item(element, index));
    return convert(item.get(), place.item(static_cast<std::size_t>(index)));
}

}  // namespace

BResult<std::optional<std::string>> optional_text_item(PyObject* args, Py_ssize_t index, std::string_view name) {
    PyRef item = TRY(get_item(args, index));
    return optional_str_arg(item.get(), ArgPlace(name));
}

BResult<std::optional<std::string>> optional_path_item(PyObject* args, Py_ssize_t index, std::string_view name) {
    PyRef item = TRY(get_item(args, index));
    return optional_path_arg(item.get(), ArgPlace(name));
}

namespace {

template <typename Convert>
BResult<std::vector<std::string>> list_from_py(PyObject* iterable, const ArgPlace& place, std::string_view expected,
                                               Convert convert) {
    std::vector<std::string> texts;
    TRY(for_each_element(iterable, place, expected, [&](PyObject* element, const ArgPlace& at) -> BResult<Unit> {
        texts.push_back(TRY(convert(element, at)));
        return Unit{};
    }));
    return texts;
}

}  // namespace

BResult<std::vector<std::string>> text_list_from_py(PyObject* iterable, const ArgPlace& place) {
    return list_from_py(iterable, place, "an iterable of str", str_arg);
}

BResult<std::vector<std::string>> path_list_from_py(PyObject* iterable, const ArgPlace& place) {
    return list_from_py(iterable, place, "an iterable of str or os.PathLike", path_arg);
}

BResult<std::vector<std::string>> text_list_item(PyObject* args, std::string_view name) {
    PyRef item = TRY(get_item(args, 0));
    return text_list_from_py(item.get(), ArgPlace(name));
}

namespace {

template <typename ConvertSecond>
BResult<TextPairs> pairs_item(PyObject* args, Py_ssize_t index, std::string_view name, std::string_view whole,
                              std::string_view pair, ConvertSecond convert_second) {
    PyRef item = TRY(get_item(args, index));
    TextPairs pairs;
    TRY(for_each_element(item.get(), ArgPlace(name), whole,
                         [&](PyObject* element, const ArgPlace& at) -> BResult<Unit> {
                             TRY(check_element_items(element, at, 2, pair));
                             std::string first = TRY(element_item(element, at, 0, str_arg));
                             std::string second = TRY(element_item(element, at, 1, convert_second));
                             pairs.emplace_back(std::move(first), std::move(second));
                             return Unit{};
                         }));
    return pairs;
}

}  // namespace

BResult<TextPairs> text_pairs_item(PyObject* args, Py_ssize_t index, std::string_view name) {
    return pairs_item(args, index, name, "an iterable of pairs of str", "a pair of str", str_arg);
}

BResult<TextPairs> name_path_pairs_item(PyObject* args, Py_ssize_t index, std::string_view name) {
    return pairs_item(args, index, name, "an iterable of pairs of str and path", "a pair of str and path", path_arg);
}

BResult<std::vector<PlacementEntry>> placements_item(PyObject* args, std::string_view name) {
    constexpr std::string_view kPlacement = "a (str, int, int, float, float) sequence";
    PyRef item = TRY(get_item(args, 1));
    std::vector<PlacementEntry> placements;
    TRY(for_each_element(item.get(), ArgPlace(name), "an iterable of placements",
                         [&](PyObject* element, const ArgPlace& at) -> BResult<Unit> {
                             TRY(check_element_items(element, at, 5, kPlacement));
                             PlacementEntry entry;
                             entry.template_id = TRY(element_item(element, at, 0, str_arg));
                             entry.template_page = TRY(element_item(element, at, 1, u32_arg));
                             entry.overlay_page = TRY(element_item(element, at, 2, u32_arg));
                             entry.dx = TRY(element_item(element, at, 3, f32_arg));
                             entry.dy = TRY(element_item(element, at, 4, f32_arg));
                             placements.push_back(std::move(entry));
                             return Unit{};
                         }));
    return placements;
}

BResult<std::optional<PagePairs>> page_pairs_item(PyObject* args, std::string_view name) {
    constexpr std::string_view kPair = "a pair of int";
    PyRef item = TRY(get_item(args, 3));
    if (py_is_none(item.get())) return std::optional<PagePairs>();
    PagePairs pairs;
    TRY(for_each_element(item.get(), ArgPlace(name), "None or an iterable of pairs of int",
                         [&](PyObject* element, const ArgPlace& at) -> BResult<Unit> {
                             TRY(check_element_items(element, at, 2, kPair));
                             const std::uint32_t first = TRY(element_item(element, at, 0, u32_arg));
                             const std::uint32_t second = TRY(element_item(element, at, 1, u32_arg));
                             pairs.emplace_back(first, second);
                             return Unit{};
                         }));
    return std::optional<PagePairs>(std::move(pairs));
}

BResult<BindingMap> binding_map_item(PyObject* args, std::string_view name) {
    const ArgPlace place(name);
    PyRef item = TRY(get_item(args, 0));
    PyObject* dict = TRY(dict_arg(item.get(), place));
    BindingMap map;
    Py_ssize_t position = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(dict, &position, &key, &value) != 0) {
        // Own both while converting: the conversion runs Python code that may change the dict.
        PyRef owned_key = PyRef::borrow(key);
        PyRef owned_value = PyRef::borrow(value);
        if (!PyUnicode_Check(owned_key.get())) {
            return make_err(BoundaryError::argument_error(
                BoundaryError::Kind::TypeError,
                place.text() + " keys must be str, not " + py_type_name(owned_key.get())));
        }
        std::string slot = TRY(py_str_to_string(owned_key.get()));
        std::vector<std::string> texts = TRY(text_list_from_py(owned_value.get(), place.key(slot)));
        map.insert_or_assign(std::move(slot), std::move(texts));
    }
    return map;
}

BResult<CompiledFlowCompression> compression_from_text(std::string_view text) {
    const std::string keyword = ascii_lowercase(trim_white_space(text));
    if (keyword == "compact") return CompiledFlowCompression::Compact;
    if (keyword == "throughput") return CompiledFlowCompression::Throughput;
    return make_err(BoundaryError::value_error(std::string(kBadCompression)));
}

BResult<CompiledFlowCompression> compression_from_py(PyObject* args, Py_ssize_t index) {
    const std::string text = TRY(text_item(args, index, "compression"));
    return compression_from_text(text);
}

}  // namespace qm::boundary
