"""Tagged output read back against the rules a validator checks (tagged_pdf_rules.py), over
documents of every kind of content, and the PDF/UA seed audit reading the same files alike: it
may pass a file only where the rules hold, and must fail the check of the rule a file breaks."""

from __future__ import annotations

import io
import subprocess

import pikepdf
import pytest

import quillmark
from tagged_pdf_rules import broken_rules, structure_elements
from test_pdf_ua_output import PNG_DOT, profile_engine

CSS = """body, @page { font-family: 'DejaVu Sans' } @page { font-family: 'DejaVu Sans';
  @top-center { content: element(head) } @bottom-center { content: "Page " counter(page) } }
td, th { border: 1px solid } .head { position: running(head) } .fn { float: footnote }
p.gen::before { content: "Said: " } p.gen::after { content: " (end)" }"""
WORDS = " ".join(f"word{i}" for i in range(700))
ROWS = "".join(f"<tr><td rowspan=2>r{i}</td><td>a</td></tr><tr><td>b</td></tr>" for i in range(50))

DOCUMENTS = {
    "headings": "<h1>A</h1><h2>B</h2><h3>C</h3><p>t</p>",
    "nested lists": "<ul><li>a<ul><li>b</li><li>c<ol><li>d</li></ol></li></ul></li><li>e</li></ul>",
    "description list": "<dl><dt>t</dt><dd>d</dd><dt>u</dt><dd>e</dd></dl>",
    "header row": "<table><thead><tr><th>A</th><th>B</th></tr></thead><tbody><tr><td>1</td><td>2</td></tr></tbody>"
                  "<tfoot><tr><td>f</td><td>g</td></tr></tfoot></table>",
    "scoped headers": "<table><tr><th scope=row>R</th><td>1</td></tr><tr><th scope=col>C</th><td>2</td></tr></table>",
    # Group headers and a scope HTML does not know still say which cells they head.
    "scope of groups": "<table><tr><th scope=colgroup colspan=2>G</th><th scope=' ROWGROUP '>R</th></tr>"
                       "<tr><th scope=sideways>S</th><td>1</td><td>2</td></tr></table>",
    "spans": "<table><tr><th colspan=2>AB</th><th rowspan=2>C</th></tr><tr><td>1</td><td>2</td></tr>"
             "<tr><td rowspan=2>x</td><td>y</td><td>z</td></tr><tr><td>q</td><td>r</td></tr></table>",
    # References to a missing id and to a data cell are dropped; those to header cells kept.
    "headers": "<table><tr><th id=h1>H1</th><th id=h2>H2</th><td id=d>D</td></tr>"
               "<tr><td headers='h1'>1</td><td headers='h2 h1'>2</td><td headers='nope d h2'>3</td></tr></table>",
    "caption": "<table><caption>C</caption><tr><th>h</th></tr><tr><td>d</td></tr></table>",
    "table over pages": "<table><thead><tr><th>h</th><th>k</th></tr></thead>"
                        + "".join(f"<tr><td>r{i}</td><td>s</td></tr>" for i in range(90)) + "</table>",
    "row spans over pages": f"<table><thead><tr><th>h</th><th>k</th></tr></thead>{ROWS}</table>",
    "figures": f"<figure><img src='{PNG_DOT}' alt='x' width=9 height=9><figcaption>c</figcaption></figure>"
               f"<img src='{PNG_DOT}' alt='' width=9 height=9><svg width=9 height=9><title>T</title>"
               "<rect width=9 height=9/></svg><svg width=9 height=9 aria-hidden=true><rect width=9 height=9/></svg>",
    "links": "<p><a href='https://example.com/'>out</a> and <a href='#t'>in</a></p><h2 id=t>T</h2>",
    "footnotes": "<p>a<span class=fn>note</span> b<span class=fn>other <b>bold</b></span></p>",
    "generated content": "<p class=gen>x</p>",
    "running header": "<div class=head>Running</div><h1>a</h1><p style='break-before: page'>b</p>",
    "hidden content": "<p>a</p><p style='display: none'>h</p><p style='visibility: hidden'>v</p><p hidden>x</p>"
                      "<p style='opacity: 0'>o</p>",
    "languages": "<p lang=fr>Bonjour <span lang=de>Tag</span></p><ul lang=es><li>uno</li></ul>",
    "abbreviations": "<p><abbr title='HyperText Markup Language'>HTML</abbr> and <abbr>CSS</abbr></p>",
    "inline semantics": "<pre>one\ntwo</pre><p><code>x</code> <q>q</q> <em>e</em> <strong>s</strong> <sub>1</sub>"
                        "<sup>2</sup></p><blockquote><p>said</p></blockquote>",
    "sections": "<nav><ol><li><a href='#a'>A</a></li></ol></nav><section><h2 id=a>A</h2><article><p>x</p></article>"
                "<aside>side</aside></section>",
    "multi-column": f"<div style='columns: 3; column-rule: 1px solid'><p>{WORDS[:2000]}</p></div>",
    "floats": f"<p><img src='{PNG_DOT}' alt='f' width=40 height=40 style='float: right'>{WORDS[:600]}</p>"
              "<div style='float: left; width: 30%'>side</div><p>after</p>",
    "paragraphs over pages": f"<p>{WORDS}</p><p>{WORDS}</p>",
    "list item over pages": f"<ul><li>{WORDS}</li><li>two</li></ul>",
    "nested list over pages": "<ol><li>a<ol>" + f"<li>{WORDS[:300]}</li>" * 12 + "</ol></li></ol>",
    "blocks in cells": "<table><tr><td><h2>x</h2><ul><li>l</li></ul></td><td><p>a</p><p>b</p></td></tr></table>",
    "flex and grid": "<div style='display: flex'><div>a</div><div>b</div></div>"
                     "<div style='display: grid; grid-template-columns: 1fr 1fr'><div>c</div><div>d</div></div>",
    "positioned": "<div style='position: relative; height: 40px'><div style='position: absolute; top: 5px'>abs</div>"
                  "</div><div style='position: fixed; bottom: 0'>fixed</div>",
    "empty body": "",
    "layout tables": "<table role=presentation><tr><td><h2>L</h2></td><td><p>R</p></td></tr></table>"
                     "<table role=none><tr><td>a</td><td>b</td></tr></table>",
    "header matrix": "<table><tr><td></td><th id=c1>Mon</th><th id=c2>Tue</th></tr><tr><th id=r1>AM</th>"
                     "<td headers='r1 c1'>a</td><td headers='r1 c2'>b</td></tr></table>",
    "row headers in groups": "<table><caption>S</caption><thead><tr><th scope=col>R</th><th scope=col>Q</th></tr>"
                             "</thead><tbody><tr><th scope=row>N</th><td>1</td></tr></tbody>"
                             "<tfoot><tr><th scope=row>T</th><td>1</td></tr></tfoot></table>",
    "languages with blanks": "<p lang=' fr '>Bonjour</p><p lang=' '>Hello</p><p lang='en '>Hi</p>",
    "languages of items and cells": "<ul><li lang=fr>Bonjour</li><li>Hello</li></ul>"
                                    "<table><tr><td lang=de>Hallo</td><td>Hi</td></tr></table>",
    "reordered flex and grid": "<div style='display: flex'><p style='order: 2'>a</p><p style='order: 1'>b</p></div>"
                               "<div style='display: grid; grid-template-areas: \"y x\"'><p style='grid-area: x'>c</p>"
                               "<p style='grid-area: y'>d</p></div>",
    "right to left": "<p dir=rtl lang=ar>مرحبا بالعالم</p><p>Mixed <bdi lang=he>עברית</bdi> text</p>",
    "lists without a box": "<ul style='display: contents'><li>a</li><li>b</li></ul>"
                           "<ol><li>c<ul style='display: contents'><li>d</li></ul></li></ol>",
    "list markers": "".join(f"<ol style='list-style-type: {kind}'><li>x</li></ol>"
                            for kind in ("lower-roman", "upper-alpha", "lower-greek", "none", "'\\2192  '")),
}


