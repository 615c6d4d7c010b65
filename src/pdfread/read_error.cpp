#include "pdfread/read_error.h"

namespace qm::pdfread {

std::string PdfReadError::display() const {
    switch (kind) {
        case Kind::Io: return "I/O error: " + text;
        case Kind::Parse: return "PDF parse error: " + text;
        case Kind::MissingObject:
            return "missing PDF object " + std::to_string(missing.number) + " " + std::to_string(missing.generation);
        case Kind::UnexpectedType: return "PDF object is not " + std::string(expected);
        case Kind::UnsupportedFilter: return "unsupported PDF filter " + text;
        case Kind::Stream: return "PDF stream error: " + text;
    }
    QM_PANIC("unknown PdfReadError kind");
}

}  // namespace qm::pdfread
