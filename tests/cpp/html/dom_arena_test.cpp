#include "html/dom_arena.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "html/dom.h"
#include "html_test_util.h"

namespace qm::html {
namespace {

// Blocks of every pooled size and beyond keep their bytes apart, and a freed block is handed
// out again for the next request of its size.
TEST(NodeArena, BlocksAreDistinctAndRecycledBySize) {
    NodeArena* arena = NodeArena::create();
    const std::size_t sizes[] = {1, 15, 16, 17, 100, 200, 512, 513, 4096, 300'000};
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    for (int round = 0; round < 2; ++round) {
        for (std::size_t size : sizes) {
            auto* block = static_cast<unsigned char*>(arena->allocate(size));
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % NodeArena::kGranule, 0u) << size;
            std::memset(block, static_cast<int>(blocks.size() & 0xFF), size);
            blocks.emplace_back(block, size);
        }
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto [block, size] = blocks[i];
        for (std::size_t k = 0; k < size; ++k) ASSERT_EQ(block[k], i & 0xFF) << "block " << i << " byte " << k;
    }
    void* small = blocks[3].first;  // 17 bytes: the 32-byte class
    arena->deallocate(small, 17);
    EXPECT_EQ(arena->allocate(32), small);
    arena->deallocate(small, 32);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (i != 3) arena->deallocate(blocks[i].first, blocks[i].second);
    arena->release();
}

TEST(NodeArena, AllocatorWithoutPoolUsesTheHeapAndCopiesLeaveThePool) {
    NodeArena* arena = NodeArena::create();
    {
        std::vector<int, ArenaAllocator<int>> pooled{ArenaAllocator<int>(arena)};
        for (int i = 0; i < 1000; ++i) pooled.push_back(i);
        std::vector<int, ArenaAllocator<int>> copy = pooled;
        EXPECT_EQ(copy.get_allocator().arena(), nullptr);
        EXPECT_EQ(copy, pooled);
        std::vector<int, ArenaAllocator<int>> moved = std::move(pooled);
        EXPECT_EQ(moved.get_allocator().arena(), arena);
        EXPECT_EQ(moved.back(), 999);
    }
    arena->release();
}

// The pool outlives the parse: nodes kept after the document is dropped stay intact and can
// still be changed, and their copies do not refer to the pool.
TEST(NodeArena, ParsedNodesOutliveTheirDocument) {
    NodeRef kept;
    NodeRef text;
    {
        NodeRef document = parse_html_document(
            "<p class=lead data-long=\"a value well past the short-string size\">before "
            "<b>a bold run well past the short-string size</b> after</p><p>dropped</p>");
        kept = testing::find_first_element(document, "p");
        text = kept->first_child();
    }
    ASSERT_TRUE(kept);
    EXPECT_FALSE(Node::parent(kept).has_value());
    std::string content;
    Node::text_content(kept, content);
    EXPECT_EQ(content, "before a bold run well past the short-string size after");
    EXPECT_EQ(kept->attribute("data-long"), "a value well past the short-string size");

    AttributeMap copy = kept->attributes();
    EXPECT_EQ(copy.get_allocator().arena(), nullptr);
    EXPECT_EQ(copy, kept->attributes());

    // Growing and replacing text reuses the pool's blocks.
    for (int i = 0; i < 200; ++i) {
        text->append_text(" and more text to grow the node");
        if (i % 50 == 49) text->set_text("reset");
    }
    EXPECT_EQ(text->text().substr(0, 5), "reset");
    Node::append_child(kept, NodeRef::new_text("tail"));
    content.clear();
    Node::text_content(kept, content);
    EXPECT_EQ(content.substr(content.size() - 4), "tail");
    text = NodeRef();
    kept = NodeRef();  // the last blocks go back and the pool is freed (the leak checker sees it)
}

TEST(NodeArena, ParsedChildrenMoveIntoHeapNodesAndBack) {
    NodeRef document = parse_html_document("<ul><li>one<li>two<li>three</ul>");
    NodeRef list = testing::find_first_element(document, "ul");
    NodeRef holder = NodeRef::new_element(kXhtmlNamespace, "div", {});
    for (NodeRef& child : Node::take_children(list)) Node::append_child(holder, std::move(child));
    document = NodeRef();
    list = NodeRef();
    std::string content;
    Node::text_content(holder, content);
    EXPECT_EQ(content, "onetwothree");
    EXPECT_EQ(dump(holder), "<div>\n  <li>\n    \"one\"\n  <li>\n    \"two\"\n  <li>\n    \"three\"\n");
}

// A document large enough for full-size pool chunks: chunks handed back by one parse serve
// the next, and every parse builds the same tree from them.
TEST(NodeArena, ChunksOfFinishedParsesServeLaterOnes) {
    std::string html;
    for (int i = 0; html.size() < 120'000; ++i)
        html += "<section id=s" + std::to_string(i) + "><p class=x>text &amp; more text, long enough to " +
                "leave the short-string buffer <b>bold</b><table><tr><td>cell</table></section>";
    const std::string first = dump(parse_html_document(html));
    EXPECT_NE(first.find("<section id=\"s0\">"), std::string::npos);
    for (int round = 0; round < 2; ++round) {
        NodeRef kept;
        {
            NodeRef document = parse_html_document(html);
            EXPECT_EQ(dump(document), first) << round;
            kept = testing::find_first_element(document, "td");
        }
        // A node kept from an earlier round holds its pool while later parses run.
        EXPECT_EQ(kept->first_child()->text(), "cell");
    }
}

}  // namespace
}  // namespace qm::html
