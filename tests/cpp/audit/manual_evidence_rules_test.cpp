#include "audit/manual_evidence_rules.h"

#include <gtest/gtest.h>

#include <set>

namespace qm::audit {
namespace {

std::vector<AuditFinding> run(std::string_view profile, const DomA11ySignals& signals,
                              const ManualEvidenceFlags& flags = {}) {
    std::vector<AuditFinding> findings;
    evaluate_manual_evidence_seed_rules(profile, signals, flags, findings);
    return findings;
}

const AuditFinding& member(const std::vector<AuditFinding>& findings, std::size_t number) {
    return findings.at(number - 1);
}

TEST(ManualEvidenceRulesTest, FlagNamesAreSixtySevenDistinctPairs) {
    std::set<std::pair<std::string_view, std::string_view>> names;
    for (const ManualEvidenceFlagName& name : manual_evidence_flag_names()) names.emplace(name.group, name.key);
    EXPECT_EQ(names.size(), manual_evidence_flag_names().size());
    std::size_t wcag = 0;
    for (const auto& [group, key] : names) wcag += group == "wcag20";
    EXPECT_EQ(wcag, 61u);
    EXPECT_EQ(names.size(), 67u);
    EXPECT_TRUE(names.contains({"wcag20", "prerecorded_audio_description_or_media_alternative_scope_declared"}));
    EXPECT_TRUE(names.contains({"section508", "nara_exception_determination_recorded"}));
}

TEST(ManualEvidenceRulesTest, NoEvidenceNoInteractiveContent) {
    const std::vector<AuditFinding> findings = run("strict", DomA11ySignals{});
    ASSERT_EQ(findings.size(), 28u);
    for (const AuditFinding& f : findings) {
        EXPECT_EQ(f.verification_mode, "hybrid");
        EXPECT_EQ(f.stage, "adapter");
        EXPECT_EQ(f.source, "adapter");
        EXPECT_EQ(f.evidence.size(), 1u);
        EXPECT_NE(f.verdict, "fail");
    }
    for (std::size_t n : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 27, 28, 1}) {
        EXPECT_EQ(member(findings, n).verdict, "not_applicable") << n;
        EXPECT_EQ(member(findings, n).confidence, "high") << n;
    }
    EXPECT_EQ(member(findings, 23).verdict, "manual_needed");
    EXPECT_EQ(member(findings, 23).confidence, "low");
    for (std::size_t n : {24, 25, 26}) EXPECT_EQ(member(findings, n).verdict, "manual_needed") << n;
    EXPECT_EQ(member(findings, 26).severity, "low");
    EXPECT_EQ(member(findings, 27).severity, "low");
    EXPECT_EQ(member(findings, 4).rule_id, "qm.a11y.forms.error_suggestion_seed");
    EXPECT_EQ(member(findings, 4).evidence[0].values,
              (EvidenceValues{{"profile", "strict"},
                              {"error_suggestion_scope_declared", "false"},
                              {"error_suggestion_assessed", "false"},
                              {"error_suggestion_basis_recorded", "false"}}));
    EXPECT_EQ(member(findings, 28).rule_id, "qm.a11y.identification.consistent_identification_seed");
}

TEST(ManualEvidenceRulesTest, ThreeWayDecisions) {
    DomA11ySignals linked;
    linked.link_count = 1;
    struct Case {
        std::vector<std::pair<std::string_view, std::string_view>> flags;
        std::size_t member;
        const char* verdict;
        const char* confidence;
    };
    const Case cases[] = {
        {{{"wcag20", "use_of_color_assessed"}, {"wcag20", "use_of_color_basis_recorded"}}, 12, "not_applicable", "high"},
        {{{"wcag20", "use_of_color_scope_declared"}, {"wcag20", "use_of_color_assessed"}}, 12, "manual_needed", "low"},
        {{{"wcag20", "use_of_color_scope_declared"},
          {"wcag20", "use_of_color_assessed"},
          {"wcag20", "use_of_color_basis_recorded"}},
         12,
         "pass",
         "medium"},
        {{}, 3, "manual_needed", "low"},
        {{{"wcag20", "keyboard_trap_assessed"}, {"wcag20", "keyboard_trap_basis_recorded"}}, 3, "pass", "medium"},
        {{}, 6, "not_applicable", "high"},  // links are no form controls
        {{}, 7, "manual_needed", "low"},
        {{}, 28, "manual_needed", "low"},
        {{{"technology_support", "assessed"}, {"technology_support", "basis_recorded"}}, 23, "pass", "medium"},
        {{{"section508", "nara_exception_determination_recorded"}}, 26, "pass", "medium"},
        {{{"section508", "public_facing_determination_recorded"}}, 24, "manual_needed", "low"},
        {{{"section508", "scope_declared"}, {"section508", "public_facing_determination_recorded"}}, 24, "pass", "medium"},
    };
    for (const Case& c : cases) {
        ManualEvidenceFlags flags;
        for (const auto& [group, key] : c.flags) flags.set(group, key);
        const AuditFinding f = member(run("strict", linked, flags), c.member);
        EXPECT_EQ(f.verdict, c.verdict) << c.member;
        EXPECT_EQ(f.confidence, c.confidence) << c.member;
        EXPECT_EQ(f.applicability, f.verdict == "not_applicable" ? "not_applicable" : "applicable") << c.member;
    }
}

TEST(ManualEvidenceRulesTest, KeyboardAndTechnologyRisks) {
    DomA11ySignals pointer_only;
    pointer_only.custom_click_handler_count = 1;
    pointer_only.pointer_only_click_handler_count = 1;
    ManualEvidenceFlags keyboard;
    keyboard.set("wcag20", "keyboard_assessed");
    keyboard.set("wcag20", "keyboard_basis_recorded");
    const AuditFinding reviewed = member(run("", pointer_only, keyboard), 2);
    EXPECT_EQ(reviewed.verdict, "warn");
    EXPECT_EQ(reviewed.confidence, "medium");
    EXPECT_EQ(reviewed.evidence[0].values.front(), (std::pair<std::string, std::string>{"interactive_keyboard_target_count", "0"}));
    EXPECT_EQ(member(run("", pointer_only), 2).verdict, "manual_needed");
    DomA11ySignals handled;
    handled.custom_click_handler_count = 1;
    EXPECT_EQ(member(run("", handled, keyboard), 2).verdict, "pass");
    EXPECT_EQ(member(run("", handled), 3).verdict, "not_applicable");

    ManualEvidenceFlags technology;
    technology.set("technology_support", "assessed");
    technology.set("technology_support", "basis_recorded");
    DomA11ySignals refresh;
    refresh.meta_refresh_count = 1;
    EXPECT_EQ(member(run("", refresh, technology), 23).verdict, "warn");
    DomA11ySignals stylesheet;
    stylesheet.css_linked = true;
    EXPECT_EQ(member(run("", stylesheet, technology), 23).verdict, "pass");
}

TEST(ManualEvidenceRulesTest, TransactionalProfileByExactLettersOnly) {
    struct Case {
        const char* profile;
        const char* verdict;
    };
    const Case cases[] = {{"transactional", "manual_needed"}, {"TRANSACTIONAL", "manual_needed"},
                          {" transactional", "not_applicable"}, {"transactional2", "not_applicable"},
                          {"cav", "not_applicable"}};
    for (const Case& c : cases) {
        const AuditFinding f = member(run(c.profile, DomA11ySignals{}), 1);
        EXPECT_EQ(f.verdict, c.verdict) << c.profile;
        EXPECT_EQ(f.evidence[0].values, (EvidenceValues{{"profile", c.profile}, {"process_scope_declared", "false"}}));
    }
}

TEST(ManualEvidenceRulesTest, ReportedCountsNeverDecide) {
    DomA11ySignals s;
    s.autoplay_media_count = 2;
    s.blink_marquee_count = 1;
    s.body_text = "h\u00e9llo";
    s.tables.resize(2);
    const std::vector<AuditFinding> findings = run("", s);
    EXPECT_EQ(member(findings, 9).verdict, "not_applicable");
    EXPECT_EQ(first_evidence_value(member(findings, 9), "pause_stop_hide_signal_count"), "3");
    EXPECT_EQ(first_evidence_value(member(findings, 20), "body_text_char_count"), "5");
    EXPECT_EQ(first_evidence_value(member(findings, 20), "table_count"), "2");
}

}  // namespace
}  // namespace qm::audit