def written(tmp_path, body: str, profile: str = "pdfua1"):
    html = f"<html lang='en'><head><title>T</title></head><body>{body}</body></html>"
    target = tmp_path / "doc.pdf"
    profile_engine(profile).render_pdf_to_file(html, CSS, str(target))
    return target


@pytest.mark.parametrize("profile", ["pdfua1", "pdfua2", "wtpdf1a"])
@pytest.mark.parametrize("name", DOCUMENTS)
def test_tagged_output_keeps_the_rules_a_validator_checks(tmp_path, profile, name):
    target = written(tmp_path, DOCUMENTS[name], profile)
    checked = subprocess.run(["qpdf", "--check", str(target)], capture_output=True, text=True)
    assert checked.returncode == 0, checked.stdout + checked.stderr
    assert broken_rules(target.read_bytes(), claims_ua=profile.startswith("pdfua")) == []
    report = quillmark.verify_pdf_ua_seed(str(target), "error")
    assert [c["id"] for c in report["checks"] if c["verdict"] == "fail"] == [] and report["ok"] is True


# A document whose content breaks a rule: the file says what the document gives, and the audit
# fails the check of that rule rather than passing the file.
@pytest.mark.parametrize("body", [
    f"<p>An image <img src='{PNG_DOT}' width=9 height=9> without a text alternative.</p>",
    "<svg width=9 height=9><rect width=9 height=9/></svg>",
])
def test_the_audit_fails_a_figure_the_rules_find_without_alternative(tmp_path, body):
    target = written(tmp_path, body)
    assert broken_rules(target.read_bytes()) == ["Figure without /Alt or /ActualText"]
    report = quillmark.verify_pdf_ua_seed(str(target), "error")
    failed = [c["id"] for c in report["checks"] if c["verdict"] == "fail"]
    assert failed == ["pdf.structure.figure_alt.present"] and report["ok"] is False


