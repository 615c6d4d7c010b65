#include "paginate/page_placeholders.h"

#include <optional>

#include "base/keyword_text.h"
#include "base/numeric.h"
#include "base/panic.h"
#include "canvas/command_walk.h"

namespace qm::paginate {

namespace {

constexpr std::uint32_t kMaxFormattedScale = 65535;

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t found = text.find(from); found != std::string::npos;
         found = text.find(from, start)) {
        out.append(text, start, found - start);
        out += to;
        start = found + from.size();
    }
    out.append(text, start);
    text = std::move(out);
}

enum class TotalScope { Page, Document };

struct TotalKind {
    std::string_view name;
    TotalScope scope;
    std::size_t alternative;  // the PageTotalValue alternative required
};

constexpr TotalKind kTotalKinds[] = {
    {"count", TotalScope::Page, 1},        {"sum", TotalScope::Page, 2},
    {"every", TotalScope::Page, 0},        {"total_count", TotalScope::Document, 1},
    {"total", TotalScope::Document, 2},    {"total_every", TotalScope::Document, 0},
};

// The text of a totals token, or none when it stays as written.
std::optional<std::string> total_for_token(std::string_view token, std::uint32_t page,
                                           const PageDataTotals& totals) {
    const std::size_t colon = token.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view kind = trim_white_space(token.substr(0, colon));
    const std::string key(trim_white_space(token.substr(colon + 1)));
    if (key.empty()) return std::nullopt;
    for (const TotalKind& candidate : kTotalKinds) {
        if (candidate.name != kind) continue;
        const PageTotals* map = nullptr;
        if (candidate.scope == TotalScope::Document) {
            map = &totals.document_totals;
        } else if (page - 1 < totals.per_page.size()) {
            map = &totals.per_page[page - 1];
        }
        if (map == nullptr) return std::nullopt;
        auto found = map->find(key);
        if (found == map->end() || found->second.index() != candidate.alternative) {
            return std::nullopt;
        }
        return page_total_text(found->second);
    }
    return std::nullopt;
}

}  // namespace

std::string format_scaled_decimal(std::int64_t value, std::uint32_t scale) {
    QM_VERIFY(scale <= kMaxFormattedScale);
    std::string text;
    const bool negative = value < 0;
    const u128 magnitude = negative ? static_cast<u128>(-(static_cast<i128>(value)))
                                    : static_cast<u128>(value);
    if (scale == 0) return canvas::format_i64_decimal(value);
    if (negative) text += '-';
    u128 divisor = 1;
    std::uint32_t exponent = 0;
    // 10^19 already exceeds every magnitude: from there on the whole part is 0.
    for (; exponent < scale && exponent < 20; ++exponent) divisor *= 10;
    const u128 whole = scale >= 20 ? 0 : magnitude / divisor;
    const u128 remainder = scale >= 20 ? magnitude : magnitude % divisor;
    text += std::to_string(static_cast<std::uint64_t>(whole));
    text += '.';
    const std::string digits = std::to_string(static_cast<std::uint64_t>(remainder));
    text.append(scale - std::min<std::size_t>(digits.size(), scale), '0');
    text += digits;
    return text;
}

std::string page_total_text(const PageTotalValue& value) {
    if (const auto* every = std::get_if<EveryTotal>(&value)) {
        std::string text;
        for (std::size_t index = 0; index < every->texts.size(); ++index) {
            if (index > 0) text += ',';
            text += every->texts[index];
        }
        return text;
    }
    if (const auto* count = std::get_if<CountTotal>(&value)) return std::to_string(count->count);
    const auto& sum = std::get<SumTotal>(value);
    return format_scaled_decimal(sum.value, sum.scale);
}

std::string expand_page_placeholders(std::string_view text, std::uint32_t page,
                                     std::uint32_t pages, const PageDataTotals* totals) {
    std::string replaced(text);
    replace_all(replaced, "{page}", std::to_string(page));
    replace_all(replaced, "{pages}", std::to_string(pages));
    if (totals == nullptr || page == 0) return replaced;
    std::string out;
    out.reserve(replaced.size());
    std::size_t position = 0;
    while (position < replaced.size()) {
        const std::size_t open = replaced.find('{', position);
        if (open == std::string::npos) break;
        const std::size_t close = replaced.find('}', open + 1);
        if (close == std::string::npos) break;
        out.append(replaced, position, open - position);
        const std::string_view token =
            std::string_view(replaced).substr(open + 1, close - open - 1);
        if (auto total = total_for_token(token, page, *totals)) {
            out += *total;
        } else {
            out.append(replaced, open, close - open + 1);
        }
        position = close + 1;
    }
    out.append(replaced, position);
    return out;
}

std::vector<canvas::CanvasCommand> substitute_page_placeholders(
    std::span<const canvas::CanvasCommand> commands, std::uint32_t page, std::uint32_t pages,
    const PageDataTotals* totals) {
    return canvas::map_commands_deep(commands, [&](const canvas::CanvasCommand& command) {
        if (const auto* draw = command.get_if<canvas::DrawString>()) {
            return std::optional<canvas::CanvasCommand>(canvas::DrawString{
                draw->x, draw->y, expand_page_placeholders(draw->text, page, pages, totals)});
        }
        return std::optional<canvas::CanvasCommand>(command);
    });
}

}  // namespace qm::paginate
