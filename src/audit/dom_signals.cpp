#include "audit/dom_signals.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>

#include "audit/a11y_text.h"
#include "audit/accessible_names.h"
#include "audit/language_tags.h"
#include "base/decimal_text.h"
#include "base/keyword_text.h"
#include "base/utf8.h"
#include "html/dom.h"
#include "html/dom_query.h"
#include "html/tokenizer.h"
#include "story/document_title.h"
#include "trace/pagination_marks.h"

namespace qm::audit {
namespace {

using html::Node;
using html::NodeRef;

// Nodes of a first-row cell looked at to tell whether it is set in bold.
constexpr std::size_t kMaxHeaderCellNodes = 256;
// Characters of the first row gathered for a table's excerpt.
constexpr std::size_t kMaxExcerptSource = 256;

struct FormControlSignal {
    NodeRef element;
    std::string id;
    std::string described_by;
    std::string error_message;
    bool inside_label = false;
    bool named_by_attributes = false;  // aria naming, title, or the name an input type gives
    bool aria_invalid = false;
};

// What each element's subtree holds, summed bottom-up once, so that nested headings, labels,
// tables and description lists cost linear time rather than one subtree walk each.
struct SubtreeTally {
    bool visible_text = false;  // some descendant text is not blank
    bool figure = false;        // some descendant text holds an ASCII digit
    std::size_t th = 0;
    std::size_t th_scope = 0;
    std::size_t caption = 0;
    std::size_t dt = 0;
    std::size_t dd = 0;
};
using SubtreeTallies = std::unordered_map<const Node*, SubtreeTally>;

// Tallies of every element, the element itself included, from the elements in document order.
SubtreeTallies tally_subtrees(const std::vector<NodeRef>& elements) {
    SubtreeTallies tallies;
    tallies.reserve(elements.size());
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        SubtreeTally tally;
        for (const NodeRef& child : Node::children(*it)) {
            if (child->is_text()) {
                const std::string_view text = child->text();
                tally.visible_text = tally.visible_text || !is_blank(text);
                tally.figure = tally.figure || std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
                continue;
            }
            const auto found = tallies.find(child.get());
            if (found == tallies.end()) continue;
            const SubtreeTally& inner = found->second;
            tally.visible_text = tally.visible_text || inner.visible_text;
            tally.figure = tally.figure || inner.figure;
            tally.th += inner.th;
            tally.th_scope += inner.th_scope;
            tally.caption += inner.caption;
            tally.dt += inner.dt;
            tally.dd += inner.dd;
        }
        const std::string tag = ascii_lowercase((*it)->local_name());
        if (tag == "th") {
            ++tally.th;
            if ((*it)->has_attribute("scope")) ++tally.th_scope;
        }
        if (tag == "caption") ++tally.caption;
        if (tag == "dt") ++tally.dt;
        if (tag == "dd") ++tally.dd;
        tallies.emplace(it->get(), tally);
    }
    return tallies;
}

// What the walk keeps until its closing checks.
// A link and the purpose a reader gets from it (accname 1.1, name from content): its text and
// the alternatives of the images in it, with those of the copies the parser re-opened it as
// inside the blocks it holds: `<a href><h3>text</h3></a>` is an empty link before the heading
// and its copy inside, and the heading's text names both.
struct LinkSignal {
    NodeRef element;
    std::string content;
};

struct WalkState {
    std::map<std::string, std::size_t, std::less<>> id_occurrences;
    std::vector<IdRefSignal> id_references;
    std::set<std::string, std::less<>> label_for_values;
    std::vector<FormControlSignal> form_controls;
    std::vector<LinkSignal> links;
    // The index in `links` of each link that is no copy, by its node.
    std::map<const Node*, std::size_t> link_index;
    bool html_seen = false;
    bool head_seen = false;
    bool body_seen = false;
};

std::vector<NodeRef> query_or_empty(const NodeRef& root, std::string_view selectors) {
    auto found = html::query_selector_all(root, selectors);
    return found.is_ok() ? std::move(*found) : std::vector<NodeRef>{};
}

std::string element_text(const NodeRef& element) {
    std::string text;
    Node::text_content(element, text);
    return text;
}

// The element's text up to about `limit` bytes, gathered without walking past them.
std::string leading_text(const NodeRef& element, std::size_t limit) {
    std::string text;
    std::vector<NodeRef> pending{element};
    while (!pending.empty() && text.size() < limit) {
        const NodeRef node = std::move(pending.back());
        pending.pop_back();
        if (node->is_text()) {
            text += node->text();
            continue;
        }
        const std::vector<NodeRef> children = Node::children(node);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return text;
}

std::string attribute_or_empty(const Node& element, std::string_view name) {
    return std::string(element.attribute(name).value_or(std::string_view{}));
}

bool has_token(std::optional<std::string_view> value) {
    return value && !white_space_tokens(*value).empty();
}

// A non-blank aria-label or an aria-labelledby with at least one token.
bool has_aria_name(const Node& element) {
    return !is_blank(element.attribute("aria-label")) || has_token(element.attribute("aria-labelledby"));
}

std::string trimmed_lower(std::optional<std::string_view> value) {
    return value ? ascii_lowercase(trim_white_space(*value)) : std::string{};
}

bool is_hidden_input_type(const Node& element) { return trimmed_lower(element.attribute("type")) == "hidden"; }

bool is_link(const Node& element, std::string_view tag) { return tag == "a" && !is_blank(element.attribute("href")); }

bool is_natively_interactive(const Node& element, std::string_view tag) {
    if (is_link(element, tag)) return true;
    if (tag == "button" || tag == "select" || tag == "textarea" || tag == "summary") return true;
    return tag == "input" && !is_hidden_input_type(element);
}

std::string_view implicit_role(const Node& element, std::string_view tag) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kRoles{{
        {"ul", "list"},
        {"ol", "list"},
        {"li", "listitem"},
        {"nav", "navigation"},
        {"img", "img"},
        {"main", "main"},
        {"form", "form"},
        {"aside", "complementary"},
        {"table", "table"},
        {"button", "button"},
    }};
    if (is_link(element, tag)) return "link";
    for (const auto& [name, role] : kRoles)
        if (name == tag) return role;
    return {};
}

void count_image(const NodeRef& ref, DomA11ySignals& out) {
    const Node& element = *ref;
    ++out.image_count;
    // An image is known by its source, an inline drawing by its text.
    std::string shown = std::string(element.attribute("src").value_or(""));
    if (shown.empty()) Node::text_content(ref, shown);
    const auto keep = [&](std::string_view problem) { keep_element_evidence(out.image_elements, ref, shown, problem); };
    const bool named = has_aria_name(element);
    const std::string role = trimmed_lower(element.attribute("role"));
    const bool decorative = role == "none" || role == "presentation" || is_truthy(element.attribute("aria-hidden")) ||
                            is_truthy(element.attribute("data-qm-a11y-decorative"));
    const std::optional<std::string_view> alt = element.attribute("alt");
    const bool alt_empty = alt && alt->empty();
    const bool alt_non_blank = !is_blank(alt);
    const bool conflict = named ? decorative || alt_empty : decorative && alt_non_blank;
    if (conflict) {
        ++out.image_semantic_conflict_count;
        keep("semantic_conflict");
    } else if (!named && !decorative && !alt_empty && !alt_non_blank) {
        if (!is_blank(element.attribute("title"))) {
            ++out.image_title_only_count;
            keep("title_only");
        } else if (is_blank(svg_title(ref))) {
            ++out.image_missing_alt_count;
            keep("missing_alt");
        }
    }
}

void count_native_state_repeats(const Node& element, std::string_view tag, DomA11ySignals& out) {
    const auto repeats = [&](std::string_view native, std::string_view aria) {
        if (element.has_attribute(native) && is_truthy(element.attribute(aria))) ++out.redundant_state_native_count;
    };
    repeats("disabled", "aria-disabled");
    repeats("required", "aria-required");
    repeats("readonly", "aria-readonly");
    if (tag == "input") {
        const std::string type = trimmed_lower(element.attribute("type"));
        if (type == "checkbox" || type == "radio") repeats("checked", "aria-checked");
    }
    if (tag == "option") repeats("selected", "aria-selected");
}

bool inside_label(const NodeRef& element) {
    for (std::optional<NodeRef> at = element; at; at = Node::parent(*at))
        if ((*at)->is_element() && ascii_lowercase((*at)->local_name()) == "label") return true;
    return false;
}

bool aria_invalid(std::optional<std::string_view> value) {
    if (is_blank(value)) return false;
    const std::string word = trimmed_lower(value);
    return word != "0" && word != "no" && word != "off" && word != "false";
}

void walk_element(const NodeRef& ref, const SubtreeTallies& tallies, WalkState& state, DomA11ySignals& out) {
    const Node& element = *ref;
    const std::string tag = ascii_lowercase(element.local_name());

    if (tag == "html") state.html_seen = true;
    if (tag == "head") state.head_seen = true;
    if (tag == "body") state.body_seen = true;
    if (tag == "script") ++out.script_element_count;
    if (tag == "iframe" || tag == "frame" || tag == "object" || tag == "embed") ++out.embedded_active_content_count;
    if (tag == "marquee" || tag == "blink") ++out.blink_marquee_count;

    for (const auto& [name, value] : element.attributes()) {
        const std::string lowered = ascii_lowercase(name);
        if (lowered.size() >= 3 && lowered.starts_with("on")) ++out.inline_event_handler_attr_count;
    }

    if (std::optional<std::string_view> id = element.attribute("id"); !is_blank(id)) {
        const std::string_view trimmed = trim_white_space(*id);
        auto it = state.id_occurrences.find(trimmed);
        if (it == state.id_occurrences.end()) it = state.id_occurrences.emplace(std::string(trimmed), 0).first;
        if (++it->second == 2) out.duplicate_ids.push_back(it->first);
    }

    for (std::string_view attribute : {std::string_view("aria-labelledby"), std::string_view("aria-describedby")})
        if (std::optional<std::string_view> value = element.attribute(attribute))
            for (std::string_view token : white_space_tokens(*value))
                state.id_references.push_back({std::string(attribute), std::string(token)});

    if (element.has_attribute("data-qm-a11y-signature-status")) ++out.signature_semantic_count;
    if (std::optional<std::string_view> label = element.attribute("aria-label"); label && is_blank(label))
        ++out.empty_aria_label_count;

    if (std::optional<std::string_view> tabindex = element.attribute("tabindex")) {
        ++out.tabindex_attr_count;
        const std::optional<std::int64_t> value = parse_decimal_integer(trim_white_space(*tabindex), INT32_MIN, INT32_MAX);
        if (!value)
            ++out.invalid_tabindex_count;
        else if (*value > 0)
            ++out.positive_tabindex_count;
    }

    if (tag != "html") {
        if (std::optional<std::string_view> lang = element.attribute("lang")) {
            ++out.part_lang_attr_count;
            if (!is_valid_language_tag(*lang)) {
                ++out.invalid_part_lang_attr_count;
                keep_element_evidence(out.part_lang_elements, ref, *lang, "invalid_lang");
            }
        }
    }

    if ((tag == "audio" || tag == "video") && element.has_attribute("autoplay")) ++out.autoplay_media_count;
    if (tag == "meta" && trimmed_lower(element.attribute("http-equiv")) == "refresh") ++out.meta_refresh_count;

    const std::string role = trimmed_lower(element.attribute("role"));
    if (const std::string_view implicit = implicit_role(element, tag); !implicit.empty()) {
        const std::vector<std::string_view> tokens = white_space_tokens(role);
        if (std::find(tokens.begin(), tokens.end(), implicit) != tokens.end()) ++out.redundant_role_native_count;
    }

    count_native_state_repeats(element, tag, out);

    if (element.has_attribute("onclick") && !is_natively_interactive(element, tag)) {
        ++out.custom_click_handler_count;
        if (!element.has_attribute("onkeydown") && !element.has_attribute("onkeyup") &&
            !element.has_attribute("onkeypress") && !element.has_attribute("tabindex"))
            ++out.pointer_only_click_handler_count;
    }

    if (role == "region" && !has_aria_name(element)) ++out.unlabeled_region_count;

    if (tag == "img" || tag == "svg") count_image(ref, out);

    if (tag == "label")
        if (std::optional<std::string_view> target = element.attribute("for"); !is_blank(target))
            state.label_for_values.emplace(trim_white_space(*target));

    if ((tag == "select" || tag == "textarea" || tag == "input") && !is_hidden_input_type(element)) {
        FormControlSignal control;
        control.element = ref;
        control.id = std::string(trim_white_space(element.attribute("id").value_or("")));
        control.described_by = attribute_or_empty(element, "aria-describedby");
        control.error_message = attribute_or_empty(element, "aria-errormessage");
        control.inside_label = inside_label(ref);
        control.named_by_attributes = named_by_attributes(ref);
        control.aria_invalid = aria_invalid(element.attribute("aria-invalid"));
        state.form_controls.push_back(std::move(control));
    }

    if (is_link(element, tag)) {
        std::string content = name_from_content(ref);
        if (const auto first = state.link_index.find(element.reopened_from()); first != state.link_index.end())
            state.links[first->second].content += ' ' + content;
        else
            state.link_index.emplace(&element, state.links.size());
        state.links.push_back(LinkSignal{ref, std::move(content)});
    }

    const std::string rel = trimmed_lower(element.attribute("rel"));
    const std::vector<std::string_view> rel_tokens = white_space_tokens(rel);
    if (std::find(rel_tokens.begin(), rel_tokens.end(), "stylesheet") != rel_tokens.end())
        if (std::optional<std::string_view> href = element.attribute("href"); !is_blank(href))
            out.stylesheet_hrefs.emplace_back(trim_white_space(*href));

    const bool heading = tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6';
    if ((heading || tag == "label") && !tallies.at(ref.get()).visible_text) {
        if (heading)
            ++out.empty_heading_count;
        else
            ++out.empty_label_count;
    }
}

// What tells an unlabelled control apart: its placeholder or value, else its name or id.
std::string control_shown_text(const Node& control) {
    for (std::string_view name : {"placeholder", "value", "name", "id"})
        if (const std::optional<std::string_view> value = control.attribute(name); !is_blank(value))
            return std::string(*value);
    return {};
}

void count_links(const std::vector<LinkSignal>& links, DomA11ySignals& out) {
    static constexpr std::array<std::string_view, 6> kGenericLinkTexts{"here",      "more",       "more...",
                                                                       "read more", "click here", "learn more"};
    out.link_count += links.size();
    for (const LinkSignal& link : links) {
        const std::string content = normalize_whitespace(link.content);
        const std::string text = ascii_lowercase(content);
        if (text.empty()) {
            if (!named_by_attributes(link.element)) {
                ++out.unnamed_link_count;
                keep_element_evidence(out.link_elements, link.element, link.element->attribute("href").value_or(""),
                                      "unnamed");
            }
        } else if (std::find(kGenericLinkTexts.begin(), kGenericLinkTexts.end(), text) != kGenericLinkTexts.end()) {
            ++out.generic_link_text_count;
            keep_element_evidence(out.link_elements, link.element, content, "generic_text");
        }
    }
}

void close_walk(const WalkState& state, DomA11ySignals& out) {
    out.document_skeleton_present = state.html_seen && state.head_seen && state.body_seen;
    count_links(state.links, out);
    const auto known = [&](std::string_view id) { return state.id_occurrences.contains(id); };
    for (const IdRefSignal& reference : state.id_references)
        if (!known(reference.target_id)) out.missing_idrefs.push_back(reference);
    out.form_control_count = state.form_controls.size();
    for (const FormControlSignal& control : state.form_controls) {
        const bool labelled_by_for = !control.id.empty() && state.label_for_values.contains(control.id);
        if (!control.named_by_attributes && !control.inside_label && !labelled_by_for) {
            ++out.unlabeled_form_control_count;
            keep_element_evidence(out.form_control_elements, control.element, control_shown_text(*control.element),
                                  "unlabeled");
        }
        if (!control.aria_invalid) continue;
        ++out.invalid_form_control_count;
        bool identified = false;
        for (std::string_view value : {std::string_view(control.described_by), std::string_view(control.error_message)})
            for (std::string_view token : white_space_tokens(value)) identified = identified || known(token);
        if (!identified) ++out.unidentified_error_form_control_count;
    }
}

std::size_t scalar_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t offset = 0; offset < text.size(); ++count) offset += decode_utf8_lossy_at(text, offset).length;
    return count;
}

