#include <gtest/gtest.h>

#include "html/tree_builder.h"
#include "html_test_util.h"

namespace qm::html {
namespace {

using testing::check_body_shapes;
using testing::ShapeCase;
using testing::dump_body;

TEST(Tables, ImpliedSectionsRowsAndColumnGroups) {
    const ShapeCase cases[] = {
        {"explicit row and cell", "<table><tr><td>a</td></tr></table>", R"(<body>
  <table>
    <tbody>
      <tr>
        <td>
          "a"
)"},
        {"cells imply one row", "<table><td>a<td>b</table>", R"(<body>
  <table>
    <tbody>
      <tr>
        <td>
          "a"
        <td>
          "b"
)"},
        {"rows share the body", "<table><tr><td>a<tr><td>b</table>", R"(<body>
  <table>
    <tbody>
      <tr>
        <td>
          "a"
      <tr>
        <td>
          "b"
)"},
        {"sections are siblings", "<table><thead><tr><th>h<tbody><tr><td>d</table>", R"(<body>
  <table>
    <thead>
      <tr>
        <th>
          "h"
    <tbody>
      <tr>
        <td>
          "d"
)"},
        {"columns share a colgroup", "<table><col><col></table>", R"(<body>
  <table>
    <colgroup>
      <col>
      <col>
)"},
        {"caption then rows", "<table><caption>c</caption><tr><td>x", R"(<body>
  <table>
    <caption>
      "c"
    <tbody>
      <tr>
        <td>
          "x"
)"},
        {"table in a row closes the table", "<table><tr><table>", R"(<body>
  <table>
    <tbody>
      <tr>
  <table>
)"},
        {"nested table in a cell", "<table><tr><td><table><tr><td>x</table>y</td></tr></table>", R"(<body>
  <table>
    <tbody>
      <tr>
        <td>
          <table>
            <tbody>
              <tr>
                <td>
                  "x"
          "y"
)"},
        {"cell parts without a table", "<td>x<tr>y<caption>", "<body>\n  \"xy\"\n"},
    };
    check_body_shapes(std::begin(cases), std::end(cases));
}

TEST(Tables, FosterParenting) {
    const ShapeCase cases[] = {
        {"text before the table", "<table>x<tr><td>y</table>", R"(<body>
  "x"
  <table>
    <tbody>
      <tr>
        <td>
          "y"
)"},
        {"white space stays inside", "<table> <tr>", R"(<body>
  <table>
    " "
    <tbody>
      <tr>
)"},
        {"div moves out", "<table><div>x</div><tr><td>y</table>", R"(<body>
  <div>
    "x"
  <table>
    <tbody>
      <tr>
        <td>
          "y"
)"},
        {"hidden input stays", "<table><input type=HIDDEN><tr>", R"(<body>
  <table>
    <input type="HIDDEN">
    <tbody>
      <tr>
)"},
        {"other input moves", "<table><input type=text>", R"(<body>
  <input type="text">
  <table>
)"},
        {"form stays and is not pushed", "<table><form><tr><td>a</table>", R"(<body>
  <table>
    <form>
    <tbody>
      <tr>
        <td>
          "a"
)"},
        {"paragraph closed at the table", "<p>a<table>b", R"(<body>
  <p>
    "a"
  "b"
  <table>
)"},
        {"text merges across the table", "a<table>b", R"(<body>
  "ab"
  <table>
)"},
        {"fostered element takes following text", "<table><tr><span>a</span>b<td>c", R"(<body>
  <span>
    "a"
  "b"
  <table>
    <tbody>
      <tr>
        <td>
          "c"
)"},
        {"svg is never fostered", "<table><svg>", R"(<body>
  <table>
    <svg:svg>
)"},
        {"script and style stay", "<table><script>s</script><style>t</style>", R"(<body>
  <table>
    <script>
      "s"
    <style>
      "t"
)"},
    };
    check_body_shapes(std::begin(cases), std::end(cases));
}

TEST(Tables, TableEndDropsClosedFormattingEntries) {
    // Without the pruning, the text after the table would be wrapped in a re-opened <b>.
    EXPECT_EQ(dump_body("<table><tr><td><b>x</table>y"), R"(<body>
  <table>
    <tbody>
      <tr>
        <td>
          <b>
            "x"
  "y"
)");
}

}  // namespace
}  // namespace qm::html
