"""Page text against pdftotext -raw, on pages written here by pikepdf, cairo, Ghostscript, mupdf and
QuillMark itself, with Type1, TrueType, CID-keyed and Type3 fonts, with and without ToUnicode.

The reader follows the content stream, with a space where the text jumps ahead on its line and
a line feed where it moves to another, while pdftotext also orders words by geometry: so the
words agree where the writer shows text in reading order, and the text agrees with white space
ignored everywhere.
"""

from __future__ import annotations

import re
import shutil
import subprocess
from pathlib import Path

import pikepdf
import pytest

from probe_client import PROBE, probe

pytestmark = pytest.mark.skipif(not PROBE, reason="QM_PDFREAD_PROBE names the probe program")


def our_pages(path: Path) -> list[str]:
    result = probe("text", path)
    assert result["ok"], result
    pages = []
    for page in result["pages"]:
        assert "runs" in page, page
        pages.append("\n".join(page["runs"]))
    return pages


def their_pages(path: Path, count: int) -> list[str]:
    return [
        subprocess.run(["pdftotext", "-raw", "-f", str(n), "-l", str(n), str(path), "-"],
                       capture_output=True, text=True, check=True).stdout
        for n in range(1, count + 1)
    ]


def agree(path: Path, *, words: bool) -> list[str]:
    ours = our_pages(path)
    theirs = their_pages(path, len(ours))
    for mine, peer in zip(ours, theirs):
        if words:
            assert mine.split() == peer.split()
        else:
            assert re.sub(r"\s", "", mine) == re.sub(r"\s", "", peer)
    return ours


def pikepdf_file(path: Path, font: pikepdf.Dictionary, pages: list[bytes], pdf: pikepdf.Pdf | None = None) -> Path:
    pdf = pdf or pikepdf.new()
    font = pdf.make_indirect(font)
    for content in pages:
        page = pdf.add_blank_page()
        page.obj.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))
        page.obj.Contents = pdf.make_stream(content)
    pdf.save(path)
    return path


TYPE1_ROWS = {
    "winansi": (pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica,
                                   Encoding=pikepdf.Name.WinAnsiEncoding),
                [b"BT /F1 12 Tf 72 720 Td (Hello World, caf\xe9 \x93quoted\x94) Tj ET BT /F1 12 Tf 72 700 Td (Second line) Tj ET",
                 b"BT /F1 12 Tf 72 720 Td [(Kerned) -300 (words) 20 (here)] TJ ET"]),
    "standard": (pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica),
                 [b"BT /F1 12 Tf 72 720 Td (it's the `quote') Tj ET"]),
    "differences": (pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Times_Roman,
        Encoding=pikepdf.Dictionary(Type=pikepdf.Name.Encoding, BaseEncoding=pikepdf.Name.WinAnsiEncoding,
                                    Differences=[1, pikepdf.Name.fi, pikepdf.Name.uni00E9, pikepdf.Name.germandbls])),
        [b"BT /F1 12 Tf 72 720 Td (\x01nd the caf\x02 stra\x03e) Tj ET"]),
}


@pytest.mark.parametrize("row", sorted(TYPE1_ROWS))
def test_type1_pages(row: str, tmp_path: Path) -> None:
    font, pages = TYPE1_ROWS[row]
    agree(pikepdf_file(tmp_path / f"{row}.pdf", font, pages), words=True)


def test_to_unicode_overrides_the_encoding(tmp_path: Path) -> None:
    pdf = pikepdf.new()
    cmap = pdf.make_stream(b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                           b"1 begincodespacerange <00> <FF> endcodespacerange\n"
                           b"2 beginbfchar <41> <0057> <42> <006F> endbfchar\n"
                           b"1 beginbfrange <43> <44> [<0072> <0064>] endbfrange\nendcmap\n")
    font = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica,
                              Encoding=pikepdf.Name.WinAnsiEncoding, ToUnicode=cmap)
    path = pikepdf_file(tmp_path / "tounicode.pdf", font, [b"BT /F1 12 Tf 72 720 Td (ABCD) Tj ET"], pdf)
    assert agree(path, words=True) == ["Word"]


def test_cairo_pages(tmp_path: Path) -> None:
    cairo = pytest.importorskip("cairocffi")
    out = tmp_path / "cairo.pdf"
    surface = cairo.PDFSurface(str(out), 400, 300)
    context = cairo.Context(surface)
    for face, text in [("DejaVu Sans", "TrueType words from cairo"), ("DejaVu Serif", "Ligatures fit office")]:
        context.select_font_face(face)
        context.set_font_size(18)
        context.move_to(20, 100)
        context.show_text(text)
        context.show_page()
    surface.finish()
    agree(out, words=False)


@pytest.mark.skipif(shutil.which("ps2pdf") is None, reason="Ghostscript is not installed")
def test_ghostscript_type1_and_type3_pages(tmp_path: Path) -> None:
    source = tmp_path / "fonts.ps"
    source.write_text(
        "%!PS\n"
        "/Boxes 8 dict begin /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 600 700] def\n"
        "/Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } for\n"
        "Encoding 65 /A put Encoding 66 /B put Encoding 32 /space put\n"
        "/BuildChar { 600 0 0 0 600 700 setcachedevice pop 50 0 500 700 rectfill } def\n"
        "currentdict end definefont pop\n"
        "/Helvetica findfont 20 scalefont setfont 72 700 moveto (Type one text) show\n"
        "/Boxes findfont 20 scalefont setfont 72 600 moveto (AB BA) show showpage\n"
    )
    out = tmp_path / "gs.pdf"
    subprocess.run(["ps2pdf", str(source), str(out)], check=True, cwd=tmp_path)
    with pikepdf.open(out) as pdf:
        subtypes = {str(f.Subtype) for f in pdf.pages[0].Resources.Font.values()}
    assert "/Type3" in subtypes
    agree(out, words=False)


def test_mupdf_page(tmp_path: Path) -> None:
    source = tmp_path / "page.txt"
    source.write_text("%%MediaBox 0 0 400 300\n%%Font F1 Times-Roman\nBT /F1 24 Tf 50 150 Td (made by mupdf) Tj ET\n")
    out = tmp_path / "mutool.pdf"
    subprocess.run(["mutool", "create", "-o", str(out), str(source)], check=True)
    assert agree(out, words=True) == ["made by mupdf"]


def test_quillmark_pages(tmp_path: Path) -> None:
    quillmark = pytest.importorskip("quillmark")
    engine = quillmark.PdfEngine(font_dirs=["/usr/share/fonts/truetype/dejavu"])
    html = ("<h1>Own output</h1><p>Composite fonts with ToUnicode maps, the official fix.</p>"
            "<p style='break-before: page'>Second page: caf\u00e9, na\u00efve, \u0391\u03b8\u03ae\u03bd\u03b1</p>")
    out = tmp_path / "own.pdf"
    out.write_bytes(engine.render_pdf(html, "body { font-family: 'DejaVu Sans' }"))
    pages = agree(out, words=False)
    assert len(pages) == 2 and "Athens" not in pages[1] and "\u0391\u03b8\u03ae\u03bd\u03b1" in pages[1]
