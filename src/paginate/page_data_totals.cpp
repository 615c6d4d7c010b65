#include "paginate/page_data_totals.h"

#include <limits>
#include <optional>

#include "base/numeric.h"

namespace qm::paginate {

namespace {

PageTotalValue start_value(const PageTotalOp& op) {
    switch (op.kind) {
        case PageTotalOp::Kind::Every: return EveryTotal{};
        case PageTotalOp::Kind::Count: return CountTotal{};
        case PageTotalOp::Kind::Sum: return SumTotal{op.scale, 0};
    }
    return EveryTotal{};
}

PageTotalValue page_total(const PageTotalOp& op, const std::vector<std::string>& values) {
    switch (op.kind) {
        case PageTotalOp::Kind::Every: return EveryTotal{values};
        case PageTotalOp::Kind::Count:
            return CountTotal{static_cast<std::uint32_t>(std::min<std::size_t>(
                values.size(), std::numeric_limits<std::uint32_t>::max()))};
        case PageTotalOp::Kind::Sum: {
            std::int64_t sum = 0;
            for (const std::string& text : values) {
                if (auto number = parse_scaled_number(text, op.scale)) {
                    sum = saturating_add(sum, *number);
                }
            }
            return SumTotal{op.scale, sum};
        }
    }
    return EveryTotal{};
}

void add_into(PageTotalValue& total, const PageTotalValue& page) {
    if (auto* every = std::get_if<EveryTotal>(&total)) {
        const auto& texts = std::get<EveryTotal>(page).texts;
        every->texts.insert(every->texts.end(), texts.begin(), texts.end());
    } else if (auto* count = std::get_if<CountTotal>(&total)) {
        const std::uint64_t sum =
            static_cast<std::uint64_t>(count->count) + std::get<CountTotal>(page).count;
        count->count = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
    } else {
        auto& sum = std::get<SumTotal>(total);
        sum.value = saturating_add(sum.value, std::get<SumTotal>(page).value);
    }
}

// value * 10^digits, saturating; a 0 or saturated value stops the loop, so a huge scale costs
// at most 19 steps.
std::int64_t scale_up(std::int64_t value, std::uint32_t digits) {
    for (std::uint32_t step = 0; step < digits; ++step) {
        if (value == 0 || value == std::numeric_limits<std::int64_t>::max()) break;
        value = saturating_mul(value, 10);
    }
    return value;
}

}  // namespace

std::optional<std::int64_t> parse_scaled_number(std::string_view text, std::uint32_t scale) {
    bool negative = false;
    bool signed_seen = false;
    bool in_fraction = false;
    bool any_digit = false;
    std::int64_t whole = 0;
    std::int64_t fraction = 0;
    std::uint32_t fraction_digits = 0;
    for (const char c : text) {
        if ((c == '+' || c == '-') && !signed_seen) {
            signed_seen = true;
            negative = c == '-';
        } else if (c == '.') {
            in_fraction = true;
        } else if (c >= '0' && c <= '9') {
            any_digit = true;
            const int digit = c - '0';
            if (!in_fraction) {
                whole = saturating_add(saturating_mul(whole, 10), digit);
            } else if (fraction_digits < scale) {
                fraction = saturating_add(saturating_mul(fraction, 10), digit);
                ++fraction_digits;
            }
        }
    }
    if (!any_digit) return std::nullopt;
    const std::int64_t number =
        saturating_add(scale_up(whole, scale), scale_up(fraction, scale - fraction_digits));
    return negative ? saturating_mul(number, -1) : number;
}

PageDataTotals collect_page_data_totals(std::span<const canvas::Page> pages,
                                        const PageTotalConfig& config) {
    PageDataTotals totals;
    totals.page_count = static_cast<std::uint32_t>(
        std::min<std::size_t>(pages.size(), std::numeric_limits<std::uint32_t>::max()));
    for (const auto& [key, op] : config) totals.document_totals.emplace(key, start_value(op));
    totals.per_page.reserve(pages.size());
    for (const canvas::Page& page : pages) {
        std::unordered_map<std::string, std::vector<std::string>> values;
        if (!config.empty()) {
            for (const canvas::CanvasCommand& command : page.commands) {
                const auto* meta = command.get_if<canvas::Meta>();
                if (meta != nullptr && config.count(std::string(meta->key.view())) != 0) {
                    values[std::string(meta->key.view())].push_back(meta->value);
                }
            }
        }
        PageTotals page_totals;
        static const std::vector<std::string> kNone;
        for (const auto& [key, op] : config) {
            auto found = values.find(key);
            PageTotalValue total = page_total(op, found == values.end() ? kNone : found->second);
            add_into(totals.document_totals.at(key), total);
            page_totals.emplace(key, std::move(total));
        }
        totals.per_page.push_back(std::move(page_totals));
    }
    return totals;
}

}  // namespace qm::paginate
