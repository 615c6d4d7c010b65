#pragma once
// Evaluation of a computed `content` value against the build's counters and quotes (CSS
// Generated Content 3): strings, counters, counters(), target-text() and target-counter() and
// the quote marks become text; url() and leader() stay items of their own, and so do the page
// counters of a running element, which every page that shows it writes anew.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout/paragraph_flowable.h"
#include "story/build_context.h"
#include "style/computed_style.h"

namespace qm::story {

// One evaluated item. Adjacent texts are merged into one text item.
struct ContentItem {
    enum class Kind : std::uint8_t { Text = 0, ImageReference = 1, Leader = 2, PageCounter = 3 };
    Kind kind = Kind::Text;
    // The text, the image URL, the leader's fill string or what the page counter shows before a
    // page is known.
    std::string text;
    // Set for a page counter.
    std::optional<layout::PageCounterField> page_counter = std::nullopt;
    friend bool operator==(const ContentItem&, const ContentItem&) = default;
};

// The items of the style's content value, or nothing when it has none. Quote items move the
// context's quote depth.
[[nodiscard]] std::optional<std::vector<ContentItem>> evaluate_content_items(const style::ComputedStyle& style,
                                                                             StoryBuildContext& context);

// Appends text to the last item when it is a text item, else as a new one; nothing for "".
void push_content_text(std::vector<ContentItem>& items, std::string_view text);

// The concatenated texts of the items (images and leaders dropped).
[[nodiscard]] std::string content_text(const std::vector<ContentItem>& items);

// The concatenated texts of the evaluation (images and leaders dropped), or nothing when the
// style has no content value.
[[nodiscard]] std::optional<std::string> pseudo_content_text(const style::ComputedStyle& style,
                                                             StoryBuildContext& context);

}  // namespace qm::story
