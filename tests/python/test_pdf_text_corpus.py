"""Text and fonts of PDF files from other writers, drawn and read as MuPDF, poppler and pdftotext
draw and read them: the standard 14 faces without embedded programs, embedded TrueType programs
with only a Macintosh cmap, the quote operators, text inside form XObjects and text positioned
by moves inside and across text objects."""

from __future__ import annotations

import pathlib
import subprocess

import pikepdf

from quillmark import PdfEngine
from pdf_corpus import CorpusCase, corpus_tests

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
DEJAVU_SERIF = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"

TEXT_FACES = ["Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique", "Times-Roman", "Times-Bold",
              "Times-Italic", "Times-BoldItalic", "Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"]


# --- pikepdf: hand-written content streams -----------------------------------------------------

def standard_font(pdf, base_font: str, encoding: str | None = "WinAnsiEncoding", widths=None):
    font = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name("/" + base_font))
    if encoding:
        font.Encoding = pikepdf.Name("/" + encoding)
    if widths is not None:
        font.FirstChar, font.LastChar, font.Widths = 32, 32 + len(widths) - 1, widths
    return pdf.make_indirect(font)


def content_page(folder: pathlib.Path, name: str, content: bytes, fonts: dict, size=(400, 300), xobjects=None):
    pdf = pikepdf.new()
    page = pdf.add_blank_page(page_size=size)
    resources = pikepdf.Dictionary(Font=pikepdf.Dictionary({"/" + key: make(pdf) for key, make in fonts.items()}))
    if xobjects:
        resources.XObject = pikepdf.Dictionary({"/" + key: make(pdf, resources) for key, make in xobjects.items()})
    page.obj.Resources = resources
    page.obj.Contents = pdf.make_stream(content)
    path = folder / f"{name}.pdf"
    pdf.save(path)
    return path


def pikepdf_standard_text_faces(folder):
    lines = b" ".join(b"/F%d 14 Tf %s Td (%s: Quick brown fox, 1234!) Tj" % (i, b"0 -24" if i else b"20 300", face.encode())
                      for i, face in enumerate(TEXT_FACES))
    fonts = {f"F{i}": (lambda pdf, face=face: standard_font(pdf, face)) for i, face in enumerate(TEXT_FACES)}
    return content_page(folder, "faces", b"BT " + lines + b" ET", fonts, size=(420, 320))


def pikepdf_standard_symbol_faces(folder):
    fonts = {"S": lambda pdf: standard_font(pdf, "Symbol", None), "Z": lambda pdf: standard_font(pdf, "ZapfDingbats", None)}
    return content_page(folder, "symbols", b"BT /S 28 Tf 20 200 Td (abgdpqWS\\245) Tj /Z 28 Tf 0 -60 Td (3456nopq) Tj ET",
                        fonts)


def pikepdf_standard_face_own_widths(folder):
    # The file's widths win over the face's own: every character 600 wide; Differences pick glyphs.
    fonts = {"F1": lambda pdf: standard_font(pdf, "Helvetica", widths=[600] * 95),
             "F2": lambda pdf: pdf.make_indirect(pikepdf.Dictionary(
                 Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Times_Roman,
                 Encoding=pikepdf.Dictionary(BaseEncoding=pikepdf.Name.WinAnsiEncoding,
                                             Differences=[65, pikepdf.Name.Z, pikepdf.Name.z])))}
    return content_page(folder, "widths", b"BT /F1 18 Tf 20 220 Td (Spaced out widths) Tj "
                        b"/F2 24 Tf 0 -60 Td (ABC caf\\351 ABC) Tj ET", fonts)


HELVETICA = {"F1": lambda pdf: standard_font(pdf, "Helvetica")}


def pikepdf_quote_operators(folder):
    return content_page(folder, "quotes", b"BT /F1 20 Tf 40 TL 20 250 Td (Line1) Tj (Line2) ' 0 0 (Line3) \" "
                        b"0 -40 Td (Line4) Tj 4 1 (Spaced words here) \" (Line6) ' ET", HELVETICA)


def form_xobject(content: bytes, bbox, matrix=None, inner=None):
    def make(pdf, page_resources):
        resources = pikepdf.Dictionary(Font=page_resources.Font)
        if inner is not None:
            resources.XObject = pikepdf.Dictionary(Fm9=inner(pdf, page_resources))
        form = pdf.make_stream(content, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form, BBox=bbox,
                               Resources=resources)
        if matrix:
            form.Matrix = matrix
        return form
    return make


