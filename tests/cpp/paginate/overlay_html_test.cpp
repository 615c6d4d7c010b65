#include "paginate/overlay_html.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paginate_test_support.h"

namespace qm::paginate {
namespace {

using test::block;
using test::meta_values;
using test::pts;

TEST(OverlayHtml, DocumentText) {
    EXPECT_EQ(overlay_document_text("<p>x</p>", false),
              "<!doctype html><html><body><p>x</p></body></html>");
    const std::string transparent = overlay_document_text("", true);
    EXPECT_EQ(transparent,
              "<!doctype html><html><body style=\"background: transparent;\"></body></html>");
    EXPECT_EQ(transparent.size() - overlay_document_text("", false).size(), 33u);
}

TEST(OverlayHtml, OneFrameOnly) {
    struct Case {
        const char* name;
        std::vector<layout::FlowableBox> (*make)();
        std::vector<std::string> drawn;
    };
    const Case cases[] = {
        {"stops after the first part of a split",
         [] {
             std::vector<layout::FlowableBox> s;
             s.push_back(block("a", 60));
             s.push_back(block("b", 60, 10));
             s.push_back(block("c", 10));
             return s;
         },
         {"a", "b/a"}},
        {"an overflow draws nothing more",
         [] {
             std::vector<layout::FlowableBox> s;
             s.push_back(block("a", 60));
             s.push_back(block("b", 60));
             s.push_back(block("c", 10));
             return s;
         },
         {"a"}},
        {"a first flowable too tall is forced and ends the overlay",
         [] {
             std::vector<layout::FlowableBox> s;
             s.push_back(block("a", 500));
             s.push_back(block("b", 10));
             return s;
         },
         {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto commands = render_overlay_story(c.make(), pts(600), pts(800), pts(300), pts(100));
        EXPECT_EQ(meta_values(commands, test::kBlockMeta), c.drawn);
        EXPECT_EQ(meta_values(commands, "__qm_html_page_area").front(), "0,0,300000,100000");
    }
    EXPECT_TRUE(render_overlay_story({}, pts(600), pts(800), pts(300), pts(100)).empty());
}

}  // namespace
}  // namespace qm::paginate
