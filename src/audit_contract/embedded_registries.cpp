#include "audit_contract/embedded_registries.h"

#include "base/sha256.h"
#include "base/panic.h"

namespace qm::audit_contract {

namespace {

struct PreparedRegistry {
    std::string text;
    std::string hash;
};

const char* parse_failure_head(RegistryId id) {
    switch (id) {
        case RegistryId::AuditRegistry: return "embedded audit registry must be valid JSON-formatted YAML: ";
        case RegistryId::Wcag20aa: return "embedded wcag20aa registry must be valid JSON-formatted YAML: ";
        case RegistryId::Section508Html: return "embedded section508 html registry must be valid JSON-formatted YAML: ";
    }
    QM_PANIC("unknown registry id");
}

PreparedRegistry prepare(RegistryId id) {
    PreparedRegistry prepared;
    prepared.text = normalize_newlines(compiled_registry_source(id));
    prepared.hash = sha256_hex(sha256_digest(std::string_view(prepared.text)));
    return prepared;
}

// Function-local statics: each built once, by whichever thread first needs it, never rebuilt.
template <RegistryId Id>
const PreparedRegistry& prepared() {
    static const PreparedRegistry registry = prepare(Id);
    return registry;
}

const PreparedRegistry& prepared_registry(RegistryId id) {
    switch (id) {
        case RegistryId::AuditRegistry: return prepared<RegistryId::AuditRegistry>();
        case RegistryId::Wcag20aa: return prepared<RegistryId::Wcag20aa>();
        case RegistryId::Section508Html: return prepared<RegistryId::Section508Html>();
    }
    QM_PANIC("unknown registry id");
}

JsonValue parse_registry(RegistryId id) {
    auto tree = parse_json_document(embedded_registry_text(id));
    if (!tree) QM_PANIC(parse_failure_head(id) + tree.error().display());
    return std::move(*tree);
}

// A throwing initialiser leaves the static unbuilt, so every later use fails the same way.
template <RegistryId Id>
const JsonValue& parsed() {
    static const JsonValue tree = parse_registry(Id);
    return tree;
}

}  // namespace

std::string_view registry_id(RegistryId id) noexcept {
    switch (id) {
        case RegistryId::AuditRegistry: return kAuditRegistryId;
        case RegistryId::Wcag20aa: return kWcag20aaRegistryId;
        case RegistryId::Section508Html: return kSection508HtmlRegistryId;
    }
    return {};
}

std::string normalize_newlines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out.push_back(text[i]);
            continue;
        }
        out.push_back('\n');
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

std::optional<std::string_view> embedded_registry_text(std::string_view id) {
    for (RegistryId registry : kRegistriesInContractOrder) {
        if (registry_id(registry) == id) return embedded_registry_text(registry);
    }
    return std::nullopt;
}

std::string_view embedded_registry_text(RegistryId id) { return prepared_registry(id).text; }

const std::string& embedded_registry_hash(RegistryId id) { return prepared_registry(id).hash; }

const JsonValue& parse_embedded_registry(RegistryId id) {
    switch (id) {
        case RegistryId::AuditRegistry: return parsed<RegistryId::AuditRegistry>();
        case RegistryId::Wcag20aa: return parsed<RegistryId::Wcag20aa>();
        case RegistryId::Section508Html: return parsed<RegistryId::Section508Html>();
    }
    QM_PANIC("unknown registry id");
}

std::string contract_fingerprint_of(std::string_view audit_registry_hash, std::string_view wcag20aa_registry_hash,
                                    std::string_view section508_html_registry_hash) {
    const std::string_view lines[] = {kContractId,         kContractVersion,       kAuditRegistryId,
                                      audit_registry_hash, kWcag20aaRegistryId,    wcag20aa_registry_hash,
                                      kSection508HtmlRegistryId, section508_html_registry_hash};
    Sha256 hasher;
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        if (i > 0) hasher.update(std::string_view("\n"));
        hasher.update(lines[i]);
    }
    return sha256_hex(std::move(hasher).finalize());
}

const std::string& audit_contract_fingerprint() {
    static const std::string fingerprint = contract_fingerprint_of(embedded_registry_hash(RegistryId::AuditRegistry),
                                                                   embedded_registry_hash(RegistryId::Wcag20aa),
                                                                   embedded_registry_hash(RegistryId::Section508Html));
    return fingerprint;
}

AuditContractIdentity audit_contract_identity() {
    return AuditContractIdentity{
        .contract_id = kContractId,
        .contract_version = kContractVersion,
        .contract_fingerprint = audit_contract_fingerprint(),
        .audit_registry_id = kAuditRegistryId,
        .audit_registry_hash = embedded_registry_hash(RegistryId::AuditRegistry),
        .wcag20aa_registry_id = kWcag20aaRegistryId,
        .wcag20aa_registry_hash = embedded_registry_hash(RegistryId::Wcag20aa),
        .section508_html_registry_id = kSection508HtmlRegistryId,
        .section508_html_registry_hash = embedded_registry_hash(RegistryId::Section508Html),
    };
}

}  // namespace qm::audit_contract
