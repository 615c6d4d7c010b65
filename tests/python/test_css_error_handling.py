"""CSS error handling through the public API: selectors and colours the engine does not read
are dropped whole rather than applied to something else, and a stylesheet is parsed once per
document preparation. Colours are read from the PDF's content stream with pikepdf."""

from __future__ import annotations

import json
import pathlib

import pytest

from quillmark import PdfEngine

pikepdf = pytest.importorskip("pikepdf")

RED = (1.0, 0.0, 0.0)


def fill_colours(pdf_bytes: bytes) -> set[tuple[float, ...]]:
    """Every RGB fill colour set on the first page."""
    import io

    with pikepdf.open(io.BytesIO(pdf_bytes)) as pdf:
        ops = pikepdf.parse_content_stream(pdf.pages[0])
        return {tuple(float(v) for v in operands) for operands, operator in ops if str(operator) == "rg"}


@pytest.mark.parametrize(
    "html, css",
    [
        # White space inside An+B.
        ("<p>x</p>", "p:nth-child(+ 1){color:red}"),
        ("<p>x</p>", "p:nth-child(3 n){color:red}"),
        # Mixed or missing units in the legacy comma syntax.
        ("<p>x</p>", "p{color:rgb(100%, 0, 0)}"),
        ("<p>x</p>", "p{color:hsl(0, 100%, 50)}"),
        # A complex selector inside :not(), :is(), :has() makes the selector invalid.
        ("<div><p>x</p></div>", "p:not(div p){color:red}"),
        ("<p>x</p>", "p:is(div p){color:red}"),
        ("<div><em>a</em><p class=x>x</p></div>", "div:has(em:nth-child(5) .x){color:red}"),
        # An unknown pseudo-class invalidates the whole list.
        ("<p>x</p>", "p, :foo{color:red}"),
        # Two ids never hold at once.
        ("<p id=b>x</p>", "#a#b{color:red}"),
    ],
)
def test_unread_selectors_and_values_leave_text_black(html: str, css: str) -> None:
    assert RED not in fill_colours(PdfEngine().render_pdf(html, css))


@pytest.mark.parametrize(
    "html, css",
    [
        ("<p>x</p>", "p:nth-child(2n + 1){color:red}"),
        ("<p>x</p>", "p{color:rgb(100%, 0%, 0%)}"),
        ("<p>x</p>", "p{color:hsl(0, 100%, 50%)}"),
        ("<div><p>x</p></div>", "p:not(span){color:red}"),
        ("<p>x</p>", "<!-- p{color:red} -->"),
        ("<p><a href='mailto:x'>x</a></p>", "a[href^='mailto:x']{color:red}"),
    ],
)
def test_valid_forms_still_apply(html: str, css: str) -> None:
    assert RED in fill_colours(PdfEngine().render_pdf(html, css))


def test_stylesheet_parsed_once_per_preparation(tmp_path: pathlib.Path) -> None:
    log = tmp_path / "jit.log"
    engine = PdfEngine(jit_log=True, jit_log_path=str(log))
    css = "@page { size: 100mm 80mm } @media print { p { color: red } } p { margin: 0 }"
    engine.render_pdf("<p>one</p>", css)
    engine.render_pdf("<p>two</p>", css)  # the prepared document is reused
    del engine
    summaries = [json.loads(line) for line in log.read_text().splitlines() if '"debug.summary"' in line]
    assert [s["counts"].get("css.document_stylesheet_parses", 0) for s in summaries] == [1, 0]