// The first attribute whose name equals `name` ignoring ASCII case, in the element's order.
std::optional<std::string_view> attribute_ignoring_case(const Node& element, std::string_view name) {
    for (const auto& [key, value] : element.attributes())
        if (ascii_equal_ignore_case(key, name)) return std::string_view(value);
    return std::nullopt;
}

void measure_figure(const NodeRef& figure, DomA11ySignals& out) {
    std::string joined;
    for (const NodeRef& part : query_or_empty(figure, "figcaption")) {
        if (!joined.empty()) joined.push_back(' ');
        joined += element_text(part);
    }
    const std::string caption = normalize_whitespace(joined);
    bool effective_text = false;
    std::size_t informative = 0;
    std::size_t longest_alt = 0;
    std::vector<std::string> alts;
    for (const NodeRef& image : query_or_empty(figure, "img, svg")) {
        const std::string role = trimmed_lower(attribute_ignoring_case(*image, "role"));
        const bool presentational = role == "none" || role == "presentation";
        const bool hidden = is_truthy(attribute_ignoring_case(*image, "aria-hidden")) ||
                            is_truthy(attribute_ignoring_case(*image, "data-qm-a11y-decorative"));
        const std::optional<std::string_view> alt = attribute_ignoring_case(*image, "alt");
        if (!is_blank(attribute_ignoring_case(*image, "aria-label")) ||
            has_token(attribute_ignoring_case(*image, "aria-labelledby")) || !is_blank(alt))
            effective_text = true;
        if (presentational || hidden) continue;
        ++informative;
        if (alt && !alt->empty()) {
            std::string normalized = normalize_whitespace(*alt);
            if (!normalized.empty()) {
                longest_alt = std::max(longest_alt, scalar_count(normalized));
                alts.push_back(std::move(normalized));
            }
        }
    }
    if (informative == 0) return;
    out.figure_max_alt_len = std::max(out.figure_max_alt_len, longest_alt);
    if (longest_alt > out.figure_alt_length_budget) ++out.figure_alt_over_budget_count;
    if (!effective_text && caption.empty()) ++out.figure_missing_effective_text_count;
    if (!alts.empty() && !caption.empty()) {
        const std::string* chosen = &alts.front();
        for (const std::string& alt : alts)
            if (scalar_count(alt) >= scalar_count(*chosen)) chosen = &alt;
        const double similarity = token_similarity(tokenize_alnum_lower(*chosen), tokenize_alnum_lower(caption));
        if (similarity >= out.figure_caption_redundancy_threshold) ++out.figure_caption_redundancy_count;
        out.figure_max_caption_similarity = std::max(out.figure_max_caption_similarity, similarity);
    }
    ++out.figure_informative_count;
}