def _first(pdf, role: str):
    return next(element for element in structure_elements(pdf) if element.S == role)


def _drop_scope(pdf):
    del _first(pdf, "/TH").A["/Scope"]


def _unmapped_type(pdf):
    _first(pdf, "/P").S = pikepdf.Name("/Paragraph")


def _parent_tree_gap(pdf):
    nums = pdf.Root.StructTreeRoot.ParentTree.Nums
    nums[1][0] = None


def _mcid_twice(pdf):
    page = pdf.pages[0]
    page.Contents = pdf.make_stream(page.Contents.read_bytes() + b"\n/P <</MCID 0>> BDC EMC\n")


def _list_item_outside_list(pdf):
    _first(pdf, "/L").S = pikepdf.Name("/Div")


def _figure_without_alternative(pdf):
    del _first(pdf, "/Figure")["/Alt"]


def _wrong_page(pdf):
    _first(pdf, "/H1").Pg = pdf.pages[1].obj


def _blank_language(pdf):
    _first(pdf, "/P").Lang = " fr"


def _not_shown_title(pdf):
    pdf.Root.ViewerPreferences.DisplayDocTitle = False


def _unmapped_codes(pdf):
    font = next(iter(pdf.pages[0].Resources.Font.values()))
    font.ToUnicode = pdf.make_stream(b"begincmap\n1 beginbfchar\n<FFFF> <0041>\nendbfchar\nendcmap\n")


def _link(pdf, role: str, contents: str = "Go to the site"):
    """A link annotation on the first page, held by a new element of `role` through an OBJR."""
    root = pdf.Root.StructTreeRoot
    annotation = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Link, Rect=[0, 0, 9, 9], Contents=contents,
        StructParent=len(pdf.pages)))
    element = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.StructElem, S=pikepdf.Name(role), P=root,
                                                   Pg=pdf.pages[0].obj))
    element.K = pikepdf.Array([pikepdf.Dictionary(Type=pikepdf.Name.OBJR, Obj=annotation, Pg=pdf.pages[0].obj)])
    root.K = pikepdf.Array(list(root.K) + [element]) if isinstance(root.K, pikepdf.Array) else \
        pikepdf.Array([root.K, element])
    root.ParentTree.Nums = pikepdf.Array(list(root.ParentTree.Nums) + [len(pdf.pages), element])
    pdf.pages[0].obj.Annots = pdf.make_indirect(pikepdf.Array([annotation]))
    return annotation


def _link_held_by_a_paragraph(pdf):
    _link(pdf, "/P")


def _link_without_description(pdf):
    _link(pdf, "/Link", contents=" ")


def _link_outside_the_tree(pdf):
    del _link(pdf, "/Link")["/StructParent"]


def _link_without_tab_order(pdf):
    _link(pdf, "/Link")
    del pdf.pages[0].obj["/Tabs"]


# The rules themselves catch a file that breaks them.
@pytest.mark.parametrize("break_rule, fault", [
    (_drop_scope, "TH without a Scope in a table without Headers"),
    (_unmapped_type, "structure type Paragraph is neither standard nor role-mapped to a standard one"),
    (_parent_tree_gap, "H1: the ParentTree does not lead MCID 0 back to its element"),
    (_mcid_twice, "MCID 0 opened 2 times in one content stream"),
    (_list_item_outside_list, "LI inside Div"),
    (_figure_without_alternative, "Figure without /Alt or /ActualText"),
    (_wrong_page, "H1: the ParentTree does not lead MCID 0 back to its element"),
    (_not_shown_title, "DisplayDocTitle is not true"),
    (_unmapped_codes, "maps no Unicode for codes"),
    (_blank_language, "P: /Lang ' fr' is no language tag"),
    (_link_held_by_a_paragraph, "page 1: Link annotation held by P, not by Link"),
    (_link_without_description, "page 1: Link annotation without /Contents"),
    (_link_outside_the_tree, "page 1: Link annotation without /StructParent"),
    (_link_without_tab_order, "page 1 has annotations but no /Tabs /S"),
])
def test_the_rules_catch_a_file_that_breaks_them(tmp_path, break_rule, fault):
    body = (f"<h1>A</h1><ul><li>i</li></ul><table><tr><th>h</th></tr></table>"
            f"<img src='{PNG_DOT}' alt='d' width=9 height=9><p style='break-before: page'>two</p>")
    target = written(tmp_path, body)
    assert broken_rules(target.read_bytes()) == []
    with pikepdf.open(target) as pdf:
        break_rule(pdf)
        out = io.BytesIO()
        pdf.save(out)
    assert any(fault in rule for rule in broken_rules(out.getvalue()))


