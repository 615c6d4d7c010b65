#pragma once
// The accessibility signals of one HTML text: measured once from a fresh DOM, judged by the
// seed rules and the paged-media-rank audits. Counts are machine words; reports saturate them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audit/element_evidence.h"

namespace qm::audit {

struct IdRefSignal {
    std::string attribute;  // "aria-labelledby" or "aria-describedby"
    std::string target_id;
    friend bool operator==(const IdRefSignal&, const IdRefSignal&) = default;
};

struct TableSignal {
    std::size_t th_count = 0;
    std::size_t th_scope_count = 0;
    bool has_caption = false;
    // A table of td cells only whose first row reads as column headers: it stands in a thead,
    // or every one of its cells is set in bold, or it holds no figure while a later row does
    // (text labels over numbers). Layout tables (role none or presentation) never are.
    bool header_like_first_row = false;
    // The table, with its first row's text as the excerpt.
    ElementEvidence element;
    friend bool operator==(const TableSignal&, const TableSignal&) = default;
};

inline constexpr std::size_t kFigureAltLengthBudget = 150;
inline constexpr double kFigureCaptionRedundancyThreshold = 0.8;

struct DomA11ySignals {
    std::string title;
    std::optional<std::string> lang;
    std::vector<std::string> duplicate_ids;
    std::vector<IdRefSignal> missing_idrefs;
    std::vector<std::string> stylesheet_hrefs;
    std::vector<TableSignal> tables;
    std::string body_text;
    std::size_t main_count = 0;
    std::size_t part_lang_attr_count = 0;
    std::size_t invalid_part_lang_attr_count = 0;
    std::size_t signature_semantic_count = 0;
    std::size_t empty_heading_count = 0;
    std::size_t empty_label_count = 0;
    std::size_t empty_aria_label_count = 0;
    std::size_t unlabeled_region_count = 0;
    std::size_t image_count = 0;
    std::size_t image_missing_alt_count = 0;
    std::size_t image_title_only_count = 0;
    std::size_t image_semantic_conflict_count = 0;
    // The images counted as missing alt, title only or in conflict (problem "missing_alt",
    // "title_only", "semantic_conflict"), the links without a name ("unnamed") or with generic
    // text ("generic_text"), the form controls without a label ("unlabeled") and the elements
    // with an invalid language of parts ("invalid_lang"), each list kept to kMaxElementEvidence.
    std::vector<ElementEvidence> image_elements;
    std::vector<ElementEvidence> link_elements;
    std::vector<ElementEvidence> form_control_elements;
    std::vector<ElementEvidence> part_lang_elements;
    std::size_t figure_informative_count = 0;
    std::size_t figure_alt_length_budget = kFigureAltLengthBudget;
    std::size_t figure_alt_over_budget_count = 0;
    std::size_t figure_max_alt_len = 0;
    double figure_caption_redundancy_threshold = kFigureCaptionRedundancyThreshold;
    double figure_max_caption_similarity = 0.0;
    std::size_t figure_caption_redundancy_count = 0;
    std::size_t figure_missing_effective_text_count = 0;
    std::size_t dl_block_count = 0;
    std::size_t dl_fragmentation_count = 0;
    std::size_t dl_group_consistency_count = 0;
    std::size_t redundant_role_native_count = 0;
    std::size_t redundant_state_native_count = 0;
    std::size_t form_control_count = 0;
    std::size_t unlabeled_form_control_count = 0;
    std::size_t invalid_form_control_count = 0;
    std::size_t unidentified_error_form_control_count = 0;
    std::size_t tabindex_attr_count = 0;
    std::size_t positive_tabindex_count = 0;
    std::size_t invalid_tabindex_count = 0;
    std::size_t link_count = 0;
    std::size_t unnamed_link_count = 0;
    std::size_t generic_link_text_count = 0;
    std::size_t custom_click_handler_count = 0;
    std::size_t pointer_only_click_handler_count = 0;
    std::size_t script_element_count = 0;
    std::size_t embedded_active_content_count = 0;
    std::size_t autoplay_media_count = 0;
    std::size_t blink_marquee_count = 0;
    std::size_t inline_event_handler_attr_count = 0;
    std::size_t meta_refresh_count = 0;
    bool document_skeleton_present = false;
    bool css_linked = false;
};

// Parses the HTML and measures it; never fails (what cannot be found stays zero or empty).
[[nodiscard]] DomA11ySignals collect_dom_a11y_signals(std::string_view html);


}  // namespace qm::audit