bool is_element_named(const NodeRef& node, std::initializer_list<std::string_view> tags) {
    if (!node->is_element()) return false;
    const std::string tag = ascii_lowercase(node->local_name());
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// The element children with one of the names, in order.
std::vector<NodeRef> children_named(const NodeRef& parent, std::initializer_list<std::string_view> tags) {
    std::vector<NodeRef> found;
    for (const NodeRef& child : Node::children(parent))
        if (is_element_named(child, tags)) found.push_back(child);
    return found;
}

// The table's own rows, not those of tables in its cells: its tr children and those of its row
// groups, in order.
std::vector<NodeRef> own_rows(const NodeRef& table) {
    std::vector<NodeRef> rows;
    for (const NodeRef& child : children_named(table, {"tr", "thead", "tbody", "tfoot"})) {
        if (ascii_lowercase(child->local_name()) == "tr") {
            rows.push_back(child);
        } else {
            for (const NodeRef& row : children_named(child, {"tr"})) rows.push_back(row);
        }
    }
    return rows;
}

bool declares_bold(const Node& element) {
    const std::string style = ascii_lowercase(element.attribute("style").value_or(""));
    const std::size_t at = style.find("font-weight");
    if (at == std::string::npos) return false;
    const std::string_view value = std::string_view(style).substr(at + 11);
    for (std::string_view bold : {"bold", "600", "700", "800", "900"})
        if (value.substr(0, value.find(';')).find(bold) != std::string_view::npos) return true;
    return false;
}

// Every piece of the cell's text lies in a b or strong element, or the cell or its row is styled
// bold in its own style attribute.
bool set_in_bold(const NodeRef& cell, const NodeRef& row) {
    if (declares_bold(*cell) || declares_bold(*row)) return true;
    std::string all;
    std::string emphasised;
    std::vector<std::pair<NodeRef, bool>> pending{{cell, false}};
    // A header cell holds a few words; one that holds more is not read as one.
    std::size_t budget = kMaxHeaderCellNodes;
    while (!pending.empty()) {
        if (budget-- == 0) return false;
        auto [node, bold] = std::move(pending.back());
        pending.pop_back();
        if (node->is_text()) {
            all += node->text();
            if (bold) emphasised += node->text();
            continue;
        }
        const bool inner_bold = bold || is_element_named(node, {"b", "strong"});
        const std::vector<NodeRef> children = Node::children(node);
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.emplace_back(*it, inner_bold);
    }
    return !is_blank(all) && normalize_whitespace(all) == normalize_whitespace(emphasised);
}

// F91 of WCAG 2.0 (data table headers not marked up as th): a first row that reads as the
// column headers of the rows below it.
bool header_like_first_row(const NodeRef& table, const SubtreeTallies& tallies) {
    const auto blank = [&](const NodeRef& cell) { return !tallies.at(cell.get()).visible_text; };
    const auto figure = [&](const NodeRef& cell) { return tallies.at(cell.get()).figure; };
    const std::string role = trimmed_lower(table->attribute("role"));
    if (role == "none" || role == "presentation") return false;
    const std::vector<NodeRef> rows = own_rows(table);
    if (rows.size() < 2) return false;
    const std::vector<NodeRef> first = children_named(rows.front(), {"td", "th"});
    if (first.size() < 2 || std::any_of(first.begin(), first.end(), blank)) return false;
    const std::optional<NodeRef> group = Node::parent(rows.front());
    if (group && is_element_named(*group, {"thead"})) return true;
    if (std::all_of(first.begin(), first.end(), [&](const NodeRef& cell) { return set_in_bold(cell, rows.front()); }))
        return true;
    if (std::any_of(first.begin(), first.end(), figure)) return false;
    for (std::size_t r = 1; r < rows.size(); ++r)
        for (const NodeRef& cell : children_named(rows[r], {"td", "th"}))
            if (figure(cell)) return true;
    return false;
}

// A table's signal; `named` asks for its element evidence too (the audits name the tables with
// header cells and those whose headers are not marked).
TableSignal table_signal(const NodeRef& table, const SubtreeTallies& tallies, std::size_t& named) {
    const SubtreeTally& tally = tallies.at(table.get());
    TableSignal signal{tally.th, tally.th_scope, tally.caption > 0, false, {}};
    signal.header_like_first_row = tally.th == 0 && header_like_first_row(table, tallies);
    if ((tally.th == 0 && !signal.header_like_first_row) || named == kMaxElementEvidence) return signal;
    ++named;
    // The first row's cells, each shown up to an excerpt, stand for the table.
    std::string first_row;
    const std::vector<NodeRef> rows = own_rows(table);
    if (!rows.empty()) {
        for (const NodeRef& cell : children_named(rows.front(), {"td", "th"})) {
            if (!first_row.empty()) first_row += " | ";
            first_row += trace::text_excerpt(normalize_whitespace(leading_text(cell, kMaxExcerptSource)));
            if (first_row.size() > kMaxExcerptSource) break;
        }
    }
    signal.element = element_evidence(table, first_row, signal.header_like_first_row ? "headers_not_marked" : "");
    return signal;
}

// Fewer than three dt or fewer than three dd elements inside.
bool is_tiny_description_list(const SubtreeTally& list) { return list.dd < 3 || list.dt < 3; }

void count_description_list_runs(const NodeRef& parent, const SubtreeTallies& tallies, DomA11ySignals& out) {
    std::size_t run = 0;
    std::size_t tiny = 0;
    const auto end_run = [&] {
        if (run >= 2) {
            out.dl_fragmentation_count += run - 1;
            if (tiny == run) out.dl_group_consistency_count += run - 1;
        }
        run = 0;
        tiny = 0;
    };
    for (const NodeRef& child : Node::children(parent)) {
        if (child->is_element() && ascii_lowercase(child->local_name()) == "dl") {
            ++out.dl_block_count;
            ++run;
            if (is_tiny_description_list(tallies.at(child.get()))) ++tiny;
        } else {
            end_run();
        }
    }
    end_run();
}

}  // namespace

