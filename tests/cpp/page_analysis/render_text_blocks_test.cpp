#include "page_analysis/render_text_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display_list_points.h"

namespace qm::page_analysis {
namespace {

using canvas::CanvasCommand;
using canvas::Pt;
using test::pt;

RenderTextBlockScan scan(const std::vector<CanvasCommand>& commands) {
    return collect_render_time_text_blocks(commands, pt(800), nullptr);
}

canvas::BeginTag tag(std::string role) {
    canvas::BeginTag begin;
    begin.role = std::move(role);
    return begin;
}

TEST(RenderTextBlocks, BoxesFollowTheTransform) {
    // Without a registry "abcde" is in Helvetica: 556 + 556 + 500 + 556 + 556 thousandths of an
    // em, 27.24 pt at 10 pt.
    const RenderTextBlockScan result =
        scan({canvas::SetFontSize{pt(10)}, canvas::DrawString{pt(72), pt(700), "abcde"}, canvas::SaveState{},
              canvas::Scale{2.0f, 2.0f}, canvas::DrawString{pt(72), pt(700), "abcde"}, canvas::RestoreState{},
              canvas::DrawString{pt(72), pt(700), ""}, canvas::RestoreState{},
              canvas::DrawStringTransformed{pt(10), pt(20), "abcde", 1.0f, 0.0f, 0.0f, 1.0f}});
    ASSERT_EQ(result.blocks.size(), 4u);
    const auto box = [&](std::size_t i) {
        const RenderTextBlock& b = result.blocks[i];
        return std::vector<float>{b.x0, b.y0, b.x1, b.y1};
    };
    EXPECT_EQ(box(0), (std::vector<float>{72, 700, 99.24f, 710}));
    // A scale pivots on the page's bottom edge (y = 800).
    EXPECT_EQ(box(1), (std::vector<float>{144, 600, 198.48f, 620}));
    EXPECT_EQ(box(2), (std::vector<float>{72, 700, 72, 710}));
    // An unbalanced restore resets the font to 12 pt Helvetica.
    EXPECT_EQ(box(3), (std::vector<float>{10, 768, 42.688f, 780}));
    EXPECT_EQ(result.blocks[3].font_name, "Helvetica");
    EXPECT_EQ(result.blocks[3].kind, "draw_string_transformed");
    EXPECT_EQ(result.blocks[3].index, 3u);
    EXPECT_EQ(result.blocks[3].command_index, 8u);
    EXPECT_EQ(result.untagged_text_blocks, 4u);
}

TEST(RenderTextBlocks, TagsArtifactsFormsAndFontMarkers) {
    const RenderTextBlockScan result = scan({
        canvas::Meta{"font.fallback_reason", "missing"},
        tag("P"),
        tag("Span"),
        canvas::DrawString{pt(0), pt(0), "one"},
        canvas::EndTag{},
        canvas::DrawString{pt(0), pt(0), "two"},
        canvas::BeginArtifact{},
        canvas::DrawString{pt(0), pt(0), "page 1"},
        canvas::EndMarkedContent{},
        canvas::DefineForm{"f", pt(10), pt(10), {canvas::DrawString{pt(0), pt(0), "inside"}}},
        canvas::DrawForm{pt(0), pt(0), pt(10), pt(10), "f"},
        canvas::DrawString{pt(0), pt(0), "three"},
    });
    ASSERT_EQ(result.blocks.size(), 3u);
    EXPECT_EQ(result.blocks[0].text, "one");
    EXPECT_EQ(result.blocks[0].tag_path, (std::vector<std::string>{"P", "Span"}));
    EXPECT_EQ(result.blocks[0].top_role, "Span");
    EXPECT_EQ(result.blocks[0].fallback_reason, "missing");
    EXPECT_EQ(result.blocks[1].top_role, "P");
    EXPECT_EQ(result.blocks[1].fallback_reason, std::nullopt);
    EXPECT_EQ(result.blocks[2].text, "three");
    EXPECT_EQ(result.artifact_text_blocks_excluded, 1u);
    EXPECT_EQ(result.define_form_count, 1u);
    EXPECT_EQ(result.draw_form_count, 1u);
    EXPECT_EQ(result.untagged_text_blocks, 0u);
}

TEST(RenderTextBlocks, OwnerMarkersAndScopes) {
    const RenderTextBlockScan result = scan({
        canvas::Meta{"qm.owner.tag", "p"},
        canvas::Meta{"qm.owner.role", "note"},
        canvas::Meta{"__qm_diag_scope_begin", ""},
        canvas::Meta{"qm.owner.component", " card "},
        canvas::Meta{"qm.owner.role", "   "},
        canvas::DrawString{pt(0), pt(0), "inner"},
        canvas::Meta{"__qm_diag_scope_end", ""},
        canvas::DrawString{pt(0), pt(0), "outer"},
        canvas::Meta{"__qm_diag_scope_end", ""},
        canvas::Meta{"qm.owner.classes", "a b"},
        canvas::DrawString{pt(0), pt(0), "classes only"},
    });
    ASSERT_EQ(result.blocks.size(), 3u);
    const OwnerInfo& inner = result.blocks[0].owner;
    EXPECT_EQ(inner.component, "card");
    EXPECT_EQ(inner.role, std::nullopt);
    EXPECT_EQ(inner.label(), "card");
    const OwnerInfo& outer = result.blocks[1].owner;
    EXPECT_EQ(outer.component, std::nullopt);
    EXPECT_EQ(outer.role, "note");
    EXPECT_EQ(outer.label(), "note");
    EXPECT_TRUE(outer.identifies());
    // An unmatched scope end clears the owner.
    EXPECT_FALSE(result.blocks[2].owner.identifies());
    EXPECT_EQ(result.blocks[2].owner.classes, "a b");
}

}  // namespace
}  // namespace qm::page_analysis
