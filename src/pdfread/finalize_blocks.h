#pragma once
// What stamping and composing share: the preflight of an input file, importing one document
// into another, a page as a Form XObject, and the finishing steps that write the output.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdfread/document.h"
#include "pdfread/inspect.h"
#include "pdfread/limits.h"

namespace qm::pdfread {

// Why stamping or composing refused: the text the engine reports as an invalid configuration.
struct FinalizeError {
    std::string text;
    friend bool operator==(const FinalizeError&, const FinalizeError&) = default;
};

[[nodiscard]] inline FinalizeError finalize_error(std::string text) { return FinalizeError{std::move(text)}; }

template <typename T>
using FinalizeResult = Result<T, FinalizeError>;

// "pdf compose error: " and the reader error's display text.
[[nodiscard]] FinalizeError compose_error_from_read_error(const pdfread::PdfReadError& error);

// A reader result with its error shown as a compose error.
template <typename T>
[[nodiscard]] FinalizeResult<T> or_compose_error(pdfread::PdfResult<T> result) {
    if (result.is_err()) return make_err(compose_error_from_read_error(result.error()));
    return std::move(result).value();
}

// The inspection of an input labelled "template" or "overlay"; encrypted files and files without
// pages are refused.
[[nodiscard]] FinalizeResult<pdfread::PdfInspection> preflight_pdf_input(const std::string& path,
                                                                         std::string_view label);

// A document moved into another: its pages in page order and its catalog (the Root of its
// trailer, renumbered; null when it has none).
struct ImportedPdf {
    std::vector<pdfread::PdfObjectId> pages;
    pdfread::PdfObject catalog;
};

// Moves every object of the source into the target under numbers after the target's. The
// source's version and trailer are dropped.
[[nodiscard]] pdfread::PdfResult<ImportedPdf> import_pdf_document(pdfread::PdfDocument& target,
                                                                  pdfread::PdfDocument&& source);

// The page's visible box (`pdf_page_visible_box`): the elements of its CropBox or its MediaBox as
// written where that box is the visible one, else the visible box's four numbers.
[[nodiscard]] std::vector<pdfread::PdfObject> page_display_box(const pdfread::PdfObjectTable& objects,
                                                               pdfread::PdfObjectId page);

// A copy of the page's inherited Resources (a reference looked up once), else an empty dictionary.
[[nodiscard]] pdfread::PdfObject page_resources_copy(const pdfread::PdfObjectTable& objects, pdfread::PdfObjectId page);

// A Form XObject of the page's box, resources and decoded content, drawn in the page's own space.
[[nodiscard]] pdfread::PdfObject page_form_xobject(std::vector<pdfread::PdfObject> box, pdfread::PdfObject resources,
                                                   std::vector<std::uint8_t> content);

// The page's decoded content; its bytes count against the call's decode budget.
[[nodiscard]] FinalizeResult<std::vector<std::uint8_t>> finalize_page_content(const pdfread::PdfDocument& document,
                                                                              pdfread::PdfObjectId page,
                                                                              pdfread::PdfReadScope& scope);

// The page object's dictionary for editing; a missing object or another kind is an error.
[[nodiscard]] FinalizeResult<pdfread::PdfDictionary*> page_dictionary(pdfread::PdfDocument& document,
                                                                     pdfread::PdfObjectId page);

// An offset in the shortest fixed form that reads back as the same float ("10", "-20.5", "-0").
[[nodiscard]] std::string format_offset(float value);

// "q 1 0 0 1 {dx} {dy} cm /{name} Do Q\n".
[[nodiscard]] std::string placed_form_content(std::string_view name, float dx, float dy);

// Unreachable objects pruned, the rest renumbered from 1, plain streams compressed, then written;
// the file at the path is replaced only by a complete output.
[[nodiscard]] FinalizeResult<Unit> finish_and_write_pdf(pdfread::PdfDocument& document, const std::string& path);

}  // namespace qm::pdfread
