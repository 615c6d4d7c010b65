"""A render hands its pages to the writer, which lets each page's display list go once the page's
content stream is rendered; the render that also returns the document writes from a copy and
keeps its pages. What must wait for the end of the document (page counts in running headers,
references to later pages, the structure tree, font subsets) must come out the same either way:
the PDFs are compared byte for byte, and checked with qpdf, pikepdf and pdftotext."""

from __future__ import annotations

import subprocess

import pytest

from quillmark import PdfEngine

pikepdf = pytest.importorskip("pikepdf")

DEJAVU = "/usr/share/fonts/truetype/dejavu"
SECTIONS = 12
CSS = (
    "@page { size: A5; margin: 20mm 15mm; font: 9pt 'DejaVu Sans';"
    " @top-center { content: 'Page ' counter(page) ' of ' counter(pages); font-family: 'DejaVu Sans' }"
    " @bottom-right { content: string(title); font-family: 'DejaVu Sans' } }"
    "body { font: 11pt 'DejaVu Sans' } h2 { string-set: title content(); break-before: page }"
    "a::after { content: ' (p. ' target-counter(attr(href), page) ')' }"
    "td { border: 1px solid #888; padding: 2pt } tr:nth-child(even) td { background: #eef }"
)


def document() -> str:
    contents = "".join(f'<li><a href="#s{n}">Section {n}</a></li>' for n in range(SECTIONS))
    sections = []
    for n in range(SECTIONS):
        rows = "".join(f"<tr><td>{n}.{r}</td><td>Gr\u00fcn \u00e9t\u00e9 {r * 7}</td></tr>" for r in range(14))
        sections.append(
            f'<h2 id="s{n}">Section {n}</h2><p>Back to the <a href="#top">contents</a>, on to '
            f'<a href="#s{(n + 5) % SECTIONS}">section {(n + 5) % SECTIONS}</a>.</p>'
            f"<table><tr><th>Key</th><th>Value</th></tr>{rows}</table>"
        )
    return f'<h1 id="top">Contents</h1><ul>{contents}</ul>{"".join(sections)}'


@pytest.mark.parametrize(
    "options",
    [
        pytest.param({}, id="plain"),
        pytest.param({"pdf_profile": "pdfua1", "document_title": "T", "document_lang": "en"}, id="tagged"),
    ],
)
def test_released_pages_write_the_bytes_of_kept_pages(tmp_path, options):
    engine = PdfEngine(font_dirs=[DEJAVU], **options)
    html = document()
    released = engine.render_pdf(html, CSS)
    kept, _, _ = engine.render_pdf_with_glyph_report_and_render_time_reading_order_trace(html, CSS)
    assert released == kept

    target = tmp_path / "released.pdf"
    engine.render_pdf_to_file(html, CSS, str(target))
    assert target.read_bytes() == kept

    (tmp_path / "kept.pdf").write_bytes(kept)
    subprocess.run(["qpdf", "--check", str(tmp_path / "kept.pdf")], check=True, capture_output=True)
    with pikepdf.open(tmp_path / "kept.pdf") as pdf:
        pages = len(pdf.pages)
        assert pages > SECTIONS
        if "pdf_profile" in options:
            assert "/StructTreeRoot" in pdf.Root
    text = subprocess.run(["pdftotext", str(tmp_path / "kept.pdf"), "-"], check=True, capture_output=True, text=True)
    assert f"Page {pages} of {pages}" in text.stdout
    # The contents page refers forward to the page of the last section, the last section back to
    # the contents page.
    assert f"Section {SECTIONS - 1} (p. {pages - 1})" in text.stdout or f"Section {SECTIONS - 1} (p. {pages})" in text.stdout
    assert "contents (p. 1)" in text.stdout
