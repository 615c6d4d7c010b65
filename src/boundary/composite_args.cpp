#include "boundary/composite_args.h"

#include "base/keyword_text.h"
#include "boundary/convert.h"

namespace qm::boundary {

namespace {

// Walks an iterable and hands each element (a borrowed object) to `visit`, which returns
// BResult<Unit>; the first error ends the walk.
template <typename Visit>
BResult<Unit> for_each_element(PyObject* iterable, Visit visit) {
    PyRef iterator = TRY(py_get_iter(iterable));
    while (true) {
        std::optional<PyRef> element = TRY(py_iter_next(iterator.get()));
        if (!element) return Unit{};
        TRY(visit(element->get()));
    }
}

}  // namespace

BResult<std::optional<std::string>> optional_text_item(PyObject* args, Py_ssize_t index) {
    PyRef item = TRY(get_item(args, index));
    if (py_is_none(item.get())) return std::optional<std::string>();
    return std::optional<std::string>(TRY(py_str_to_string(item.get())));
}

BResult<std::vector<std::string>> text_list_from_py(PyObject* iterable) {
    std::vector<std::string> texts;
    TRY(for_each_element(iterable, [&](PyObject* element) -> BResult<Unit> {
        texts.push_back(TRY(py_str_to_string(element)));
        return Unit{};
    }));
    return texts;
}

BResult<std::vector<std::string>> text_list_item(PyObject* args) {
    PyRef item = TRY(get_item(args, 0));
    return text_list_from_py(item.get());
}

BResult<TextPairs> text_pairs_item(PyObject* args, Py_ssize_t index) {
    PyRef item = TRY(get_item(args, index));
    TextPairs pairs;
    TRY(for_each_element(item.get(), [&](PyObject* element) -> BResult<Unit> {
        TRY(check_item_count(element, 2));
        std::string first = TRY(text_item(element, 0));
        std::string second = TRY(text_item(element, 1));
        pairs.emplace_back(std::move(first), std::move(second));
        return Unit{};
    }));
    return pairs;
}

BResult<std::vector<PlacementEntry>> placements_item(PyObject* args) {
    PyRef item = TRY(get_item(args, 1));
    std::vector<PlacementEntry> placements;
    TRY(for_each_element(item.get(), [&](PyObject* element) -> BResult<Unit> {
        TRY(check_item_count(element, 5));
        PlacementEntry entry;
        entry.template_id = TRY(text_item(element, 0));
        entry.template_page = TRY(u32_item(element, 1));
        entry.overlay_page = TRY(u32_item(element, 2));
        entry.dx = TRY(f32_item(element, 3));
        entry.dy = TRY(f32_item(element, 4));
        placements.push_back(std::move(entry));
        return Unit{};
    }));
    return placements;
}

BResult<std::optional<PagePairs>> page_pairs_item(PyObject* args) {
    PyRef item = TRY(get_item(args, 3));
    if (py_is_none(item.get())) return std::optional<PagePairs>();
    PagePairs pairs;
    TRY(for_each_element(item.get(), [&](PyObject* element) -> BResult<Unit> {
        TRY(check_item_count(element, 2));
        const std::uint32_t first = TRY(u32_item(element, 0));
        const std::uint32_t second = TRY(u32_item(element, 1));
        pairs.emplace_back(first, second);
        return Unit{};
    }));
    return std::optional<PagePairs>(std::move(pairs));
}

BResult<BindingMap> binding_map_item(PyObject* args) {
    PyRef item = TRY(get_item(args, 0));
    PyObject* dict = TRY(py_expect_dict(item.get()));
    BindingMap map;
    Py_ssize_t position = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(dict, &position, &key, &value) != 0) {
        // Own both while converting: the conversion runs Python code that may change the dict.
        PyRef owned_key = PyRef::borrow(key);
        PyRef owned_value = PyRef::borrow(value);
        std::string name = TRY(py_str_to_string(owned_key.get()));
        std::vector<std::string> texts = TRY(text_list_from_py(owned_value.get()));
        map.insert_or_assign(std::move(name), std::move(texts));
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
    const std::string text = TRY(text_item(args, index));
    return compression_from_text(text);
}

}  // namespace qm::boundary
