"""Page text of existing PDF files (extract_pdf_page_texts and the reading-order trace) against
pdftotext: text drawn inside form XObjects, separators where the text moves inside a text
object, words continued across text objects, the quote operators, and the errors of pages whose
resources cannot be read."""

from __future__ import annotations

import pathlib
import re
import subprocess
import zlib

import pikepdf
import pytest
from fontTools.ttLib import TTFont

import quillmark
from test_pdf_page_images import (DEJAVU, GARBLED_DEFLATE, NIMBUS_SANS, NOTE, OPTIONAL_CONTENT, OPTIONAL_CONTENT_IDS,
                                  annotated_pdf, cff_cid_font, glyph_string, optional_content_pdf, truetype_font,
                                  type1_font)


def helvetica(pdf, base_font="Helvetica"):
    return pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                                BaseFont=pikepdf.Name("/" + base_font),
                                                Encoding=pikepdf.Name.WinAnsiEncoding))


def page_file(path: pathlib.Path, content: bytes, forms=None) -> pathlib.Path:
    """One Letter page with fonts F1 (Helvetica) and F2 (Helvetica-Bold) and the given forms,
    each (content, matrix or None, own resources or not)."""
    pdf = pikepdf.new()
    fonts = pikepdf.Dictionary(F1=helvetica(pdf), F2=helvetica(pdf, "Helvetica-Bold"))
    page = pdf.add_blank_page(page_size=(612, 792))
    resources = pikepdf.Dictionary(Font=fonts)
    if forms:
        xobjects = pikepdf.Dictionary()
        for name, (form_content, matrix, own) in forms.items():
            form = pdf.make_stream(form_content, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form,
                                   BBox=[0, 0, 400, 100])
            if matrix:
                form.Matrix = matrix
            if own:
                form.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=fonts.F1, F9=helvetica(pdf)),
                                                    XObject=xobjects)
            xobjects["/" + name] = form
        resources.XObject = xobjects
    page.obj.Resources = resources
    page.obj.Contents = pdf.make_stream(content)
    pdf.save(path)
    return path


def our_text(path: pathlib.Path) -> str:
    report = quillmark.extract_pdf_page_texts(str(path))
    assert report["ok"], report
    return "\n".join(page["text"] for page in report["pages"])


def pdftotext_words(path: pathlib.Path) -> list[str]:
    return subprocess.run(["pdftotext", str(path), "-"], check=True, capture_output=True).stdout.decode().split()


@pytest.mark.parametrize(
    "content, forms, lines",
    [
        # Text inside a form, under the form's matrix, with its own fonts or its caller's.
        (b"BT /F1 18 Tf 72 700 Td (OnPage) Tj ET q 1 0 0 1 72 600 cm /Fm1 Do Q",
         {"Fm1": (b"BT /F9 18 Tf 0 0 Td (InsideForm) Tj ET", None, True)}, ["OnPage", "InsideForm"]),
        (b"q 1 0 0 1 72 600 cm /Fm1 Do Q",
         {"Fm1": (b"BT /F1 12 Tf (Outer form) Tj ET /Fm2 Do", [2, 0, 0, 2, 0, 0], True),
          "Fm2": (b"BT /F1 12 Tf 0 -20 Td (Nested form) Tj ET", None, False)}, ["Outer form", "Nested form"]),
        # Moves inside one text object: new lines, and a wide gap on one line (where pdftotext
        # sees two columns).
        (b"BT /F1 12 Tf 14 TL 72 700 Td (first) Tj 0 -14 Td (second) Tj T* (third) Tj 1 0 0 1 72 600 Tm (fourth) Tj ET "
         b"BT /F1 12 Tf 72 500 Td (left) Tj 200 0 Td (right) Tj ET", None,
         ["first", "second", "third", "fourth", "left right"]),
        # A word continued in another text object and font stays one word; TJ gaps part words.
        (b"BT /F2 18 Tf 72 700 Td (E) Tj ET BT /F1 18 Tf 84.006 700 Td (nglish text) Tj ET "
         b"BT /F1 12 Tf 72 650 Td [(Ker) 60 (ned) -400 (gap)] TJ ET", None, ["English text", "Kerned gap"]),
        # The quote operators start new lines; " sets the spacing for what follows.
        (b"BT /F1 20 Tf 40 TL 72 700 Td (Line1) Tj (Line2) ' 0 0 (Line3) \" 0 -40 Td (Line4) Tj ET", None,
         ["Line1", "Line2", "Line3", "Line4"]),
    ],
    ids=["form", "nested-forms", "moves", "continued-word", "quotes"],
)
def test_page_text_keeps_pdftotexts_words_on_their_lines(tmp_path, content, forms, lines):
    pdf = page_file(tmp_path / "text.pdf", content, forms)
    assert our_text(pdf).split("\n") == lines
    assert our_text(pdf).split() == pdftotext_words(pdf)


