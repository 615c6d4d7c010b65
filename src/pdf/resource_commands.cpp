// Commands that draw document resources: shadings, images, forms and masked forms.

#include "pdf/content_state.h"

namespace qm::pdf {

WriterResult<Unit> PdfDocumentWriter::write_resource_command(ContentState&, const canvas::CanvasCommand&) {
    return Unit{};
}

}  // namespace qm::pdf
