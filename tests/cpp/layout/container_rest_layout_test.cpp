// Paginating a long container: its remainders share its children and the flow of its layout,
// so that every child is laid out a bounded number of times over the whole pagination, and
// every answer of a remainder is the one a fresh container with the same children gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>

#include "canvas/canvas.h"
#include "container_test_kinds.h"
#include "layout/container_flowable.h"
#include "layout/container_layout.h"

namespace qm::layout {
namespace {

using namespace test;
using B = BreakValue;

const Pt kWidth = pt(300);
const Pt kHeight = pt(200);

// Counters shared by every block of a story.
struct Counters {
    std::shared_ptr<int> wraps = std::make_shared<int>(0);
    std::shared_ptr<int> hints = std::make_shared<int>(0);
    std::shared_ptr<int> notes = std::make_shared<int>(0);
    std::shared_ptr<int> placements = std::make_shared<int>(0);
};

FlowableBox counted(std::string label, BlockKind::Settings settings, const Counters& counters) {
    auto made = std::make_unique<BlockKind>(std::move(label), std::move(settings));
    made->wraps = counters.wraps;
    made->hint_calls = counters.hints;
    made->footnote_calls = counters.notes;
    made->placement_calls = counters.placements;
    return made;
}

// A block of varied height and margins; the i-th of a story.
BlockKind::Settings varied(int i) {
    BlockKind::Settings settings;
    settings.height = pt(12 + (i * 13) % 41);
    settings.margins = VerticalMargins{pt((i % 4) * 5), pt((i % 3) * 7)};
    return settings;
}

FlowableBox boxed(ContainerFlowable c) { return std::make_unique<ContainerFlowable>(std::move(c)); }

// A box that holds its floats: a flow of floats alone is as tall as they are.
FlowableBox holding_floats(ContainerFlowable c) {
    c.record_mut().establishes_formatting_context = true;
    return boxed(std::move(c));
}

std::string milli(Pt value) { return std::to_string(canvas::pt_to_milli(value)); }

std::string layout_text(const ContainerLayout& layout) {
    std::ostringstream out;
    out << "content " << milli(layout.content_height) << " used " << milli(layout.used_height) << " box "
        << milli(layout.border_box_height) << " wrap " << milli(layout.wrap_size.width) << "x"
        << milli(layout.wrap_size.height) << " margins " << milli(layout.margin.top) << "/"
        << milli(layout.margin.bottom) << " children";
    for (std::size_t i = 0; i < layout.child_sizes.size(); ++i) {
        const std::optional<WrapSize> size = layout.child_sizes[i];
        out << " " << (size ? milli(size->height) : "-") << "@" << milli(layout.child_offsets[i]);
    }
    return out.str();
}

std::string wrap_text(WrapSize size) { return milli(size.width) + "x" + milli(size.height); }

// The same container with its children in a list of their own: nothing it could share with the
// container it was cut from.
FlowableBox fresh_copy(FlowableBox flowable) {
    const auto* c = dynamic_cast<const ContainerFlowable*>(flowable.get());
    if (c == nullptr) return flowable;
    return boxed(c->with_children(std::vector<SharedFlowable>(c->children.begin(), c->children.end())));
}

// What one page of a pagination saw and drew.
struct PageRecord {
    std::string story_wrap;
    std::string story_layout;
    std::string unbounded_wrap;
    std::string first_wrap;
    std::vector<std::pair<std::string, std::string>> drawn;