@pytest.mark.parametrize(
    "differences, codes, text",
    [
        # Codes below the base encoding's range, and codes the base encoding gives other letters.
        ([1, "/eacute", "/Euro"], b"caf\\001 5\\002", "caf\u00e9 5\u20ac"),
        ([200, "/Zcaron", "/ccedilla", "/alpha"], b"\\310 gar\\311on \\312", "\u017d gar\u00e7on \u03b1"),
        # Ligatures named by their letters joined with underscores.
        ([1, "/f_f_i", "/T_h", "/c_t.liga"], b"o\\001ce \\002e a\\003", "office The act"),
    ],
    ids=["low-codes", "over-base-encoding", "ligature-names"],
)
def test_differences_names_give_their_letters(tmp_path, differences, codes, text):
    pdf = pikepdf.new()
    encoding = pikepdf.Dictionary(Type=pikepdf.Name.Encoding, BaseEncoding=pikepdf.Name.WinAnsiEncoding,
                                  Differences=[pikepdf.Name(v) if isinstance(v, str) else v for v in differences])
    font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                                BaseFont=pikepdf.Name.Helvetica, Encoding=encoding))
    page = pdf.add_blank_page(page_size=(612, 792))
    page.obj.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))
    page.obj.Contents = pdf.make_stream(b"BT /F1 18 Tf 72 700 Td (" + codes + b") Tj ET")
    pdf.save(tmp_path / "differences.pdf")
    assert our_text(tmp_path / "differences.pdf") == text
    assert pdftotext_words(tmp_path / "differences.pdf") == text.split()


def assert_font_text(path: pathlib.Path, make_font, shown: bytes, text: str):
    """A string shown in the font `make_font(pdf)` gives reads as `text`, as pdftotext reads it."""
    pdf = pikepdf.new()
    page = pdf.add_blank_page(page_size=(612, 792))
    page.obj.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=make_font(pdf)))
    page.obj.Contents = pdf.make_stream(b"BT /F1 18 Tf 72 700 Td (" + shown + b") Tj ET")
    pdf.save(path)
    assert our_text(path) == text
    assert pdftotext_words(path) == text.split()


def unembedded_font(base_font: str, encoding):
    def make(pdf):
        font = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                  BaseFont=pikepdf.Name("/" + base_font))
        if encoding is not None:
            font.Encoding = encoding
        return font
    return make


@pytest.mark.parametrize(
    "encoding, text",
    [
        # The built-in encoding: Greek letters, and the bullet at 0xB7.
        (None, "\u03b1\u03b2\u03b3 \u03c0 \u2022"),
        # Differences without a base encoding name some codes; the rest stay built in.
        (pikepdf.Dictionary(Type=pikepdf.Name.Encoding, Differences=[98, pikepdf.Name.delta]),
         "\u03b1\u03b4\u03b3 \u03c0 \u2022"),
        # A named base encoding replaces the built-in one.
        (pikepdf.Name.WinAnsiEncoding, "abg p \u00b7"),
    ],
    ids=["built-in", "differences", "win-ansi"],
)
def test_unembedded_symbol_text_reads_its_built_in_encoding(tmp_path, encoding, text):
    assert_font_text(tmp_path / "symbol.pdf", unembedded_font("Symbol", encoding), b"abg p \267", text)


