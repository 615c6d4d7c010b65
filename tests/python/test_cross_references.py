"""Cross-references with target-counter() of named counters: the counter's value at the target
element, in the reference's counter style, whether the target comes before or after the
reference, with the counter changed on the target itself or on an ancestor."""

from __future__ import annotations

import pytest

from layout_probes import lines, render, words

CSS = ("@page { size: 140mm 80mm; margin: 8mm } body { font: 9pt 'DejaVu Sans'; margin: 0 }"
       "p, h2, figure, section { margin: 0 }")


def text_lines(pdf: bytes) -> list[str]:
    return [" ".join(w.text for w in sorted(row, key=lambda w: w.box.x0)) for row in lines(words(pdf))]


@pytest.mark.parametrize(
    "css, body, expected",
    [
        # A forward and a backward reference to figures numbered on the figure itself.
        ("body { counter-reset: figure } figure { counter-increment: figure }"
         "a::after { content: 'Fig. ' target-counter(attr(href), figure) }",
         '<p>A <a href="#f2"></a></p><figure id="f1">one</figure><figure id="f2">two</figure>'
         '<p>B <a href="#f1"></a></p>',
         ["A Fig. 2", "one", "two", "B Fig. 1"]),
        # The counter is stepped by an ancestor of the target; a counter style is applied.
        ("body { counter-reset: chapter } section { counter-increment: chapter }"
         "a::after { content: 'Chapter ' target-counter(attr(href), chapter, upper-roman) }",
         '<p>See <a href="#c3"></a></p><section><h2>x</h2></section><section><h2>y</h2></section>'
         '<section><h2 id="c3">z</h2></section>',
         ["See Chapter III", "x", "y", "z"]),
        # Nested scopes: the innermost instance at the target counts, not the outer one.
        ("section { counter-reset: item } p.i { counter-increment: item }"
         "a::after { content: '[' target-counter(attr(href), item) ']' }",
         '<section><p class="i">s1</p><section><p class="i">t1</p><p class="i" id="t2">t2</p></section>'
         '<p class="i" id="s2">s2</p></section><p><a href="#t2"></a> <a href="#s2"></a></p>',
         ["s1", "t1", "t2", "s2", "[2] [2]"]),
        # Numbered references in an ordered list read its list-item counter.
        ("ol { margin: 0 } a::after { content: '[' target-counter(attr(href), list-item) ']' }",
         '<p>Cited <a href="#r3"></a> and <a href="#r1"></a></p>'
         '<ol><li id="r1">First</li><li>Second</li><li id="r3">Third</li></ol>',
         ["Cited [3] and [1]", "1. First", "2. Second", "3. Third"]),
        # A counter of another name, and an id nobody has, give 0.
        ("body { counter-reset: table figure } figure { counter-increment: figure }"
         "a::after { content: target-counter(attr(href), table) '/' target-counter(attr(href), figure) }",
         '<figure id="f1">one</figure><p><a href="#f1"></a> <a href="#nowhere"></a></p>',
         ["one", "0/1 0/0"]),
    ],
    ids=["forward-and-backward", "ancestor-counter-upper-roman", "nested-scopes", "list-items", "unknown"],
)
def test_target_counter_reads_the_named_counter_at_the_target(css, body, expected):
    assert text_lines(render(body, CSS + css)) == expected


def test_a_counter_named_in_a_string_and_the_page_counter_together():
    css = ("body { counter-reset: eq } .eq { counter-increment: eq } h2 { break-before: page }"
           "a::after { content: '(' target-counter(attr(href), \"eq\", lower-alpha) ') p. '"
           " target-counter(attr(href), page) }")
    pdf = render('<p><a href="#e2"></a></p><p class="eq">e1</p><h2 class="eq" id="e2">e2</h2>', CSS + css)
    assert text_lines(pdf)[0] == "(b) p. 2"


@pytest.mark.parametrize(
    "css, body, expected",
    [
        # A counter-reset reaches the following siblings of its element (CSS Lists 3 §4.4): the
        # sections of a chapter count on after the chapter heading, and start again with the
        # next heading, which sets that counter anew.
        ("body { counter-reset: chapter } h2 { counter-increment: chapter; counter-reset: section }"
         "h3 { counter-increment: section } h3::before { content: counter(chapter) '.' counter(section) ' ' }",
         "<h2>A</h2><h3>a</h3><h3>b</h3><h2>B</h2><h3>c</h3>", ["A", "1.1 a", "1.2 b", "B", "2.1 c"]),
        # A reset inside an element that already sees the counter nests: the siblings after it
        # see the outer one again, and counters() lists both only within it.
        ("div { counter-reset: c 1 } p.r { counter-reset: c 7 } p::after { content: ' ' counters(c, '.') }",
         "<div><p class=r>in</p><p>after</p></div>", ["in 1.7", "after 1"]),
        # Without an outer counter the reset reaches the siblings, and ends with their parent.
        ("p.r { counter-reset: c 4 } p::after { content: ' [' counter(c) ']' }",
         "<div><p class=r>first</p><p>sibling</p></div><p>cousin</p>", ["first [4]", "sibling [4]", "cousin [0]"]),
        ("li.r { counter-reset: c 4 } li::after, p::after { content: ' [' counter(c) ']' } ol { margin: 0 }",
         "<ol><li class=r>one</li><li>two</li></ol><p>after</p>", ["1. one [4]", "2. two [4]", "after [0]"]),
    ],
    ids=["headings", "nested", "siblings", "list-items"],
)
def test_a_counter_scope_takes_in_the_following_siblings(css, body, expected):
    assert text_lines(render(body, CSS + css)) == expected


def test_footnotes_count_on_after_a_section_that_reset_the_counter():
    css = ("@page { size: 120mm 60mm; margin: 8mm } body { font: 9pt 'DejaVu Serif'; margin: 0 } p { margin: 0 }"
           "section.ch { counter-reset: footnote } .fn { float: footnote; font-size: 7pt }"
           "::footnote-marker { content: counter(footnote) '. ' }")
    pdf = render('<section class="ch"><p>One<span class="fn">Alpha.</span> two<span class="fn">Beta.</span>.</p>'
                 '</section><section><p>Three<span class="fn">Gamma.</span>.</p></section>', css)
    calls = [w.text for w in words(pdf) if w.text.isdigit()]
    assert calls == ["1", "2", "3"]
    assert text_lines(pdf)[-3:] == ["1. Alpha.", "2. Beta.", "3. Gamma."]
