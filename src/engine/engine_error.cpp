#include "engine/engine_error.h"

#include <string>

#include "base/stop_request.h"

namespace qm::engine {
namespace {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

std::string display_text(const EngineError& error) {
    std::string text = error.document ? "document " + std::to_string(*error.document) + ": " : std::string();
    return text + std::visit(
        Overloaded{
            [](const NoPageTemplate&) -> std::string { return "no page template available"; },
            [](const FlowableTooLarge& e) { return "flowable cannot fit on any page: " + e.text; },
            [](const NoDocuments&) -> std::string { return "no documents provided to merge"; },
            [](const InconsistentPageSizes&) -> std::string { return "documents have inconsistent page sizes"; },
            [](const InvalidConfiguration& e) { return "invalid configuration: " + e.text; },
            [](const AssetFailure& e) { return "asset error: " + e.text; },
            [](const Cancelled&) -> std::string { return "operation cancelled"; },
            [](const Io& e) { return "io error: " + e.error.text(); },
            [](const OutputFailure& e) { return "pdf output error: " + e.text; },
        },
        error.value);
}

Result<Unit, EngineError> unless_stopped() {
    if (stop_requested()) return make_err(EngineError{Cancelled{}});
    return Unit{};
}

EngineError in_document(std::uint64_t index, EngineError error) {
    if (!error.document) error.document = index;
    return error;
}

EngineError writer_error(const pdf::WriterIoError& error) {
    switch (error.kind) {
        case pdf::WriterIoErrorKind::InvalidInput: return invalid_configuration(error.message);
        case pdf::WriterIoErrorKind::NotFound: return EngineError{AssetFailure{error.message}};
        case pdf::WriterIoErrorKind::InvalidData: return EngineError{OutputFailure{error.message}};
        case pdf::WriterIoErrorKind::WriteZero:
        case pdf::WriterIoErrorKind::Other: break;
    }
    return EngineError{Io{IoError::other(error.message)}};
}

}  // namespace qm::engine
