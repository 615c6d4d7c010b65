#pragma once
// EngineError: the error value of the engine's own operations (building an engine, rendering,
// merging, resolving assets, writing files, cancelling batch work). At the Python boundary it
// always becomes a ValueError carrying its display text.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "base/io_error.h"
#include "base/result.h"
#include "pdf/writer_io_error.h"

namespace qm::engine {

// The variants in the order of their discriminant, 0 to 7.
struct NoPageTemplate {
    friend bool operator==(const NoPageTemplate&, const NoPageTemplate&) = default;
};
struct FlowableTooLarge {
    std::string text;
    friend bool operator==(const FlowableTooLarge&, const FlowableTooLarge&) = default;
};
struct NoDocuments {
    friend bool operator==(const NoDocuments&, const NoDocuments&) = default;
};
struct InconsistentPageSizes {
    friend bool operator==(const InconsistentPageSizes&, const InconsistentPageSizes&) = default;
};
struct InvalidConfiguration {
    std::string text;
    friend bool operator==(const InvalidConfiguration&, const InvalidConfiguration&) = default;
};
struct AssetFailure {
    std::string text;
    friend bool operator==(const AssetFailure&, const AssetFailure&) = default;
};
struct Cancelled {
    friend bool operator==(const Cancelled&, const Cancelled&) = default;
};
struct Io {
    IoError error;
    friend bool operator==(const Io&, const Io&) = default;
};
// The PDF writer could not produce the output from what the render made.
struct OutputFailure {
    std::string text;
    friend bool operator==(const OutputFailure&, const OutputFailure&) = default;
};

struct EngineError {
    using Value = std::variant<NoPageTemplate, FlowableTooLarge, NoDocuments, InconsistentPageSizes,
                               InvalidConfiguration, AssetFailure, Cancelled, Io, OutputFailure>;
    // Implicit, so that a variant stands for its error: EngineError{Cancelled{}}.
    EngineError(Value error, std::optional<std::uint64_t> document_index = std::nullopt)
        : value(std::move(error)), document(document_index) {}

    Value value;
    // The position of the failing document in a batch's input list (0 for the first), shown
    // in front of the text.
    std::optional<std::uint64_t> document;
    friend bool operator==(const EngineError&, const EngineError&) = default;
};

[[nodiscard]] inline EngineError invalid_configuration(std::string text) {
    return EngineError{InvalidConfiguration{std::move(text)}};
}

// The display text: "no page template available", "invalid configuration: {text}", ...
[[nodiscard]] std::string display_text(const EngineError& error);

// The error of document `index` of a batch: "document {index}: {text}". An error that already
// names its document keeps it.
[[nodiscard]] EngineError in_document(std::uint64_t index, EngineError error);
// The result of document `index`, its error naming the document.
template <typename T>
[[nodiscard]] Result<T, EngineError> of_document(std::uint64_t index, Result<T, EngineError> result) {
    if (result.is_err()) return make_err(in_document(index, std::move(result).error()));
    return result;
}

// "operation cancelled" once the call's work was asked to stop (base/stop_request.h): the check
// a stage makes after a loop that may have ended early.
[[nodiscard]] Result<Unit, EngineError> unless_stopped();

// A writer failure by its kind: a failing byte sink is "io error: {message}"; options or data
// that do not fit the output are an invalid configuration, a missing font an asset error, and
// output the writer cannot make "pdf output error: {message}".
[[nodiscard]] EngineError writer_error(const pdf::WriterIoError& error);

}  // namespace qm::engine