def pikepdf_text_in_forms(folder):
    inner = form_xobject(b"BT /F1 14 Tf 0 5 Td (Nested form text) Tj ET", [0, 0, 300, 40], [1, 0, 0, 1, 0, -40])
    outer = form_xobject(b"BT /F1 18 Tf 0 10 Td (InsideForm) Tj ET /Fm9 Do", [0, 0, 300, 50], [1.5, 0, 0, 1.5, 0, 0], inner)
    return content_page(folder, "forms", b"BT /F1 18 Tf 30 250 Td (OnPage) Tj ET q 1 0 0 1 30 150 cm /Fm1 Do Q",
                        HELVETICA, xobjects={"Fm1": outer})


def pikepdf_moves_in_text_objects(folder):
    return content_page(folder, "moves", b"BT /F1 12 Tf 14 TL 30 260 Td (first) Tj 0 -14 Td (second) Tj T* (third) Tj "
                        b"1 0 0 1 30 200 Tm (fourth) Tj 0 -20 TD (fifth) Tj T* (sixth) Tj ET "
                        b"BT /F1 12 Tf 30 120 Td (left) Tj 200 0 Td (right) Tj ET "
                        b"BT /F1 12 Tf 30 90 Td [(Kerned) -60 (word) -400 (gap)] TJ ET", HELVETICA)


def pikepdf_word_across_text_objects(folder):
    fonts = {"F1": lambda pdf: standard_font(pdf, "Helvetica"), "F2": lambda pdf: standard_font(pdf, "Helvetica-Bold")}
    return content_page(folder, "across", b"BT /F2 18 Tf 30 250 Td (E) Tj ET BT /F1 18 Tf 42 250 Td (nglish text) Tj ET "
                        b"BT /F1 18 Tf 30 200 Td (Mixed ) Tj ET BT /F2 18 Tf 88.04 200 Td (bold) Tj ET "
                        b"BT /F1 18 Tf 124.04 200 Td (ending) Tj ET", fonts)


# --- ReportLab -----------------------------------------------------------------------------------

def reportlab_standard_faces(folder):
    from reportlab.pdfgen import canvas
    path = folder / "rl_standard.pdf"
    c = canvas.Canvas(str(path), pagesize=(400, 300))
    for i, face in enumerate(["Helvetica", "Times-Roman", "Courier", "Helvetica-Bold", "Times-Italic", "Courier-Bold"]):
        c.setFont(face, 18)
        c.drawString(20, 260 - 40 * i, f"{face} draws this line")
    c.save()
    return path


def reportlab_embedded_truetype(folder):
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas
    pdfmetrics.registerFont(TTFont("DVS", DEJAVU))
    pdfmetrics.registerFont(TTFont("DVSerif", DEJAVU_SERIF))
    path = folder / "rl_ttf.pdf"
    c = canvas.Canvas(str(path), pagesize=(400, 160))
    c.setFont("DVS", 24)
    c.drawString(10, 110, "Embedded TrueType")
    c.setFont("DVSerif", 18)
    c.drawString(10, 60, "Serif face, déjà vu")
    c.save()
    return path


def reportlab_paragraphs(folder):
    from reportlab.lib.styles import getSampleStyleSheet
    from reportlab.platypus import Paragraph, SimpleDocTemplate
    path = folder / "rl_paragraphs.pdf"
    styles = getSampleStyleSheet()
    styles["BodyText"].alignment = 4  # justified: word spacing on every full line
    story = [Paragraph("A Heading", styles["Heading1"]),
             Paragraph("Justified text set by a paragraph flowable, long enough to wrap onto several lines, "
                       "so that every full line is spread with word spacing and the last one is not. " * 2,
                       styles["BodyText"]),
             Paragraph("<b>Bold</b> and <i>italic</i> words inside one line.", styles["BodyText"])]
    SimpleDocTemplate(str(path), pagesize=(360, 400), leftMargin=30, rightMargin=30, topMargin=30,
                      bottomMargin=30).build(story)
    return path


# --- Ghostscript ---------------------------------------------------------------------------------

