#include "pdfread/document.h"

#include <array>
#include <charconv>
#include <limits>
#include <map>

#include "base/numeric.h"
#include "base/replacement_file.h"
#include "pdfread/serialize.h"

namespace qm::pdfread {
namespace {

// Offsets are written as ten decimal digits.
constexpr std::uint64_t kMaxWrittenOffset = 9'999'999'999;

void append_padded(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t digits) {
    std::array<char, 24> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    QM_VERIFY(ec == std::errc());
    const auto length = static_cast<std::size_t>(end - buffer.data());
    if (length < digits) out.insert(out.end(), digits - length, '0');
    out.insert(out.end(), buffer.data(), end);
}

}  // namespace

PdfResult<Unit> PdfDocument::write_to_path(const std::string& path) {
    max_object_number = objects.empty() ? 0 : objects.rbegin()->first.number;
    for (const std::string_view key : {"Prev", "XRefStm", "Type", "W", "Index", "Length", "Filter", "DecodeParms", "F",
                                       "FFilter", "FDecodeParms", "DL"}) {
        if (const auto found = trailer.find(key); found != trailer.end()) trailer.erase(found);
    }

    std::vector<std::uint8_t> out;
    pdf_append_text(out, "%PDF-" + version + "\n%");
    out.insert(out.end(), {0xE2, 0xE3, 0xCF, 0xD3, '\n'});
    std::map<std::uint32_t, std::pair<std::uint16_t, std::uint64_t>> offsets;
    for (const auto& [id, object] : objects) {
        if (!offsets.try_emplace(id.number, id.generation, out.size()).second) {
            return make_err(PdfReadError::parse("multiple generations of object " + std::to_string(id.number) +
                                                " cannot be written in one xref section"));
        }
        pdf_append_text(out, std::to_string(id.number) + " " + std::to_string(id.generation) + " obj\n");
        TRY(pdf_serialize_object(out, object, 0));
        pdf_append_text(out, "\nendobj\n");
    }

    const std::uint64_t xref_offset = out.size();
    if (xref_offset > kMaxWrittenOffset) {
        return make_err(PdfReadError::parse("PDF output exceeds " + std::to_string(kMaxWrittenOffset) + " bytes"));
    }
    pdf_append_text(out, "xref\n0 1\n0000000000 65535 f \n");
    for (auto run = offsets.lower_bound(1); run != offsets.end();) {
        auto run_end = std::next(run);
        std::uint32_t count = 1;
        while (run_end != offsets.end() && run_end->first == std::uint64_t{run->first} + count) ++run_end, ++count;
        pdf_append_text(out, std::to_string(run->first) + " " + std::to_string(count) + "\n");
        for (auto entry = run; entry != run_end; ++entry) {
            append_padded(out, entry->second.second, 10);
            out.push_back(' ');
            append_padded(out, entry->second.first, 5);
            pdf_append_text(out, " n \n");
        }
        run = run_end;
    }
    trailer.insert_or_assign("Size", PdfObject(static_cast<std::int64_t>(
                                         saturating_add(max_object_number, std::uint32_t{1}))));
    pdf_append_text(out, "trailer\n");
    TRY(pdf_serialize_dictionary(out, trailer, 0));
    pdf_append_text(out, "\nstartxref\n" + std::to_string(xref_offset) + "\n%%EOF\n");

    // The file at the path is replaced only by a complete new one.
    auto file = ReplacementFile::create(path);
    if (file.is_err()) return make_err(PdfReadError::io(file.error()));
    if (auto written = file.value().write_all(out); written.is_err()) return make_err(PdfReadError::io(written.error()));
    if (auto committed = file.value().commit(); committed.is_err()) return make_err(PdfReadError::io(committed.error()));
    return Unit{};
}

}  // namespace qm::pdfread
