#include "paginate/page_continuation.h"

#include <algorithm>
#include <string>

#include "canvas/canvas.h"
#include "layout/meta_flowable.h"
#include "paginate/command_scanners.h"
#include "trace/pagination_marks.h"

namespace qm::paginate {

namespace {

using canvas::CanvasCommand;
using canvas::pt_add;
using canvas::pt_from_milli;
using canvas::pt_mul_f32;
using canvas::pt_sub;
using canvas::pt_to_milli;

using layout::kMetaDiagScopeBegin;
using layout::kMetaDiagScopeEnd;
inline constexpr std::string_view kMetaOwnerDomPath = "qm.owner.dom_path";
inline constexpr std::string_view kFragmentOverflowFormPrefix = "html-fragment-overflow:";
// A top continuation is drawn from a quarter point below the previous page area's bottom edge.
constexpr std::int64_t kTopContinuationDropMilli = 250;

const canvas::Meta* meta_of(const CanvasCommand& command) { return command.get_if<canvas::Meta>(); }

struct OverflowScope {
    std::string dom_path;
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The element scopes of the tail whose bottom marker (met while they were innermost) lies
// below `limit`, outermost ones only, in order.
std::vector<OverflowScope> outermost_overflow_scopes(const std::vector<CanvasCommand>& tail,
                                                     std::int64_t limit) {
    struct OpenScope {
        std::optional<std::int64_t> bottom;
        std::optional<std::string> dom_path;
        std::size_t begin = 0;
    };
    std::vector<OpenScope> open;
    std::vector<OverflowScope> candidates;
    for (std::size_t index = 0; index < tail.size(); ++index) {
        const canvas::Meta* meta = meta_of(tail[index]);
        if (meta == nullptr) continue;
        if (meta->key == kMetaDiagScopeBegin) {
            open.push_back(OpenScope{std::nullopt, std::nullopt, index});
        } else if (meta->key == kMetaOwnerDomPath) {
            if (!open.empty()) open.back().dom_path = meta->value;
        } else if (meta->key == canvas::kMetaScrollableBottom) {
            const auto value = trace::parse_marker_integer(meta->value);
            if (!open.empty() && value && (!open.back().bottom || *open.back().bottom < *value)) {
                open.back().bottom = value;
            }
        } else if (meta->key == kMetaDiagScopeEnd && !open.empty()) {
            OpenScope scope = std::move(open.back());
            open.pop_back();
            if (scope.bottom && *scope.bottom > limit && scope.dom_path) {
                candidates.push_back(OverflowScope{std::move(*scope.dom_path), scope.begin, index});
            }
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const OverflowScope& a, const OverflowScope& b) {
                         if (a.begin != b.begin) return a.begin < b.begin;
                         return a.end > b.end;
                     });
    // Every kept scope begins at or before the current one, so the current one is contained
    // exactly when a kept one ends at or after it.
    std::vector<OverflowScope> outermost;
    std::optional<std::size_t> furthest_end;
    for (OverflowScope& candidate : candidates) {
        if (furthest_end && *furthest_end >= candidate.end) continue;
        furthest_end = candidate.end;
        outermost.push_back(std::move(candidate));
    }
    return outermost;
}

// The index of the innermost open scope at the first marker of `dom_path` inside a scope.
std::optional<std::size_t> insertion_point(const std::vector<CanvasCommand>& tail,
                                           const std::string& dom_path) {
    std::vector<std::size_t> open;
    for (std::size_t index = 0; index < tail.size(); ++index) {
        const canvas::Meta* meta = meta_of(tail[index]);
        if (meta == nullptr) continue;
        if (meta->key == kMetaDiagScopeBegin) {
            open.push_back(index);
        } else if (meta->key == kMetaDiagScopeEnd) {
            if (!open.empty()) open.pop_back();
        } else if (meta->key == kMetaOwnerDomPath && meta->value == dom_path && !open.empty()) {
            return open.back();
        }
    }
    return std::nullopt;
}

canvas::ClipRect clip_of(const Rect& area) {
    return canvas::ClipRect{area.x, area.y, area.width, area.height};
}

}  // namespace

void continue_bottom_overflow(const PageFitFacts& page, const PageFitFacts& next,
                              const std::vector<CanvasCommand>& source_tail,
                              std::vector<CanvasCommand>& next_output_tail) {
    const Rect& area = page.page_area;
    const std::int64_t limit = pt_to_milli(area.y) + pt_to_milli(area.height);
    if (!page.scroll_bottom || *page.scroll_bottom <= limit) return;
    const Rect& next_area = next.page_area;
    const Pt e = pt_sub(next_area.x, area.x);
    const Pt f = pt_sub(next_area.y, pt_add(area.y, area.height));
    for (const OverflowScope& scope : outermost_overflow_scopes(source_tail, limit)) {
        const auto at = insertion_point(next_output_tail, scope.dom_path);
        if (!at) continue;
        std::vector<CanvasCommand> copy = copy_commands_without_markers(
            std::span(source_tail).subspan(scope.begin, scope.end - scope.begin + 1));
        if (copy.empty()) continue;
        std::vector<CanvasCommand> block;
        block.reserve(copy.size() + 6);
        block.emplace_back(canvas::SaveState{});
        block.emplace_back(clip_of(next_area));
        block.emplace_back(canvas::BeginArtifact{});
        block.emplace_back(canvas::ConcatMatrix{1.0f, 0.0f, 0.0f, 1.0f, e, f});
        std::move(copy.begin(), copy.end(), std::back_inserter(block));
        block.emplace_back(canvas::EndMarkedContent{});
        block.emplace_back(canvas::RestoreState{});
        next_output_tail.insert(next_output_tail.begin() + static_cast<std::ptrdiff_t>(*at),
                                std::make_move_iterator(block.begin()),
                                std::make_move_iterator(block.end()));
    }
}

void continue_top_overflow(const PageFitFacts& page, const PageFitFacts& previous,
                           const std::vector<CanvasCommand>& source_tail,
                           std::vector<CanvasCommand>& previous_page, std::uint32_t page_number,
                           float document_scale) {
    const Rect& area = page.page_area;
    if (!page.scroll_top || *page.scroll_top >= pt_to_milli(area.y)) return;
    std::vector<CanvasCommand> copy = copy_commands_without_markers(source_tail);
    if (copy.empty()) return;
    const float s = document_scale;
    const Rect& target = previous.page_area;
    const Pt x = pt_sub(target.x, pt_mul_f32(area.x, s));
    const Pt y = pt_add(pt_sub(pt_add(target.y, target.height), pt_mul_f32(area.y, s)),
                        pt_from_milli(kTopContinuationDropMilli));
    previous_page.emplace_back(canvas::SaveState{});
    previous_page.emplace_back(clip_of(target));
    previous_page.emplace_back(canvas::BeginArtifact{});
    if (page.page_width == previous.page_width && page.page_height == previous.page_height) {
        // The content stream writes a matrix conjugated by the y flip without a page-height
        // term, so the scaled page's height difference is taken off here.
        const Pt f = pt_sub(y, pt_sub(page.page_height, pt_mul_f32(page.page_height, s)));
        previous_page.emplace_back(canvas::ConcatMatrix{s, 0.0f, 0.0f, s, x, f});
        std::move(copy.begin(), copy.end(), std::back_inserter(previous_page));
    } else {
        const std::string id =
            std::string(kFragmentOverflowFormPrefix) + std::to_string(page_number);
        previous_page.emplace_back(
            canvas::DefineIsolatedForm{id, page.page_width, page.page_height, std::move(copy)});
        previous_page.emplace_back(canvas::DrawForm{x, y, pt_mul_f32(page.page_width, s),
                                                    pt_mul_f32(page.page_height, s), id});
    }
    previous_page.emplace_back(canvas::EndMarkedContent{});
    previous_page.emplace_back(canvas::RestoreState{});
}

}  // namespace qm::paginate
