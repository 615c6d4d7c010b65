#include "audit_contract/embedded_registries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "audit_contract/audit_registry.h"
#include "base/sha256.h"

namespace qm::audit_contract {
namespace {

const JsonValue& member(const JsonValue& object, std::string_view key) {
    const JsonValue* value = object.get(key);
    EXPECT_NE(value, nullptr) << key;
    static const JsonValue missing;
    return value ? *value : missing;
}

std::string text_of(const JsonValue& object, std::string_view key) {
    const std::string* text = object.get_string(key);
    EXPECT_NE(text, nullptr) << key;
    return text ? *text : std::string();
}

std::uint64_t count_of(const JsonValue& object, std::string_view key) {
    const JsonNumber* number = member(object, key).as_number();
    EXPECT_TRUE(number && number->kind() == JsonNumber::Kind::Unsigned) << key;
    return number && number->kind() == JsonNumber::Kind::Unsigned ? number->as_unsigned() : 0;
}

const JsonArray& entries_of(RegistryId id) {
    const JsonArray* entries = parse_embedded_registry(id).get_array("entries");
    EXPECT_NE(entries, nullptr);
    static const JsonArray none;
    return entries ? *entries : none;
}

// The top-level members appear in the text in this order.
void expect_top_level_order(std::string_view text, std::initializer_list<std::string_view> keys) {
    std::size_t previous = 0;
    for (std::string_view key : keys) {
        const std::size_t at = text.find("\n  \"" + std::string(key) + "\": ");
        ASSERT_NE(at, std::string_view::npos) << key;
        EXPECT_GT(at, previous) << key;
        previous = at;
    }
}

TEST(EmbeddedRegistries, TextsAreAsciiLfOnlyJsonEndingWithOneLineFeed) {
    for (RegistryId id : kRegistriesInContractOrder) {
        const std::string_view text = embedded_registry_text(id);
        SCOPED_TRACE(std::string(registry_id(id)));
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text.front(), '{');
        EXPECT_EQ(text.back(), '\n');
        EXPECT_NE(text[text.size() - 2], '\n');
        EXPECT_EQ(text.find('\r'), std::string_view::npos);
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
        EXPECT_EQ(text, compiled_registry_source(id));
        const JsonValue& tree = parse_embedded_registry(id);
        EXPECT_EQ(text_of(tree, "schema"), registry_id(id));
        EXPECT_EQ(count_of(tree, "version"), 1u);
    }
}

TEST(EmbeddedRegistries, LookupByIdIsExact) {
    EXPECT_EQ(embedded_registry_text("wcag20aa_registry.v1"), embedded_registry_text(RegistryId::Wcag20aa));
    EXPECT_EQ(embedded_registry_text("quillmark.audit_registry.v1"), embedded_registry_text(RegistryId::AuditRegistry));
    EXPECT_EQ(embedded_registry_text("section508_html_registry.v1"),
              embedded_registry_text(RegistryId::Section508Html));
    for (std::string_view id : {"WCAG20AA_REGISTRY.V1", "wcag20aa_registry.v1 ", " wcag20aa_registry.v1", "",
                                "wcag20aa_registry.v", "quillmark.audit_contract"}) {
        EXPECT_FALSE(embedded_registry_text(id).has_value()) << id;
    }
}

TEST(EmbeddedRegistries, NormalizeNewlines) {
    const struct {
        std::string_view in, out;
    } cases[] = {
        {"a\r\nb", "a\nb"}, {"a\rb", "a\nb"}, {"\r\r\n", "\n\n"}, {"\n\r", "\n\n"}, {"", ""}, {"plain\n", "plain\n"},
        {"\r\n\r\n", "\n\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_newlines(c.in), c.out);
}

TEST(EmbeddedRegistries, HashesAndFingerprintFollowTheTexts) {
    for (RegistryId id : kRegistriesInContractOrder) {
        EXPECT_EQ(embedded_registry_hash(id), sha256_hex(sha256_digest(embedded_registry_text(id))));
    }
    const std::string& h1 = embedded_registry_hash(RegistryId::AuditRegistry);
    const std::string& h2 = embedded_registry_hash(RegistryId::Wcag20aa);
    const std::string& h3 = embedded_registry_hash(RegistryId::Section508Html);
    const std::string input = "quillmark.audit_contract\n1\nquillmark.audit_registry.v1\n" + h1 +
                              "\nwcag20aa_registry.v1\n" + h2 + "\nsection508_html_registry.v1\n" + h3;
    EXPECT_EQ(input.size(), 298u);
    EXPECT_EQ(audit_contract_fingerprint(), sha256_hex(sha256_digest(input)));
    EXPECT_NE(audit_contract_fingerprint(), sha256_hex(sha256_digest(input + "\n")));
    // Any one hash changes the fingerprint.
    std::string changed = h2;
    changed[0] = changed[0] == '0' ? '1' : '0';
    EXPECT_NE(contract_fingerprint_of(h1, changed, h3), audit_contract_fingerprint());
    EXPECT_EQ(contract_fingerprint_of(h1, h2, h3), audit_contract_fingerprint());
}

TEST(EmbeddedRegistries, IdentitiesAgreeAcrossCallsAndThreads) {
    AuditContractIdentity identities[4];
    std::vector<std::thread> threads;
    for (auto& identity : identities) threads.emplace_back([&identity] { identity = audit_contract_identity(); });
    for (auto& thread : threads) thread.join();
    const AuditContractIdentity first = audit_contract_identity();
    EXPECT_EQ(first.contract_id, "quillmark.audit_contract");
    EXPECT_EQ(first.contract_version, "1");
    EXPECT_EQ(first.audit_registry_id, "quillmark.audit_registry.v1");
    EXPECT_EQ(first.wcag20aa_registry_id, "wcag20aa_registry.v1");
    EXPECT_EQ(first.section508_html_registry_id, "section508_html_registry.v1");
    EXPECT_EQ(first.contract_fingerprint.size(), 64u);
    for (const auto& identity : identities) {
        EXPECT_EQ(identity.contract_fingerprint, first.contract_fingerprint);
        EXPECT_EQ(identity.audit_registry_hash, first.audit_registry_hash);
        EXPECT_EQ(identity.wcag20aa_registry_hash, first.wcag20aa_registry_hash);
        EXPECT_EQ(identity.section508_html_registry_hash, first.section508_html_registry_hash);
    }
}

// --- the audit registry's content -----------------------------------------------------------

struct RuleRow {
    std::string_view stage, mode, severity, level;
};

// The rules by their (stage, mode, severity, level) group.
std::map<std::string, RuleRow> expected_rule_rows() {
    const std::pair<RuleRow, std::vector<std::string_view>> groups[] = {
        {{"post-emit", "machine", "critical", "error"},
         {"qm.a11y.ids.duplicate_id", "qm.a11y.aria.reference_target_exists", "qm.a11y.cav.document_only_content"}},
        {{"post-emit", "machine", "high", "error"},
         {"qm.a11y.html.lang_present_valid", "qm.a11y.html.title_present_nonempty", "qm.a11y.tables.semantic_headers",
          "qm.a11y.images.alt_or_decorative", "qm.a11y.figure.missing_effective_text_seed"}},
        {{"post-emit", "machine", "medium", "error"}, {"qm.a11y.structure.single_main"}},
        {{"post-emit", "hybrid", "high", "error"},
         {"qm.a11y.headings_labels.present_nonempty", "qm.a11y.forms.labels_or_instructions_present",
          "qm.a11y.forms.error_identification_present", "qm.a11y.links.purpose_in_context"}},
        {{"post-emit", "machine", "medium", "warn"},
         {"qm.a11y.aria.redundant_role_native_seed", "qm.a11y.aria.redundant_state_native_seed",
          "qm.a11y.figure.alt_length_budget_seed", "qm.a11y.figure.caption_redundancy_seed",
          "qm.a11y.dl.fragmentation_seed", "qm.a11y.dl.group_consistency_seed"}},
        {{"post-emit", "hybrid", "medium", "warn"},
         {"qm.a11y.language.parts_declared_valid_seed", "qm.a11y.instructions.sensory_characteristics_seed",
          "qm.a11y.focus.order_seed"}},
        {{"pre-render", "machine", "medium", "warn"}, {"qm.a11y.signatures.text_semantics_present"}},
        {{"post-render", "hybrid", "medium", "warn"}, {"qm.a11y.contrast.minimum_render_seed"}},
        {{"adapter", "hybrid", "low", "warn"},
         {"qm.a11y.claim.section508.nara_exception_applicability_seed",
          "qm.a11y.claim.section508.non_web_document_exceptions_html_seed"}},
    };
    std::map<std::string, RuleRow> rows;
    for (const auto& [row, ids] : groups) {
        for (std::string_view id : ids) rows.emplace(std::string(id), row);
    }
    return rows;
}

constexpr std::string_view kRuleIdsInOrder[] = {
    "qm.a11y.html.lang_present_valid", "qm.a11y.language.parts_declared_valid_seed",
    "qm.a11y.html.title_present_nonempty", "qm.a11y.structure.single_main",
    "qm.a11y.headings_labels.present_nonempty", "qm.a11y.ids.duplicate_id", "qm.a11y.aria.reference_target_exists",
    "qm.a11y.aria.redundant_role_native_seed", "qm.a11y.aria.redundant_state_native_seed",
    "qm.a11y.tables.semantic_headers", "qm.a11y.images.alt_or_decorative", "qm.a11y.figure.alt_length_budget_seed",
    "qm.a11y.figure.caption_redundancy_seed", "qm.a11y.figure.missing_effective_text_seed",
    "qm.a11y.dl.fragmentation_seed", "qm.a11y.dl.group_consistency_seed",
    "qm.a11y.forms.labels_or_instructions_present", "qm.a11y.forms.error_identification_present",
    "qm.a11y.links.purpose_in_context", "qm.a11y.instructions.sensory_characteristics_seed",
    "qm.a11y.sequence.meaningful_sequence_seed", "qm.a11y.focus.visible_seed", "qm.a11y.focus.order_seed",
    "qm.a11y.identification.consistent_identification_seed", "qm.a11y.navigation.multiple_ways_seed",
    "qm.a11y.navigation.consistent_navigation_seed", "qm.a11y.keyboard.operable_seed", "qm.a11y.keyboard.no_trap_seed",
    "qm.a11y.forms.error_suggestion_seed", "qm.a11y.forms.error_prevention_legal_financial_data_seed",
    "qm.a11y.forms.on_input_behavior_seed", "qm.a11y.focus.on_focus_behavior_seed", "qm.a11y.timing.adjustable_seed",
    "qm.a11y.timing.pause_stop_hide_seed", "qm.a11y.seizures.three_flashes_seed", "qm.a11y.audio.control_seed",
    "qm.a11y.color.use_of_color_seed", "qm.a11y.text.resize_seed", "qm.a11y.images.of_text_seed",
    "qm.a11y.media.prerecorded_audio_video_alternative_seed", "qm.a11y.media.prerecorded_captions_seed",
    "qm.a11y.media.prerecorded_audio_description_or_media_alternative_seed", "qm.a11y.media.live_captions_seed",
    "qm.a11y.media.prerecorded_audio_description_seed", "qm.a11y.signatures.text_semantics_present",
    "qm.a11y.cav.document_only_content", "qm.a11y.claim.wcag20aa_level_readiness",
    "qm.a11y.claim.non_interference_seed", "qm.a11y.claim.complete_processes_scope_seed",
    "qm.a11y.claim.accessibility_supported_technologies_seed",
    "qm.a11y.claim.section508.public_facing_content_applicability_seed",
    "qm.a11y.claim.section508.official_communications_applicability_seed",
    "qm.a11y.claim.section508.nara_exception_applicability_seed",
    "qm.a11y.claim.section508.non_web_document_exceptions_html_seed", "qm.a11y.contrast.minimum_render_seed",
};

TEST(AuditRegistryText, RulesMatchTheirGroupsInRegistryOrder) {
    const JsonArray& entries = entries_of(RegistryId::AuditRegistry);
    ASSERT_EQ(entries.size(), 68u);
    const auto groups = expected_rule_rows();
    for (std::size_t i = 0; i < std::size(kRuleIdsInOrder); ++i) {
        const JsonValue& entry = entries[i];
        const std::string id = text_of(entry, "id");
        SCOPED_TRACE(id);
        EXPECT_EQ(id, kRuleIdsInOrder[i]);
        EXPECT_EQ(text_of(entry, "kind"), "rule");
        EXPECT_EQ(text_of(entry, "system"), "a11y_verifier");
        // Rules outside the listed groups are the adapter, hybrid, medium, warn ones.
        const auto group = groups.find(id);
        const RuleRow row = group == groups.end() ? RuleRow{"adapter", "hybrid", "medium", "warn"} : group->second;
        EXPECT_EQ(text_of(entry, "stage"), row.stage);
        EXPECT_EQ(text_of(entry, "verification_mode"), row.mode);
        EXPECT_EQ(text_of(entry, "severity"), row.severity);
        EXPECT_EQ(text_of(entry, "default_gate_level"), row.level);
        EXPECT_EQ(entry.as_object()->size(), 7u);
    }
}

TEST(AuditRegistryText, AuditsEqualTheCodeDefinitions) {
    const JsonArray& entries = entries_of(RegistryId::AuditRegistry);
    ASSERT_EQ(entries.size(), 68u);
    const auto definitions = pmr_audit_definitions();
    ASSERT_EQ(definitions.size(), 13u);
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        const JsonValue& entry = entries[55 + i];
        const PmrAuditDefinition& definition = definitions[i];
        SCOPED_TRACE(std::string(definition.id));
        EXPECT_EQ(text_of(entry, "id"), definition.id);
        EXPECT_EQ(text_of(entry, "kind"), "audit");
        EXPECT_EQ(text_of(entry, "system"), "pmr");
        EXPECT_EQ(text_of(entry, "category"), definition.category);
        EXPECT_EQ(static_cast<double>(count_of(entry, "weight")), definition.weight);
        EXPECT_EQ(text_of(entry, "class"), definition.klass);
        EXPECT_EQ(text_of(entry, "stage"), definition.stage);
        EXPECT_EQ(text_of(entry, "verification_mode"), definition.verification_mode);
        EXPECT_EQ(text_of(entry, "severity"), definition.severity);
        EXPECT_EQ(text_of(entry, "default_gate_level"), pmr_audit_gate_level("", definition.id));
        ASSERT_NE(member(entry, "scored").as_bool(), nullptr);
        EXPECT_EQ(*member(entry, "scored").as_bool(), definition.scored);
    }
}

TEST(AuditRegistryText, ValueSetCountsOverAllEntries) {
    std::map<std::string, std::map<std::string, int>> counts;
    for (const JsonValue& entry : entries_of(RegistryId::AuditRegistry)) {
        for (std::string_view key : {"stage", "verification_mode", "severity", "default_gate_level", "class"}) {
            if (const std::string* value = entry.get_string(key)) ++counts[std::string(key)][*value];
        }
        if (const JsonValue* scored = entry.get("scored")) ++counts["scored"][*scored->as_bool() ? "true" : "false"];
    }
    using Counts = std::map<std::string, int>;
    EXPECT_EQ(counts["stage"], (Counts{{"post-emit", 31}, {"adapter", 31}, {"post-render", 4}, {"pre-render", 2}}));
    EXPECT_EQ(counts["verification_mode"], (Counts{{"machine", 29}, {"hybrid", 39}}));
    EXPECT_EQ(counts["severity"], (Counts{{"critical", 6}, {"high", 17}, {"medium", 42}, {"low", 3}}));
    EXPECT_EQ(counts["default_gate_level"], (Counts{{"error", 23}, {"warn", 45}}));
    EXPECT_EQ(counts["class"], (Counts{{"required", 8}, {"scored", 4}, {"opportunity", 1}}));
    EXPECT_EQ(counts["scored"], (Counts{{"true", 12}, {"false", 1}}));
}

TEST(AuditRegistryText, CategoriesProfilesAndMemberOrder) {
    const JsonValue& tree = parse_embedded_registry(RegistryId::AuditRegistry);
    expect_top_level_order(embedded_registry_text(RegistryId::AuditRegistry),
                           {"schema", "version", "generated_for", "pmr_categories", "profiles", "entries"});
    const JsonArray* categories = tree.get_array("pmr_categories");
    ASSERT_NE(categories, nullptr);
    const std::tuple<std::string_view, std::string_view, std::uint64_t> expected[] = {
        {"document-semantics", "Document Semantics", 20},
        {"reading-order-structure", "Reading Order & Structure", 20},
        {"paged-layout-integrity", "Paged Layout Integrity", 25},
        {"field-table-form-integrity", "Field/Table/Form Integrity", 20},
        {"artifact-packaging-reproducibility", "Artifact Packaging & Reproducibility", 15},
    };
    ASSERT_EQ(categories->size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(text_of((*categories)[i], "id"), std::get<0>(expected[i]));
        EXPECT_EQ(text_of((*categories)[i], "name"), std::get<1>(expected[i]));
        EXPECT_EQ(count_of((*categories)[i], "weight"), std::get<2>(expected[i]));
    }
    const std::string_view text = embedded_registry_text(RegistryId::AuditRegistry);
    EXPECT_LT(text.find("\"strict\": {"), text.find("\"transactional\": {"));
    EXPECT_LT(text.find("\"transactional\": {"), text.find("\"cav\": {"));
    const ProfileOverrides overrides = read_a11y_profile_overrides(tree);
    EXPECT_EQ(overrides, (ProfileOverrides{{"cav", {{"qm.a11y.cav.document_only_content", "error"}}},
                                           {"strict", {}},
                                           {"transactional", {}}}));
    // The PMR overrides held in code agree with the text.
    for (const char* profile : {"strict", "transactional", "cav"}) {
        const JsonValue& entry = member(member(tree, "profiles"), profile);
        EXPECT_EQ(text_of(entry, "default_mode"), "error");
        for (const JsonValue& item : *entry.get_array("overrides")) {
            const std::string id = text_of(item, "id");
            if (!id.starts_with("pmr.")) continue;
            EXPECT_EQ(pmr_profile_override(profile, id), text_of(item, "level")) << profile << " " << id;
        }
    }
}

// --- the WCAG 2.0 AA registry's content -----------------------------------------------------

TEST(Wcag20aaRegistryText, EntriesFollowTheCriteriaTable) {
    const JsonValue& tree = parse_embedded_registry(RegistryId::Wcag20aa);
    expect_top_level_order(embedded_registry_text(RegistryId::Wcag20aa),
                           {"schema", "version", "wcag_version", "target_level", "generated_for", "source_references",
                            "scope", "verification_modes", "applicability_values", "mapping_status_values",
                            "mapping_coverage_values", "evidence_requirement_catalog", "entries"});
    EXPECT_EQ(text_of(tree, "wcag_version"), "2.0");
    EXPECT_EQ(text_of(tree, "target_level"), "AA");
    const JsonValue& scope = member(tree, "scope");
    EXPECT_EQ(count_of(scope, "total_success_criteria"), 38u);
    EXPECT_EQ(count_of(scope, "total_conformance_requirements"), 5u);
    EXPECT_EQ(count_of(scope, "total_entries"), 43u);
    const JsonObject* catalog = tree.get_object("evidence_requirement_catalog");
    ASSERT_NE(catalog, nullptr);
    EXPECT_EQ(catalog->size(), 12u);

    const std::string_view aa_criteria[] = {"1.2.4", "1.2.5", "1.4.3", "1.4.4", "1.4.5", "2.4.5", "2.4.6",
                                            "2.4.7", "3.1.2", "3.2.3", "3.2.4", "3.3.3", "3.3.4"};
    const std::string_view always_criteria[] = {"1.3.1", "1.3.2", "2.4.2", "2.4.6", "3.1.1", "4.1.1"};
    const std::string_view machine_criteria[] = {"2.4.2", "3.1.1", "4.1.1"};
    const std::string_view criteria[] = {"1.1.1", "1.2.1", "1.2.2", "1.2.3", "1.2.4", "1.2.5", "1.3.1", "1.3.2",
                                         "1.3.3", "1.4.1", "1.4.2", "1.4.3", "1.4.4", "1.4.5", "2.1.1", "2.1.2",
                                         "2.2.1", "2.2.2", "2.3.1", "2.4.1", "2.4.2", "2.4.3", "2.4.4", "2.4.5",
                                         "2.4.6", "2.4.7", "3.1.1", "3.1.2", "3.2.1", "3.2.2", "3.2.3", "3.2.4",
                                         "3.3.1", "3.3.2", "3.3.3", "3.3.4", "4.1.1", "4.1.2"};
    const std::string_view conformance[] = {"level", "full_pages", "complete_processes",
                                            "accessibility_supported_technologies", "non_interference"};
    const auto contains = [](auto& list, std::string_view value) {
        return std::find(std::begin(list), std::end(list), value) != std::end(list);
    };
    const JsonArray& entries = entries_of(RegistryId::Wcag20aa);
    ASSERT_EQ(entries.size(), 43u);
    int notes = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const JsonValue& entry = entries[i];
        const bool criterion = i < 38;
        const std::string id = text_of(entry, "id");
        SCOPED_TRACE(id);
        if (criterion) {
            const std::string_view sc = criteria[i];
            EXPECT_EQ(id, "wcag20.sc." + std::string(sc));
            EXPECT_EQ(text_of(entry, "kind"), "success_criterion");
            EXPECT_EQ(text_of(entry, "sc"), sc);
            EXPECT_EQ(text_of(entry, "level"), contains(aa_criteria, sc) ? "AA" : "A");
            EXPECT_EQ(text_of(entry, "applicability"), contains(always_criteria, sc) ? "always" : "conditional");
            EXPECT_EQ(text_of(entry, "verification_mode"), contains(machine_criteria, sc) ? "machine" : "hybrid");
            EXPECT_TRUE(text_of(entry, "guideline").starts_with(std::string(sc.substr(0, 3)) + " "));
            const char* principles[] = {"Perceivable", "Operable", "Understandable", "Robust"};
            EXPECT_EQ(text_of(entry, "principle"), principles[sc[0] - '1']);
        } else {
            EXPECT_EQ(id, "wcag20.conf." + std::string(conformance[i - 38]));
            EXPECT_EQ(text_of(entry, "kind"), "conformance_requirement");
            EXPECT_EQ(count_of(entry, "index"), i - 37);
            EXPECT_EQ(text_of(entry, "level"), "conformance");
            EXPECT_EQ(text_of(entry, "applicability"), "always");
            EXPECT_EQ(entry.get("principle"), nullptr);
        }
        EXPECT_FALSE(text_of(entry, "title").empty());
        EXPECT_EQ(text_of(entry, "default_gate_level"), "error");
        EXPECT_EQ(text_of(entry, "coverage_state"), "mapped");
        for (const JsonValue& key : *entry.get_array("evidence_requirements")) {
            EXPECT_TRUE(catalog->contains(*key.as_string())) << *key.as_string();
        }
        const JsonArray* mappings = entry.get_array("quillmark_rule_mapping");
        ASSERT_NE(mappings, nullptr);
        EXPECT_FALSE(mappings->empty());
        for (const JsonValue& mapping : *mappings) {
            const std::string rule = text_of(mapping, "id");
            EXPECT_EQ(text_of(mapping, "system"), rule.starts_with("pmr.") ? "pmr" : "a11y_verifier");
            const bool planned = rule == "qm.a11y.tables.semantic_headers";
            EXPECT_EQ(text_of(mapping, "status"), planned ? "planned" : "implemented");
            EXPECT_EQ(text_of(mapping, "coverage"), id == "wcag20.conf.full_pages" ? "supporting" : "partial");
            if (rule.starts_with("qm.a11y.")) {
                EXPECT_TRUE(std::find(std::begin(kRuleIdsInOrder), std::end(kRuleIdsInOrder), rule) !=
                            std::end(kRuleIdsInOrder));
            } else {
                EXPECT_NE(pmr_audit_definition(rule), nullptr);
            }
        }
        notes += entry.get("notes") != nullptr;
    }
    EXPECT_EQ(notes, 32);
}

TEST(Wcag20aaRegistryText, MappingsOfSharedRules) {
    std::map<std::string, std::vector<std::string>> entries_by_rule;
    for (const JsonValue& entry : entries_of(RegistryId::Wcag20aa)) {
        for (const JsonValue& mapping : *entry.get_array("quillmark_rule_mapping")) {
            entries_by_rule[text_of(mapping, "id")].push_back(text_of(entry, "id"));
        }
    }
    using Ids = std::vector<std::string>;
    EXPECT_EQ(entries_by_rule["qm.a11y.ids.duplicate_id"],
              (Ids{"wcag20.sc.1.3.1", "wcag20.sc.4.1.1", "wcag20.sc.4.1.2"}));
    EXPECT_EQ(entries_by_rule["qm.a11y.structure.single_main"], (Ids{"wcag20.sc.1.3.1", "wcag20.sc.2.4.1"}));
    EXPECT_EQ(entries_by_rule["pmr.forms.id_ref_integrity"],
              (Ids{"wcag20.sc.1.3.1", "wcag20.sc.4.1.1", "wcag20.sc.4.1.2"}));
    EXPECT_EQ(entries_by_rule["qm.a11y.images.alt_or_decorative"], (Ids{"wcag20.sc.1.1.1"}));
    EXPECT_EQ(entries_by_rule["qm.a11y.claim.wcag20aa_level_readiness"], (Ids{"wcag20.conf.level"}));
    EXPECT_EQ(entries_by_rule["pmr.layout.page_count_target"], (Ids{"wcag20.conf.full_pages"}));
    EXPECT_EQ(entries_by_rule["qm.a11y.signatures.text_semantics_present"], (Ids{"wcag20.sc.4.1.2"}));
}

// --- the Section 508 registry's content -----------------------------------------------------

TEST(Section508RegistryText, SpecificEntries) {
    const JsonValue& tree = parse_embedded_registry(RegistryId::Section508Html);
    expect_top_level_order(embedded_registry_text(RegistryId::Section508Html),
                           {"schema", "version", "profile_id", "generated_for", "source_references", "scope",
                            "verification_modes", "applicability_values", "mapping_status_values",
                            "mapping_coverage_values", "evidence_requirement_catalog", "entries"});
    EXPECT_EQ(text_of(tree, "profile_id"), "section508.revised.e205.html");
    const JsonValue& scope = member(tree, "scope");
    EXPECT_EQ(text_of(scope, "inherited_wcag_registry_id"), "wcag20aa_registry.v1");
    EXPECT_EQ(count_of(scope, "inherited_wcag_entry_count"), 43u);
    EXPECT_EQ(count_of(scope, "total_specific_entries"), 6u);
    EXPECT_EQ(count_of(scope, "total_entries"), 49u);
    const JsonObject* catalog = tree.get_object("evidence_requirement_catalog");
    ASSERT_NE(catalog, nullptr);
    EXPECT_EQ(catalog->size(), 7u);
    const std::tuple<std::string_view, std::string_view, std::string_view, std::string_view> expected[] = {
        {"s508.e205.2.public_facing_content_applicability", "manual", "error",
         "qm.a11y.claim.section508.public_facing_content_applicability_seed"},
        {"s508.e205.3.agency_official_communications_applicability", "manual", "error",
         "qm.a11y.claim.section508.official_communications_applicability_seed"},
        {"s508.e205.3.nara_exception_applicability", "manual", "warn",
         "qm.a11y.claim.section508.nara_exception_applicability_seed"},
        {"s508.e205.4.wcag20aa_incorporation", "hybrid", "error", "qm.a11y.claim.wcag20aa_level_readiness"},
        {"s508.e205.4.non_web_document_exception_applicability", "manual", "warn",
         "qm.a11y.claim.section508.non_web_document_exceptions_html_seed"},
        {"s508.e205.4.1.word_substitution_for_non_web_documents", "manual", "warn",
         "qm.a11y.claim.section508.non_web_document_exceptions_html_seed"},
    };
    const JsonArray& entries = entries_of(RegistryId::Section508Html);
    ASSERT_EQ(entries.size(), std::size(expected));
    int notes = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& [id, mode, level, rule] = expected[i];
        const JsonValue& entry = entries[i];
        SCOPED_TRACE(std::string(id));
        EXPECT_EQ(text_of(entry, "id"), id);
        EXPECT_EQ(text_of(entry, "verification_mode"), mode);
        EXPECT_EQ(text_of(entry, "default_gate_level"), level);
        EXPECT_TRUE(text_of(entry, "citation").starts_with("36 CFR Part 1194 Appendix A E205."));
        for (const JsonValue& key : *entry.get_array("evidence_requirements")) {
            EXPECT_TRUE(catalog->contains(*key.as_string())) << *key.as_string();
        }
        const JsonArray* mappings = entry.get_array("quillmark_rule_mapping");
        ASSERT_NE(mappings, nullptr);
        ASSERT_EQ(mappings->size(), 1u);
        EXPECT_EQ(text_of((*mappings)[0], "id"), rule);
        EXPECT_EQ(text_of((*mappings)[0], "system"), "a11y_verifier");
        EXPECT_EQ(text_of((*mappings)[0], "status"), "implemented");
        EXPECT_EQ(text_of((*mappings)[0], "coverage"), i == 3 ? "supporting" : "partial");
        EXPECT_EQ(text_of(entry, "coverage_state"), "mapped");
        notes += entry.get("notes") != nullptr;
    }
    EXPECT_EQ(notes, 3);
}

}  // namespace
}  // namespace qm::audit_contract
