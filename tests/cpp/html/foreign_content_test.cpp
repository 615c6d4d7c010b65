#include "html/foreign_content.h"

#include <gtest/gtest.h>

#include "html_test_util.h"

namespace qm::html {
namespace {

using testing::check_body_shapes;
using testing::ShapeCase;

TEST(ForeignContent, NamespacesCaseFixesAndBreakouts) {
    const ShapeCase cases[] = {
        {"case fix-ups", "<svg viewbox='0 0 10 10'><lineargradient id=g></lineargradient></svg>", R"(<body>
  <svg:svg viewBox="0 0 10 10">
    <svg:linearGradient id="g">
)"},
        // Adjusted names sort among the others by their new bytes ('B' and 'T' before 's').
        {"adjusted attributes re-sorted", "<svg views=2 VIEWBOX=1 viewTarget=3 refy=5 ref=4 x=6></svg>", R"(<body>
  <svg:svg ref="4" refY="5" viewBox="1" viewTarget="3" views="2" x="6">
)"},
        {"self-closing children", "<svg><circle r='1'/><rect/></svg>", R"(<body>
  <svg:svg>
    <svg:circle r="1">
    <svg:rect>
)"},
        {"unquoted slash belongs to the value", "<svg><circle r=1/><rect/></svg>", R"(<body>
  <svg:svg>
    <svg:circle r="1/">
      <svg:rect>
)"},
        {"breakout closes svg", "<svg><g><p>x</p>", R"(<body>
  <svg:svg>
    <svg:g>
  <p>
    "x"
)"},
        {"font without attributes stays svg", "<svg><font>", R"(<body>
  <svg:svg>
    <svg:font>
)"},
        {"font with size breaks out", "<svg><font size=2>", R"(<body>
  <svg:svg>
  <font size="2">
)"},
        {"foreignObject holds html", "<svg><foreignObject><div>x</div></foreignObject></svg>", R"(<body>
  <svg:svg>
    <svg:foreignObject>
      <div>
        "x"
)"},
        {"svg inside foreignObject is html", "<svg><foreignobject><svg><circle>", R"(<body>
  <svg:svg>
    <svg:foreignObject>
      <svg>
        <circle>
)"},
        {"svg root inside html in foreignObject", "<svg><desc><div><svg><path d=M0>", R"(<body>
  <svg:svg>
    <svg:desc>
      <div>
        <svg:svg>
          <svg:path d="M0">
)"},
        {"mathml text integration point", "<math><mi><b>x</b></mi></math>", R"(<body>
  <math:math>
    <math:mi>
      <b>
        "x"
)"},
        {"mglyph stays mathml", "<math><mi><mglyph>", R"(<body>
  <math:math>
    <math:mi>
      <math:mglyph>
)"},
        {"mathml attributes stay lower case", "<math><mrow definitionURL=x>", R"(<body>
  <math:math>
    <math:mrow definitionurl="x">
)"},
        {"prefixed attribute is a plain name", "<svg xlink:href=x>", R"(<body>
  <svg:svg xlink:href="x">
)"},
        {"svg image stays image", "<svg><image>", R"(<body>
  <svg:svg>
    <svg:image>
)"},
        {"svg style is raw text", "<svg><style>a<b{}</style></svg>", R"(<body>
  <svg:svg>
    <svg:style>
      "a<b{}"
)"},
        {"svg title decodes references", "<svg><title>&amp;<b></title></svg>", R"(<body>
  <svg:svg>
    <svg:title>
      "&<b>"
)"},
        {"cdata in svg is text", "<svg><![CDATA[a<b]]>c</svg>", R"(<body>
  <svg:svg>
    "a<bc"
)"},
        {"end tags ignore case", "<svg><clippath><rect></clippath>x", R"(<body>
  <svg:svg>
    <svg:clipPath>
      <svg:rect>
    "x"
)"},
        {"attribute names collide after fix-up", "<svg viewbox=a viewBox=b>", R"(<body>
  <svg:svg viewBox="a">
)"},
        {"void names do not apply", "<svg><img>x", R"(<body>
  <svg:svg>
  <img>
  "x"
)"},
        {"math in svg", "<svg><math><mi>", R"(<body>
  <svg:svg>
    <svg:math>
      <svg:mi>
)"},
    };
    check_body_shapes(std::begin(cases), std::end(cases));
}

TEST(ForeignContent, AdjustmentTables) {
    struct Case {
        const char* in;
        const char* tag;
        const char* attribute;
    } cases[] = {
        {"altglyph", "altGlyph", "altglyph"},
        {"TEXTPATH", "textPath", "TEXTPATH"},
        {"fedropshadow", "feDropShadow", "fedropshadow"},
        {"zoomandpan", "zoomandpan", "zoomAndPan"},
        {"attributename", "attributename", "attributeName"},
        {"preserveaspectratio", "preserveaspectratio", "preserveAspectRatio"},
        {"glyphref", "glyphRef", "glyphRef"},
        {"circle", "circle", "circle"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(adjust_svg_tag_name(c.in), c.tag);
        EXPECT_EQ(adjust_svg_attribute_name(c.in), c.attribute);
    }
}

}  // namespace
}  // namespace qm::html