@pytest.mark.parametrize(
    "encoding, text",
    [
        # The built-in encoding: check marks, a square and a star, a heart suit and a circled one.
        (None, "\u2713\u2714 \u25a0\u2605 \u2665\u2460 \u2721"),
        # Differences name the set's glyphs by their own list.
        (pikepdf.Dictionary(Type=pikepdf.Name.Encoding, Differences=[65, pikepdf.Name.a12]),
         "\u2713\u2714 \u25a0\u2605 \u2665\u2460 \u261e"),
        (pikepdf.Dictionary(Type=pikepdf.Name.Encoding, BaseEncoding=pikepdf.Name.WinAnsiEncoding,
                            Differences=[65, pikepdf.Name.a12]), "34 nH \u00aa\u00ac \u261e"),
    ],
    ids=["built-in", "differences", "win-ansi-differences"],
)
def test_zapf_dingbats_text_reads_the_sets_own_glyph_names(tmp_path, encoding, text):
    assert_font_text(tmp_path / "dingbats.pdf", unembedded_font("ZapfDingbats", encoding), b"34 nH \252\254 A", text)


# A symbolic font whose Encoding names no base encoding reads the built-in encoding of the program
# it embeds, as it reads that of the installed face when it embeds none.
@pytest.mark.parametrize(
    "face, base_font, shown, text",
    [
        ("D050000L", "ABCDEF+ZapfDingbats", b"34 nH", "\u2713\u2714 \u25a0\u2605"),
        ("StandardSymbolsPS", "Symbol", b"abg p", "\u03b1\u03b2\u03b3 \u03c0"),
    ],
    ids=["dingbats", "symbol"],
)
def test_embedded_symbolic_programs_read_their_built_in_encoding(tmp_path, face, base_font, shown, text):
    def make(pdf):
        font = type1_font(pdf, face, None)
        font.BaseFont = pikepdf.Name("/" + base_font)
        font.FontDescriptor.Flags = 4
        return font
    assert_font_text(tmp_path / "embedded.pdf", make, shown, text)


@pytest.mark.parametrize("cid_to_gid", ["identity", "stream"])
def test_truetype_cid_fonts_without_to_unicode_read_their_programs_cmap(tmp_path, cid_to_gid):
    text = "Quarterly report: \u0394 12% \u20ac"
    face = TTFont(str(DEJAVU))
    glyphs = [face.getGlyphID(face.getBestCmap()[ord(c)]) for c in text]
    pdf = pikepdf.new()
    font = truetype_font(pdf, DEJAVU, True)
    codes = glyphs
    if cid_to_gid == "stream":
        # Codes 1, 2, ... in order of first use, each mapped to its glyph by the CIDToGIDMap.
        used = list(dict.fromkeys(glyphs))
        font.DescendantFonts[0].CIDToGIDMap = pdf.make_stream(b"".join(g.to_bytes(2, "big") for g in [0] + used))
        font.DescendantFonts[0].W = []
        codes = [1 + used.index(g) for g in glyphs]
    page = pdf.add_blank_page(page_size=(612, 792))
    page.obj.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))
    page.obj.Contents = pdf.make_stream(b"BT /F1 18 Tf 72 700 Td <%s> Tj ET" % "".join(f"{c:04X}" for c in codes).encode())
    pdf.save(tmp_path / "cid.pdf")
    assert our_text(tmp_path / "cid.pdf") == text


@pytest.mark.parametrize("wrapped", [False, True], ids=["bare", "opentype"])
def test_cff_cid_fonts_without_to_unicode_read_their_programs_glyphs(tmp_path, wrapped):
    """The glyph names of a bare CFF program, or the cmap of an OpenType one, give the text of
    glyph-id codes."""
    text = "Quarterly report: fix 12% été"
    pdf = pikepdf.new()
    page = pdf.add_blank_page(page_size=(612, 792))
    page.obj.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=cff_cid_font(pdf, NIMBUS_SANS, wrapped)))
    page.obj.Contents = pdf.make_stream(b"BT /F1 18 Tf 72 700 Td %s Tj ET" % glyph_string(NIMBUS_SANS, text))
    pdf.save(tmp_path / "cff.pdf")
    assert our_text(tmp_path / "cff.pdf") == text


