#include "layout/meta_flowable.h"

#include <gtest/gtest.h>

#include "wrapper_test_kinds.h"

namespace qm::layout::test {
namespace {

FlowableBox meta(Script script, MetadataPairs entries) {
    return std::make_unique<MetaFlowable>(ScriptedKind::make("inner", std::move(script)), std::move(entries));
}

TEST(MetaFlowable, MinimumHeightOnlyForInFlowContentCarryingMetadata) {
    struct Case {
        const char* name;
        MetadataPairs entries;
        Pt inner_height;
        bool out_of_flow;
        Pt expected;
    };
    const MetadataPairs hint = {{"qm.reading.layout", "block"}};
    const MetadataPairs owner = {{"qm.reading.layout", "inline"}, {"qm.owner.tag", "div"}};
    const Case cases[] = {
        {"no entries", {}, Pt{}, false, Pt{}},
        {"only layout hints", hint, Pt{}, false, Pt{}},
        {"owner entry, zero height", owner, Pt{}, false, mpt(10)},
        // Negative margins that overlap what follows keep doing so.
        {"owner entry, negative height", owner, pts(-3), false, pts(-3)},
        {"owner entry, positive height", owner, mpt(1), false, mpt(1)},
        {"owner entry, out of flow", owner, Pt{}, true, Pt{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FlowableBox wrapper = meta(Script{.size = {pts(40), c.inner_height}, .out_of_flow = c.out_of_flow},
                                         c.entries);
        for (const WrapSize size : {wrapper->wrap(pts(100), pts(50)), wrapper->wrap_stretched(pts(100), pts(50)),
                                    wrapper->wrap_stretched_with_basis(pts(100), pts(80), pts(50))}) {
            EXPECT_EQ(size.width, pts(40));
            EXPECT_EQ(size.height, c.expected);
        }
    }
    EXPECT_EQ(mpt(10).raw(), 42949673);
}

TEST(MetaFlowable, DrawWritesScopeEntriesAndOwnerBox) {
    struct Case {
        const char* name;
        MetadataPairs entries;
        WrapSize inner_size;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"empty list: scope only", {}, {pts(30), pts(20)},
         {"__qm_diag_scope_begin=flowable", "inner=draw 10000,20000,100000,50000", "__qm_diag_scope_end=flowable"}},
        {"empty owner value passed over for the next one",
         {{"qm.owner.source_id", ""}, {"qm.owner.source_id", "s1"}, {"k", "v"}, {"k", "w"}},
         {pts(30), pts(20)},
         {"__qm_diag_scope_begin=flowable", "qm.owner.source_id=", "qm.owner.source_id=s1", "k=v", "k=w",
          "inner=draw 10000,20000,100000,50000", "__qm_bbox=10000,20000,30000,20000",
          "__qm_diag_scope_end=flowable"}},
        {"zero width still marked", {{"qm.owner.source_id", "s"}}, {Pt{}, pts(5)},
         {"__qm_diag_scope_begin=flowable", "qm.owner.source_id=s", "inner=draw 10000,20000,100000,50000",
          "__qm_bbox=10000,20000,0,5000", "__qm_diag_scope_end=flowable"}},
        {"negative width not marked", {{"qm.owner.source_id", "s"}}, {pts(-1), pts(5)},
         {"__qm_diag_scope_begin=flowable", "qm.owner.source_id=s", "inner=draw 10000,20000,100000,50000",
          "__qm_diag_scope_end=flowable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas = page_canvas();
        meta(Script{.size = c.inner_size}, c.entries)->draw(canvas, pts(10), pts(20), pts(100), pts(50));
        EXPECT_EQ(recorded(canvas), c.expected);
    }
}

TEST(MetaFlowable, EveryDrawVariantMarksTheBoxItsPairedSizeGives) {
    const MetadataPairs owned = {{"qm.owner.source_id", "s"}};
    const auto box_of = [&](auto paint) {
        Canvas canvas = page_canvas();
        paint(*meta(Script{.size = {pts(30), pts(20)}}, owned), canvas);
        std::vector<std::string> lines = recorded(canvas);
        return std::vector<std::string>(lines.begin() + 2, lines.end() - 1);
    };
    const Pt x = pts(1), y = pts(2), w = pts(100), h = pts(50);
    EXPECT_EQ(box_of([&](const Flowable& f, Canvas& c) { f.draw_stretched_height(c, x, y, w, h); }),
              (std::vector<std::string>{"inner=draw_stretched_height 1000,2000,100000,50000",
                                        "__qm_bbox=1000,2000,30000,20000"}));
    EXPECT_EQ(box_of([&](const Flowable& f, Canvas& c) { f.draw_stretched(c, x, y, w, h, true); }),
              (std::vector<std::string>{"inner=draw_stretched(stretch) 1000,2000,100000,50000",
                                        "__qm_bbox=1000,2000,30000,20000"}));
    EXPECT_EQ(box_of([&](const Flowable& f, Canvas& c) { f.draw_stretched_with_basis(c, x, y, w, pts(70), h, false); }),
              (std::vector<std::string>{"inner=draw_stretched_with_basis base=70000 1000,2000,100000,50000",
                                        "__qm_bbox=1000,2000,30000,20000"}));
    // A fixed height is marked with the height given, whatever the content measures.
    EXPECT_EQ(box_of([&](const Flowable& f, Canvas& c) { f.draw_fixed_height(c, x, y, w, h); }),
              (std::vector<std::string>{"inner=draw_fixed_height 1000,2000,100000,50000",
                                        "__qm_bbox=1000,2000,30000,50000"}));
    // The leader draw marks the given box without asking a size.
    EXPECT_EQ(box_of([&](const Flowable& f, Canvas& c) { f.draw_leader(c, x, y, w, h, pts(9)); }),
              (std::vector<std::string>{"inner=draw_leader origin=9000 1000,2000,100000,50000",
                                        "__qm_bbox=1000,2000,100000,50000"}));
}

TEST(MetaFlowable, PartsAndCopiesKeepTheEntriesAndNamedStringsStayWithTheFirstPart) {
    const MetadataPairs entries = {
        {"qm.owner.tag", "p"}, {"__qm_named_string:title", "One"}, {"qm.reading.layout", "block"}};
    const MetadataPairs later_entries = {{"qm.owner.tag", "p"}, {"qm.reading.layout", "block"}};
    const auto log = std::make_shared<CallLog>();
    MetaFlowable wrapper(ScriptedKind::make("inner", Script{.cuts_from = pts(30)}, log), entries);
    const auto entries_of = [](const FlowableBox& part) { return dynamic_cast<const MetaFlowable&>(*part).entries(); };

    EXPECT_FALSE(wrapper.split(pts(100), pts(10)).has_value());
    SplitResult cut = wrapper.split(pts(100), pts(40));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(entries_of(cut->first), entries);
    EXPECT_EQ(entries_of(cut->rest), later_entries);
    EXPECT_EQ(scripted_label(&dynamic_cast<const MetaFlowable&>(*cut->first).inner()), "inner first");
    EXPECT_EQ(scripted_label(&dynamic_cast<const MetaFlowable&>(*cut->rest).inner()), "inner rest");

    const FragmentSplit fragment = wrapper.split_grid_row_fragment(pts(100), pts(40));
    EXPECT_EQ(fragment.state, FragmentState::Cut);
    EXPECT_EQ(entries_of(fragment.first), entries);
    EXPECT_EQ(entries_of(fragment.rest), later_entries);
    EXPECT_EQ(wrapper.split_grid_row_fragment(pts(100), pts(1)).state, FragmentState::NoCut);

    // A negative extent reaches the content as 0.
    const FlowableBox extended = wrapper.with_extent(pts(-5));
    EXPECT_EQ(scripted_label(&dynamic_cast<const MetaFlowable&>(*extended).inner()), "inner extent=0");
    const FlowableBox variant = wrapper.variant_copy_a();
    EXPECT_EQ(scripted_label(&dynamic_cast<const MetaFlowable&>(*variant).inner()), "inner variant_a");
    EXPECT_EQ(dynamic_cast<const MetaFlowable&>(*wrapper.clone_box()).entries(), entries);
    EXPECT_EQ(wrapper.type_name(), "quillmark::flowable::MetaFlowable");
}

TEST(MetaFlowable, MetadataMergesOwnEntriesIntoTheInnerList) {
    const FlowableBox wrapper =
        meta(Script{.metadata = {{"a", "1"}, {"b", "2"}, {"a", "3"}}}, {{"a", "x"}, {"c", "y"}, {"c", "z"}});
    // The first "a" takes the outer value in place; a repeated own key ends as one entry with
    // the last value at the position of the first.
    EXPECT_EQ(wrapper->metadata(), (MetadataPairs{{"a", "x"}, {"b", "2"}, {"a", "3"}, {"c", "z"}}));
}

TEST(MetaFlowable, ForwardsQuestionsUnchanged) {
    const Script script{.natural_width = pts(12), .last_baseline = pts(9), .out_of_flow = true, .footnote_count = 2};
    const FlowableBox wrapper = meta(script, {{"k", "v"}});
    EXPECT_EQ(wrapper->natural_width(), pts(12));
    EXPECT_EQ(wrapper->last_baseline(pts(50)), pts(9));
    EXPECT_TRUE(wrapper->is_out_of_flow());
    EXPECT_EQ(wrapper->footnotes().size(), 2u);
}

}  // namespace
}  // namespace qm::layout::test
