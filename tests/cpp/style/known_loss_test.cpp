#include "style/known_loss.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace qm::style {
namespace {

class RecordingSink : public KnownLossSink {
public:
    void add_count(std::string_view key, std::uint64_t amount) override { counts[std::string(key)] += amount; }
    void known_loss(const KnownLoss& loss) override { lines.push_back(known_loss_json(loss)); }
    std::map<std::string, std::uint64_t> counts;
    std::vector<std::string> lines;
};

std::vector<std::string> audit(std::string_view name, std::string_view value, std::string_view selector = " .a ") {
    RecordingSink sink;
    const css::Declaration d{std::string(name), std::string(value), 0};
    audit_declarations(std::span(&d, 1), selector, sink);
    std::uint64_t counted = 0;
    for (const auto& [key, n] : sink.counts) counted += n;
    EXPECT_EQ(counted, sink.lines.size());
    return sink.lines;
}

using Lines = std::vector<std::string>;

TEST(KnownLossAudit, RecordsWithTheirFieldsInOrder) {
    EXPECT_EQ(audit("display", "-webkit-box"),
              Lines{"{\"type\":\"jit.known_loss\",\"code\":\"LAYOUT_MODE_NORMALIZED\",\"property\":\"display\","
                    "\"requested\":\"-webkit-box\",\"applied\":\"block\",\"reason\":\"display_legacy_box_not_supported\","
                    "\"selector\":\".a\"}"});
    EXPECT_EQ(audit("DISPLAY", " Ruby-Text "),
              Lines{"{\"type\":\"jit.known_loss\",\"code\":\"LAYOUT_MODE_NORMALIZED\",\"property\":\"display\","
                    "\"requested\":\"ruby-text\",\"applied\":\"block\",\"reason\":\"display_ruby_internal_not_supported\","
                    "\"selector\":\".a\"}"});
    EXPECT_EQ(audit("display", "block"), Lines{});
    EXPECT_EQ(audit("mask-image", "none"),
              Lines{"{\"type\":\"jit.known_loss\",\"code\":\"FILTERS_EFFECTS_FALLBACK\",\"property\":\"mask-image\","
                    "\"fallback\":\"effect-ignored\",\"selector\":\".a\"}"});
    EXPECT_EQ(audit("opacity", "half").size(), 1u);  // the effect record, no no-effect record
    EXPECT_EQ(audit("opacity", "0.5"), Lines{});
    EXPECT_EQ(audit("isolation", "bogus").size(), 1u);
    EXPECT_EQ(audit("filter", "url(#f)"), Lines{});
    EXPECT_EQ(audit("filter", "url(a.svg#f)"),
              Lines{"{\"type\":\"jit.known_loss\",\"code\":\"FILTERS_EFFECTS_FALLBACK\",\"property\":\"filter\","
                    "\"fallback\":\"effect-ignored\",\"selector\":\".a\"}"});
    EXPECT_EQ(audit("backdrop-filter", "REVERT-LAYER"), Lines{});
    EXPECT_EQ(audit("clip-path", "star(5)").size(), 1u);
    EXPECT_EQ(audit("mix-blend-mode", "inherit").size(), 1u);
    EXPECT_EQ(audit("background", "conic-gradient(var(--c), red)"), Lines{});
    EXPECT_EQ(audit("colr", "red", "@inline div#x"),
              Lines{"{\"type\":\"jit.known_loss\",\"code\":\"DECLARATION_PARSED_NO_EFFECT\",\"property\":\"colr\","
                    "\"selector\":\"@inline div#x\"}"});
    EXPECT_EQ(audit("--custom", "anything"), Lines{});
    // Properties of SVG content take effect in inline svg drawings.
    EXPECT_EQ(audit("fill", "red"), Lines{});
    EXPECT_EQ(audit("Stroke-Width", "2"), Lines{});
    EXPECT_EQ(audit("mask", "a / b / c").size(), 1u);  // an effect record only
    EXPECT_EQ(audit("will-change", "opacity,,"),
              Lines{"{\"type\":\"jit.known_loss\",\"code\":\"DECLARATION_PARSED_NO_EFFECT\",\"property\":\"will-change\","
                    "\"selector\":\".a\"}"});
}

TEST(KnownLossAudit, JsonTextsAreEscapedAndCountersNamed) {
    KnownLoss loss{KnownLossCode::DeclarationParsedNoEffect, "x", {}, {}, {}, "a[title=\"q\\\n\"]"};
    EXPECT_EQ(known_loss_json(loss),
              "{\"type\":\"jit.known_loss\",\"code\":\"DECLARATION_PARSED_NO_EFFECT\",\"property\":\"x\","
              "\"selector\":\"a[title=\\\"q\\\\\\n\\\"]\"}");
    RecordingSink sink;
    const css::Declaration ds[] = {{"colr", "red", 0}, {"display", "ruby", 0}, {"mask", "none", 0}};
    audit_declarations(ds, "p", sink);
    EXPECT_EQ(sink.counts, (std::map<std::string, std::uint64_t>{{"jit.known_loss.declaration_parsed_no_effect", 1},
                                                                 {"jit.known_loss.filters_effects_fallback", 1},
                                                                 {"jit.known_loss.layout_mode_normalized", 1}}));
}

}  // namespace
}  // namespace qm::style