def test_a_link_held_by_its_link_element_keeps_the_rules(tmp_path):
    target = written(tmp_path, "<p>See the site</p>")
    with pikepdf.open(target) as pdf:
        _link(pdf, "/Link")
        out = io.BytesIO()
        pdf.save(out)
    assert broken_rules(out.getvalue()) == []


# A batch writes several documents into one file: each keeps its own tables, split ones
# included, with header identifiers of its own.
BATCH_TABLES = ["<table><tr><th>A</th></tr><tr><td>1</td></tr></table>",
                "<table><caption>B</caption><tr><th>B</th><th>C</th></tr><tr><td>2</td><td>3</td></tr></table>",
                DOCUMENTS["table over pages"]]


@pytest.mark.parametrize("method", ["render_pdf_batch", "render_pdf_batch_parallel"])
def test_each_document_of_a_batch_keeps_its_own_tables(tmp_path, method):
    htmls = [f"<html lang='en'><head><title>T</title></head><body>{table}<p>after</p></body></html>"
             for table in BATCH_TABLES * 2]
    target = tmp_path / "batch.pdf"
    target.write_bytes(getattr(profile_engine("pdfua1"), method)(htmls, CSS))
    assert broken_rules(target.read_bytes()) == []
    with pikepdf.open(target) as pdf:
        tables = [element for element in structure_elements(pdf) if element.S == "/Table"]
        rows = [sum(1 for element in structure_elements(pdf) if element.S == "/TR"
                    and (element.P.objgen == table.objgen or element.P.P.objgen == table.objgen)) for table in tables]
    assert rows == [2, 2, 91] * 2
    assert quillmark.verify_pdf_ua_seed(str(target), "error")["ok"] is True


def _unowned_content(pdf):
    heading = _first(pdf, "/H1")
    heading.K = pikepdf.Array([])


def _no_language(pdf):
    del pdf.Root["/Lang"]


def _unmarked(pdf):
    pdf.Root.MarkInfo.Marked = False


def _caption_beside_its_table(pdf):
    table = _first(pdf, "/Table")
    kids = list(table.K)
    caption = next(kid for kid in kids if kid.S == "/Caption")
    table.K = pikepdf.Array([kid for kid in kids if kid.objgen != caption.objgen])
    parent = table.P
    siblings = list(parent.K)
    at = next(i for i, kid in enumerate(siblings) if kid.objgen == table.objgen)
    caption.P = parent
    parent.K = pikepdf.Array(siblings[:at] + [caption] + siblings[at:])


# A file that breaks a rule the audit checks fails that check: the audit never passes it.
@pytest.mark.parametrize("break_rule, fault, check", [
    (_unowned_content, "MCID 0 of a content stream belongs to no structure element", "pdf.content.tagged_or_artifact"),
    (_figure_without_alternative, "Figure without /Alt or /ActualText", "pdf.structure.figure_alt.present"),
    (_no_language, "catalog without /Lang", "pdf.catalog.lang.present_seed"),
    (_unmarked, "MarkInfo /Marked is not true", "pdf.mark_info.marked_true"),
    (_caption_beside_its_table, "Caption beside its Table", "pdf.structure.table_caption.inside_table"),
])
def test_the_audit_fails_the_check_of_a_rule_the_file_breaks(tmp_path, break_rule, fault, check):
    body = (f"<div><h1>A</h1><table><caption>C</caption><tr><th>h</th></tr></table></div>"
            f"<img src='{PNG_DOT}' alt='d' width=9 height=9>")
    source = written(tmp_path, body)
    broken = tmp_path / "broken.pdf"
    with pikepdf.open(source) as pdf:
        break_rule(pdf)
        pdf.save(broken)
    assert fault in broken_rules(broken.read_bytes())
    report = quillmark.verify_pdf_ua_seed(str(broken), "error")
    assert [c["id"] for c in report["checks"] if c["verdict"] == "fail"] == [check] and report["ok"] is False
