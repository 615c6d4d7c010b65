// Random display lists through the whole PDF writer. Every input must give a file whose
// cross-reference table locates each written object and whose trailer points at the table, or
// a clean writer error; never a crash, a hang or a panic. With QM_PDF_FUZZ_QPDF set, every
// file is also checked by qpdf and a rejection aborts the run.
//
// Input: the first byte picks the profile, the rest is read as a stream of commands, each a
// kind byte followed by operand bytes (short reads give zeros).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "../input_budget.h"
#include "base/parallel.h"
#include "pdf/pdf_document_writer.h"
#include "pdf/pdf_sink.h"

namespace {

using namespace qm::canvas;

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::int32_t small() { return static_cast<std::int8_t>(byte()) * 7; }
    Pt length() { return pt_from_milli(static_cast<std::int64_t>(static_cast<std::int16_t>(byte() << 8 | byte())) * 37); }
    float factor() {
        switch (byte() % 8) {
            case 0: return 0.0f;
            case 1: return 1.0f;
            case 2: return -0.5f;
            case 3: return 1e30f;
            case 4: return __builtin_nanf("");
            case 5: return __builtin_inff();
            default: return static_cast<float>(small()) / 50.0f;
        }
    }
    Color color() { return {factor(), factor(), factor()}; }
    std::string text() {
        static const char* kTexts[] = {"",      "Hi",    "a(b)\\c", "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC\xE2\x89\xA4",
                                       "\xF3\xB0\x80\x80x", "\n\r\t", "\xFF\xFE", "{{slot}}", "Grüße"};
        return kTexts[byte() % 10];
    }
    std::string id() { return "r" + std::to_string(byte() % 6); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

Shading shading(Reader& in) {
    std::vector<ShadingStop> stops;
    for (int i = in.byte() % 5; i > 0; --i) stops.push_back({in.factor(), in.color(), in.factor()});
    switch (in.byte() % 3) {
        case 0: return {Shading::Axial{in.factor(), in.factor(), in.factor(), in.factor(), stops}};
        case 1: return {Shading::Radial{in.factor(), in.factor(), in.factor(), in.factor(), in.factor(), in.factor(), stops,
                                        in.byte() % 2 == 1}};
        default: return {Shading::Conic{in.factor(), in.factor(), std::abs(in.factor()), in.factor(), stops, in.byte() % 2 == 1}};
    }
}

std::vector<CanvasCommand> commands(Reader& in, int depth) {
    std::vector<CanvasCommand> out;
    for (int count = 0; !in.done() && count < 400; ++count) {
        const std::uint8_t kind = in.byte();
        switch (kind % 40) {
            case 0: out.push_back(SaveState{}); break;
            case 1: out.push_back(RestoreState{}); break;
            case 2: out.push_back(Translate{in.length(), in.length()}); break;
            case 3: out.push_back(ConcatMatrix{in.factor(), in.factor(), in.factor(), in.factor(), in.length(), in.length()}); break;
            case 4: out.push_back(SetFillColor{in.color()}); break;
            case 5: out.push_back(SetStrokeColor{in.color()}); break;
            case 6: out.push_back(SetLineWidth{in.length()}); break;
            case 7: out.push_back(SetDash{{in.length(), in.length()}, in.length()}); break;
            case 8: out.push_back(SetOpacity{in.factor(), in.factor()}); break;
            case 9: out.push_back(SetBlendMode{static_cast<BlendMode>(in.byte() % 18)}); break;
            case 10: out.push_back(SetFontName{in.byte() % 2 ? "DejaVu Sans" : "Times-Bold"}); break;
            case 11: out.push_back(SetFontSize{in.length()}); break;
            case 12: out.push_back(ClipRect{in.length(), in.length(), in.length(), in.length()}); break;
            case 13: out.push_back(ClipPath{in.byte() % 2 == 1}); break;
            case 14: out.push_back(ShadingFill{shading(in)}); break;
            case 15: out.push_back(MoveTo{in.length(), in.length()}); break;
            case 16: out.push_back(LineTo{in.length(), in.length()}); break;
            case 17: out.push_back(CurveTo{in.length(), in.length(), in.length(), in.length(), in.length(), in.length()}); break;
            case 18: out.push_back(Fill{}); break;
            case 19: out.push_back(Stroke{}); break;
            case 20: out.push_back(DrawString{in.length(), in.length(), in.text()}); break;
            case 21: out.push_back(DrawStringTransformed{in.length(), in.length(), in.text(), in.factor(), in.factor(),
                                                         in.factor(), in.factor()}); break;
            case 22: {
                DrawGlyphRun run{in.length(), in.length(), {}, {}, 1, 0, 0, 1};
                for (int i = in.byte() % 4; i > 0; --i) {
                    run.glyph_ids.push_back(static_cast<std::uint16_t>(in.byte() * 3));
                    run.advances.push_back({in.length(), in.length()});
                }
                out.push_back(run);
                break;
            }
            case 23: out.push_back(DrawSyntheticBoldGlyphRun{in.length(), in.length(), {in.byte(), in.byte()}, {{in.length(), in.length()}},
                                                             {}, in.length()}); break;
            case 24: out.push_back(DrawRect{in.length(), in.length(), in.length(), in.length()}); break;
            case 25: out.push_back(DrawImage{in.length(), in.length(), in.length(), in.length(),
                                             qm::SharedString(in.byte() % 2 ? "data:image/png;base64,iVBORw0KGgo=" : "missing.png"), false,
                                             std::nullopt}); break;
            case 26:
            case 27:
                if (depth < 3) {
                    const std::string form = in.id();
                    const Pt w = in.length(), h = in.length();
                    std::vector<CanvasCommand> nested = commands(in, depth + 1);
                    if (kind % 40 == 26) out.push_back(DefineForm{form, w, h, std::move(nested)});
                    else out.push_back(DefineIsolatedForm{form, w, h, std::move(nested)});
                }
                break;
            case 28: out.push_back(DrawForm{in.length(), in.length(), in.length(), in.length(), in.id()}); break;
            case 29: out.push_back(DrawFilteredForm{in.length(), in.length(), in.length(), in.length(), in.id(), {}, false}); break;
            case 30: out.push_back(DrawMaskedForm{in.length(), in.length(), in.length(), in.length(), in.id(),
                                                  {{in.id(), static_cast<MaskMode>(in.byte() % 3), MaskComposite::Add}}}); break;
            case 31: {
                BeginTag tag;
                tag.role = in.byte() % 2 ? "P" : "TD";
                tag.mcid = in.byte();
                tag.group_only = in.byte() % 4 == 0;
                tag.alt = in.text();
                out.push_back(tag);
                break;
            }
            case 32: out.push_back(BeginTagActualText{"Span", in.byte(), in.text()}); break;
            case 33: out.push_back(EndTag{}); break;
            case 34: out.push_back(BeginArtifact{in.byte() % 2 ? std::optional<std::string>("Page") : std::nullopt}); break;
            case 35: out.push_back(BeginOptionalContent{in.text()}); break;
            case 36: out.push_back(EndMarkedContent{}); break;
            case 37: out.push_back(Rotate{in.factor()}); break;
            case 38: out.push_back(Meta{"qm.page_size", in.text()}); break;
            default: return out;  // ends a nested form
        }
    }
    return out;
}

// Each in-use entry must point at "N 0 obj"; startxref must point at "xref".
bool structurally_sound(const std::string& pdf) {
    const std::size_t startxref = pdf.rfind("startxref\n");
    if (startxref == std::string::npos) return false;
    const std::uint64_t table = std::strtoull(pdf.c_str() + startxref + 10, nullptr, 10);
    if (pdf.compare(table, 5, "xref\n") != 0) return false;
    const std::size_t size_at = table + 7;
    const std::uint64_t size = std::strtoull(pdf.c_str() + size_at, nullptr, 10);
    std::size_t entry = pdf.find('\n', size_at) + 1;
    for (std::uint64_t n = 0; n < size; ++n, entry += 20) {
        if (entry + 20 > pdf.size()) return false;
        if (pdf[entry + 17] != 'n') continue;
        const std::uint64_t offset = std::strtoull(pdf.c_str() + entry, nullptr, 10);
        const std::string head = std::to_string(n) + " 0 obj\n";
        if (pdf.compare(offset, head.size(), head) != 0) return false;
    }
    return true;
}

void check_with_qpdf(const std::string& pdf) {
    char path[] = "/tmp/qm_pdf_fuzz_XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return;
    const bool written = ::write(fd, pdf.data(), pdf.size()) == static_cast<ssize_t>(pdf.size());
    ::close(fd);
    const int status = written ? std::system(("qpdf --check " + std::string(path) + " > /dev/null 2>&1").c_str()) : 0;
    // A rejected file stays beside the crash artifacts for inspection.
    if (status != 0) {
        std::rename(path, "qpdf-rejected.pdf");
        __builtin_trap();
    }
    ::unlink(path);
}

// Writes the document as write_pdf_to_buffer does and tells the budget how much content the
// writer made: a tagged form is written again at each drawing and a conic fill becomes a fan of
// wedges, so a few bytes of input can ask for much content, all of it compressed.
qm::pdf::WriterResult<std::uint64_t> write_budgeted(Document& document, const qm::pdf::PdfDocumentOptions& options,
                                                    std::vector<std::uint8_t>& out) {
    qm::pdf::PdfBufferSink sink(out);
    auto begun = qm::pdf::PdfDocumentWriter::begin(sink, document.page_size, nullptr, options, nullptr, nullptr);
    if (begun.is_err()) return qm::make_err(std::move(begun).error());
    qm::pdf::PdfDocumentWriter writer = std::move(begun).value();
    auto pages = writer.write_pages_releasing(document, 0);
    qm::fuzz::budget_content_bytes(writer.statistics().content_stream_raw_bytes);
    if (pages.is_err()) return qm::make_err(std::move(pages).error());
    return std::move(writer).finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qm::pdf;
    // Compression on workers beside the calling thread bumps the same coverage counters, which
    // costs more user CPU than the compression itself.
    const qm::WorkerCountOverride one_thread(1);
    Reader in(data, size);
    PdfDocumentOptions options;
    options.pdf_profile = in.byte() % 2 ? PdfProfile::Tagged : PdfProfile::None;
    options.compression_min_bytes = in.byte();
    Document document;
    document.page_size = {pt_from_milli(300000), pt_from_milli(400000)};
    while (!in.done() && document.pages.size() < 4) document.pages.push_back({commands(in, 0)});
    std::vector<std::uint8_t> out;
    auto written = write_budgeted(document, options, out);
    if (written.is_err()) {
        if (written.error().message.empty()) __builtin_trap();
        return 0;
    }
    const std::string pdf(out.begin(), out.end());
    if (written.value() != pdf.size() || !structurally_sound(pdf)) __builtin_trap();
    if (std::getenv("QM_PDF_FUZZ_QPDF") != nullptr) check_with_qpdf(pdf);
    return 0;
}