def type3_letters_file(path: pathlib.Path, glyph_unit: float) -> pathlib.Path:
    """"Hello world" in a Type3 font whose glyphs are half an em wide in a glyph space of
    `glyph_unit` text-space units, one letter per string at its own advance (as browsers draw
    web fonts), with a gap of a third of the size between the words."""
    pdf = pikepdf.new()
    box = pdf.make_stream(b"%d 0 d0 0 0 %d %d re f" % (round(0.4 / glyph_unit), round(0.4 / glyph_unit), round(0.6 / glyph_unit)))
    letters = "Helowrd"
    font = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type3, FontBBox=[0, 0, 1 / glyph_unit, 1 / glyph_unit],
        FontMatrix=[glyph_unit, 0, 0, glyph_unit, 0, 0], FirstChar=1, LastChar=len(letters),
        Widths=[0.5 / glyph_unit] * len(letters), Resources=pikepdf.Dictionary(),
        CharProcs=pikepdf.Dictionary({"/" + letter: box for letter in letters}),
        Encoding=pikepdf.Dictionary(Type=pikepdf.Name.Encoding,
                                    Differences=[1] + [pikepdf.Name("/" + letter) for letter in letters])))
    codes = {letter: bytes([1 + letters.index(letter)]) for letter in letters}
    content = b"BT /T3 24 Tf 72 700 Td <%s> Tj " % codes["H"].hex().encode()
    for before, letter in zip("Hello world", "ello world"):
        if letter != " ":
            content += b"%d 0 Td <%s> Tj " % (20 if before == " " else 12, codes[letter].hex().encode())
    page = pdf.add_blank_page(page_size=(612, 792))
    page.obj.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(T3=font))
    page.obj.Contents = pdf.make_stream(content + b"ET")
    pdf.save(path)
    return path


@pytest.mark.parametrize("glyph_unit", [1 / 2048, 0.001, 0.01], ids=["2048-units", "1000-units", "100-units"])
def test_type3_widths_are_read_in_the_fonts_glyph_space(tmp_path, glyph_unit):
    pdf = type3_letters_file(tmp_path / "type3.pdf", glyph_unit)
    assert our_text(pdf) == "Hello world"
    assert pdftotext_words(pdf) == ["Hello", "world"]


@pytest.mark.parametrize("content, base_off", OPTIONAL_CONTENT, ids=OPTIONAL_CONTENT_IDS)
def test_optional_content_hidden_by_default_has_no_text(tmp_path, content, base_off):
    pdf = optional_content_pdf(tmp_path / "oc.pdf", content, base_off)
    assert "Hidden" not in our_text(pdf)
    assert our_text(pdf).split() == pdftotext_words(pdf)


def appearance_text(text: bytes):
    font = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica)
    return (b"BT /F1 10 Tf 2 6 Td (%s) Tj ET" % text,
            {"BBox": [0, 0, 100, 20], "Resources": pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))})


def test_annotation_appearances_read_after_the_content_unless_hidden(tmp_path):
    square = {"Subtype": pikepdf.Name.Square, "Rect": [10, 40, 110, 60]}
    pdf = annotated_pdf(tmp_path / "annotated.pdf", [
        (square, {None: appearance_text(b"Approved by the board")}),
        ({**square, "F": 2}, {None: appearance_text(b"Hidden flag")}),
        ({**square, "OC": "off-group"}, {None: appearance_text(b"Hidden layer")}),
        ({"Subtype": pikepdf.Name.Popup, "Rect": [10, 40, 110, 60], "Open": True, "Parent": NOTE},
         {None: appearance_text(b"Hidden popup")}),
        ({**square, "Rect": [10, 70, 110, 90], "AS": pikepdf.Name.Yes},
         {"Yes": appearance_text(b"Checked"), "Off": appearance_text(b"Hidden state")}),
    ])
    assert our_text(pdf).split("\n") == ["Approved by the board", "Checked"]
    assert sorted(our_text(pdf).split()) == sorted(pdftotext_words(pdf))


