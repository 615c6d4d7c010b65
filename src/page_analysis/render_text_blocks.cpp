#include "page_analysis/render_text_blocks.h"

#include <array>
#include <utility>

#include "base/keyword_text.h"
#include "base/numeric.h"
#include "canvas/artifact_depth.h"
#include "canvas/drawing_state.h"
#include "fonts/text_width.h"
#include "text/font_resolution.h"

namespace qm::page_analysis {

namespace {

void count(std::uint32_t& counter) { counter = saturating_add(counter, 1u); }

class BlockWalker {
public:
    BlockWalker(canvas::Pt page_height, const fonts::FontRegistry* fonts)
        : state_(page_height, canvas::DrawingState::UnbalancedRestore::Reset), fonts_(fonts) {}

    void visit(const canvas::CanvasCommand& command, std::uint32_t command_index) {
        using K = canvas::CommandKind;
        if (state_.follow(command)) return;
        artifacts_.follow(command);
        switch (command.kind()) {
            case K::Meta: meta(command.get<canvas::Meta>()); break;
            case K::BeginTag: tags_.push_back(command.get<canvas::BeginTag>().role); break;
            case K::BeginTagActualText: tags_.push_back(command.get<canvas::BeginTagActualText>().role); break;
            case K::EndTag:
                if (!tags_.empty()) tags_.pop_back();
                break;
            case K::DefineForm: case K::DefineIsolatedForm: count(scan_.define_form_count); break;
            case K::DrawForm: case K::DrawFilteredForm: count(scan_.draw_form_count); break;
            case K::DrawString: text(command, command.get<canvas::DrawString>().text, "draw_string", command_index); break;
            case K::DrawStringTransformed:
                text(command, command.get<canvas::DrawStringTransformed>().text, "draw_string_transformed",
                     command_index);
                break;
            default: break;
        }
    }

    RenderTextBlockScan finish() { return std::move(scan_); }

private:
    void meta(const canvas::Meta& meta) {
        if (meta.key == text::kRequestedFontMarker) {
            requested_font_ = meta.value;
        } else if (meta.key == text::kFallbackReasonMarker) {
            fallback_reason_ = meta.value;
        } else if (meta.key == kScopeBeginMarker) {
            saved_owners_.push_back(owner_);
        } else if (meta.key == kScopeEndMarker) {
            owner_ = saved_owners_.empty() ? OwnerInfo{} : std::move(saved_owners_.back());
            if (!saved_owners_.empty()) saved_owners_.pop_back();
        } else {
            owner_.apply_marker(meta.key, meta.value);
        }
    }

    void text(const canvas::CanvasCommand& command, const std::string& text, std::string_view kind,
              std::uint32_t command_index) {
        if (artifacts_.inside()) {
            count(scan_.artifact_text_blocks_excluded);
            return;
        }
        const float width =
            canvas::pt_to_f32(fonts::measure_text_width(fonts_, state_.font_name(), state_.font_size(), text));
        const std::array<canvas::PagePoint, 4> corners = state_.string_corners(command, width);
        RenderTextBlock block;
        block.x0 = block.x1 = corners[0].x;
        block.y0 = block.y1 = corners[0].y;
        for (const canvas::PagePoint& corner : corners) {
            block.x0 = nan_min(block.x0, corner.x), block.y0 = nan_min(block.y0, corner.y);
            block.x1 = nan_max(block.x1, corner.x), block.y1 = nan_max(block.y1, corner.y);
        }
        if (tags_.empty()) count(scan_.untagged_text_blocks);
        block.text = text;
        block.kind = kind;
        block.index = static_cast<std::uint32_t>(std::min<std::size_t>(scan_.blocks.size(), UINT32_MAX));
        block.command_index = command_index;
        block.font_name = state_.font_name();
        block.font_size = canvas::pt_to_f32(state_.font_size());
        block.requested_font_name = std::exchange(requested_font_, std::nullopt);
        block.fallback_reason = std::exchange(fallback_reason_, std::nullopt);
        if (!tags_.empty()) block.top_role = tags_.back();
        block.tag_path = tags_;
        block.owner = owner_;
        scan_.blocks.push_back(std::move(block));
    }

    canvas::DrawingState state_;
    const fonts::FontRegistry* fonts_;
    std::vector<std::string> tags_;
    canvas::ArtifactDepth artifacts_;
    OwnerInfo owner_;
    std::vector<OwnerInfo> saved_owners_;
    std::optional<std::string> requested_font_;
    std::optional<std::string> fallback_reason_;
    RenderTextBlockScan scan_;
};

}  // namespace

void OwnerInfo::apply_marker(std::string_view key, std::string_view value) {
    static constexpr std::pair<std::string_view, std::optional<std::string> OwnerInfo::*> kFields[] = {
        {"qm.owner.selector", &OwnerInfo::selector}, {"qm.owner.dom_path", &OwnerInfo::dom_path},
        {"qm.owner.role", &OwnerInfo::role},         {"qm.owner.component", &OwnerInfo::component},
        {"qm.owner.tag", &OwnerInfo::tag},           {"qm.owner.id", &OwnerInfo::id},
        {"qm.owner.classes", &OwnerInfo::classes},
    };
    for (const auto& [name, field] : kFields) {
        if (key != name) continue;
        const std::string_view trimmed = trim_white_space(value);
        this->*field = trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);
        return;
    }
}

const std::optional<std::string>& OwnerInfo::label() const {
    for (const std::optional<std::string>* field : {&component, &selector, &dom_path, &role}) {
        if (*field) return *field;
    }
    return tag;
}

const std::optional<std::string>& OwnerInfo::key() const {
    for (const std::optional<std::string>* field : {&selector, &dom_path, &component, &role, &id}) {
        if (*field) return *field;
    }
    return tag;
}

bool OwnerInfo::identifies() const { return selector || dom_path || role || component || tag || id; }

RenderTextBlockScan collect_render_time_text_blocks(std::span<const canvas::CanvasCommand> commands,
                                                    canvas::Pt page_height, const fonts::FontRegistry* fonts) {
    BlockWalker walker(page_height, fonts);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        walker.visit(commands[i], static_cast<std::uint32_t>(std::min<std::size_t>(i, UINT32_MAX)));
    }
    return walker.finish();
}

PageTextBlocks collect_page_text_blocks(const canvas::Document& document, const canvas::Page& page,
                                        const fonts::FontRegistry* fonts) {
    const canvas::PageInfo info =
        canvas::page_info_from_commands(page, document.page_size.width, document.page_size.height);
    return {info, collect_render_time_text_blocks(page.commands, info.height, fonts)};
}

}  // namespace qm::page_analysis