    bool operator==(const PageRecord&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PageRecord& page) {
    out << "wrap " << page.story_wrap << " unbounded " << page.unbounded_wrap << " first " << page.first_wrap
        << "\n  layout " << page.story_layout << "\n  drawn";
    for (const auto& [key, value] : page.drawn) out << " " << key << "=" << value;
    return out;
}

// The page widths a pagination alternates between: facing pages may have content widths of
// their own.
struct PageWidths {
    const char* name;
    Pt even;
    Pt odd;
};
const PageWidths kPageWidths[] = {{"equal pages", kWidth, kWidth}, {"facing pages", kWidth, pt(260)}};

// Pagination's loop over a story: whole when it fits, else its first fragment and the rest on
// the next page. With `fresh_rests`, every rest is replaced by its fresh copy before it is asked
// anything; with `inspect`, each page also records the whole layout of what is left and its
// height without a bound.
std::vector<PageRecord> paginate(FlowableBox story, bool fresh_rests, bool inspect = true,
                                 const PageWidths& widths = kPageWidths[0]) {
    std::vector<PageRecord> pages;
    while (story && pages.size() < 5'000) {
        const Pt width = pages.size() % 2 == 0 ? widths.even : widths.odd;
        PageRecord page;
        page.story_wrap = wrap_text(story->wrap(width, kHeight));
        if (const auto* c = dynamic_cast<const ContainerFlowable*>(story.get()); c != nullptr && inspect) {
            page.story_layout = layout_text(*container_layout_entry(*c, width, kHeight));
        }
        FlowableBox placed;
        if (story->wrap(width, kHeight).height <= kHeight) {
            placed = std::move(story);
        } else if (SplitResult cut = story->split(width, kHeight)) {
            placed = std::move(cut->first);
            story = fresh_rests ? fresh_copy(std::move(cut->rest)) : std::move(cut->rest);
            // Asked after the split, so that the next page's wrap is not a cache hit of this one.
            if (inspect) page.unbounded_wrap = wrap_text(story->wrap(width, canvas::kPtUnbounded));
        } else {
            placed = std::move(story);
        }
        const WrapSize size = placed->wrap(width, kHeight);
        page.first_wrap = wrap_text(size);
        Canvas canvas = canvas::canvas_new(width, kHeight);
        placed->draw(canvas, Pt{}, Pt{}, size.width, size.height);
        canvas::canvas_show_page(canvas);
        canvas::Document document = canvas::canvas_finish(std::move(canvas));
        for (const canvas::Page& drawn : document.pages) page.drawn = metas(drawn.commands);
        pages.push_back(std::move(page));
    }
    return pages;
}

// Floats of several widths and heights, on either side, some wider than the line, taller than
// the blocks between them: every cut and every block stands beside one.
void floats_beside_the_flow(int i, BlockKind::Settings& s) {
    if (i % 3 != 0) return;
    s.float_side = (i / 3) % 2 == 0 ? FloatPlacementSide::Left : FloatPlacementSide::Right;
    s.width = pt(i % 17 == 0 ? 400 : 40 + (i % 5) * 10);
    s.height = pt(60 + (i * 7) % 50);
}

// Floats alone, of several widths and heights, on either side, some clearing one: the cursor
// never moves, and every page starts beside the floats of the one before.
void floats_alone(int i, BlockKind::Settings& s) {
    s.float_side = i % 5 == 2 ? FloatPlacementSide::Right : FloatPlacementSide::Left;
    s.width = pt(i % 23 == 0 ? 400 : 40 + (i % 3) * 25);
    s.height = pt(i % 4 == 0 ? 20 : 20 + (i * 7) % 45);
    if (i % 19 == 9) s.clear = i % 2 == 0 ? ClearSide::Left : ClearSide::Both;
}

// Rows of floats of one size, as text floated in equal boxes makes them: two to a row on either
// page width, so that every page starts a row as the walk of an earlier page did.
void even_floats_alone(int, BlockKind::Settings& s) {
    s.float_side = FloatPlacementSide::Left;
    s.width = pt(130);
    s.height = pt(30);
}

TEST(ContainerRestLayout, RemaindersAnswerAsFreshContainers) {
    struct Case {
        const char* name;
        std::function<FlowableBox(const Counters&)> story;
        // The remainders take their children's places from the layout of the container they
        // were cut from, and so wrap fewer children than fresh containers do.
        bool reuses = true;
    };
    const auto blocks = [](const Counters& counters, int count, const std::function<void(int, BlockKind::Settings&)>& edit) {
        std::vector<FlowableBox> children;
        for (int i = 0; i < count; ++i) {
            BlockKind::Settings settings = varied(i);
            edit(i, settings);
            children.push_back(counted("b" + std::to_string(i), settings, counters));
        }
        return children;
    };
    const auto plain = [](int, BlockKind::Settings&) {};
    const Case cases[] = {
        {"sibling margins collapse at the cut", [&](const Counters& n) { return boxed(container(blocks(n, 40, plain))); }},
        {"a decorated box sliced across pages",
         [&](const Counters& n) {
             ContainerFlowable c = container(blocks(n, 40, plain));
             c.record_mut().margin = edges(10, 0, 6, 0);
             c.record_mut().border_widths = edges(2, 0, 3, 0);
             c.record_mut().padding = edges(8, 0, 4, 0);
             return boxed(std::move(c));
         }},
        {"a cloned decoration on every fragment",
         [&](const Counters& n) {
             ContainerFlowable c = container(blocks(n, 40, plain));
             c.record_mut().border_widths = edges(2, 0, 3, 0);
             c.record_mut().padding = edges(8, 0, 4, 0);
             c.record_mut().fragmented_flow_off = true;
             return boxed(std::move(c));
         }},
        {"orphans and widows cut a carried child in two",
         [&](const Counters& n) {
             std::vector<FlowableBox> children;
             for (int i = 0; i < 30; ++i) {
                 if (i % 3 == 1) {
                     BreakHints hints;
                     hints.orphans = 2 + static_cast<std::uint32_t>(i % 2);
                     hints.widows = 3 - static_cast<std::uint32_t>(i % 2);
                     children.push_back(std::make_unique<LinesKind>("l" + std::to_string(i), 0, 4 + i % 9, pt(12), hints));
                 } else {
                     children.push_back(counted("b" + std::to_string(i), varied(i), n));
                 }
             }
             return boxed(container(std::move(children)));
         }},
        {"forced breaks and named pages",
         [&](const Counters& n) {
             return boxed(container(blocks(n, 40, [](int i, BlockKind::Settings& s) {
                 if (i % 7 == 3) s.hints.break_before = B::Page;
                 if (i % 11 == 5) s.hints.break_after = B::Right;
                 s.hints.page_name = i < 20 ? std::nullopt : std::optional<std::uint64_t>(i < 30 ? 1 : 2);
             })));
         }},
        {"break-after avoid ties neighbours",
         [&](const Counters& n) {
             return boxed(container(blocks(n, 40, [](int i, BlockKind::Settings& s) {
                 if (i % 4 == 2) s.hints.break_after = B::Avoid;
             })));
         }},
        {"the last child's margin collapses through the bottom",
         [&](const Counters& n) {
             return boxed(container(blocks(n, 40, [](int i, BlockKind::Settings& s) {
                 if (i == 39) s.margins = VerticalMargins{pt(4), pt(25)};
             })));
         }},
        {"a min-height keeps the last margin in the box, and its remainders let it through",
         [&](const Counters& n) {
             ContainerFlowable c = container(blocks(n, 40, [](int i, BlockKind::Settings& s) {
                 if (i == 39) s.margins = VerticalMargins{pt(4), pt(25)};
             }));
             c.record_mut().min_height = abs_len(60);
             return boxed(std::move(c));
         }},
        {"a float before the cut, clearance after it",
         [&](const Counters& n) {
             return boxed(container(blocks(n, 40, [](int i, BlockKind::Settings& s) {
                 if (i == 1) {
                     s.float_side = FloatPlacementSide::Left;
                     s.height = pt(900);
                 }
                 if (i == 14 || i == 26) s.clear = ClearSide::Both;
             })));
         }},
        {"floats and clearance on later pages",
         [&](const Counters& n) {
             return boxed(container(blocks(n, 40, [](int i, BlockKind::Settings& s) {
                 if (i == 15 || i == 27) s.float_side = i == 15 ? FloatPlacementSide::Right : FloatPlacementSide::Left;
                 if (i == 15) s.height = pt(90);
                 if (i == 16 || i == 30) s.clear = i == 16 ? ClearSide::Right : ClearSide::Left;
             })));
         }},
        {"floats beside every cut",
         [&](const Counters& n) { return boxed(container(blocks(n, 60, floats_beside_the_flow))); }},
        {"floats beside every cut, and clearance",
         [&](const Counters& n) {
             return boxed(container(blocks(n, 60, [](int i, BlockKind::Settings& s) {
                 floats_beside_the_flow(i, s);
                 if (i % 13 == 5) s.clear = i % 2 == 0 ? ClearSide::Left : ClearSide::Both;
             })));
         }},
        {"floats alone", [&](const Counters& n) { return holding_floats(container(blocks(n, 120, floats_alone))); }},
        {"rows of floats alone",
         [&](const Counters& n) { return holding_floats(container(blocks(n, 120, even_floats_alone))); }},
        {"floats alone after a block",
         [&](const Counters& n) {
             return holding_floats(container(blocks(n, 120, [](int i, BlockKind::Settings& s) {
                 if (i > 0) floats_alone(i, s);
             })));
         }},
        {"floats alone, then blocks beside them",
         [&](const Counters& n) {
             return holding_floats(container(blocks(n, 120, [](int i, BlockKind::Settings& s) {
                 if (i < 90) floats_alone(i, s);
             })));
         }},
        {"out-of-flow children among the flow",
         [&](const Counters& n) {
             return boxed(container(blocks(n, 40, [](int i, BlockKind::Settings& s) {
                 if (i == 2 || i == 9) s.out_of_flow = true;
                 if (i == 12) s.out_of_flow = s.bottom_anchored = true;
                 if (i == 5) s.out_of_flow = s.fixed_position = true;
             })));
         }},
        {"nested containers cut inside",
         [&](const Counters& n) {
             std::vector<FlowableBox> sections;
             for (int s = 0; s < 8; ++s) {
                 std::vector<FlowableBox> children;
                 for (int i = 0; i < 6; ++i) children.push_back(counted("s" + std::to_string(s) + "b" + std::to_string(i), varied(s + i), n));
                 ContainerFlowable section = container(std::move(children));
                 section.record_mut().margin = edges(6, 0, 9, 0);
                 sections.push_back(boxed(std::move(section)));
             }
             return boxed(container(std::move(sections)));
         },
         // The sections answer from their own caches either way.
         false},
        {"footnotes",
         [&](const Counters& n) {
             return boxed(container(blocks(n, 40, [](int i, BlockKind::Settings& s) {
                 if (i % 9 == 4) s.footnote_heights = {pt(10 + i % 3)};
             })));
         }},
        {"a definite height",
         [&](const Counters& n) {
             ContainerFlowable c = container(blocks(n, 40, plain));
             c.record_mut().height = abs_len(900);
             return boxed(std::move(c));
         },
         false},
        {"a percentage height pins the children",
         [&](const Counters& n) {
             ContainerFlowable c = container(blocks(n, 40, plain));
             c.record_mut().height = pct(1.5F);
             return boxed(std::move(c));
         },
         // Its children are offered a height that follows the frame's, and the inspection's
         // unbounded wraps lay them out afresh.
         false},
        {"a child too tall for exact shifting",
         [&](const Counters& n) {
             return boxed(container(blocks(n, 40, [](int i, BlockKind::Settings& s) {
                 if (i == 30) s.height = pt(300'000'000);
             })));
         },
         false},
    };
    for (const PageWidths& widths : kPageWidths) {
        for (const Case& test_case : cases) {
            const Counters fast_counters;
            const Counters fresh_counters;
            const std::vector<PageRecord> fast = paginate(test_case.story(fast_counters), false, true, widths);
            const std::vector<PageRecord> fresh = paginate(test_case.story(fresh_counters), true, true, widths);
            ASSERT_GT(fresh.size(), 2u) << test_case.name << ", " << widths.name;
            ASSERT_EQ(fast.size(), fresh.size()) << test_case.name << ", " << widths.name;
            for (std::size_t page = 0; page < fast.size(); ++page) {
                EXPECT_EQ(fast[page], fresh[page]) << test_case.name << ", " << widths.name << ", page " << page + 1;
            }
            if (test_case.reuses) {
                EXPECT_LT(*fast_counters.wraps + *fast_counters.placements,
                          *fresh_counters.wraps + *fresh_counters.placements)
                    << test_case.name << ", " << widths.name;
            }
        }
    }
}

// A long container of varied children, each edited by its index.
struct LongContainerCase {
    const char* name;
    std::function<void(int, BlockKind::Settings&)> edit;
    // The long container sits in a body of its own.
    bool nested;
    CssLength height = CssLength();
    // Each child stands in a section of its own.
    bool sectioned = false;
    bool holds_floats = false;
};

void no_edit(int, BlockKind::Settings&) {}

void floats_and_clearance(int i, BlockKind::Settings& s) {
    if (i % 50 == 7) s.float_side = FloatPlacementSide::Left;
    if (i % 50 == 9) s.clear = ClearSide::Left;
}

void forced_breaks_and_footnotes(int i, BlockKind::Settings& s) {
    if (i % 40 == 0) s.hints.break_before = B::Page;
    if (i % 30 == 0) s.footnote_heights = {pt(8)};
}

TEST(ContainerRestLayout, PaginationWrapsEachChildABoundedNumberOfTimes) {
    constexpr int kChildren = 2'000;
    const LongContainerCase cases[] = {
        {"one long container", no_edit, false},
        {"inside a body", no_edit, true},
        {"with floats, clearance and out-of-flow children",
         [](int i, BlockKind::Settings& s) {
             floats_and_clearance(i, s);
             if (i % 97 == 11) s.out_of_flow = true;
         },
         false},
        {"with floats beside every child", floats_beside_the_flow, false},
        {"of floats alone", floats_alone, false, CssLength(), false, true},
        {"of rows of floats alone", even_floats_alone, false, CssLength(), false, true},
        {"of a percentage height", no_edit, false, pct(1.5F)},
        {"with forced breaks and footnotes", forced_breaks_and_footnotes, true},
        {"each in a section", no_edit, true, CssLength(), true},
    };
    for (const PageWidths& widths : kPageWidths) {
        for (const LongContainerCase& test_case : cases) {
            const Counters counters;
            // A child with footnotes is asked for them on every page that cuts the container it is
            // in, since they are part of that container's answer: those children are not counted.
            const Counters footnote_holders;
            std::vector<FlowableBox> children;
            for (int i = 0; i < kChildren; ++i) {
                BlockKind::Settings settings = varied(i);
                test_case.edit(i, settings);
                const bool holder = !settings.footnote_heights.empty();
                FlowableBox child = counted("b" + std::to_string(i), settings, holder ? footnote_holders : counters);
                children.push_back(test_case.sectioned ? boxed(container(boxes(std::move(child)))) : std::move(child));
            }
            ContainerFlowable long_one = container(std::move(children));
            long_one.record_mut().height = test_case.height;
            long_one.record_mut().establishes_formatting_context = test_case.holds_floats;
            FlowableBox story = boxed(std::move(long_one));
            if (test_case.nested) story = boxed(container(boxes(std::move(story))));

            const std::vector<PageRecord> pages = paginate(std::move(story), false, false, widths);
            std::size_t drawn = 0;
            for (const PageRecord& page : pages) drawn += page.drawn.size();
            ASSERT_EQ(drawn, static_cast<std::size_t>(kChildren)) << test_case.name << ", " << widths.name;
            const int bound = 6 * (kChildren + static_cast<int>(pages.size()));
            EXPECT_LE(*counters.wraps, bound) << test_case.name << ", " << widths.name << ", " << pages.size() << " pages";
            EXPECT_LE(*counters.hints, bound) << test_case.name << ", " << widths.name;
            EXPECT_LE(*counters.notes, bound) << test_case.name << ", " << widths.name;
            EXPECT_LE(*counters.placements, bound) << test_case.name << ", " << widths.name;
        }
    }
}

// A story is measured whole before its first page is cut. The sections of a long one let go of
// what they laid out then, to be laid out again when their page comes; those of a short one keep
// it, and so do those of a long one laid out where its children are laid out again and again (in
// columns). Laid out again, they answer as they did.
TEST(ContainerRestLayout, SectionsOfALongStoryLetGoOfTheirLayoutsOnceMeasured) {
    struct Case {
        std::size_t sections;
        bool in_columns;
        bool kept;
    };
    const Case cases[] = {
        {40, false, true}, {256, false, true}, {257, false, false}, {1'000, false, false}, {1'000, true, true},
    };
    const std::int64_t unbounded_milli = canvas::pt_to_milli(canvas::kPtUnbounded);
    for (const Case& test_case : cases) {
        std::optional<ChildLayoutsKept> filling_columns;
        if (test_case.in_columns) filling_columns.emplace();
        std::vector<FlowableBox> sections;
        for (std::size_t s = 0; s < test_case.sections; ++s) {
            ContainerFlowable section = container(boxes(block("s" + std::to_string(s), 10.0 + s % 7)));
            section.record_mut().margin = edges(static_cast<double>(s % 3), 0, 4, 0);
            sections.push_back(boxed(std::move(section)));
        }
        const ContainerFlowable story = container(std::move(sections));
        const WrapSize whole = story.wrap(kWidth, kHeight);
        std::size_t kept = 0;
        for (const SharedFlowable& child : story.children) {
            const auto& section = dynamic_cast<const ContainerFlowable&>(*child);
            std::lock_guard<std::mutex> guard(section.layout_cache->lock);
            if (section.layout_cache->entries.find(canvas::pt_to_milli(kWidth), unbounded_milli)) ++kept;
        }
        EXPECT_EQ(kept, test_case.kept ? test_case.sections : 0u) << test_case.sections << " sections";
        const ContainerFlowable same = story.with_children(story.children);
        EXPECT_EQ(layout_text(*container_layout_entry(same, kWidth, kHeight)),
                  layout_text(*container_layout_entry(story, kWidth, kHeight)))
            << test_case.sections << " sections";
        EXPECT_EQ(wrap_text(same.wrap(kWidth, kHeight)), wrap_text(whole)) << test_case.sections << " sections";
    }
}

TEST(ContainerRestLayout, PlacedChildrenAreFreedAndEveryChildIsDrawnOnceInOrder) {
    constexpr int kChildren = 600;
    const LongContainerCase cases[] = {
        {"one long container", no_edit, false},
        {"inside a body", no_edit, true},
        {"with floats and clearance", floats_and_clearance, false},
        {"with forced breaks and footnotes", forced_breaks_and_footnotes, true},
    };
    for (const PageWidths& widths : kPageWidths) {
        for (const LongContainerCase& test_case : cases) {
            // A child's counter is shared by all its copies: it expires when the last one dies.
            std::vector<std::weak_ptr<int>> alive;
            std::set<std::size_t> floats;
            std::vector<FlowableBox> children;
            for (int i = 0; i < kChildren; ++i) {
                BlockKind::Settings settings = varied(i);
                test_case.edit(i, settings);
                if (settings.float_side != FloatPlacementSide::None) floats.insert(i);
                auto child = std::make_unique<BlockKind>("b" + std::to_string(i), settings);
                alive.push_back(child->wraps);
                children.push_back(std::move(child));
            }
            FlowableBox story = boxed(container(std::move(children)));
            if (test_case.nested) story = boxed(container(boxes(std::move(story))));

            std::vector<std::string> drawn;
            std::size_t pages = 0;
            while (story && pages < 5'000) {
                const Pt width = pages % 2 == 0 ? widths.even : widths.odd;
                FlowableBox placed;
                if (story->wrap(width, kHeight).height <= kHeight) {
                    placed = std::move(story);
                } else if (SplitResult cut = story->split(width, kHeight)) {
                    placed = std::move(cut->first);
                    story = std::move(cut->rest);
                } else {
                    placed = std::move(story);
                }
                const WrapSize size = placed->wrap(width, kHeight);
                Canvas canvas = canvas::canvas_new(width, kHeight);
                placed->draw(canvas, Pt{}, Pt{}, size.width, size.height);
                placed.reset();
                canvas::canvas_show_page(canvas);
                for (const canvas::Page& page : canvas::canvas_finish(std::move(canvas)).pages) {
                    for (const auto& [label, rect] : metas(page.commands)) drawn.push_back(label);
                }
                ++pages;
                // Every child drawn so far is gone with its page.
                for (const std::string& label : drawn) {
                    ASSERT_TRUE(alive[std::stoul(label.substr(1))].expired())
                        << test_case.name << ", " << widths.name << ": " << label << " after page " << pages;
                }
            }
            // Floats are painted after the blocks of their page: the blocks keep their order.
            std::vector<std::string> blocks;
            std::vector<std::size_t> indices;
            for (const std::string& label : drawn) {
                const std::size_t index = std::stoul(label.substr(1));
                indices.push_back(index);
                if (floats.count(index) == 0) blocks.push_back(label);
            }
            std::sort(indices.begin(), indices.end());
            std::vector<std::size_t> every(kChildren);
            std::iota(every.begin(), every.end(), 0);
            EXPECT_EQ(indices, every) << test_case.name << ", " << widths.name;
            std::vector<std::string> expected_blocks;
            for (int i = 0; i < kChildren; ++i) {
                if (floats.count(i) == 0) expected_blocks.push_back("b" + std::to_string(i));
            }
            EXPECT_EQ(blocks, expected_blocks) << test_case.name << ", " << widths.name;
        }
    }
}

}  // namespace
}  // namespace qm::layout
