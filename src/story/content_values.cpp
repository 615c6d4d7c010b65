#include "story/content_values.h"

#include <limits>

#include "story/counters.h"
#include "story/target_counters.h"
#include "story/text_filters.h"
#include "style/counter_styles.h"

namespace qm::story {
namespace {

using ItemKind = style::ContentItem::Kind;

const css::ListStyleType& counter_style_of(const style::ContentItem& item) {
    static const css::ListStyleType kDecimal{css::ListStyleKind::Decimal, std::nullopt, std::nullopt};
    return item.style ? *item.style : kDecimal;
}

// The text after the first "#", or nothing when there is no "#".
std::optional<std::string_view> fragment_of(std::string_view url) {
    const std::size_t hash = url.find('#');
    if (hash == std::string_view::npos) return std::nullopt;
    return url.substr(hash + 1);
}

const style::QuotePair* quote_pair_at(const std::vector<style::QuotePair>& quotes, std::uint32_t depth) {
    if (quotes.empty()) return nullptr;
    return depth < quotes.size() ? &quotes[depth] : &quotes.back();
}

void open_quote(std::uint32_t& depth) {
    if (depth < std::numeric_limits<std::uint32_t>::max()) ++depth;
}

}  // namespace

void push_content_text(std::vector<ContentItem>& items, std::string_view text) {
    if (text.empty()) return;
    if (!items.empty() && items.back().kind == ContentItem::Kind::Text) {
        items.back().text.append(text);
        return;
    }
    items.push_back(ContentItem{ContentItem::Kind::Text, std::string(text)});
}

std::optional<std::vector<ContentItem>> evaluate_content_items(const style::ComputedStyle& style,
                                                               StoryBuildContext& context) {
    if (!style.content.has_value()) {
        if (!style.content_text.has_value()) return std::nullopt;
        return std::vector<ContentItem>{ContentItem{ContentItem::Kind::Text, *style.content_text}};
    }
    const std::vector<style::QuotePair>& quotes = style.quotes.value_or_default();
    std::vector<ContentItem> items;
    for (const style::ContentItem& item : *style.content) {
        switch (item.kind) {
            case ItemKind::Text: push_content_text(items, item.text); break;
            case ItemKind::Attr: break;  // the cascade has replaced attr() by its string
            case ItemKind::Url: items.push_back(ContentItem{ContentItem::Kind::ImageReference, item.text}); break;
            case ItemKind::Leader: items.push_back(ContentItem{ContentItem::Kind::Leader, item.text}); break;
            case ItemKind::Counter:
                if (context.in_running_element && (item.name == "page" || item.name == "pages")) {
                    items.push_back(ContentItem{ContentItem::Kind::PageCounter,
                                                style::counter_representation(counter_style_of(item), 0),
                                                layout::PageCounterField{item.name == "pages", counter_style_of(item),
                                                                         transform_code(style.text_transform),
                                                                         style.case_language}});
                    break;
                }
                push_content_text(items, style::counter_representation(counter_style_of(item),
                                                                lookup_counter_value(item.name, context)));
                break;
            case ItemKind::Counters: {
                auto found = context.counters.find(item.name);
                const std::vector<std::int32_t> values =
                    found == context.counters.end() ? std::vector<std::int32_t>{0} : found->second;
                std::string joined;
                for (std::size_t i = 0; i < values.size(); ++i) {
                    if (i > 0) joined += item.separator;
                    joined += style::counter_representation(counter_style_of(item), values[i]);
                }
                push_content_text(items, joined);
                break;
            }
            case ItemKind::TargetText: {
                const auto id = fragment_of(item.text);
                if (!id || id->empty()) break;
                auto found = context.cross_reference_texts->find(std::string(*id));
                if (found != context.cross_reference_texts->end()) push_content_text(items, found->second);
                break;
            }
            case ItemKind::TargetCounter: {
                const auto id = fragment_of(item.text);
                const std::int32_t value = id ? target_counter_value(*id, item.name, context) : 0;
                push_content_text(items, style::counter_representation(counter_style_of(item), value));
                break;
            }
            case ItemKind::OpenQuote:
                if (const style::QuotePair* pair = quote_pair_at(quotes, context.quote_depth))
                    push_content_text(items, pair->open);
                open_quote(context.quote_depth);
                break;
            case ItemKind::CloseQuote:
                if (context.quote_depth == 0) break;
                --context.quote_depth;
                if (const style::QuotePair* pair = quote_pair_at(quotes, context.quote_depth))
                    push_content_text(items, pair->close);
                break;
            case ItemKind::NoOpenQuote: open_quote(context.quote_depth); break;
            case ItemKind::NoCloseQuote:
                if (context.quote_depth > 0) --context.quote_depth;
                break;
        }
    }
    return items;
}

std::string content_text(const std::vector<ContentItem>& items) {
    std::string text;
    for (const ContentItem& item : items)
        if (item.kind == ContentItem::Kind::Text || item.kind == ContentItem::Kind::PageCounter) text += item.text;
    return text;
}

std::optional<std::string> pseudo_content_text(const style::ComputedStyle& style, StoryBuildContext& context) {
    const std::optional<std::vector<ContentItem>> items = evaluate_content_items(style, context);
    if (!items) return std::nullopt;
    return content_text(*items);
}

}  // namespace qm::story
