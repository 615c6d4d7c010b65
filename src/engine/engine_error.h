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

struct EngineError {
    std::variant<NoPageTemplate, FlowableTooLarge, NoDocuments, InconsistentPageSizes, InvalidConfiguration,
                 AssetFailure, Cancelled, Io>
        value;
    friend bool operator==(const EngineError&, const EngineError&) = default;
};

[[nodiscard]] inline EngineError invalid_configuration(std::string text) {
    return EngineError{InvalidConfiguration{std::move(text)}};
}

// The display text: "no page template available", "invalid configuration: {text}", ...
[[nodiscard]] std::string display_text(const EngineError& error);

// A writer failure as the engine reports it: "io error: {message}".
[[nodiscard]] EngineError writer_error(const pdf::WriterIoError& error);

}  // namespace qm::engine
