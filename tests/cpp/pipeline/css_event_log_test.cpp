#include "pipeline/css_event_log.h"

#include <gtest/gtest.h>

#include "css/media_query.h"
#include "css/rule_list_parser.h"
#include "pipeline/render_summary.h"
#include "pipeline_log_util.h"

namespace qm::pipeline {
namespace {

TEST(CssEventLog, SyntaxErrorsBecomeLinesAndCounters) {
    test::LogFile file;
    {
        CssEventLog sink(file.log());
        // A stray "}" is skipped and reported; the rules around it are kept.
        const auto rules = css::parse_css_rules_reporting("a{color:red} } b{color:blue}", &sink);
        EXPECT_EQ(rules.size(), 2u);
        sink.stylesheet_rejected(css::CssSyntaxError{"say \"no\"", 7});
        write_debug_summary(file.log().get(), "test");
    }
    const auto lines = file.close_and_read();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].starts_with(R"({"type":"css.syntax_error","recovered":true,"offset":13,"message":")"))
        << lines[0];
    EXPECT_EQ(lines[1], R"({"type":"css.syntax_error","recovered":false,"offset":7,"message":"say \"no\""})");
    EXPECT_EQ(lines[2],
              R"({"type":"debug.summary","context":"test","counts":{"css.stylesheet_rejected":1,)"
              R"("css.syntax_error_recovered":1}})");
}

TEST(CssEventLog, MediaCountersReachTheLog) {
    test::LogFile file;
    {
        CssEventLog sink(file.log());
        const css::MediaEnvironment env{canvas::pt_from_milli(600000), canvas::pt_from_milli(800000), false};
        EXPECT_TRUE(css::evaluate_media_query_list("print", env, &sink));
        EXPECT_FALSE(css::evaluate_media_query_list("(min-width: 700pt)", env, &sink));
        write_debug_summary(file.log().get(), "media");
    }
    const auto lines = file.close_and_read();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(R"("css.media.matched":1)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(R"("css.media.unmatched":1)"), std::string::npos) << lines[0];
}

TEST(CssEventLog, NoSinkWithoutALog) { EXPECT_EQ(css_event_log_for(nullptr), nullptr); }

}  // namespace
}  // namespace qm::pipeline
