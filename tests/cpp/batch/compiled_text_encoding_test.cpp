#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../pdf/pdf_test_support.h"
#include "batch/compiled_text_encoding.h"
#include "batch/text_constraints.h"
#include "batch/text_slots.h"
#include "fonts/glyph_query.h"
#include "fonts/text_width.h"
#include "pdf/compiled_flow.h"
#include "pdf/shaped_text.h"
#include "text/shaper.h"
#include "text/text_constraint.h"

namespace qm::batch {
namespace {

using canvas::pt_from_milli;

// One glyph per character at DejaVu's ASCII glyph ids, 600 units wide, with the pair
// adjustments a kerning table gives: "11" and "7." tighter, "1%" wider.
std::optional<fonts::ShapedRun> pair_kerning_shaper(const fonts::FaceTables&, std::string_view text) {
    fonts::ShapedRun run;
    run.units_per_em = 2048;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::int32_t advance = 600;
        const std::string_view pair = text.substr(i, 2);
        if (pair == "11") advance -= 100;
        if (pair == "7.") advance -= 80;
        if (pair == "1%") advance += 30;
        run.glyphs.push_back({static_cast<std::uint32_t>(i), advance, 0, 0, 0,
                              static_cast<std::uint16_t>(static_cast<unsigned char>(text[i]) - 29)});
    }
    return run;
}

// As above, but "1" kerns before "1" only when a "2" came before it: no pair table holds that.
std::optional<fonts::ShapedRun> contextual_shaper(const fonts::FaceTables&, std::string_view text) {
    fonts::ShapedRun run;
    run.units_per_em = 2048;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool kerned = i > 0 && text.substr(i - 1, 3) == "211";
        run.glyphs.push_back({static_cast<std::uint32_t>(i), kerned ? 500 : 600, 0, 0, 0,
                              static_cast<std::uint16_t>(static_cast<unsigned char>(text[i]) - 29)});
    }
    return run;
}

std::shared_ptr<fonts::FontRegistry> registry_shaping_with(fonts::ShapeTextRunFn shaper) {
    auto registry = pdf::test::dejavu_registry();
    if (registry) registry->shape_text_run = shaper;
    return registry;
}

// A patch of the text as a compiled program holds it.
TextPatch patch_of(const fonts::FontRegistry& registry, std::string text) {
    TextPatch patch;
    patch.text = std::move(text);
    patch.font_name = "DejaVu Sans";
    patch.face_index = fonts::font_registry_face_index(registry, patch.font_name);
    patch.font_size = pt_from_milli(10000);
    patch.encoded = shaped_show(registry, patch, patch.text);
    return patch;
}

void expect_same_show(const std::optional<pdf::EncodedShow>& table, const std::optional<pdf::EncodedShow>& shaped,
                      const std::string& why) {
    ASSERT_TRUE(table) << why;
    ASSERT_TRUE(shaped) << why;
    EXPECT_EQ(*table->show, *shaped->show) << why;
    // Readers keep each glyph's first text, whatever the order of the list.
    pdf::GlyphTextList first_texts = *table->glyph_texts;
    pdf::sort_glyph_texts(first_texts);
    EXPECT_EQ(first_texts, *shaped->glyph_texts) << why;
}

TEST(CompiledTextEncoding, TabledRunsWriteWhatShapingWrites) {
    struct Case {
        std::string prototype;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {"1234", {"987654", "1", "-1,234.50", "$ 3.14", "10:30", "50%", "1/2", "1111"}},
        {"Total 1234", {"Total 99", "Total 0.00", "Total ", "Total +7", "Total 11"}},
        {"No. 1234, paid", {"No. 5, paid", "No. 123456789, paid", "No. , paid", "No. 1234 , paid"}},
        {"2 Harbour Street", {"17 Harbour Street", "9 Harbour Street", "100 Harbour Street"}},
        {"Page 12/34", {"Page 3/4", "Page 100/200", "Page 12/345"}},
    };
    for (const fonts::ShapeTextRunFn shaper : {&text::shape_text_run, &pair_kerning_shaper}) {
        const auto registry = registry_shaping_with(shaper);
        if (!registry) GTEST_SKIP() << "DejaVu Sans is not installed";
        CompiledTextCaches caches;
        for (const Case& c : cases) {
            const TextPatch patch = patch_of(*registry, c.prototype);
            const auto plan = plan_table_encoding(*registry, caches, patch);
            ASSERT_TRUE(plan) << c.prototype;
            for (const std::string& text : c.texts)
                expect_same_show(encode_with_table(*plan, text), shaped_show(*registry, patch, text), text);
        }
    }
}

