#include "pdfread/page_text.h"

#include <algorithm>
#include <utility>

#include "base/utf8.h"
#include "pdfread/content_operations.h"
#include "pdfread/filters.h"
#include "pdfread/resolve.h"
#include "pdfread/text_fonts.h"

namespace qm::pdfread {
namespace {

PdfReadError nesting_limit() { return PdfReadError::parse("content reference nesting limit exceeded"); }

void end_line(std::vector<std::uint8_t>& out) {
    if (out.empty() || out.back() != '\n') out.push_back('\n');
}

// One page's text runs as its operators build them.
class TextRuns {
public:
    explicit TextRuns(const PdfTextFonts& fonts) : fonts_(fonts) {}

    void apply(const PdfContentOperation& operation) {
        const auto& operands = operation.operands;
        const std::string_view op = operation.op;
        if (op == "Tf") {
            finish_run();
            const PdfName* name = operands.empty() ? nullptr : operands.front().as_name();
            font_ = name ? find_font(lossy_utf8(name->bytes)) : nullptr;
        } else if (op == "Tj") {
            if (!operands.empty()) show_text_array_text(operands.front(), font_, run_);
        } else if (op == "TJ") {
            if (!operands.empty()) show_text_array_text(operands.front(), font_, run_);
            if (run_.empty() || run_.back() != ' ') run_ += ' ';
        } else if (op == "'" || op == "\"") {
            end_line();
            if (!operands.empty()) show_text_array_text(operands.back(), font_, run_);
        } else if (op == "ET") {
            end_line();
        }
    }

    std::vector<PdfTextEntry> finish() {
        finish_run();
        return std::move(runs_);
    }

private:
    const PdfTextFont* find_font(const std::string& name) const {
        const auto found = fonts_.find(name);
        return found == fonts_.end() ? nullptr : &found->second;
    }

    void end_line() {
        if (!run_.empty() && run_.back() != '\n') run_ += '\n';
    }

    void finish_run() {
        if (!run_.empty()) runs_.emplace_back(std::exchange(run_, {}));
    }

    const PdfTextFonts& fonts_;
    const PdfTextFont* font_ = nullptr;
    std::string run_;
    std::vector<PdfTextEntry> runs_;
};

std::vector<PdfTextEntry> single_error(PdfReadError error) {
    std::vector<PdfTextEntry> entries;
    entries.emplace_back(std::move(error));
    return entries;
}

PdfReadError extraction_failed(std::string_view detail) {
    return PdfReadError::parse("text extraction failed: " + std::string(detail));
}

}  // namespace

PdfResult<Unit> pdf_append_content(const PdfDocument& document, const PdfObject& contents,
                                   std::vector<std::uint8_t>& out, std::uint32_t nesting, PdfReadScope& scope) {
    const std::size_t kept = out.size();
    struct Pending {
        const PdfObject* value;
        std::uint32_t nesting;
    };
    std::vector<Pending> stack{{&contents, nesting}};
    std::uint64_t parts = 0;
    const auto fail = [&](PdfReadError error) -> PdfResult<Unit> {
        out.resize(kept);
        return make_err(std::move(error));
    };
    while (!stack.empty()) {
        auto [value, level] = stack.back();
        stack.pop_back();
        if (++parts > scope.limits->max_content_parts) return fail(PdfReadError::parse(std::string(kContentPartsExceeded)));
        if (level > kMaxContentNesting) return fail(nesting_limit());
        while (const PdfObjectId* id = value->as_reference()) {
            auto found = pdf_get_object(document.objects, *id);
            if (found.is_err()) return fail(std::move(found).error());
            if (level == kMaxContentNesting) return fail(nesting_limit());
            ++level;
            value = found.value();
        }
        if (const PdfArray* array = value->as_array()) {
            for (auto element = array->rbegin(); element != array->rend(); ++element) {
                stack.push_back({&*element, level + 1});
            }
        } else if (const PdfStream* stream = value->as_stream()) {
            if (!out.empty() && out.back() != '\n') out.push_back('\n');
            auto decoded = pdf_decode_stream(*stream, &scope);
            if (decoded.is_err()) return fail(std::move(decoded).error());
            if (out.size() + decoded.value().size() > scope.limits->max_page_content_bytes) {
                return fail(PdfReadError::stream(std::string(kPageContentExceeded)));
            }
            out.insert(out.end(), decoded.value().begin(), decoded.value().end());
            end_line(out);
        } else {
            return fail(PdfReadError::unexpected_type(kExpectContentStream));
        }
    }
    return Unit{};
}

PdfResult<std::vector<std::uint8_t>> pdf_page_content(const PdfDocument& document, PdfObjectId page,
                                                      PdfReadScope* scope) {
    const PdfObject* object = TRY(pdf_get_object(document.objects, page));
    const PdfDictionary* dict = object->as_dictionary();
    if (dict == nullptr) return make_err(PdfReadError::unexpected_type(kExpectDictionary));
    std::vector<std::uint8_t> content;
    const PdfObject* contents = dictionary_get(*dict, "Contents");
    if (contents == nullptr) return content;
    const PdfReadLimits defaults;
    PdfReadScope own_scope(defaults);
    TRY(pdf_append_content(document, *contents, content, 0, scope ? *scope : own_scope));
    return content;
}

std::vector<PdfTextEntry> pdf_extract_page_text(const PdfDocument& document, std::uint32_t page_number,
                                                const PdfPageMap* pages, PdfReadScope* scope) {
    PdfPageMap collected;
    if (pages == nullptr) {
        collected = pdf_collect_pages(document);
        pages = &collected;
    }
    const auto page = pages->find(page_number);
    if (page == pages->end()) {
        return single_error(PdfReadError::parse("page " + std::to_string(page_number) + " not found"));
    }
    const PdfReadLimits defaults;
    PdfReadScope own_scope(defaults);
    if (scope == nullptr) scope = &own_scope;
    auto fonts = pdf_page_text_fonts(document, page->second, scope);
    if (fonts.is_err()) return single_error(extraction_failed(fonts.error().display()));
    auto content = pdf_page_content(document, page->second, scope);
    if (content.is_err()) return single_error(std::move(content).error());
    PdfContentReader operations(content.value(), scope);
    TextRuns runs(fonts.value());
    while (const PdfContentOperation* operation = operations.next()) runs.apply(*operation);
    if (operations.error()) {
        // The text the page rasteriser reports for the same failure.
        return single_error(extraction_failed("invalid configuration: pdf raster error: " + operations.error()->display()));
    }
    return runs.finish();
}

}  // namespace qm::pdfread
