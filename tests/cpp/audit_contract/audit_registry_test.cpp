#include "audit_contract/audit_registry.h"

#include <gtest/gtest.h>

namespace qm::audit_contract {
namespace {

JsonValue registry_from(std::string_view text) {
    auto tree = parse_json_document(text);
    EXPECT_TRUE(tree.is_ok()) << text;
    return tree.is_ok() ? std::move(tree).value() : JsonValue();
}

TEST(AuditRegistry, A11yRuleGateLevels) {
    const struct {
        std::string_view profile, rule, level;
    } cases[] = {
        {"CAV", "qm.a11y.cav.document_only_content", "error"},
        {"cav", "qm.a11y.cav.document_only_content", "error"},
        {"strict", "qm.a11y.cav.document_only_content", "error"},
        {"strict", "qm.a11y.focus.visible_seed", "warn"},
        {"strict", "qm.a11y.ids.duplicate_id", "error"},
        {"", "qm.a11y.ids.duplicate_id", "error"},
        {"strict", "qm.a11y.no_such_rule", "warn"},
        {"cav", "pmr.layout.page_count_target", "warn"},
        {"strict", "QM.A11Y.IDS.DUPLICATE_ID", "warn"},
        {"strict", "qm.a11y.ids.duplicate_id ", "warn"},
    };
    for (const auto& c : cases) EXPECT_EQ(a11y_rule_gate_level(c.profile, c.rule), c.level) << c.profile << " " << c.rule;
    EXPECT_EQ(a11y_profile_override("Cav", "qm.a11y.cav.document_only_content"), "error");
    EXPECT_EQ(a11y_profile_override("", "qm.a11y.cav.document_only_content"), std::nullopt);
    EXPECT_EQ(a11y_profile_override(" cav", "qm.a11y.cav.document_only_content"), std::nullopt);
    EXPECT_EQ(a11y_rule_default_gate_level("qm.a11y.html.lang_present_valid"), "error");
}

TEST(AuditRegistry, PmrAuditGateLevels) {
    const struct {
        std::string_view profile, audit, level;
    } cases[] = {
        {"Strict", "pmr.artifacts.linked_css_reference", "warn"},
        {"cav", "pmr.layout.page_count_target", "error"},
        {"CAV", "pmr.cav.document_only_content", "error"},
        {"transactional", "pmr.layout.page_count_target", "warn"},
        {"", "pmr.layout.page_count_target", "warn"},
        {"", "pmr.signatures.text_semantics_present", "warn"},
        {"strict", "pmr.doc.lang_present_valid", "error"},
        {"strict", "pmr.no_such_audit", "error"},
        {" cav", "pmr.layout.page_count_target", "warn"},
    };
    for (const auto& c : cases) EXPECT_EQ(pmr_audit_gate_level(c.profile, c.audit), c.level) << c.profile << " " << c.audit;
    EXPECT_EQ(pmr_profile_override("", "pmr.layout.page_count_target"), std::nullopt);
}

TEST(AuditRegistry, PmrAuditDefinitions) {
    const PmrAuditDefinition* overflow = pmr_audit_definition("pmr.layout.overflow_none");
    ASSERT_NE(overflow, nullptr);
    EXPECT_EQ(overflow->category, "paged-layout-integrity");
    EXPECT_EQ(overflow->klass, "required");
    EXPECT_EQ(overflow->severity, "critical");
    EXPECT_EQ(overflow->stage, "post-render");
    EXPECT_EQ(overflow->weight, 6.0);
    EXPECT_TRUE(overflow->scored);
    const PmrAuditDefinition* linked = pmr_audit_definition("pmr.artifacts.linked_css_reference");
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->weight, 2.0);
    EXPECT_FALSE(linked->scored);
    for (std::string_view other : {"", "pmr.layout.overflow", "PMR.LAYOUT.OVERFLOW_NONE", "pmr.layout.overflow_none "}) {
        EXPECT_EQ(pmr_audit_definition(other), nullptr) << other;
    }
}

TEST(AuditRegistry, RuleLevelsReadFromATree) {
    const JsonValue tree = registry_from(R"({"entries": [
        {"id": "qm.a11y.a", "default_gate_level": "ERROR"},
        {"id": "qm.a11y.b"},
        {"id": "qm.a11y.c", "default_gate_level": 3},
        {"id": "qm.a11y.d", "default_gate_level": ""},
        {"id": "qm.a11y.", "kind": "anything"},
        {"id": "qm.a11yx"},
        {"id": 7},
        "not an object",
        {"id": "pmr.x", "default_gate_level": "error"},
        {"id": "qm.a11y.a", "default_gate_level": "off"}
    ]})");
    EXPECT_EQ(read_a11y_rule_levels(tree), (RuleLevels{{"qm.a11y.a", "off"},
                                                       {"qm.a11y.b", "warn"},
                                                       {"qm.a11y.c", "warn"},
                                                       {"qm.a11y.d", ""},
                                                       {"qm.a11y.", "warn"}}));
    EXPECT_TRUE(read_a11y_rule_levels(registry_from(R"({"entries": {}})")).empty());
    EXPECT_TRUE(read_a11y_rule_levels(registry_from("[]")).empty());
}

TEST(AuditRegistry, ProfileOverridesReadFromATree) {
    const JsonValue tree = registry_from(R"({"profiles": {
        "strict": {"overrides": [{"id": "qm.a11y.x", "level": "off"}]},
        "Strict": {"overrides": [{"id": "qm.a11y.y", "level": "Error"}]},
        "Empty": {},
        "mixed": {"overrides": [{"id": "pmr.z", "level": "error"}, {"id": "qm.a11y.z", "level": 1},
                                 {"id": "qm.a11y.w", "level": "WARN"}, {"id": "qm.a11y.w", "level": "error"}, 5]}
    }})");
    // "strict" iterates after "Strict" and replaces it.
    EXPECT_EQ(read_a11y_profile_overrides(tree), (ProfileOverrides{{"empty", {}},
                                                                   {"mixed", {{"qm.a11y.w", "error"}}},
                                                                   {"strict", {{"qm.a11y.x", "off"}}}}));
    EXPECT_TRUE(read_a11y_profile_overrides(registry_from(R"({"profiles": []})")).empty());
}

}  // namespace
}  // namespace qm::audit_contract
