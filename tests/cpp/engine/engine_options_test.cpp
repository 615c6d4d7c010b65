#include "engine/engine_options.h"

#include <gtest/gtest.h>

#include "engine_test_util.h"

namespace qm::engine {
namespace {

using assets::Asset;
using assets::AssetKind;

using test::pt_milli;

EngineOptions rich_options() {
    EngineOptions options;
    options.header = TextBand{"Times", "a", std::nullopt, "c", pt_milli(9000), {0.1f, 0.2f, 0.3f}, pt_milli(1), pt_milli(2)};
    options.watermark = resolved_watermark_text("DRAFT");
    options.page_margins = {{1, uniform_margins(pt_milli(5000))}, {2, uniform_margins(pt_milli(7000))}};
    options.paginated_context = {{"total", PaginatedContextOp{PaginatedContextOp::Kind::Sum, 2}}};
    options.bundle_assets = {Asset{"a.css", {'p'}, "https://x/a.css", true, AssetKind::Css}};
    options.document_options.output_intent = pdf::OutputIntent{{1, 2}, "Custom", std::nullopt, 3};
    options.document_options.document_title = "Title";
    return options;
}

TEST(EngineOptions, Defaults) {
    const EngineOptions options;
    EXPECT_EQ(options.page_size, (PageSize{pt_milli(595280), pt_milli(841890)}));
    EXPECT_EQ(options.page_margin, uniform_margins(pt_milli(36000)));
    EXPECT_TRUE(options.page_margins.empty());
    EXPECT_FALSE(options.page_size_given || options.page_margin_given);
    EXPECT_EQ(options.lazy_max_passes, 4u);
    EXPECT_EQ(options.lazy_budget_ms, 50.0);
    EXPECT_FALSE(options.layout_lazy);
    EXPECT_EQ(options.jit_mode, JitMode::Off);
    EXPECT_FALSE(options.engine_flag_a);
    EXPECT_TRUE(options.engine_flag_b && options.font_registry_flag);
    EXPECT_TRUE(options.document_options.document_flag_a && options.document_options.document_flag_b &&
                options.document_options.document_flag_c);

    const DocumentCssSettings css;
    EXPECT_EQ(css.media, "all");
    EXPECT_FALSE(css.required || css.href || css.source_path);
}

TEST(EngineOptions, CopiesShareNothing) {
    const EngineOptions source = rich_options();
    EngineOptions copy = source;
    EXPECT_EQ(copy, source);

    copy.document_options.document_title = "Changed";
    copy.header->text_first = "changed";
    copy.bundle_assets[0].data.push_back('x');
    copy.document_options.output_intent->icc_profile[0] = 9;
    EXPECT_NE(copy, source);
    EXPECT_EQ(source.document_options.document_title, "Title");
    EXPECT_EQ(source.header->text_first, "a");
    EXPECT_EQ(source.bundle_assets[0].data, (std::vector<std::uint8_t>{'p'}));
    EXPECT_EQ(source.document_options.output_intent->icc_profile[0], 1);

    EngineOptions other_asset = source;
    other_asset.bundle_assets[0].trusted = false;
    EXPECT_NE(other_asset, source);
}

}  // namespace
}  // namespace qm::engine
