#include "audit_contract/audit_registry.h"

#include <array>

#include "audit_contract/embedded_registries.h"
#include "base/keyword_text.h"

namespace qm::audit_contract {

namespace {

constexpr std::string_view kA11yRulePrefix = "qm.a11y.";

const RuleLevels& embedded_rule_levels() {
    static const RuleLevels levels = read_a11y_rule_levels(parse_embedded_registry(RegistryId::AuditRegistry));
    return levels;
}

const ProfileOverrides& embedded_profile_overrides() {
    static const ProfileOverrides overrides =
        read_a11y_profile_overrides(parse_embedded_registry(RegistryId::AuditRegistry));
    return overrides;
}

constexpr std::array<PmrAuditDefinition, 13> kPmrAudits = {{
    {"pmr.doc.lang_present_valid", "document-semantics", "required", "machine", "high", "post-emit", 3.0, true},
    {"pmr.doc.title_present_nonempty", "document-semantics", "required", "machine", "high", "post-emit", 3.0, true},
    {"pmr.doc.metadata_engine_persistence", "document-semantics", "scored", "machine", "high", "post-emit", 4.0, true},
    {"pmr.layout.overflow_none", "paged-layout-integrity", "required", "machine", "critical", "post-render", 6.0, true},
    {"pmr.layout.known_loss_none_critical", "paged-layout-integrity", "required", "machine", "high", "post-render", 5.0,
     true},
    {"pmr.layout.page_count_target", "paged-layout-integrity", "scored", "machine", "high", "post-render", 4.0, true},
    {"pmr.forms.id_ref_integrity", "field-table-form-integrity", "required", "machine", "critical", "post-emit", 4.0,
     true},
    {"pmr.tables.semantic_table_headers", "field-table-form-integrity", "scored", "machine", "high", "post-emit", 4.0,
     true},
    {"pmr.signatures.text_semantics_present", "field-table-form-integrity", "scored", "machine", "medium", "pre-render",
     3.0, true},
    {"pmr.cav.document_only_content", "field-table-form-integrity", "required", "machine", "critical", "post-emit", 3.0,
     true},
    {"pmr.artifacts.html_emitted", "artifact-packaging-reproducibility", "required", "machine", "high", "post-emit", 3.0,
     true},
    {"pmr.artifacts.css_emitted", "artifact-packaging-reproducibility", "required", "machine", "high", "post-emit", 3.0,
     true},
    {"pmr.artifacts.linked_css_reference", "artifact-packaging-reproducibility", "opportunity", "machine", "low",
     "post-emit", 2.0, false},
}};

struct PmrOverride {
    std::string_view profile;
    std::string_view audit_id;
    std::string_view level;
};

constexpr PmrOverride kPmrOverrides[] = {
    {"strict", "pmr.artifacts.linked_css_reference", "warn"},
    {"transactional", "pmr.layout.page_count_target", "warn"},
    {"cav", "pmr.layout.page_count_target", "error"},
    {"cav", "pmr.cav.document_only_content", "error"},
};

constexpr std::string_view kPmrWarnLevelAudits[] = {
    "pmr.signatures.text_semantics_present", "pmr.artifacts.linked_css_reference", "pmr.layout.page_count_target"};

}  // namespace

RuleLevels read_a11y_rule_levels(const JsonValue& registry) {
    RuleLevels levels;
    const JsonArray* entries = registry.get_array("entries");
    if (entries == nullptr) return levels;
    for (const JsonValue& entry : *entries) {
        if (entry.as_object() == nullptr) continue;
        const std::string* id = entry.get_string("id");
        if (id == nullptr || !id->starts_with(kA11yRulePrefix)) continue;
        const std::string* level = entry.get_string("default_gate_level");
        levels.insert_or_assign(*id, level ? ascii_lowercase(*level) : std::string("warn"));
    }
    return levels;
}

ProfileOverrides read_a11y_profile_overrides(const JsonValue& registry) {
    ProfileOverrides profiles;
    const JsonObject* profile_map = registry.get_object("profiles");
    if (profile_map == nullptr) return profiles;
    // Key byte order: a later name that lower-cases alike ("strict" after "Strict") replaces.
    for (const auto& [name, profile] : *profile_map) {
        RuleLevels overrides;
        if (const JsonArray* items = profile.get_array("overrides")) {
            for (const JsonValue& item : *items) {
                if (item.as_object() == nullptr) continue;
                const std::string* id = item.get_string("id");
                const std::string* level = item.get_string("level");
                if (id == nullptr || level == nullptr || !id->starts_with(kA11yRulePrefix)) continue;
                overrides.insert_or_assign(*id, ascii_lowercase(*level));
            }
        }
        profiles.insert_or_assign(ascii_lowercase(name), std::move(overrides));
    }
    return profiles;
}

std::string a11y_rule_default_gate_level(std::string_view rule_id) {
    const RuleLevels& levels = embedded_rule_levels();
    const auto found = levels.find(std::string(rule_id));
    return found == levels.end() ? std::string("warn") : found->second;
}

std::optional<std::string> a11y_profile_override(std::string_view profile, std::string_view rule_id) {
    if (profile.empty()) return std::nullopt;
    const ProfileOverrides& profiles = embedded_profile_overrides();
    const auto found_profile = profiles.find(ascii_lowercase(profile));
    if (found_profile == profiles.end()) return std::nullopt;
    const auto found_rule = found_profile->second.find(std::string(rule_id));
    if (found_rule == found_profile->second.end()) return std::nullopt;
    return found_rule->second;
}

std::string a11y_rule_gate_level(std::string_view profile, std::string_view rule_id) {
    if (auto level = a11y_profile_override(profile, rule_id)) return std::move(*level);
    return a11y_rule_default_gate_level(rule_id);
}

std::vector<std::string> audit_profile_names() {
    std::vector<std::string> names;
    for (const auto& [name, levels] : embedded_profile_overrides()) names.push_back(name);
    return names;
}

std::optional<std::string_view> pmr_profile_override(std::string_view profile, std::string_view audit_id) {
    if (profile.empty()) return std::nullopt;
    const std::string lowered = ascii_lowercase(profile);
    for (const PmrOverride& entry : kPmrOverrides) {
        if (entry.profile == lowered && entry.audit_id == audit_id) return entry.level;
    }
    return std::nullopt;
}

std::string_view pmr_audit_gate_level(std::string_view profile, std::string_view audit_id) {
    if (auto level = pmr_profile_override(profile, audit_id)) return *level;
    for (std::string_view warn_audit : kPmrWarnLevelAudits) {
        if (warn_audit == audit_id) return "warn";
    }
    return "error";
}

std::span<const PmrAuditDefinition> pmr_audit_definitions() noexcept { return kPmrAudits; }

const PmrAuditDefinition* pmr_audit_definition(std::string_view audit_id) noexcept {
    for (const PmrAuditDefinition& definition : kPmrAudits) {
        if (definition.id == audit_id) return &definition;
    }
    return nullptr;
}

}  // namespace qm::audit_contract