def test_the_reading_order_trace_lists_the_text_of_forms(tmp_path):
    pdf = page_file(tmp_path / "forms.pdf", b"BT /F1 18 Tf 72 700 Td (OnPage) Tj ET q 1 0 0 1 72 600 cm /Fm1 Do Q",
                    {"Fm1": (b"BT /F9 18 Tf 0 0 Td (InsideForm) Tj ET", None, True)})
    trace = quillmark.export_pdf_reading_order_trace(str(pdf))
    assert [block["text"] for page in trace["pages"] for block in page["blocks"]] == ["OnPage", "InsideForm"]


def test_resources_that_cannot_be_read_are_reported_as_the_page_rasteriser_reports_them(tmp_path):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(200, 100)).obj.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(
        F1=pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font))))
    pdf.save(tmp_path / "in.pdf")
    # The font object becomes a reference to nothing.
    raw = (tmp_path / "in.pdf").read_bytes()
    with pikepdf.open(tmp_path / "in.pdf") as written:
        number = written.pages[0].Resources.Font.F1.objgen[0]
    (tmp_path / "bad.pdf").write_bytes(raw.replace(b"/F1 %d 0 R" % number, b"/F1 77 0 R"))
    report = quillmark.extract_pdf_page_texts(str(tmp_path / "bad.pdf"))
    assert [warning["message"] for warning in report["warnings"]] == [
        "PDF parse error: text extraction failed: invalid configuration: pdf raster error: missing PDF object 77 0"]
    with pytest.raises(ValueError) as caught:
        quillmark.PdfEngine().render_finalized_pdf_image_pages(str(tmp_path / "bad.pdf"), 72)
    assert str(caught.value) == "invalid configuration: pdf raster error: missing PDF object 77 0"


@pytest.mark.parametrize(
    "form, lines, message",
    [
        (GARBLED_DEFLATE, ["Before", "After"], r"PDF stream error: invalid DEFLATE stream at byte \d+: .+"),
        ({"data": b"BT /F1 12 Tf 0 0 Td (Inside) Tj ET (cut short"}, ["Before", "Inside", "After"],
         r"PDF parse error: unterminated PDF literal string"),
    ],
    ids=["undecodable", "cut-short"],
)
def test_a_form_that_cannot_be_read_costs_only_its_own_text(tmp_path, form, lines, message):
    report = extract_form_page(tmp_path, form)
    assert report["pages"][0]["text"].split("\n") == lines
    assert [(warning["code"], warning["page"]) for warning in report["warnings"]] == [("PAGE_TEXT_CHUNK_ERROR", 1)]
    assert re.fullmatch(message, report["warnings"][0]["message"]), report["warnings"]
    trace = quillmark.export_pdf_reading_order_trace(str(tmp_path / "form.pdf"))
    assert [block["text"] for block in trace["pages"][0]["blocks"]] == lines


@pytest.mark.parametrize("after", [b"\n", b"\r\n"], ids=["LF", "CR LF"])
def test_a_form_whose_zlib_stream_ends_before_its_data_is_read(tmp_path, after):
    # Writers of small forms leave a line end inside the Length, after the complete zlib stream.
    form = {"data": zlib.compress(b"BT /F1 12 Tf (Inside) Tj ET") + after, "Filter": pikepdf.Name.FlateDecode}
    report = extract_form_page(tmp_path, form)
    assert report["pages"][0]["text"].split("\n") == ["Before", "Inside", "After"]
    assert report["warnings"] == []
    assert pdftotext_words(tmp_path / "form.pdf") == ["Before", "Inside", "After"]


def extract_form_page(tmp_path, form):
    """The page text of a page that shows "Before", the form, then "After"."""
    pdf = pikepdf.new()
    page = pdf.add_blank_page(page_size=(612, 792))
    xobject = pdf.make_stream(form["data"], Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form, BBox=[0, 0, 400, 100])
    if "Filter" in form:
        xobject.Filter = form["Filter"]
    page.obj.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=helvetica(pdf)),
                                            XObject=pikepdf.Dictionary(X=xobject))
    page.obj.Contents = pdf.make_stream(b"BT /F1 18 Tf 72 700 Td (Before) Tj ET q 1 0 0 1 72 600 cm /X Do Q "
                                        b"BT /F1 18 Tf 72 500 Td (After) Tj ET")
    pdf.save(tmp_path / "form.pdf")
    return quillmark.extract_pdf_page_texts(str(tmp_path / "form.pdf"))
