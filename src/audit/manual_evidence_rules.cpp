#include "audit/manual_evidence_rules.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/keyword_text.h"
#include "base/numeric.h"
#include "base/utf8.h"

namespace qm::audit {
namespace {

constexpr std::string_view kWcag = "wcag20";

enum class Scope : std::uint8_t { Declared, InteractiveTargets, FormControls };

// One member decided by a scope and two review flags ("{prefix}_assessed",
// "{prefix}_basis_recorded"); a declared scope is the flag "{prefix}_scope_declared".
struct ThreeWayMember {
    std::string_view rule_id;
    Scope scope;
    std::string_view prefix;
    bool with_profile;
    std::vector<std::string_view> counts_before_flags;
    std::vector<std::string_view> counts_after_flags;
    std::string_view not_in_scope;
    std::string_view recorded;
    std::string_view manual;
};

const std::vector<ThreeWayMember>& three_way_members() {
    static const std::vector<ThreeWayMember> members{
        {"qm.a11y.keyboard.no_trap_seed", Scope::InteractiveTargets, "keyboard_trap", false,
         {"interactive_keyboard_target_count", "link_count", "form_control_count"}, {},
         "No interactive links or form controls detected; no-keyboard-trap seed not applicable.",
         "No-keyboard-trap review evidence is recorded for interactive components.",
         "Interactive components detected; no-keyboard-trap review requires manual evidence."},
        {"qm.a11y.forms.error_suggestion_seed", Scope::Declared, "error_suggestion", true, {}, {},
         "Error-suggestion criterion not applicable without a declared form-flow error-handling scope.",
         "Error-suggestion review evidence is recorded for the declared form-flow scope.",
         "Error-suggestion criterion is in scope for the declared form-flow; manual evidence is required."},
        {"qm.a11y.forms.error_prevention_legal_financial_data_seed", Scope::Declared, "error_prevention", true, {}, {},
         "Error-prevention (legal/financial/data) criterion not applicable without a declared transactional/legal "
         "data form-flow scope.",
         "Error-prevention (legal/financial/data) review evidence is recorded for the declared transactional/legal "
         "data form-flow scope.",
         "Error-prevention (legal/financial/data) criterion is in scope for the declared form-flow; manual evidence "
         "is required."},
        {"qm.a11y.forms.on_input_behavior_seed", Scope::FormControls, "on_input", true, {"form_control_count"}, {},
         "No form controls detected; on-input behavior seed not applicable.",
         "On-input behavior review evidence is recorded for detected form controls.",
         "Form controls detected; on-input behavior review requires manual evidence."},
        {"qm.a11y.focus.on_focus_behavior_seed", Scope::InteractiveTargets, "on_focus", true,
         {"interactive_focus_target_count", "link_count", "form_control_count"}, {},
         "No interactive links or form controls detected; on-focus behavior seed not applicable.",
         "On-focus behavior review evidence is recorded for interactive components.",
         "Interactive components detected; on-focus behavior review requires manual evidence."},
        {"qm.a11y.timing.adjustable_seed", Scope::Declared, "timing_adjustable", true, {}, {"meta_refresh_count"},
         "Timing-adjustable criterion not applicable without a declared timed-interaction scope.",
         "Timing-adjustable review evidence is recorded for the declared timed-interaction scope.",
         "Timing-adjustable criterion is in scope for the declared timed-interaction flow; manual evidence is "
         "required."},
        {"qm.a11y.timing.pause_stop_hide_seed", Scope::Declared, "pause_stop_hide", true, {},
         {"autoplay_media_count", "blink_marquee_count", "pause_stop_hide_signal_count"},
         "Pause/stop/hide criterion not applicable without a declared moving/blinking/updating content scope.",
         "Pause/stop/hide review evidence is recorded for the declared moving/blinking/updating content scope.",
         "Pause/stop/hide criterion is in scope for declared moving/blinking/updating content; manual evidence is "
         "required."},
        {"qm.a11y.seizures.three_flashes_seed", Scope::Declared, "three_flashes", true, {},
         {"autoplay_media_count", "blink_marquee_count", "flash_signal_count"},
         "Three-flashes criterion not applicable without a declared flashing-content scope.",
         "Three-flashes review evidence is recorded for the declared flashing-content scope.",
         "Three-flashes criterion is in scope for declared flashing content; manual evidence is required."},
        {"qm.a11y.audio.control_seed", Scope::Declared, "audio_control", true, {}, {"autoplay_media_count"},
         "Audio-control criterion not applicable without a declared autoplay/audio playback scope.",
         "Audio-control review evidence is recorded for the declared autoplay/audio playback scope.",
         "Audio-control criterion is in scope for declared autoplay/audio playback content; manual evidence is "
         "required."},
        {"qm.a11y.color.use_of_color_seed", Scope::Declared, "use_of_color", true, {}, {},
         "Use-of-color criterion not applicable without a declared color-only meaning scope.",
         "Use-of-color review evidence is recorded for the declared color-only meaning scope.",
         "Use-of-color criterion is in scope for declared color-only meaning content; manual evidence is required."},
        {"qm.a11y.text.resize_seed", Scope::Declared, "resize_text", true, {}, {"link_count", "form_control_count"},
         "Resize-text criterion not applicable without a declared text-resize review scope.",
         "Resize-text review evidence is recorded for the declared text-resize scope.",
         "Resize-text criterion is in scope for declared text content; manual evidence is required."},
        {"qm.a11y.images.of_text_seed", Scope::Declared, "images_of_text", true, {},
         {"image_count", "image_title_only_count"},
         "Images-of-text criterion not applicable without a declared images-of-text review scope.",
         "Images-of-text review evidence is recorded for the declared images-of-text scope.",
         "Images-of-text criterion is in scope for declared content; manual evidence is required."},
        {"qm.a11y.media.prerecorded_audio_video_alternative_seed", Scope::Declared, "prerecorded_av_alternative",
         true, {}, {"autoplay_media_count"},
         "Prerecorded audio-only/video-only alternative criterion not applicable without a declared "
         "media-alternative review scope.",
         "Prerecorded audio-only/video-only alternative review evidence is recorded for the declared scope.",
         "Prerecorded audio-only/video-only alternative criterion is in scope for declared media content; manual "
         "evidence is required."},
        {"qm.a11y.media.prerecorded_captions_seed", Scope::Declared, "prerecorded_captions", true, {},
         {"autoplay_media_count"},
         "Prerecorded captions criterion not applicable without a declared prerecorded-media captions review scope.",
         "Prerecorded captions review evidence is recorded for the declared media scope.",
         "Prerecorded captions criterion is in scope for declared prerecorded media; manual evidence is required."},
        {"qm.a11y.media.prerecorded_audio_description_or_media_alternative_seed", Scope::Declared,
         "prerecorded_audio_description_or_media_alternative", true, {}, {"autoplay_media_count"},
         "Prerecorded audio-description/media-alternative criterion not applicable without a declared review "
         "scope.",
         "Prerecorded audio-description/media-alternative review evidence is recorded for the declared media scope.",
         "Prerecorded audio-description/media-alternative criterion is in scope for declared prerecorded media; "
         "manual evidence is required."},
        {"qm.a11y.media.live_captions_seed", Scope::Declared, "live_captions", true, {}, {"autoplay_media_count"},
         "Live-captions criterion not applicable without a declared live-media captions review scope.",
         "Live captions review evidence is recorded for the declared live-media scope.",
         "Live-captions criterion is in scope for declared live media; manual evidence is required."},
        {"qm.a11y.media.prerecorded_audio_description_seed", Scope::Declared, "prerecorded_audio_description", true,
         {}, {"autoplay_media_count"},
         "Prerecorded audio-description criterion not applicable without a declared prerecorded-audio-description "
         "review scope.",
         "Prerecorded audio-description review evidence is recorded for the declared media scope.",
         "Prerecorded audio-description criterion is in scope for declared prerecorded media; manual evidence is "
         "required."},
        {"qm.a11y.sequence.meaningful_sequence_seed", Scope::Declared, "meaningful_sequence", true, {},
         {"table_count", "body_text_char_count"},
         "Meaningful-sequence criterion not applicable without a declared sequence-dependent content scope.",
         "Meaningful-sequence review evidence is recorded for the declared content sequence scope.",
         "Meaningful-sequence criterion is in scope for declared content; manual evidence is required."},
        {"qm.a11y.navigation.multiple_ways_seed", Scope::Declared, "multiple_ways", true, {}, {},
         "Multiple-ways criterion not applicable without a declared page-set navigation scope.",
         "Multiple-ways navigation/access-path review evidence is recorded for the declared page-set scope.",
         "Multiple-ways criterion is in scope for the declared page-set; manual evidence is required."},
        {"qm.a11y.navigation.consistent_navigation_seed", Scope::Declared, "consistent_navigation", true, {}, {},
         "Consistent-navigation criterion not applicable without a declared page-set navigation scope.",
         "Consistent-navigation review evidence is recorded for the declared page-set scope.",
         "Consistent-navigation criterion is in scope for the declared page-set; manual evidence is required."},
        {"qm.a11y.identification.consistent_identification_seed", Scope::InteractiveTargets,
         "consistent_identification", false,
         {"interactive_identification_target_count", "link_count", "form_control_count"}, {},
         "No interactive links or form controls detected; consistent-identification seed not applicable.",
         "Consistent-identification review evidence is recorded for interactive components.",
         "Interactive components detected; consistent-identification review requires manual evidence."},
    };
    return members;
}

constexpr std::array<std::string_view, 2> kTechnologyFlags{"assessed", "basis_recorded"};
constexpr std::array<std::string_view, 4> kSection508Flags{
    "scope_declared", "public_facing_determination_recorded", "official_communications_determination_recorded",
    "nara_exception_determination_recorded"};

// The counts the rules report, in 32-bit arithmetic; sums wrap.
struct ManualEvidenceCounts {
    explicit ManualEvidenceCounts(const DomA11ySignals& s)
        : links(saturating_u32(s.link_count)), controls(saturating_u32(s.form_control_count)), signals(s) {}