TEST(CompiledTextEncoding, PairKerningReachesTheShow) {
    const auto registry = registry_shaping_with(&pair_kerning_shaper);
    if (!registry) GTEST_SKIP() << "DejaVu Sans is not installed";
    CompiledTextCaches caches;
    const auto plan = plan_table_encoding(*registry, caches, patch_of(*registry, "Total 1234"));
    ASSERT_TRUE(plan);
    // Kerned before "1" the "1" advances 500 units, before "%" 630.
    const auto width = [&](std::uint16_t glyph) {
        return std::int64_t{fonts::font_glyph_advance(*registry, "DejaVu Sans", glyph)->advance};
    };
    const std::string kerned = pdf::tj_glyph_item(0x14, width(0x14) - 500, 2048) + " " +
                               pdf::tj_glyph_item(0x14, width(0x14) - 630, 2048) + " " +
                               pdf::tj_glyph_item(0x08, width(0x08) - 600, 2048) + "] TJ\n";
    const auto show = encode_with_table(*plan, "Total 11%");
    ASSERT_TRUE(show);
    EXPECT_TRUE(show->show->ends_with(kerned)) << *show->show;
}

TEST(CompiledTextEncoding, TextsTheTableCannotWriteAreLeftToShaping) {
    const auto registry = registry_shaping_with(&text::shape_text_run);
    if (!registry) GTEST_SKIP() << "DejaVu Sans is not installed";
    CompiledTextCaches caches;
    const auto plan = plan_table_encoding(*registry, caches, patch_of(*registry, "1234 of 5678 Street"));
    ASSERT_TRUE(plan);
    for (const std::string_view text : {"12a4 of 5678 Street", "\xE2\x82\xAC" "5 of 5678 Street",
                                        "1\xC2\xA0" "000 of 5678 Street", "(5) of 5678 Street", "1 of 2 Street",
                                        "1234 of 5678 Road", "1234of 5678 Street"})
        EXPECT_FALSE(encode_with_table(*plan, text)) << text;
}

TEST(CompiledTextEncoding, PrototypesTheTableCannotRebuildHaveNoPlan) {
    const auto registry = registry_shaping_with(&text::shape_text_run);
    const auto contextual = registry_shaping_with(&contextual_shaper);
    if (!registry || !contextual) GTEST_SKIP() << "DejaVu Sans is not installed";
    struct Case {
        const fonts::FontRegistry& registry;
        std::string prototype;
        const char* why;
    };
    const std::vector<Case> cases = {
        {*registry, "1\xE2\x81\x84" "2 1234", "a fraction slash"},
        {*registry, "\xD7\xA9\xD7\x9C 12", "right to left"},
        {*contextual, "1234", "the face kerns in context, not by pairs"},
    };
    for (const Case& c : cases) {
        CompiledTextCaches caches;
        EXPECT_FALSE(plan_table_encoding(c.registry, caches, patch_of(c.registry, c.prototype))) << c.why;
    }
}

// A record drawn from a compiled program takes the table's show where its values are tabled and
// the shaped show where they are not; either way the one a shaping of the whole text gives.
TEST(CompiledTextEncoding, ProgramRecordsCarryTheShapedShow) {
    const auto registry = registry_shaping_with(&text::shape_text_run);
    if (!registry) GTEST_SKIP() << "DejaVu Sans is not installed";
    canvas::Document document;
    document.page_size = {pt_from_milli(200000), pt_from_milli(100000)};
    canvas::Page page;
    page.commands.push_back(canvas::SetFontName{"DejaVu Sans"});
    page.commands.push_back(canvas::SetFontSize{pt_from_milli(10000)});
    // A left-aligned line with room to grow.
    const canvas::Pt width = fonts::measure_text_width(*registry, "DejaVu Sans", pt_from_milli(10000), "Total 1234");
    const std::string line_width = std::to_string(canvas::pt_to_milli(width));
    page.commands.push_back(canvas::Meta{std::string(text::kTextConstraintKey),
                                         "10000:150000:0:150000:" + line_width + ":0:0:0:l"});
    page.commands.push_back(canvas::DrawString{pt_from_milli(10000), pt_from_milli(50000), "Total 1234"});
    document.pages.push_back(std::move(page));
    CompiledTextCaches caches;
    const auto program = compile_text_constraints(std::make_shared<const canvas::Document>(std::move(document)),
                                                  {std::make_shared<const std::string>("1234")}, *registry, true,
                                                  caches);
    ASSERT_EQ(program.patches.size(), 1u);
    ASSERT_TRUE(program.patches[0].table_encoding);
    for (const std::string value : {"56.78", "5x", "1111", "7"}) {
        const auto pages = compile_text_slots(program, {std::make_shared<const std::string>(value)}, *registry);
        ASSERT_TRUE(pages) << value;
        const pdf::CompiledTextOverride& entry = pages->at(0).at(0);
        EXPECT_EQ(*entry.text, "Total " + value);
        expect_same_show(entry.encoded_show, shaped_show(*registry, program.patches[0], *entry.text), value);
    }
}

}  // namespace
}  // namespace qm::batch
