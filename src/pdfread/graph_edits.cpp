#include "pdfread/graph_edits.h"

#include <limits>
#include <set>

#include "codec/deflate.h"

namespace qm::pdfread {
namespace {

constexpr std::uint32_t kCompressionEffort = 64;

PdfReadError number_space_exhausted() { return PdfReadError::parse("PDF object number space exhausted"); }

// Rewrites References through the map; with `dangling_to_null`, a Reference the map lacks
// becomes Null.
void remap(PdfObject& object, const std::map<PdfObjectId, PdfObjectId>& map, bool dangling_to_null) {
    if (const PdfObjectId* id = object.as_reference()) {
        const auto found = map.find(*id);
        if (found != map.end()) {
            object = PdfObject(found->second);
        } else if (dangling_to_null) {
            object = PdfObject();
        }
    } else if (PdfArray* array = object.as_array()) {
        for (PdfObject& element : *array) remap(element, map, dangling_to_null);
    } else if (PdfDictionary* dict = object.as_dictionary()) {
        for (auto& [key, value] : *dict) remap(value, map, dangling_to_null);
    } else if (PdfStream* stream = object.as_stream()) {
        for (auto& [key, value] : stream->dict) remap(value, map, dangling_to_null);
    }
}

}  // namespace

PdfDocument PdfDocument::empty(std::string version) {
    PdfDocument document;
    document.version = std::move(version);
    return document;
}

PdfResult<std::uint32_t> PdfDocument::reserve_object_number() {
    if (max_object_number == std::numeric_limits<std::uint32_t>::max()) return make_err(number_space_exhausted());
    return ++max_object_number;
}

PdfResult<std::uint32_t> PdfDocument::add_object(PdfObject object) {
    const std::uint32_t number = TRY(reserve_object_number());
    objects.insert_or_assign(PdfObjectId{number, 0}, std::move(object));
    return number;
}

PdfResult<std::uint32_t> PdfDocument::add_dictionary(PdfDictionary dict) { return add_object(PdfObject(std::move(dict))); }

void PdfDocument::set_object(PdfObjectId id, PdfObject object) {
    objects.insert_or_assign(id, std::move(object));
    if (id.number > max_object_number) max_object_number = id.number;
}

void pdf_collect_references(const PdfObject& object, std::deque<PdfObjectId>& queue) {
    if (const PdfObjectId* id = object.as_reference()) {
        queue.push_back(*id);
    } else if (const PdfArray* array = object.as_array()) {
        for (const PdfObject& element : *array) pdf_collect_references(element, queue);
    } else if (const PdfDictionary* dict = object.dictionary_or_stream_dictionary()) {
        pdf_collect_dictionary_references(*dict, queue);
    }
}

void pdf_collect_dictionary_references(const PdfDictionary& dict, std::deque<PdfObjectId>& queue) {
    for (const auto& [key, value] : dict) pdf_collect_references(value, queue);
}

void pdf_prune_unreachable_objects(PdfDocument& document) {
    std::deque<PdfObjectId> queue;
    pdf_collect_dictionary_references(document.trailer, queue);
    std::set<PdfObjectId> reached;
    while (!queue.empty()) {
        const PdfObjectId id = queue.front();
        queue.pop_front();
        if (!reached.insert(id).second) continue;
        if (const auto found = document.objects.find(id); found != document.objects.end()) {
            pdf_collect_references(found->second, queue);
        }
    }
    if (reached.empty()) return;
    std::erase_if(document.objects, [&](const auto& entry) { return !reached.contains(entry.first); });
    document.max_object_number = document.objects.empty() ? 0 : document.objects.rbegin()->first.number;
}

PdfResult<Unit> pdf_renumber_objects(PdfDocument& document, std::uint32_t first) {
    const std::uint64_t count = document.objects.size();
    if (count > 0 && first + count - 1 > std::numeric_limits<std::uint32_t>::max()) {
        return make_err(number_space_exhausted());
    }
    std::map<PdfObjectId, PdfObjectId> map;
    std::uint32_t next = first;
    for (const auto& [id, object] : document.objects) map.emplace(id, PdfObjectId{next++, 0});
    PdfObjectTable renumbered;
    for (auto& [id, object] : document.objects) {
        remap(object, map, true);
        renumbered.emplace_hint(renumbered.end(), map.at(id), std::move(object));
    }
    for (auto& [key, value] : document.trailer) remap(value, map, true);
    document.objects = std::move(renumbered);
    if (count == 0) {
        document.max_object_number = first == 0 ? 0 : first - 1;
    } else {
        document.max_object_number = static_cast<std::uint32_t>(first + count - 1);
    }
    return Unit{};
}

void pdf_remap_references(PdfObject& object, const std::map<PdfObjectId, PdfObjectId>& map) { remap(object, map, false); }

void pdf_compress_streams(PdfDocument& document) {
    for (auto& [id, object] : document.objects) {
        PdfStream* stream = object.as_stream();
        if (stream == nullptr || stream->dict.contains("Filter") || stream->data.empty()) continue;
        std::vector<std::uint8_t> compressed = codec::zlib_compress_parallel(stream->data, kCompressionEffort);
        if (compressed.size() >= stream->data.size()) continue;
        stream->data = std::move(compressed);
        stream->dict.insert_or_assign("Filter", make_name("FlateDecode"));
    }
}

}  // namespace qm::pdfread