    std::uint32_t interactive_targets() const { return links + controls; }
    std::uint32_t moving_content() const {
        return saturating_u32(signals.autoplay_media_count) + saturating_u32(signals.blink_marquee_count);
    }
    std::uint32_t technology_risks() const {
        return saturating_u32(signals.script_element_count) + saturating_u32(signals.embedded_active_content_count) +
               moving_content() + saturating_u32(signals.inline_event_handler_attr_count) +
               saturating_u32(signals.meta_refresh_count);
    }

    std::uint32_t named(std::string_view key) const {
        if (key.starts_with("interactive_")) return interactive_targets();
        if (key == "link_count") return links;
        if (key == "form_control_count") return controls;
        if (key == "meta_refresh_count") return saturating_u32(signals.meta_refresh_count);
        if (key == "autoplay_media_count") return saturating_u32(signals.autoplay_media_count);
        if (key == "blink_marquee_count") return saturating_u32(signals.blink_marquee_count);
        if (key == "pause_stop_hide_signal_count" || key == "flash_signal_count") return moving_content();
        if (key == "image_count") return saturating_u32(signals.image_count);
        if (key == "image_title_only_count") return saturating_u32(signals.image_title_only_count);
        if (key == "table_count") return saturating_u32(signals.tables.size());
        std::size_t characters = 0;
        for (std::size_t at = 0; at < signals.body_text.size(); ++characters)
            at += decode_utf8_lossy_at(signals.body_text, at).length;
        return saturating_u32(characters);  // body_text_char_count
    }

