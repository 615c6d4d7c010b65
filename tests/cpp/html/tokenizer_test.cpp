#include "html/tokenizer.h"

#include <gtest/gtest.h>

#include <string>

#include "base/keyword_text.h"
#include "html_test_util.h"

namespace qm::html {
namespace {

using testing::check_body_shapes;
using testing::ShapeCase;
using testing::dump_document;

TEST(Tokenizer, EmptyInputGivesTheSkeleton) {
    EXPECT_EQ(dump_document(""), "#document\n  <html>\n    <head>\n    <body>\n");
}

TEST(Tokenizer, TextAndLoneAngleBrackets) {
    const ShapeCase cases[] = {
        {"start tag after text", "a<b", "<body>\n  \"a\"\n  <b>\n"},
        {"lone < merges", "a < b", "<body>\n  \"a < b\"\n"},
        {"< at the end", "x<", "<body>\n  \"x<\"\n"},
        {"empty end tag is text", "</>", "<body>\n  \"</>\"\n"},
        {"blank end tag is text", "</ >x", "<body>\n  \"</ >x\"\n"},
        {"end tag after white space", "<p>a</ p>b", "<body>\n  <p>\n    \"a\"\n  \"b\"\n"},
        {"end tag attributes ignored", "<i>a</i foo=\">\">b",
         "<body>\n  <i>\n    \"a\"\n  \"\\\">b\"\n"},
        {"references in text", "&lt;p&gt; &copy", "<body>\n  \"<p> \xC2\xA9\"\n"},
    };
    check_body_shapes(std::begin(cases), std::end(cases));
}

TEST(Tokenizer, RawTextElements) {
    const ShapeCase cases[] = {
        {"script keeps markup", "<body><script>if (a</b) x()</script>",
         "<body>\n  <script>\n    \"if (a</b) x()\"\n"},
        {"longer end tag name does not end script", "<body><script>a</scripty>b</SCRIPT >c",
         "<body>\n  <script>\n    \"a</scripty>b\"\n  \"c\"\n"},
        {"textarea decodes references", "<textarea>&amp;</textarea>", "<body>\n  <textarea>\n    \"&\"\n"},
        {"style keeps references", "<body><style>&amp;</style>", "<body>\n  <style>\n    \"&amp;\"\n"},
        {"plaintext takes the rest", "<plaintext><b>\r\n", "<body>\n  <plaintext>\n    \"<b>\\n\"\n"},
        {"unterminated raw text", "<xmp><p>x", "<body>\n  <xmp>\n    \"<p>x\"\n"},
        {"end tag right away", "<noembed></noembed>x", "<body>\n  <noembed>\n  \"x\"\n"},
        {"raw text CRLF normalised", "<iframe>a\r\nb\rc</iframe>", "<body>\n  <iframe>\n    \"a\\nb\\nc\"\n"},
    };
    check_body_shapes(std::begin(cases), std::end(cases));
}

TEST(Tokenizer, CommentsAndBogusComments) {
    const ShapeCase cases[] = {
        {"dashes inside", "<body><!-- a -- b -->", "<body>\n  <!--  a -- b  -->\n"},
        {"unterminated", "x<!--y", "<body>\n  \"x\"\n  <!-- y -->\n"},
        {"<!--> does not close", "x<!-->y-->z", "<body>\n  \"x\"\n  <!-- >y -->\n  \"z\"\n"},
        {"processing instruction", "x<?xml version=\"1.0\"?>",
         "<body>\n  \"x\"\n  <!-- xml version=\"1.0\"? -->\n"},
        {"cdata under html", "x<![CDATA[a<b]]>", "<body>\n  \"x\"\n  <!-- [CDATA[a<b]] -->\n"},
        {"bogus unterminated", "x<!abc", "<body>\n  \"x\"\n  <!-- abc -->\n"},
        {"comment CR normalised", "x<!--a\r\nb-->", "<body>\n  \"x\"\n  <!-- a\nb -->\n"},
    };
    check_body_shapes(std::begin(cases), std::end(cases));
}

TEST(Tokenizer, Doctypes) {
    struct Case {
        const char* input;
        const char* name;
    } cases[] = {
        {"<!DOCTYPE html>", "html"}, {"<!doctype HTML>", "html"}, {"<!DocType html>", "html"},
        {"<!DOCTYPE>", "html"},      {"<!doctypehtml>", "html"},  {"<!DOCTYPE svg>", "svg"},
        {"<!DOCTYPE html PUBLIC \"x\">", "html"}, {"<!DOCTYPE  \t>", "html"}, {"<!doctype XhTmL", "xhtml"},
    };
    for (const Case& c : cases) {
        NodeRef document = parse_html_document(c.input);
        NodeRef first = document->first_child();
        ASSERT_EQ(first->kind(), NodeKind::Doctype) << c.input;
        EXPECT_EQ(first->text(), c.name) << c.input;
    }
    // Doctypes anywhere go before html, in input order.
    EXPECT_EQ(dump_document("<p>x<!DOCTYPE a><!DOCTYPE b>"),
              "#document\n  <!DOCTYPE a>\n  <!DOCTYPE b>\n  <html>\n    <head>\n    <body>\n      <p>\n        \"x\"\n");
}

TEST(Tokenizer, StartTagAttributes) {
    const ShapeCase cases[] = {
        {"repeat keeps first, bare name empty", "<div CLASS='a' class='b' data-x>",
         "<body>\n  <div class=\"a\" data-x=\"\">\n"},
        {"quotes inside other quotes", "<div a='say \"hi\"' b=\"x>y\">",
         "<body>\n  <div a=\"say \\\"hi\\\"\" b=\"x>y\">\n"},
        {"unquoted value keeps slash", "<a href=x/>t", "<body>\n  <a href=\"x/\">\n    \"t\"\n"},
        {"white space around =", "<div id = 'v' >", "<body>\n  <div id=\"v\">\n"},
        {"stray = skipped", "<div =x a>", "<body>\n  <div a=\"\" x=\"\">\n"},
        {"value runs on after quote", "<div a='1'b=2>", "<body>\n  <div a=\"1\" b=\"2\">\n"},
        {"stray slash skipped", "<div / a / >", "<body>\n  <div a=\"\">\n"},
        {"attribute references", "<a title='&amp;&ampx&notit;' href=?a=1&amp;b=2>",
         "<body>\n  <a href=\"?a=1&b=2\" title=\"&&ampx&notit;\">\n"},
        {"upper-case name lowered, value kept", "<DIV ID=Main>", "<body>\n  <div id=\"Main\">\n"},
        {"name characters", "<my-el.x:y_z a>", "<body>\n  <my-el.x:y_z a=\"\">\n"},
        {"unclosed quote ends the document", "<p title='x>y<b>z", "<body>\n  <p title=\"x>y<b>z\">\n"},
        {"unterminated tag still a tag", "x<div id=a", "<body>\n  \"x\"\n  <div id=\"a\">\n"},
        {"CR in attribute", "<p a='1\r\n2'>", "<body>\n  <p a=\"1\\n2\">\n"},
    };
    check_body_shapes(std::begin(cases), std::end(cases));
}

TEST(Tokenizer, LineBreaksAndNulInText) {
    const ShapeCase cases[] = {
        {"CRLF", "<p>a\r\nb", "<body>\n  <p>\n    \"a\\nb\"\n"},
        {"lone CR and double CR", "<p>a\rb\r\rc", "<body>\n  <p>\n    \"a\\nb\\n\\nc\"\n"},
        {"NUL", std::string_view("<p>a\0b", 6), "<body>\n  <p>\n    \"a\xEF\xBF\xBD" "b\"\n"},
    };
    check_body_shapes(std::begin(cases), std::end(cases));
}

TEST(Tokenizer, FindRawTextEnd) {
    struct Case {
        const char* rest;
        const char* name;
        std::optional<std::size_t> end;
    } cases[] = {
        {"abc</script>", "script", 3},
        {"a</scriptx></SCRIPT\t>", "script", 11},
        {"a</script", "script", 1},
        {"a</scrip", "script", std::nullopt},
        {"", "style", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(find_raw_text_end(c.rest, c.name), c.end) << c.rest;
}

TEST(Tokenizer, UnicodeWhitespace) {
    EXPECT_TRUE(is_unicode_whitespace_only(" \t\n\f\r\v"));
    EXPECT_TRUE(is_unicode_whitespace_only("\xC2\xA0\xE2\x80\x80\xE2\x80\xAF\xE3\x80\x80\xE1\x9A\x80\xC2\x85"));
    EXPECT_FALSE(is_unicode_whitespace_only("\xE2\x80\x8B"));  // zero width space is not white space
    EXPECT_FALSE(is_unicode_whitespace_only(" x "));
    EXPECT_FALSE(is_unicode_whitespace_only("\xC2"));      // a cut-off sequence
    EXPECT_FALSE(is_unicode_whitespace_only("\xED\xA0\x80"));  // an encoded surrogate
    // Doctype names, slot names and query groups are trimmed with the shared helper.
    EXPECT_EQ(trim_white_space("\xC2\xA0 ab c\xE2\x80\xA8"), "ab c");
    EXPECT_EQ(trim_white_space("  "), "");
}

}  // namespace
}  // namespace qm::html
