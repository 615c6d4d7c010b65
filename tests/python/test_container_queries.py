"""@container rules through the facade: which text a rendered page holds, and where it sits,
when the query container's width is declared, inherited from its parent or compared in font
units."""

from __future__ import annotations

import pytest

from layout_probes import render, word, words

# The subject paragraph says HIDDEN when a rule hides it; otherwise it shows SHOWN.
SUBJECT = "<p class=t>SHOWN</p>"
HIDE = "{.t{display:none}}"
# Pages of 280pt of content width inside the body's margins.
PAGE = "@page{size:400pt 300pt;margin:50pt} body{margin:10pt} "

CASES = [
    # name, markup around the subject, style sheet, whether the rule applies
    ("named shorthand px", "<div class=c style='width:100px'>{}</div>",
     ".c{container:card/inline-size} @container card (width < 200px)" + HIDE, True),
    ("named shorthand px, too wide", "<div class=c style='width:300px'>{}</div>",
     ".c{container:card/inline-size} @container card (width < 200px)" + HIDE, False),
    ("unnamed longhand em", "<div class=c style='width:10em'>{}</div>",
     ".c{container-type:inline-size} @container (inline-size < 14em)" + HIDE, True),
    ("em of the container's font", "<div class=c style='width:150pt;font-size:8pt'>{}</div>",
     ".c{container-type:inline-size} @container (width > 14em)" + HIDE, True),
    ("rem", "<div class=c style='width:150pt'>{}</div>",
     "html{font-size:10pt} .c{container-type:inline-size} @container (width >= 15rem)" + HIDE, True),
    ("percentage of the parent", "<div style='width:300px'><div class=c style='width:50%'>{}</div></div>",
     ".c{container-type:inline-size} @container (width < 200px)" + HIDE, True),
    ("auto width fills the parent", "<div style='width:150pt'><div class=c style='padding:0 10pt'>{}</div></div>",
     ".c{container-type:inline-size} @container (width: 130pt)" + HIDE, True),
    ("border-box content width", "<div class=c style='width:200px;padding:0 30px;box-sizing:border-box'>{}</div>",
     ".c{container-type:inline-size} @container (width < 150px)" + HIDE, True),
    ("size with and", "<div class=c style='width:100pt;height:50pt'>{}</div>",
     ".c{container-type:size} @container (width < 150pt) and (height > 40pt)" + HIDE, True),
    ("not", "<div class=c style='width:100pt'>{}</div>",
     ".c{container-type:inline-size} @container not (width > 150pt)" + HIDE, True),
    ("or", "<div class=c style='width:100pt'>{}</div>",
     ".c{container-type:inline-size} @container (width > 500pt) or (width < 50pt)" + HIDE, False),
    ("nearest of the name", "<div class=a style='width:400px'><div class=b style='width:100px'>{}</div></div>",
     ".a,.b{container:box/inline-size} @container box (width > 300px)" + HIDE, False),
    ("name skips nearer containers",
     "<div class=a style='width:400px'><div class=b style='width:100px'>{}</div></div>",
     ".a{container:outer/inline-size}.b{container:inner/inline-size} @container outer (width > 300px)" + HIDE, True),
    ("height needs a size container", "<div class=a style='width:100pt;height:300pt'>"
     "<div class=b style='width:100pt'>{}</div></div>",
     ".a{container-type:size}.b{container-type:inline-size} @container (height > 200pt)" + HIDE, True),
    # The page's content area holds the root: boxes of automatic width fill it, less the margins.
    ("auto width in the body", "<div class=c>{}</div>", PAGE + ".c{container-type:inline-size} @container (width: 280pt)" + HIDE,
     True),
    ("auto width in the body, too narrow", "<div class=c>{}</div>",
     PAGE + ".c{container-type:inline-size} @container (width > 280pt)" + HIDE, False),
    ("the body as the container", "{}", PAGE + "body{container-type:inline-size} @container (width: 280pt)" + HIDE, True),
    ("percentage inside the body", "<section><div class=c style='width:50%'>{}</div></section>",
     PAGE + ".c{container-type:inline-size} @container (width: 140pt)" + HIDE, True),
    # A flex item's percentage is of its container's width; a grid item's, of its grid area.
    ("percentage of a flex container", "<div style='display:flex;width:300pt'><div class=c style='width:50%'>{}</div></div>",
     ".c{container-type:inline-size} @container (width: 150pt)" + HIDE, True),
    ("percentage of a grid area",
     "<div style='display:grid;width:300pt;grid-template-columns:100pt'><div class=c style='width:50%'>{}</div></div>",
     ".c{container-type:inline-size} @container (width: 150pt)" + HIDE, False),
    # Pages of content areas of different widths leave the body's width to layout.
    ("pages of different widths", "<div class=c>{}</div>",
     PAGE + "@page :first{margin-left:100pt} .c{container-type:inline-size} @container (width < 1000pt)" + HIDE, False),
    # The nearest container's width needs layout: the outer one must not answer for it.
    ("undecided nearest container", "<div class=a style='width:400px'><div class=b style='float:left'>{}</div></div>",
     ".a,.b{container-type:inline-size} @container (width > 300px)" + HIDE, False),
]


@pytest.mark.parametrize("markup, css, applies", [case[1:] for case in CASES], ids=[case[0] for case in CASES])
def test_container_rule_applies(markup: str, css: str, applies: bool) -> None:
    texts = {w.text for w in words(render(markup.format(SUBJECT) + "<p style='clear:both'>END</p>", css))}
    assert "END" in texts
    assert ("SHOWN" not in texts) == applies


# The shape of a reference manual's rule labels: a full-width container in the left margin whose
# labels give way to a short marker when the margin is narrower than 14em.
RULE_CSS = """
main { display: block; width: %s; }
main > .rule { width: 100%%; container-type: inline-size; container-name: rule; }
.rule-link { float: right; text-align: right; padding-right: 10px; word-break: keep-all; }
@container rule (width < 14em) {
    main > .rule a.rule-link span { display: none; }
    main > .rule > a.rule-link::before { content: "[*]"; }
}
"""
RULE_BODY = ("<main><div class=rule><a class=rule-link href='#r'><span>[macro.decl]</span></a></div>"
             "<p>Body text</p></main>")


@pytest.mark.parametrize("width, shown, gone", [("8em", "[*]", "[macro.decl]"), ("30em", "[macro.decl]", "[*]")])
def test_reference_rule_labels(width: str, shown: str, gone: str) -> None:
    found = words(render(RULE_BODY, RULE_CSS % width))
    texts = [w.text for w in found]
    assert shown in texts and gone not in texts
    label, body = word(found, shown), word(found, "Body")
    # One word at the right of the column (less its 7.5pt padding), on the body text's line.
    column_right = body.box.x0 + float(width.removesuffix("em")) * 12
    assert label.box.x1 == pytest.approx(column_right - 7.5, abs=1)
    assert label.box.y0 == pytest.approx(body.box.y0, abs=1)
