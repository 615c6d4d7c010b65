#pragma once
// EngineError: the error value of the engine's own operations (building an engine, rendering,
// merging, resolving assets, writing files, cancelling batch work). At the Python boundary it
// always becomes a ValueError carrying its display text.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace qm::engine {

// An I/O failure of a file or directory operation: an operating-system error code, or a short
// description of a failure that has no code.
class IoError {
public:
    [[nodiscard]] static IoError from_os_code(int code) { return IoError(code, {}); }
    // The error of the current errno.
    [[nodiscard]] static IoError last_os_error();
    [[nodiscard]] static IoError other(std::string description) { return IoError(std::nullopt, std::move(description)); }

    [[nodiscard]] std::optional<int> os_code() const noexcept { return os_code_; }
    // The system's description followed by " (os error {code})", or the description itself.
    [[nodiscard]] std::string text() const;

    friend bool operator==(const IoError&, const IoError&) = default;

private:
    IoError(std::optional<int> code, std::string description)
        : os_code_(code), description_(std::move(description)) {}
    std::optional<int> os_code_;
    std::string description_;
};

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

// The display text: "no page template available", "invalid configuration: {text}", ...
[[nodiscard]] std::string display_text(const EngineError& error);

}  // namespace qm::engine
