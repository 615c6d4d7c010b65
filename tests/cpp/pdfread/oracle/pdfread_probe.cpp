// The reader as the oracle test sees it: opens a PDF file and prints, as JSON, its version, its
// trailer keys and, page by page, the page's id, inherited MediaBox and decoded content streams;
// or the text runs of every page; or writes the opened document back, as it is or finished
// (pruned, renumbered, compressed).
//
//   pdfread_probe open FILE
//   pdfread_probe text FILE
//   pdfread_probe rewrite FILE OUT
//   pdfread_probe finish FILE OUT
//   pdfread_probe serve
//
// serve reads such commands from standard input, one a line with tabs between the words, and
// answers each with one line, so that a test pays for starting the program once.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "pdfread/document.h"
#include "pdfread/filters.h"
#include "pdfread/graph_edits.h"
#include "pdfread/page_text.h"
#include "pdfread/page_tree.h"
#include "pdfread/resolve.h"

namespace {

using namespace qm::pdfread;

std::string json_text(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string hex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t byte : bytes) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

std::string number(const PdfObject& object) {
    if (const auto* integer = object.as_integer()) return std::to_string(*integer);
    if (const auto* real = object.as_real()) return std::to_string(*real);
    return "null";
}

std::string media_box(const PdfDocument& document, PdfObjectId page) {
    auto stored = pdf_page_inherited_media_box(document.objects, page);
    if (stored.is_err()) return json_text(stored.error().display());
    auto box = pdf_resolve_reference(document.objects, *stored.value());
    const PdfArray* array = box.is_ok() ? box.value()->as_array() : nullptr;
    if (array == nullptr) return "null";
    std::string out = "[";
    for (std::size_t i = 0; i < array->size(); ++i) {
        auto element = pdf_resolve_reference(document.objects, (*array)[i]);
        out += (i > 0 ? "," : "") + (element.is_ok() ? number(*element.value()) : std::string("null"));
    }
    return out + "]";
}

// One entry per content stream: its decoded bytes in hex, or the error's display text.
std::string contents(const PdfDocument& document, PdfObjectId page) {
    const PdfDictionary* dict = document.objects.at(page).dictionary_or_stream_dictionary();
    const PdfObject* value = dict ? dictionary_get(*dict, "Contents") : nullptr;
    if (value == nullptr) return "[]";
    auto resolved = pdf_resolve_reference(document.objects, *value);
    if (resolved.is_err()) return "[" + json_text(resolved.error().display()) + "]";
    std::vector<const PdfObject*> parts;
    if (const PdfArray* array = resolved.value()->as_array()) {
        for (const PdfObject& part : *array) parts.push_back(&part);
    } else {
        parts.push_back(resolved.value());
    }
    std::string out = "[";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += ",";
        auto part = pdf_resolve_reference(document.objects, *parts[i]);
        const PdfStream* stream = part.is_ok() ? part.value()->as_stream() : nullptr;
        if (stream == nullptr) {
            out += json_text("not a stream");
            continue;
        }
        auto decoded = pdf_decode_stream(*stream);
        out += decoded.is_ok() ? "{\"hex\":\"" + hex(decoded.value()) + "\"}" : json_text(decoded.error().display());
    }
    return out + "]";
}

// Page by page, the text runs or the error.
std::string page_texts(const PdfDocument& document) {
    const PdfPageMap pages = pdf_collect_pages(document);
    std::string out = "[";
    for (const auto& [number, id] : pages) {
        out += number > 1 ? "," : "";
        std::string runs;
        for (const PdfTextEntry& entry : pdf_extract_page_text(document, number, &pages)) {
            if (const auto* error = std::get_if<PdfReadError>(&entry)) {
                runs = "{\"error\":" + json_text(error->display()) + "}";
                break;
            }
            runs += (runs.empty() ? "" : ",") + json_text(std::get<std::string>(entry));
        }
        out += runs.starts_with("{") ? runs : "{\"runs\":[" + runs + "]}";
    }
    return out + "]";
}

int print_error(const PdfReadError& error) {
    std::printf("{\"ok\":false,\"error\":%s}\n", json_text(error.display()).c_str());
    return 0;
}

constexpr const char* kUsage = "usage: pdfread_probe open FILE | text FILE | rewrite FILE OUT | finish FILE OUT | serve";

// Runs one command on FILE and prints its answer line; 2 when the command is not one of the above.
int run(std::string_view command, const std::string& file, const std::string* out_path) {
    const bool writes = command == "rewrite" || command == "finish";
    if (writes != (out_path != nullptr) || (!writes && command != "text" && command != "open")) return 2;
    auto opened = pdf_open_file(file);
    if (opened.is_err()) return print_error(opened.error());
    PdfDocument document = std::move(opened).value();

    if (writes) {
        if (command == "finish") {
            pdf_prune_unreachable_objects(document);
            if (auto renumbered = pdf_renumber_objects(document, 1); renumbered.is_err()) {
                return print_error(renumbered.error());
            }
            pdf_compress_streams(document);
        }
        if (auto written = document.write_to_path(*out_path); written.is_err()) return print_error(written.error());
        std::printf("{\"ok\":true}\n");
        return 0;
    }
    if (command == "text") {
        std::printf("{\"ok\":true,\"pages\":%s}\n", page_texts(document).c_str());
        return 0;
    }

    std::string out = "{\"ok\":true,\"version\":" + json_text(document.version) + ",\"trailer_keys\":[";
    bool first = true;
    for (const auto& [key, value] : document.trailer) {
        out += (first ? "" : ",") + json_text(key);
        first = false;
    }
    out += "],\"pages\":[";
    for (const auto& [index, id] : pdf_collect_pages(document)) {
        out += (index > 1 ? "," : "") + std::string("{\"id\":[") + std::to_string(id.number) + "," +
               std::to_string(id.generation) + "],\"media_box\":" + media_box(document, id) +
               ",\"contents\":" + contents(document, id) + "}";
    }
    out += "]}";
    std::printf("%s\n", out.c_str());
    return 0;
}

int serve() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::vector<std::string> words;
        for (std::size_t start = 0;;) {
            const std::size_t tab = line.find('\t', start);
            words.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        if (words.size() < 2 || words.size() > 3 || run(words[0], words[1], words.size() == 3 ? &words[2] : nullptr) != 0) {
            std::printf("{\"ok\":false,\"error\":%s}\n", json_text(kUsage).c_str());
        }
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "serve") return serve();
    if (argc == 3 || argc == 4) {
        const std::string out_path = argc == 4 ? argv[3] : "";
        if (run(argv[1], argv[2], argc == 4 ? &out_path : nullptr) == 0) return 0;
    }
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
}