DomA11ySignals collect_dom_a11y_signals(std::string_view html) {
    DomA11ySignals out;
    const NodeRef document = html::parse_html_document(html);
    story::DocumentTitleAndLang title_and_lang = story::document_title_and_lang(document);
    out.title = std::move(title_and_lang.title).value_or(std::string{});
    if (title_and_lang.lang && !title_and_lang.lang->empty()) out.lang = std::move(title_and_lang.lang);
    out.main_count = query_or_empty(document, "main").size();

    const std::vector<NodeRef> elements = query_or_empty(document, "*");
    const SubtreeTallies tallies = tally_subtrees(elements);
    WalkState state;
    for (const NodeRef& element : elements) walk_element(element, tallies, state, out);
    close_walk(state, out);
    out.css_linked = !out.stylesheet_hrefs.empty();

    if (const std::vector<NodeRef> body = query_or_empty(document, "body"); !body.empty())
        out.body_text = normalize_whitespace(element_text(body.front()));
    std::size_t named_tables = 0;
    for (const NodeRef& element : elements) {
        if (ascii_lowercase(element->local_name()) != "table") continue;
        out.tables.push_back(table_signal(element, tallies, named_tables));
    }
    for (const NodeRef& figure : query_or_empty(document, "figure")) measure_figure(figure, out);
    for (const NodeRef& element : elements) count_description_list_runs(element, tallies, out);
    return out;
}

}  // namespace qm::audit