def ps2pdf(folder, name: str, postscript: bytes):
    """The PostScript program made a PDF file by Ghostscript."""
    source = folder / f"{name}.ps"
    source.write_bytes(postscript)
    path = folder / f"{name}.pdf"
    subprocess.run(["ps2pdf", str(source), str(path)], check=True, capture_output=True)
    return path


def ghostscript_postscript_text(folder):
    program = (b"%!PS\n<< /PageSize [400 300] >> setpagedevice\n"
               b"/Times-Roman findfont 20 scalefont setfont 30 250 moveto (PostScript shown text) show\n"
               b"/Helvetica-Bold findfont 16 scalefont setfont 30 210 moveto (Bold sans line) show\n"
               b"/Courier findfont 14 scalefont setfont 30 170 moveto (mono spaced 0123) show\n"
               b"30 130 moveto (ashow spacing) 2 0 3 -1 roll ashow\nshowpage\n")
    return ps2pdf(folder, "gs_text", program)


def ghostscript_reencoded_and_made_fonts(folder):
    """A font given an encoding of its own, fonts slanted and stretched by makefont, and text
    spaced by widthshow and kshow."""
    program = (b"%!PS\n<< /PageSize [400 300] >> setpagedevice\n"
               b"/Times-Roman findfont dup length dict begin { 1 index /FID ne { def } { pop pop } ifelse } forall\n"
               b"/Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } for\n"
               b"Encoding 65 [/Z /Y /X /eacute /fi] putinterval Encoding 32 /space put\n"
               b"currentdict end /Recoded exch definefont pop\n"
               b"/Recoded findfont 20 scalefont setfont 30 250 moveto (ABCDE AB) show\n"
               b"/Helvetica findfont [20 0 7 20 0 0] makefont setfont 30 210 moveto (Slanted by makefont) show\n"
               b"/Courier findfont [10 0 0 30 0 0] makefont setfont 30 170 moveto (Tall narrow mono) show\n"
               b"/Helvetica findfont 16 scalefont setfont 30 130 moveto 0 0 32 (spread by widthshow) widthshow\n"
               b"30 90 moveto { pop pop 2 0 rmoveto } (kerned by kshow) kshow\nshowpage\n")
    return ps2pdf(folder, "gs_fonts", program)


def ghostscript_groff_manual(folder):
    source = folder / "page.man"
    source.write_text(".TH DEMO 1\n.SH NAME\ndemo \\- a small page\n.SH DESCRIPTION\n"
                      + "Body text of a paragraph that runs on for a while so that it fills lines. " * 6
                      + "\n.SH \"SEE ALSO\"\nMore text under the last heading.\n")
    postscript = subprocess.run(["groff", "-man", "-Tps", str(source)], check=True, capture_output=True).stdout
    return ps2pdf(folder, "groff", postscript)


# --- cairo ---------------------------------------------------------------------------------------

def cairo_page(path: pathlib.Path, size, family: str, font_size: float, draw) -> pathlib.Path:
    import cairocffi as cairo
    surface = cairo.PDFSurface(str(path), *size)
    context = cairo.Context(surface)
    context.select_font_face(family)
    context.set_font_size(font_size)
    draw(context)
    surface.finish()
    return path


def cairo_text(folder):
    def draw(context):
        for i, line in enumerate(["Text drawn by cairo", "Second line, kerning AV", "Third: 0123456789"]):
            context.move_to(20, 50 + 40 * i)
            context.show_text(line)
    return cairo_page(folder / "cairo_text.pdf", (400, 300), "DejaVu Sans", 20, draw)


def cairo_text_under_opacity(folder):
    def draw(context):
        context.move_to(20, 50)
        context.show_text("Opaque words first")
        context.push_group()
        context.move_to(20, 110)
        context.show_text("Translucent group words")
        context.pop_group_to_source()
        context.paint_with_alpha(0.5)
    return cairo_page(folder / "cairo_group.pdf", (400, 200), "DejaVu Serif", 22, draw)


# --- Pillow --------------------------------------------------------------------------------------

def pillow_rgb_image(folder):
    from PIL import Image, ImageDraw
    image = Image.new("RGB", (300, 200), (240, 240, 255))
    draw = ImageDraw.Draw(image)
    draw.rectangle([30, 30, 150, 120], fill=(200, 40, 40))
    draw.ellipse([160, 60, 280, 180], fill=(30, 120, 60))
    path = folder / "pillow.pdf"
    image.save(path, resolution=100)
    return path