    std::uint32_t links;
    std::uint32_t controls;
    const DomA11ySignals& signals;
};

std::string flag_key(std::string_view prefix, std::string_view suffix) {
    return std::string(prefix) + "_" + std::string(suffix);
}

struct Outcome {
    std::string_view applicability;
    std::string_view verdict;
    std::string_view confidence;
    std::string_view message;
};

void push_adapter_finding(std::vector<AuditFinding>& findings, std::string_view rule_id, std::string_view severity,
                          const Outcome& outcome, EvidenceValues values) {
    findings.push_back(AuditFinding{std::string(rule_id), std::string(outcome.applicability), "hybrid",
                                    std::string(outcome.verdict), std::string(severity),
                                    std::string(outcome.confidence), "adapter", "adapter",
                                    std::string(outcome.message), {AuditEvidence{std::move(values), std::nullopt}}});
}

Outcome not_applicable(std::string_view message) { return {"not_applicable", "not_applicable", "high", message}; }
Outcome recorded(std::string_view message) { return {"applicable", "pass", "medium", message}; }
Outcome manual_needed(std::string_view message) { return {"applicable", "manual_needed", "low", message}; }

void push_three_way(const ThreeWayMember& member, std::string_view profile, const ManualEvidenceCounts& counts,
                    const ManualEvidenceFlags& flags, std::vector<AuditFinding>& findings) {
    const std::string scope_key = flag_key(member.prefix, "scope_declared");
    const std::string assessed_key = flag_key(member.prefix, "assessed");
    const std::string basis_key = flag_key(member.prefix, "basis_recorded");
    const bool assessed = flags.get(kWcag, assessed_key);
    const bool basis = flags.get(kWcag, basis_key);
    bool in_scope = false;
    switch (member.scope) {
    case Scope::Declared: in_scope = flags.get(kWcag, scope_key); break;
    case Scope::InteractiveTargets: in_scope = counts.interactive_targets() > 0; break;
    case Scope::FormControls: in_scope = counts.controls > 0; break;
    }
    EvidenceValues values;
    if (member.with_profile) values.emplace_back("profile", std::string(profile));
    if (member.scope == Scope::Declared) values.emplace_back(scope_key, flag_text(in_scope));
    for (std::string_view key : member.counts_before_flags) values.emplace_back(key, count_text(counts.named(key)));
    values.emplace_back(assessed_key, flag_text(assessed));
    values.emplace_back(basis_key, flag_text(basis));
    for (std::string_view key : member.counts_after_flags) values.emplace_back(key, count_text(counts.named(key)));
    const Outcome outcome = !in_scope               ? not_applicable(member.not_in_scope)
                            : (assessed && basis) ? recorded(member.recorded)
                                                  : manual_needed(member.manual);
    push_adapter_finding(findings, member.rule_id, "medium", outcome, std::move(values));
}

bool is_transactional_profile(std::string_view profile) {
    return profile.size() == 13 && ascii_equal_ignore_case(profile, "transactional");
}

void push_complete_processes(std::string_view profile, std::vector<AuditFinding>& findings) {
    const Outcome outcome =
        is_transactional_profile(profile)
            ? Outcome{"applicable", "manual_needed", "medium",
                      "Transactional/profile process conformance requires complete-process scope evidence; manual "
                      "review required."}
            : not_applicable("Complete-processes conformance requirement not applicable without a declared "
                             "multi-step process scope.");
    push_adapter_finding(findings, "qm.a11y.claim.complete_processes_scope_seed", "medium", outcome,
                         {{"profile", std::string(profile)}, {"process_scope_declared", "false"}});
}

void push_keyboard_operable(const ManualEvidenceCounts& counts, const ManualEvidenceFlags& flags,
                            std::vector<AuditFinding>& findings) {
    const std::uint32_t custom = saturating_u32(counts.signals.custom_click_handler_count);
    const std::uint32_t pointer_only = saturating_u32(counts.signals.pointer_only_click_handler_count);
    const bool complete = flags.get(kWcag, "keyboard_assessed") && flags.get(kWcag, "keyboard_basis_recorded");
    Outcome outcome;
    if (counts.interactive_targets() == 0 && custom == 0) {
        outcome = not_applicable("No interactive links, form controls, or custom click-handlers detected; "
                                 "keyboard-operable seed not applicable.");
    } else if (pointer_only > 0) {
        outcome = complete ? Outcome{"applicable", "warn", "medium",
                                     "Custom click-handlers without keyboard handlers/tabindex were detected on "
                                     "non-native elements; keyboard review evidence is recorded but manual "
                                     "follow-up remains required."}
                           : manual_needed("Custom click-handlers without keyboard handlers/tabindex were detected "
                                           "on non-native elements; keyboard-operability review requires manual "
                                           "evidence.");
    } else {
        outcome = complete ? recorded("Keyboard-operability review evidence is recorded for interactive components.")
                           : manual_needed(
                                 "Interactive components detected; keyboard-operability review requires manual "
                                 "evidence.");
    }
    push_adapter_finding(findings, "qm.a11y.keyboard.operable_seed", "medium", outcome,
                         {{"interactive_keyboard_target_count", count_text(counts.interactive_targets())},
                          {"custom_click_handler_count", count_text(custom)},
                          {"pointer_only_click_handler_count", count_text(pointer_only)},
                          {"link_count", count_text(counts.links)},
                          {"form_control_count", count_text(counts.controls)},
                          {"keyboard_assessed", flag_text(flags.get(kWcag, "keyboard_assessed"))},
                          {"keyboard_basis_recorded", flag_text(flags.get(kWcag, "keyboard_basis_recorded"))}});
}

void push_supported_technologies(const ManualEvidenceCounts& counts, const ManualEvidenceFlags& flags,
                                 std::vector<AuditFinding>& findings) {
    const bool assessed = flags.get("technology_support", "assessed");
    const bool basis = flags.get("technology_support", "basis_recorded");
    Outcome outcome;
    if (counts.technology_risks() > 0)
        outcome = {"applicable", "warn", "medium",
                   "Potential technology support risk signals detected; accessibility-supported technology claim "
                   "requires manual evidence."};
    else if (assessed && basis)
        outcome = recorded("Accessibility-supported technology claim evidence is recorded and no obvious "
                           "technology-risk signals were detected.");
    else
        outcome = manual_needed("No obvious technology-support risk signals detected, but accessibility-supported "
                                "technology claim still requires manual evidence.");
    const DomA11ySignals& s = counts.signals;
    push_adapter_finding(findings, "qm.a11y.claim.accessibility_supported_technologies_seed", "medium", outcome,
                         {{"embedded_active_content_count", count_text(saturating_u32(s.embedded_active_content_count))},
                          {"script_element_count", count_text(saturating_u32(s.script_element_count))},
                          {"autoplay_media_count", count_text(saturating_u32(s.autoplay_media_count))},
                          {"blink_marquee_count", count_text(saturating_u32(s.blink_marquee_count))},
                          {"inline_event_handler_attr_count",
                           count_text(saturating_u32(s.inline_event_handler_attr_count))},
                          {"meta_refresh_count", count_text(saturating_u32(s.meta_refresh_count))},
                          {"css_linked", flag_text(s.css_linked)},
                          {"technology_support_assessed", flag_text(assessed)},
                          {"technology_support_basis_recorded", flag_text(basis)}});
}

void push_section508(const ManualEvidenceFlags& flags, std::vector<AuditFinding>& findings) {
    const bool scope = flags.get("section508", "scope_declared");
    const auto push = [&](std::string_view rule_id, std::string_view severity, bool with_scope,
                          std::string_view determination, std::string_view pass_message,
                          std::string_view manual_message) {
        const bool recorded_flag = flags.get("section508", determination);
        const bool decided = recorded_flag && (!with_scope || scope);
        EvidenceValues values{{"delivery_target", "html"}};
        if (with_scope) values.emplace_back("section508_scope_declared", flag_text(scope));
        values.emplace_back(determination, flag_text(recorded_flag));
        push_adapter_finding(findings, rule_id, severity, decided ? recorded(pass_message) : manual_needed(manual_message),
                             std::move(values));
    };
    push("qm.a11y.claim.section508.public_facing_content_applicability_seed", "medium", true,
         "public_facing_determination_recorded",
         "Section 508 E205.2 public-facing applicability decision evidence is recorded.",
         "Section 508 E205.2 public-facing applicability requires agency/content scope evidence; manual review "
         "required.");
    push("qm.a11y.claim.section508.official_communications_applicability_seed", "medium", true,
         "official_communications_determination_recorded",
         "Section 508 E205.3 official communications applicability decision evidence is recorded.",
         "Section 508 E205.3 agency official communications applicability requires agency communication-scope "
         "evidence; manual review required.");
    push("qm.a11y.claim.section508.nara_exception_applicability_seed", "low", false,
         "nara_exception_determination_recorded",
         "Section 508 E205.3 NARA exception applicability decision evidence is recorded.",
         "Section 508 E205.3 NARA exception applicability requires organization/content stewardship evidence; "
         "manual review required.");
    push_adapter_finding(findings, "qm.a11y.claim.section508.non_web_document_exceptions_html_seed", "low",
                         not_applicable("Section 508 E205.4 Exception and E205.4.1 word-substitution rules are not "
                                        "applicable to HTML deliverables (non-web document path not in scope)."),
                         {{"delivery_target", "html"}, {"non_web_document_path", "false"}});
}

}  // namespace

std::span<const ManualEvidenceFlagName> manual_evidence_flag_names() {
    static const std::vector<std::string> wcag_keys = [] {
        std::vector<std::string> keys{"keyboard_assessed", "keyboard_basis_recorded"};
        for (const ThreeWayMember& member : three_way_members()) {
            if (member.scope == Scope::Declared) keys.push_back(flag_key(member.prefix, "scope_declared"));
            keys.push_back(flag_key(member.prefix, "assessed"));
            keys.push_back(flag_key(member.prefix, "basis_recorded"));
        }
        return keys;
    }();
    static const std::vector<ManualEvidenceFlagName> names = [] {
        std::vector<ManualEvidenceFlagName> out;
        for (const std::string& key : wcag_keys) out.push_back({kWcag, key});
        for (std::string_view key : kTechnologyFlags) out.push_back({"technology_support", key});
        for (std::string_view key : kSection508Flags) out.push_back({"section508", key});
        return out;
    }();
    return names;
}

void ManualEvidenceFlags::set(std::string_view group, std::string_view key) {
    true_flags_.emplace(std::string(group), std::string(key));
}

bool ManualEvidenceFlags::get(std::string_view group, std::string_view key) const {
    return true_flags_.contains(std::pair<std::string, std::string>(group, key));
}

void evaluate_manual_evidence_seed_rules(std::string_view profile, const DomA11ySignals& signals,
                                         const ManualEvidenceFlags& flags, std::vector<AuditFinding>& findings) {
    const ManualEvidenceCounts counts(signals);
    push_complete_processes(profile, findings);
    push_keyboard_operable(counts, flags, findings);
    const std::vector<ThreeWayMember>& members = three_way_members();
    // Members 3 to 22 come before the technology and Section 508 members; consistent
    // identification (the last table entry) closes the family.
    for (std::size_t index = 0; index + 1 < members.size(); ++index)
        push_three_way(members[index], profile, counts, flags, findings);
    push_supported_technologies(counts, flags, findings);
    push_section508(flags, findings);
    push_three_way(members.back(), profile, counts, flags, findings);
}

}  // namespace qm::audit
