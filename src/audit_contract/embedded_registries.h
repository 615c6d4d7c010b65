#pragma once
// The audit contract: three rule registries compiled in as JSON text, each prepared once per
// process on first use (newline normalisation, SHA-256 hash, parsed tree), and the contract
// identity that ties every audit report to the exact registry texts it was produced under.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "audit_contract/json_reader.h"

namespace qm::audit_contract {

inline constexpr std::string_view kContractId = "quillmark.audit_contract";
inline constexpr std::string_view kContractVersion = "1";

// Contract order: the order of the fingerprint and of every list of registries in reports.
enum class RegistryId : std::uint8_t { AuditRegistry, Wcag20aa, Section508Html };
inline constexpr std::array<RegistryId, 3> kRegistriesInContractOrder = {
    RegistryId::AuditRegistry, RegistryId::Wcag20aa, RegistryId::Section508Html};

inline constexpr std::string_view kAuditRegistryId = "quillmark.audit_registry.v1";
inline constexpr std::string_view kWcag20aaRegistryId = "wcag20aa_registry.v1";
inline constexpr std::string_view kSection508HtmlRegistryId = "section508_html_registry.v1";

[[nodiscard]] std::string_view registry_id(RegistryId id) noexcept;

// CRLF pairs become LF, then every remaining CR becomes LF.
[[nodiscard]] std::string normalize_newlines(std::string_view text);

// The text as compiled in, before normalisation (defined by the source the build generates).
[[nodiscard]] std::string_view compiled_registry_source(RegistryId id);

// The normalised text of the registry whose id matches exactly (case and length); nothing for
// any other text.
[[nodiscard]] std::optional<std::string_view> embedded_registry_text(std::string_view id);
[[nodiscard]] std::string_view embedded_registry_text(RegistryId id);
// 64 lowercase hex digits of the SHA-256 of the normalised text.
[[nodiscard]] const std::string& embedded_registry_hash(RegistryId id);
// The parsed text. A text that does not parse is a defect of the build: a panic with the
// registry's fixed message and the parse error, on this and every later use.
[[nodiscard]] const JsonValue& parse_embedded_registry(RegistryId id);

// The SHA-256 hex of the eight lines contract id, version and each registry id with its hash,
// joined by LF with none after the last. The hashes enter as their hex text.
[[nodiscard]] std::string contract_fingerprint_of(std::string_view audit_registry_hash,
                                                  std::string_view wcag20aa_registry_hash,
                                                  std::string_view section508_html_registry_hash);
[[nodiscard]] const std::string& audit_contract_fingerprint();

// Hashes and the fingerprint are bare hex; reports that want it write "sha256:" before them.
struct AuditContractIdentity {
    std::string_view contract_id;
    std::string_view contract_version;
    std::string contract_fingerprint;
    std::string_view audit_registry_id;
    std::string audit_registry_hash;
    std::string_view wcag20aa_registry_id;
    std::string wcag20aa_registry_hash;
    std::string_view section508_html_registry_id;
    std::string section508_html_registry_hash;
};

[[nodiscard]] AuditContractIdentity audit_contract_identity();

}  // namespace qm::audit_contract