# --- QuillMark itself ----------------------------------------------------------------------------

def quillmark_standard_faces(folder):
    path = folder / "qm_standard.pdf"
    html = ("<p style='font-size:24pt'>Page 23 of 51 - Helvetica widths</p>"
            "<p style='font-family: serif; font-size: 18pt'>Serif text falls back to Times</p>"
            "<p style='font-family: monospace; font-size: 14pt'>Monospace falls back to Courier</p>")
    css = "@page { size: 400pt 200pt; margin: 10pt; @bottom-center { content: 'Page ' counter(page) ' of 9' } }"
    path.write_bytes(PdfEngine().render_pdf(html, css))
    return path


def quillmark_embedded_faces(folder):
    path = folder / "qm_embedded.pdf"
    html = ("<h1>Embedded heading</h1><p>Body text in an embedded face.</p>"
            "<p style='opacity: 0.5'>Text under opacity lands in a group.</p>")
    css = "@page { size: 400pt 200pt; margin: 10pt } body { font-family: 'DejaVu Sans' }"
    path.write_bytes(PdfEngine(font_files=[DEJAVU]).render_pdf(html, css))
    return path


# --- MuPDF and poppler -----------------------------------------------------------------------

def mupdf_created_text(folder):
    """A page written by MuPDF's own writer from a content stream: a standard font and an embedded
    TrueType face."""
    source = folder / "page.txt"
    source.write_text(f"%%MediaBox 0 0 400 200\n%%Font F1 Times-Roman\n%%Font F2 {DEJAVU}\n"
                      "BT /F1 20 Tf 30 150 Td (Created from a content stream) Tj ET\n"
                      "BT /F2 14 Tf 30 110 Td (Embedded sans face, second line) Tj 0 -24 Td (third line) Tj ET\n")
    path = folder / "mupdf_created.pdf"
    subprocess.run(["mutool", "create", "-o", str(path), str(source)], check=True, capture_output=True)
    return path


def poppler_united_pages(folder):
    """Two files joined by poppler's writer, each page with its own resources."""
    first = reportlab_standard_faces(folder)
    second = cairo_text(folder)
    path = folder / "poppler_united.pdf"
    subprocess.run(["pdfunite", str(first), str(second), str(path)], check=True, capture_output=True)
    return path


TEXT_CORPUS = [
    CorpusCase("pikepdf", "standard-text-faces", pikepdf_standard_text_faces),
    CorpusCase("pikepdf", "standard-symbol-faces", pikepdf_standard_symbol_faces, compare_text=False),
    CorpusCase("pikepdf", "standard-face-own-widths", pikepdf_standard_face_own_widths),
    CorpusCase("pikepdf", "quote-operators", pikepdf_quote_operators),
    CorpusCase("pikepdf", "text-in-forms", pikepdf_text_in_forms),
    CorpusCase("pikepdf", "moves-in-text-objects", pikepdf_moves_in_text_objects),
    CorpusCase("pikepdf", "word-across-text-objects", pikepdf_word_across_text_objects),
    CorpusCase("reportlab", "standard-faces", reportlab_standard_faces),
    CorpusCase("reportlab", "embedded-truetype", reportlab_embedded_truetype),
    CorpusCase("reportlab", "paragraphs", reportlab_paragraphs),
    CorpusCase("ghostscript", "postscript-text", ghostscript_postscript_text),
    CorpusCase("ghostscript", "groff-manual", ghostscript_groff_manual),
    CorpusCase("ghostscript", "reencoded-and-made-fonts", ghostscript_reencoded_and_made_fonts),
    CorpusCase("cairo", "text", cairo_text),
    CorpusCase("cairo", "text-under-opacity", cairo_text_under_opacity),
    CorpusCase("pillow", "rgb-image", pillow_rgb_image, compare_text=False),
    CorpusCase("mupdf", "created-text", mupdf_created_text),
    CorpusCase("poppler", "united-pages", poppler_united_pages),
    CorpusCase("quillmark", "standard-faces", quillmark_standard_faces),
    CorpusCase("quillmark", "embedded-faces", quillmark_embedded_faces),
]

test_text_corpus_file_agrees_with_the_peers = corpus_tests(TEXT_CORPUS)
