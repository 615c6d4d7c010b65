"""Page images of existing PDF files: render_finalized_pdf_image_pages and its directory variant,
on files written by QuillMark and files built here with pikepdf from hand-written content
streams, compared pixel by pixel with poppler's and MuPDF's rendering of the same file."""

from __future__ import annotations

import importlib.util
import io
import json
import pathlib
import re
import zlib

import pikepdf
import pytest
from fontTools.ttLib import TTFont
from PIL import ImageOps

import quillmark
from quillmark import PdfEngine
from test_page_images import PAGE_KINDS, assert_pages_match_peers, decode, disagreement, peer_page, png_size
from test_render import make_engine

DEJAVU = pathlib.Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
LIBERATION_SERIF = pathlib.Path("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf")
NIMBUS_SANS = pathlib.Path("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf")
FIXTURES = pathlib.Path(__file__).resolve().parents[1] / "fixtures"


@pytest.fixture(scope="module")
def engine() -> PdfEngine:
    return make_engine()


def make_pdf(path: pathlib.Path, pages, media_box=(0, 0, 200, 100), resources=None) -> pathlib.Path:
    """A file of pages, each a content stream (bytes) or (content, media box)."""
    pdf = pikepdf.new()
    for page in pages:
        content, box = page if isinstance(page, tuple) else (page, media_box)
        page_dict = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=list(box),
                                       Contents=pdf.make_stream(content))
        if resources is not None:
            page_dict.Resources = resources(pdf)
        pdf.pages.append(pikepdf.Page(page_dict))
    pdf.save(path)
    return path


def pixels(png: bytes):
    return decode(png).convert("RGBA")


def assert_matches_peers_on_file(engine, pdf: pathlib.Path, tmp_path: pathlib.Path, dpi: int = 150):
    """Our image of every page of the file against both peers' images of that page, within the
    tolerance of the HTML page images."""
    assert_pages_match_peers(engine.render_finalized_pdf_image_pages(str(pdf), dpi), pdf, tmp_path, dpi)


# --- errors and page sizes ----------------------------------------------------------------------

@pytest.mark.parametrize(
    "content, message",
    [
        (None, 'io error: "{path}": No such file or directory (os error 2)'),
        (b"hello", "invalid configuration: pdf raster error: PDF parse error: missing PDF header"),
        (b"%PDF-1.7\n1 0 obj\n<< /Type /Catalog >>\nendobj\n", "invalid configuration: pdf raster error: no pages"),
    ],
)
def test_unreadable_files_fail_with_a_clear_error(engine, tmp_path, content, message):
    path = tmp_path / "in.pdf"
    if content is not None:
        path.write_bytes(content)
    with pytest.raises(ValueError) as caught:
        engine.render_finalized_pdf_image_pages(str(path), 72)
    assert str(caught.value) == message.format(path=path)


def test_a_missing_xobject_fails_the_call(engine, tmp_path):
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
               b"/Resources << /XObject << /Fm0 9 0 R >> >> >>",
               b"<< /Length 7 >>\nstream\n/Fm0 Do\nendstream"]
    body = b"%PDF-1.7\n"
    for number, value in enumerate(objects, start=1):
        body += b"%d 0 obj\n" % number + value + b"\nendobj\n"
    path = tmp_path / "in.pdf"
    path.write_bytes(body + b"trailer\n<< /Root 1 0 R >>\n%%EOF\n")
    with pytest.raises(ValueError) as caught:
        engine.render_finalized_pdf_image_pages(str(path), 72)
    assert str(caught.value) == "invalid configuration: pdf raster error: missing PDF object 9 0"


@pytest.mark.parametrize(
    "box, dpi, size",
    [
        ([0, 0, 595, 842], 0, (1240, 1754)),
        ([595, 842, 0, 0], 72, (595, 842)),
        ([0, 0, 0, 0], 72, (1, 1)),
        ([0, 0, 612], 72, (612, 792)),
        ([100, 100, 712, 892], 72, (612, 792)),
    ],
)
def test_page_size_comes_from_the_media_box(engine, tmp_path, box, dpi, size):
    path = make_pdf(tmp_path / "in.pdf", [(b"", box)])
    (png,) = engine.render_finalized_pdf_image_pages(str(path), dpi)
    assert png_size(png) == size


# --- what the content draws ---------------------------------------------------------------------

RED, BLACK, WHITE, BLUE = (255, 0, 0, 255), (0, 0, 0, 255), (255, 255, 255, 255), (0, 0, 255, 255)


@pytest.mark.parametrize(
    "content, expected",
    [
        (b"1 0 0 rg 0 0 100 50 re f", {(50, 75): RED, (50, 25): WHITE, (150, 75): WHITE}),
        # A path ended by n is not painted by the next fill.
        (b"0 0 10 10 re n 20 0 10 10 re f", {(5, 95): WHITE, (25, 95): BLACK}),
        # A clip waits for the painting operator: the rectangle is filled, then clipped to.
        (b"0 0 100 50 re W f", {(50, 75): BLACK, (150, 25): WHITE}),
        (b"0 0 100 50 re W n 0 0 1 rg 0 0 200 100 re f", {(50, 75): BLUE, (150, 25): WHITE}),
        # Lengths scale with the ctm: a 20-unit line at a tenth of the scale is 2 pt wide.
        (b"0.1 0 0 0.1 0 0 cm 20 w 0 500 m 2000 500 l S", {(50, 49): BLACK, (50, 50): BLACK, (50, 52): WHITE}),
        # A MediaBox origin moves the page, not the drawing.
        (b"0 0 1 rg 0 0 10 10 re f", {(5, 95): BLUE}),
        (b"0 0 1 0 k 0 0 200 100 re f", {(100, 50): (255, 255, 0, 255)}),
        (b"q 1 0 0 rg Q 0 0 200 100 re f", {(100, 50): BLACK}),
        (b"/DeviceRGB cs 0 1 0 sc 0 0 200 100 re f", {(100, 50): (0, 255, 0, 255)}),
    ],
)
def test_content_operators_paint_the_page(engine, tmp_path, content, expected):
    path = make_pdf(tmp_path / "in.pdf", [content])
    image = pixels(engine.render_finalized_pdf_image_pages(str(path), 72)[0])
    assert image.size == (200, 100)
    for point, colour in expected.items():
        assert image.getpixel(point) == colour, point


# Dashed lines and curves that run far off the page: the part on the page has the dashes the whole
# line gives it, whether it leaves, comes back or closes across its start. A path that starts on
# the page and leaves it along a straight line has that line's start as its part on the page: the
# peers draw that instead of the far end (poppler takes 25 s and 5 GB to dash the 30,000,000 pt
# line) and the page is the same.
@pytest.mark.parametrize(
    "content, peers_content",
    [
        (b"6 w [6 6] 0 d 10 50 m 30000000 50 l S", b"6 w [6 6] 0 d 10 50 m 1000 50 l S"),
        # Until it leaves the page the curve is within 1e-7 pt of y = 50.
        (b"6 w 1 J [9 5] 2 d 10 50 m 15000000 50 15000000 400 20000000 500 c S", b"6 w 1 J [9 5] 2 d 10 50 m 1000 50 l S"),
        (b"2 w [6 4] 0 d 10 30 m 5000 30 l 5000 70 l 10 70 l S", None),
        (b"3 w 2 J [7 5] 0 d 10 50 m 150 50 l 150 5000 l -3000 60 l h S", None),
    ],
    ids=["line leaving", "curve leaving", "line out and back", "closed path out and back"],
)
def test_dashes_running_off_the_page_agree_with_the_peers(engine, tmp_path, content, peers_content):
    pdf = make_pdf(tmp_path / "in.pdf", [content])
    peers_pdf = pdf if peers_content is None else make_pdf(tmp_path / "peers.pdf", [peers_content])
    dpi = 150
    assert_pages_match_peers(engine.render_finalized_pdf_image_pages(str(pdf), dpi), peers_pdf, tmp_path, dpi)


def test_the_media_box_origin_is_the_page_corner(engine, tmp_path):
    path = make_pdf(tmp_path / "in.pdf", [(b"1 0 0 rg 100 100 50 50 re f", [100, 100, 300, 200])])
    image = pixels(engine.render_finalized_pdf_image_pages(str(path), 72)[0])
    assert image.getpixel((25, 75)) == RED and image.getpixel((75, 25)) == WHITE


def boxed_page_pdf(path: pathlib.Path, content: bytes, **entries) -> pathlib.Path:
    """One page of MediaBox [0 0 200 100] with extra page entries (CropBox, Rotate, UserUnit), some
    on the page tree's root so that they are inherited."""
    pdf = pikepdf.new()
    page = pikepdf.Page(pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 200, 100],
                                           Contents=pdf.make_stream(content)))
    pdf.pages.append(page)
    for key, value in entries.items():
        target = pdf.Root.Pages if key.startswith("Inherited") else page.obj
        target[pikepdf.Name("/" + key.removeprefix("Inherited"))] = value
    pdf.save(path)
    return path


# Red in the lower-left corner, blue in the upper-right one, of a 200 x 100 page.
CORNERS = b"1 0 0 rg 0 0 20 20 re f 0 0 1 rg 180 80 20 20 re f"


@pytest.mark.parametrize(
    "entries, size, expected",
    [
        ({"Rotate": 90}, (100, 200), {(10, 10): RED, (90, 190): BLUE}),
        ({"Rotate": 180}, (200, 100), {(190, 10): RED, (10, 90): BLUE}),
        ({"Rotate": -90}, (100, 200), {(90, 190): RED, (10, 10): BLUE}),
        ({"InheritedRotate": 270}, (100, 200), {(90, 190): RED, (10, 10): BLUE}),
        # Not a multiple of 90: the page stays upright.
        ({"Rotate": 45}, (200, 100), {(10, 90): RED, (190, 10): BLUE}),
        # The crop shows its part of the page, within the MediaBox.
        ({"CropBox": [10, 10, 190, 90]}, (180, 80), {(5, 75): RED, (175, 5): BLUE}),
        ({"InheritedCropBox": [-50, 0, 100, 300]}, (100, 100), {(10, 90): RED, (99, 10): WHITE}),
        ({"CropBox": [10, 10, 190, 90], "Rotate": 90}, (80, 180), {(5, 5): RED, (75, 175): BLUE}),
        # A crop outside the page leaves the MediaBox.
        ({"CropBox": [300, 300, 400, 400]}, (200, 100), {(10, 90): RED, (190, 10): BLUE}),
        # Each unit is UserUnit points: the page and its content grow together.
        ({"UserUnit": 2}, (400, 200), {(30, 170): RED, (370, 30): BLUE, (50, 150): WHITE}),
        ({"UserUnit": 0.5}, (100, 50), {(3, 47): RED, (97, 3): BLUE, (20, 40): WHITE}),
        ({"UserUnit": 2, "Rotate": 90}, (200, 400), {(20, 20): RED, (180, 380): BLUE}),
        ({"UserUnit": 2, "CropBox": [10, 10, 190, 90]}, (360, 160), {(10, 150): RED, (350, 10): BLUE}),
        # Not a positive number, or not on the page itself (it is not inherited): one point.
        ({"UserUnit": 0}, (200, 100), {(10, 90): RED, (190, 10): BLUE}),
        ({"UserUnit": -2}, (200, 100), {(10, 90): RED, (190, 10): BLUE}),
        ({"UserUnit": pikepdf.Name("/Two")}, (200, 100), {(10, 90): RED, (190, 10): BLUE}),
        ({"InheritedUserUnit": 2}, (200, 100), {(10, 90): RED, (190, 10): BLUE}),
    ],
)
def test_rotate_crop_box_and_user_unit_shape_the_page(engine, tmp_path, entries, size, expected):
    path = boxed_page_pdf(tmp_path / "in.pdf", CORNERS, **entries)
    image = pixels(engine.render_finalized_pdf_image_pages(str(path), 72)[0])
    assert image.size == size
    for point, colour in expected.items():
        assert image.getpixel(point) == colour, point


def test_rotated_and_cropped_text_pages_agree_with_the_peers(engine, tmp_path):
    def resources(pdf):
        return pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=truetype_font(pdf, DEJAVU, False)))
    pdf = pikepdf.new()
    for rotate in (0, 90, 180, 270):
        content = b"BT /F1 14 Tf 20 40 Td (" + SENTENCE.encode() + b") Tj ET 0 0 1 rg 10 10 30 15 re f"
        pdf.pages.append(pikepdf.Page(pikepdf.Dictionary(
            Type=pikepdf.Name.Page, MediaBox=[0, 0, 400, 120], CropBox=[5, 5, 395, 100], Rotate=rotate,
            Contents=pdf.make_stream(content), Resources=resources(pdf))))
    pdf.save(tmp_path / "rot.pdf")
    assert_matches_peers_on_file(engine, tmp_path / "rot.pdf", tmp_path)


def form_resources(form_content: bytes, bbox=(0, 0, 200, 100), matrix=None, group=False, gs=None):
    def resources(pdf):
        form = pdf.make_stream(form_content, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form, BBox=list(bbox))
        if matrix is not None:
            form.Matrix = list(matrix)
        if group:
            form.Group = pikepdf.Dictionary(S=pikepdf.Name.Transparency)
        form.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(Fm0=form))
        out = pikepdf.Dictionary(XObject=pikepdf.Dictionary(Fm0=form))
        if gs is not None:
            out.ExtGState = pikepdf.Dictionary(GS=pikepdf.Dictionary(ca=gs))
            form.Resources.ExtGState = pikepdf.Dictionary(GS=pikepdf.Dictionary(ca=gs))
        return out
    return resources


@pytest.mark.parametrize(
    "page, form, options, expected",
    [
        # The form's colour and clip end with it.
        (b"/Fm0 Do 0 0 100 50 re f", b"0 0 1 rg 0 0 10 10 re W n", {}, {(50, 75): BLACK, (5, 95): BLACK}),
        # Its BBox clips what it draws.
        (b"/Fm0 Do", b"1 0 0 rg 0 0 200 100 re f", {"bbox": (0, 0, 50, 50)}, {(25, 75): RED, (100, 75): WHITE}),
        (b"/Fm0 Do", b"1 0 0 rg 0 0 20 20 re f", {"matrix": (2, 0, 0, 2, 0, 0)}, {(30, 70): RED, (50, 50): WHITE}),
        # A form that draws itself stops after one level.
        (b"/Fm0 Do", b"0 0 1 rg 0 0 20 20 re f /Fm0 Do", {}, {(10, 90): BLUE}),
        # Unbalanced q inside the form do not leak out.
        (b"/Fm0 Do 0 0 200 100 re f", b"q q 1 0 0 rg", {}, {(100, 50): BLACK}),
        # A transparency group multiplies the opacity in force where it is drawn.
        (b"/GS gs /Fm0 Do", b"/GS gs 0 0 200 100 re f", {"group": True, "gs": 0.5}, {(100, 50): (191, 191, 191, 255)}),
    ],
)
def test_forms_keep_their_state_and_clip_to_their_box(engine, tmp_path, page, form, options, expected):
    path = make_pdf(tmp_path / "in.pdf", [page], resources=form_resources(form, **options))
    image = pixels(engine.render_finalized_pdf_image_pages(str(path), 72)[0])
    for point, colour in expected.items():
        got = image.getpixel(point)
        assert all(abs(a - b) <= 1 for a, b in zip(got, colour)), (point, got)


def test_forms_nested_past_the_depth_limit_draw_nothing_and_succeed(engine, tmp_path):
    def resources(pdf):
        inner = pdf.make_stream(b"1 0 0 rg 0 0 200 100 re f", Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form,
                                BBox=[0, 0, 200, 100])
        for _ in range(80):
            inner = pdf.make_stream(b"/X Do", Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form,
                                    BBox=[0, 0, 200, 100], Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(X=inner)))
        return pikepdf.Dictionary(XObject=pikepdf.Dictionary(X=inner))

    path = make_pdf(tmp_path / "in.pdf", [b"/X Do"], resources=resources)
    image = pixels(engine.render_finalized_pdf_image_pages(str(path), 72)[0])
    assert image.getpixel((100, 50)) == WHITE


def test_forms_that_multiply_fail_with_the_command_limit(engine, tmp_path):
    def resources(pdf):
        form = pdf.make_stream(b"0 0 1 1 re f", Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form, BBox=[0, 0, 1, 1])
        for _ in range(30):
            form = pdf.make_stream(b"/X Do /X Do", Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form,
                                   BBox=[0, 0, 1, 1], Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(X=form)))
        return pikepdf.Dictionary(XObject=pikepdf.Dictionary(X=form))

    path = make_pdf(tmp_path / "in.pdf", [b"/X Do"], resources=resources)
    with pytest.raises(ValueError) as caught:
        engine.render_finalized_pdf_image_pages(str(path), 18)
    assert str(caught.value) == "invalid configuration: pdf raster error: page content exceeds the command limit"


@pytest.mark.parametrize("after", [b"\n", b"\r\n"], ids=["LF", "CR LF"])
def test_a_form_whose_zlib_stream_ends_before_its_data_is_drawn(engine, tmp_path, capfd, after):
    # Writers of small forms leave a line end inside the Length, after the complete zlib stream.
    def resources(pdf):
        out = form_resources(zlib.compress(b"0 0 1 rg 20 20 100 50 re f") + after)(pdf)
        out.XObject.Fm0.Filter = pikepdf.Name.FlateDecode
        return out

    path = make_pdf(tmp_path / "in.pdf", [b"/Fm0 Do"], resources=resources)
    capfd.readouterr()
    image = pixels(engine.render_finalized_pdf_image_pages(str(path), 72)[0])
    assert image.getpixel((70, 55)) == BLUE and image.getpixel((150, 55)) == WHITE
    assert capfd.readouterr().err == ""
    assert_matches_peers_on_file(engine, path, tmp_path)


# One damaged stream spoils only its own page: the page is drawn as far as its content could be
# read, the other pages whole, and what was left out is said on standard error.
GARBLED_DEFLATE = {"data": b"x\x9c\x2b\x0b\xff\x00GARBAGE" * 4, "Filter": pikepdf.Name.FlateDecode}
RED_PAGE = b"1 0 0 rg 0 0 200 100 re f "
FORM_CUT_SHORT = {"data": b"0 0 1 rg 0 0 200 50 re f ) 0 0 0 rg 0 0 200 100 re f"}


@pytest.mark.parametrize(
    "page, form, colours, said",
    [
        (GARBLED_DEFLATE, None, {(100, 25): WHITE},
         r"page content not drawn: PDF stream error: invalid DEFLATE stream at byte \d+: .+"),
        ({"data": RED_PAGE + b"0 0 1 rg (cut short"}, None, {(100, 25): RED},
         r"page content drawn only up to an error: PDF parse error: unterminated PDF literal string"),
        ({"data": RED_PAGE + b"/X Do"}, FORM_CUT_SHORT, {(100, 25): RED, (100, 75): BLUE},
         r"form XObject \d+ 0 drawn only up to an error: PDF parse error: invalid content token at byte 25"),
        ({"data": RED_PAGE + b"/X Do"}, GARBLED_DEFLATE, {(100, 25): RED, (100, 75): RED},
         r"form XObject \d+ 0 not drawn: PDF stream error: invalid DEFLATE stream at byte \d+: .+"),
    ],
    ids=["undecodable page", "page cut short", "form cut short", "undecodable form"],
)
def test_a_damaged_stream_costs_only_what_could_not_be_read(engine, tmp_path, capfd, page, form, colours, said):
    pdf = pikepdf.new()
    first = pdf.add_blank_page(page_size=(200, 100))
    first.obj.Contents = pdf.make_stream(page["data"])
    if "Filter" in page:
        first.obj.Contents.Filter = page["Filter"]
    if form is not None:
        xobject = pdf.make_stream(form["data"], Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form, BBox=[0, 0, 200, 100])
        if "Filter" in form:
            xobject.Filter = form["Filter"]
        first.obj.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(X=xobject))
    pdf.add_blank_page(page_size=(200, 100)).obj.Contents = pdf.make_stream(b"0 0 1 rg 0 0 200 100 re f")
    path = tmp_path / "damaged.pdf"
    pdf.save(path)
    capfd.readouterr()
    damaged, whole = (pixels(png) for png in engine.render_finalized_pdf_image_pages(str(path), 72))
    for point, colour in colours.items():
        assert damaged.getpixel(point) == colour, point
    assert whole.getpixel((100, 50)) == BLUE
    assert re.fullmatch(r"\[quillmark\]\[pdf\] page 1: " + said + "\n", capfd.readouterr().err)
    log = tmp_path / "jit.log"
    logged = PdfEngine(jit_log=True, jit_log_path=str(log))
    logged.render_finalized_pdf_image_pages(str(path), 72)
    del logged
    event = json.loads(log.read_text().splitlines()[0])
    assert event["type"] == "jit.pdf_page_left_out" and event["page"] == 1
    assert re.fullmatch(said, event["message"])


# --- text ---------------------------------------------------------------------------------------

def font_descriptor(**program):
    return pikepdf.Dictionary(Type=pikepdf.Name.FontDescriptor, FontName=pikepdf.Name("/ABCDEF+Face"), Flags=32,
                              FontBBox=[-1000, -300, 2000, 1000], ItalicAngle=0, Ascent=900, Descent=-250,
                              CapHeight=700, StemV=80, **program)


def identity_type0_font(font: TTFont, descriptor, subtype, **entries):
    """A Type0 font over Identity-H whose codes are the face's glyph ids, with the face's widths."""
    scale = 1000 / font["head"].unitsPerEm
    order = font.getGlyphOrder()
    w = []
    for gid in range(len(order)):
        w += [gid, [round(font["hmtx"][order[gid]][0] * scale)]]
    cid_font = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=subtype, BaseFont=pikepdf.Name("/ABCDEF+Face"),
                                  FontDescriptor=descriptor,
                                  CIDSystemInfo=pikepdf.Dictionary(Registry="Adobe", Ordering="Identity", Supplement=0),
                                  W=w, DW=1000, **entries)
    return pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type0, BaseFont=pikepdf.Name("/ABCDEF+Face"),
                              Encoding=pikepdf.Name("/Identity-H"), DescendantFonts=[cid_font])


def truetype_font(pdf, path: pathlib.Path, composite: bool):
    """An embedded TrueType font: simple with WinAnsi codes, or Type0 whose codes are glyph ids."""
    font = TTFont(str(path))
    descriptor = font_descriptor(FontFile2=pdf.make_stream(path.read_bytes()))
    if composite:
        return identity_type0_font(font, descriptor, pikepdf.Name.CIDFontType2, CIDToGIDMap=pikepdf.Name.Identity)
    scale = 1000 / font["head"].unitsPerEm
    cmap = font.getBestCmap()
    widths = [round(font["hmtx"][cmap[c]][0] * scale) if c in cmap else 0 for c in range(32, 127)]
    return pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.TrueType,
                              BaseFont=pikepdf.Name("/ABCDEF+Face"), FirstChar=32, LastChar=126, Widths=widths,
                              Encoding=pikepdf.Name.WinAnsiEncoding, FontDescriptor=descriptor)


def cff_cid_font(pdf, path: pathlib.Path, wrapped: bool):
    """A Type0 font whose CIDFontType0 embeds the face's CFF program: its CFF table bare
    (CIDFontType0C), or the whole OpenType file (OpenType); the program is name-keyed, so codes
    are glyph ids."""
    font = TTFont(str(path))
    program = (pdf.make_stream(path.read_bytes(), Subtype=pikepdf.Name.OpenType) if wrapped
               else pdf.make_stream(font.reader["CFF "], Subtype=pikepdf.Name.CIDFontType0C))
    return identity_type0_font(font, font_descriptor(FontFile3=program), pikepdf.Name.CIDFontType0)


def glyph_string(path: pathlib.Path, text: str) -> bytes:
    font = TTFont(str(path))
    cmap, order = font.getBestCmap(), font.getGlyphOrder()
    ids = [order.index(cmap[ord(c)]) for c in text]
    return b"<" + "".join(f"{g:04X}" for g in ids).encode() + b">"


SENTENCE = "The quick brown fox jumps over the lazy dog"


def text_page(pdf_path: pathlib.Path, font_path: pathlib.Path, composite: bool, operations: bytes) -> pathlib.Path:
    def resources(pdf):
        return pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=truetype_font(pdf, font_path, composite)))

    return make_pdf(pdf_path, [(operations, (0, 0, 400, 300))], resources=resources)


def shown(font_path: pathlib.Path, composite: bool, text: str) -> bytes:
    return glyph_string(font_path, text) if composite else b"(" + text.encode() + b")"


@pytest.mark.parametrize("font_path", [DEJAVU, LIBERATION_SERIF], ids=["sans", "serif"])
@pytest.mark.parametrize("composite", [False, True], ids=["simple", "type0"])
@pytest.mark.parametrize(
    "layout",
    [
        "BT /F1 18 Tf 20 250 Td {s} Tj 0 -30 Td {s} Tj ET",
        # Scaled by the ctm, by the text matrix, spaced and scaled horizontally.
        "0.5 0 0 0.5 0 0 cm BT /F1 36 Tf 40 400 Td {s} Tj ET",
        "BT /F1 1 Tf 14 0 0 14 20 200 Tm 2 Tc 80 Tz {s} Tj ET",
        # Rotated, and laid out with TJ adjustments.
        "BT /F1 16 Tf 0.866 0.5 -0.5 0.866 40 40 Tm {s} Tj ET",
        "BT /F1 16 Tf 20 100 Td [{s} -500 {s}] TJ ET",
        # Outlined text, and text filled and outlined in two colours.
        "1 0 0 RG 0 0 1 rg 0.8 w BT /F1 28 Tf 20 200 Td 1 Tr {s} Tj 0 -60 Td 2 Tr {s} Tj ET",
        # Word spacing moves single-byte spaces only; the two-byte code of '=' is 0x0020 here.
        "BT /F1 18 Tf 20 250 Td 15 Tw {s} Tj ET",
    ],
    ids=["plain", "ctm-scale", "tm-scale-spacing", "rotated", "tj", "stroked", "word-spacing"],
)
def test_embedded_truetype_text_agrees_with_the_peers(engine, tmp_path, font_path, composite, layout):
    words = "Hello" if "TJ" in layout or "Tr" in layout else "a = b and c = d" if "Tw" in layout else SENTENCE
    text = shown(font_path, composite, words)
    pdf = text_page(tmp_path / "text.pdf", font_path, composite, layout.replace("{s}", "%s").encode() % ((text,) * layout.count("{s}")))
    assert_matches_peers_on_file(engine, pdf, tmp_path)


def glyph_id(path: pathlib.Path, letter: str) -> int:
    return int(glyph_string(path, letter)[1:-1], 16)


@pytest.mark.parametrize("keep_cmap", [False, True], ids=["program-without-cmap", "program-with-cmap"])
def test_a_truetype_cid_font_without_a_cid_to_gid_map_draws_its_cids_as_glyph_ids(engine, tmp_path, keep_cmap):
    # Subsets often carry no cmap, so the glyphs can be found by their ids alone.
    face = TTFont(str(DEJAVU))
    if not keep_cmap:
        del face["cmap"]
    program = tmp_path / "program.ttf"
    face.save(str(program))

    def resources(pdf):
        descriptor = font_descriptor(FontFile2=pdf.make_stream(program.read_bytes()))
        return pikepdf.Dictionary(Font=pikepdf.Dictionary(
            F1=identity_type0_font(TTFont(str(DEJAVU)), descriptor, pikepdf.Name.CIDFontType2)))

    content = b"BT /F1 24 Tf 20 200 Td %s Tj ET" % glyph_string(DEJAVU, SENTENCE[:20])
    pdf = make_pdf(tmp_path / "cids.pdf", [(content, (0, 0, 400, 300))], resources=resources)
    assert_matches_peers_on_file(engine, pdf, tmp_path)
    image = pixels(engine.render_finalized_pdf_image_pages(str(pdf), 72)[0]).convert("L")
    assert sum(image.histogram()[:128]) > 300, "the glyphs are not drawn"


@pytest.mark.parametrize(
    "layout, dw2, w2",
    [
        ("BT /F1 20 Tf 100 280 Td {s} Tj ET", None, None),
        # Character spacing and TJ adjustments move down the column; two columns side by side.
        ("BT /F1 16 Tf 3 Tc 100 280 Td [{s} 500 {s}] TJ 60 0 Td {s} Tj ET", None, None),
        # Under a rotated text matrix, and with the file's own DW2 origin and advance.
        ("BT /F1 18 Tf 0.866 0.5 -0.5 0.866 200 250 Tm {s} Tj ET", None, None),
        ("BT /F1 18 Tf 100 280 Td {s} Tj ET", [700, -1200], None),
        # W2 gives letters their own advance and origin: a run for "e", a range for "r" and "t".
        ("BT /F1 18 Tf 100 280 Td {s} Tj ET", [700, -1200],
         lambda: [glyph_id(DEJAVU, "e"), [-2000, 500, 880],
                  min(glyph_id(DEJAVU, "r"), glyph_id(DEJAVU, "t")), max(glyph_id(DEJAVU, "r"), glyph_id(DEJAVU, "t")),
                  -600, 150, 1200]),
    ],
    ids=["column", "spacing-tj", "rotated", "dw2", "w2"],
)
def test_identity_v_text_runs_down_columns_as_the_peers_draw_it(engine, tmp_path, layout, dw2, w2):
    def resources(pdf):
        font = truetype_font(pdf, DEJAVU, True)
        font.Encoding = pikepdf.Name("/Identity-V")
        if dw2:
            font.DescendantFonts[0].DW2 = dw2
        if w2:
            font.DescendantFonts[0].W2 = w2()
        return pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))

    text = glyph_string(DEJAVU, "Vertical")
    pdf = make_pdf(tmp_path / "vertical.pdf", [(layout.replace("{s}", "%s").encode() % ((text,) * layout.count("{s}")),
                                               (0, 0, 400, 300))], resources=resources)
    assert_matches_peers_on_file(engine, pdf, tmp_path)
    # The text is a small part of the page: where its ink lies shows a column drawn as a line.
    [png] = engine.render_finalized_pdf_image_pages(str(pdf), 150)
    ours = ImageOps.invert(pixels(png).convert("L")).getbbox()
    theirs = ImageOps.invert(peer_page("mutool", pdf, 150, 1, tmp_path).convert("L")).getbbox()
    assert max(abs(a - b) for a, b in zip(ours, theirs)) <= 3, (ours, theirs)


@pytest.mark.parametrize("composite", [False, True], ids=["simple", "type0"])
@pytest.mark.parametrize(
    "layout",
    [
        # The text is only a clip: what is painted after ET shows through its outlines.
        "BT /F1 48 Tf 20 150 Td 7 Tr {s} Tj ET 1 0 0 rg 0 0 400 300 re f",
        # The outlines of every clip-mode text of the object add up, and clip once it ends.
        "0 0 1 RG 2 w BT /F1 48 Tf 20 200 Td 5 Tr {s} Tj 0 -80 Td 6 Tr {s} Tj ET 1 0 0 rg 0 0 400 300 re f",
        # Filled, then clipped to: the fill after ET covers the left half of the glyphs only.
        "BT /F1 48 Tf 20 150 Td 4 Tr {s} Tj ET 0 0 1 rg 0 0 100 300 re f",
        # The clip ends with its level.
        "q BT /F1 48 Tf 20 150 Td 7 Tr {s} Tj ET 1 0 0 rg 0 0 400 300 re f Q 0 0 1 rg 0 0 40 40 re f",
    ],
    ids=["clip-only", "union", "fill-then-clip", "scoped"],
)
def test_text_clip_modes_agree_with_the_peers(engine, tmp_path, composite, layout):
    text = shown(DEJAVU, composite, "Hello")
    pdf = text_page(tmp_path / "clip.pdf", DEJAVU, composite, layout.replace("{s}", "%s").encode() % ((text,) * layout.count("{s}")))
    assert_matches_peers_on_file(engine, pdf, tmp_path)


@pytest.mark.parametrize(
    "layout",
    [
        "BT /F1 18 Tf 20 250 Td {s} Tj 0 -30 Td {s} Tj ET",
        "BT /F1 16 Tf 0.866 0.5 -0.5 0.866 40 40 Tm {s} Tj ET",
        "1 0 0 RG 0 0 1 rg 0.8 w BT /F1 28 Tf 20 120 Td 2 Tr {s} Tj ET",
    ],
    ids=["plain", "rotated", "stroked"],
)
@pytest.mark.parametrize("wrapped", [False, True], ids=["bare", "opentype"])
def test_cff_programs_of_cid_fonts_agree_with_the_peers(engine, tmp_path, layout, wrapped):
    def resources(pdf):
        return pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=cff_cid_font(pdf, NIMBUS_SANS, wrapped)))

    text = glyph_string(NIMBUS_SANS, "The quick brown fox")
    content = layout.replace("{s}", "%s").encode() % ((text,) * layout.count("{s}"))
    pdf = make_pdf(tmp_path / "cff.pdf", [(content, (0, 0, 400, 300))], resources=resources)
    assert_matches_peers_on_file(engine, pdf, tmp_path)


URW_TYPE1 = pathlib.Path("/usr/share/fonts/type1/urw-base35")


def afm_glyphs(path: pathlib.Path):
    """The AFM's widths by glyph name, and its codes by name."""
    widths, codes = {}, {}
    for line in path.read_text(encoding="latin-1").splitlines():
        if line.startswith("C "):
            fields = dict(f.strip().split(" ", 1) for f in line.split(";") if f.strip())
            widths[fields["N"]] = int(float(fields["WX"]))
            if int(fields["C"]) >= 0:
                codes[fields["N"]] = int(fields["C"])
    return widths, codes


def type1_font(pdf, face: str, encoding, font_matrix: bytes | None = None):
    """A simple Type1 font embedding the face's program under FontFile, with its FontMatrix
    replaced when one is given; `encoding` is a name, a dictionary, or None for the program's own
    encoding. Widths are those of the codes' glyphs."""
    program = (URW_TYPE1 / f"{face}.t1").read_bytes()
    if font_matrix is not None:
        program = re.sub(rb"/FontMatrix\s*\[[^\]]*\]", b"/FontMatrix [" + font_matrix + b"]", program, count=1)
    clear_end = program.index(b"eexec") + 6
    stream = pdf.make_stream(program, Length1=clear_end, Length2=len(program) - clear_end, Length3=0)
    widths, standard_codes = afm_glyphs(URW_TYPE1 / f"{face}.afm")
    # The texts shown use no code where WinAnsi and the program's StandardEncoding differ.
    names = {code: name for name, code in standard_codes.items()}
    code = 0
    for item in encoding.get("/Differences", []) if isinstance(encoding, pikepdf.Dictionary) else []:
        if isinstance(item, int):
            code = item
        else:
            names[code] = str(item)[1:]
            code += 1
    font = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name("/" + face),
                              FirstChar=0, LastChar=255, Widths=[widths.get(names.get(c, ""), 0) for c in range(256)],
                              FontDescriptor=font_descriptor(FontFile=stream))
    if encoding is not None:
        font.Encoding = encoding
    return font


# Text shown plainly, under a rotated text matrix, and stroked over its fill.
PROGRAM_LAYOUTS = [
    "BT /F1 36 Tf 20 200 Td {s} ET",
    "BT /F1 28 Tf 0.866 0.5 -0.5 0.866 60 40 Tm {s} ET",
    "1 0 0 RG 0 0 1 rg 0.8 w BT /F1 40 Tf 20 120 Td 2 Tr {s} ET",
]


@pytest.mark.parametrize("face", ["NimbusSans-Regular", "C059-Italic"])
@pytest.mark.parametrize(
    "encoding, shown",
    [
        (None, b"(The quick brown fox) Tj"),
        ("WinAnsiEncoding", b"(jumps over the lazy dog) Tj"),
        # Codes 1 to 4 named by Differences, one of them an accented glyph.
        ({"Differences": [1, "/A", "/Aacute", "/germandbls", "/ccedilla"]}, b"<0102030401> Tj"),
    ],
    ids=["own-encoding", "winansi", "differences"],
)
@pytest.mark.parametrize("layout", PROGRAM_LAYOUTS, ids=["plain", "rotated", "stroked"])
def test_type1_programs_agree_with_the_peers(engine, tmp_path, face, encoding, shown, layout):
    def resources(pdf):
        if isinstance(encoding, dict):
            value = pikepdf.Dictionary(Type=pikepdf.Name.Encoding,
                                       Differences=[pikepdf.Name(v) if isinstance(v, str) else v
                                                    for v in encoding["Differences"]])
        else:
            value = pikepdf.Name("/" + encoding) if encoding else None
        return pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=type1_font(pdf, face, value)))

    pdf = make_pdf(tmp_path / "type1.pdf", [(layout.replace("{s}", shown.decode()).encode(), (0, 0, 400, 300))],
                   resources=resources)
    assert_matches_peers_on_file(engine, pdf, tmp_path)


@pytest.mark.parametrize("matrix", [b"0.001 0 0 0.001 0 0", b"-0.001 0 0 0.001 0 0"], ids=["upright", "flipped"])
def test_type1_programs_without_widths_advance_by_their_own(engine, tmp_path, matrix):
    """Without Widths the program's advances place the glyphs: forward, also when its FontMatrix
    flips them."""
    def resources(pdf):
        font = type1_font(pdf, "NimbusSans-Regular", pikepdf.Name.WinAnsiEncoding, matrix)
        for key in ("/FirstChar", "/LastChar", "/Widths"):
            del font[key]
        return pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))

    pdf = make_pdf(tmp_path / "widthless.pdf", [(b"BT /F1 40 Tf 150 50 Td (Matrix oddity) Tj ET", (0, 0, 450, 150))],
                   resources=resources)
    assert_matches_peers_on_file(engine, pdf, tmp_path)


URW_OPENTYPE = pathlib.Path("/usr/share/fonts/opentype/urw-base35")
# Codes whose glyphs are the other case's letters: shown through a program's own encoding made
# of these, "tHE QUICK" reads "The quick" only when that encoding is the one used.
SWAPPED_CASE = {**{c: chr(c).swapcase() for c in range(65, 91)}, **{c: chr(c).swapcase() for c in range(97, 123)},
                32: "space"}


def cff_program(face: str, own_encoding: dict | None = None, font_matrix: bytes | None = None) -> bytes:
    """The face's CFF table as a bare program; `own_encoding` (code -> glyph name) replaces its
    built-in StandardEncoding with an encoding of its own, `font_matrix` its FontMatrix."""
    font = TTFont(str(URW_OPENTYPE / f"{face}.otf"))
    if own_encoding is None and font_matrix is None:
        return font.reader["CFF "]
    cff = font["CFF "].cff
    top = cff.topDictIndex[0]
    if own_encoding is not None:
        top.Encoding = [own_encoding.get(code, ".notdef") for code in range(256)]
    if font_matrix is not None:
        top.FontMatrix = [float(v) for v in font_matrix.split()]
    out = io.BytesIO()
    cff.compile(out, font)
    return out.getvalue()


def cff_simple_font(pdf, face: str, program: bytes, encoding, names: dict, flags: int = 32):
    """A simple Type1 font embedding a bare CFF program under FontFile3 (Type1C); `names` gives
    the glyph each code shows, for its width."""
    font = TTFont(str(URW_OPENTYPE / f"{face}.otf"))
    advances = font["hmtx"].metrics
    widths = [advances[names[c]][0] if names.get(c) in advances else 0 for c in range(256)]
    descriptor = font_descriptor(FontFile3=pdf.make_stream(program, Subtype=pikepdf.Name.Type1C))
    descriptor.Flags = flags
    entries = {} if encoding is None else {"Encoding": encoding}
    return pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name("/" + face),
                              FirstChar=0, LastChar=255, Widths=widths, FontDescriptor=descriptor, **entries)


def standard_names(face: str) -> dict:
    encoding = TTFont(str(URW_OPENTYPE / f"{face}.otf"))["CFF "].cff.topDictIndex[0].Encoding
    if encoding == "StandardEncoding":
        return {code: name for name, code in afm_glyphs(URW_TYPE1 / f"{face}.afm")[1].items()}
    return {code: name for code, name in enumerate(encoding) if name != ".notdef"}


CFF_ENCODINGS = {
    # The program's own encodings: its StandardEncoding, and one of its own (format 0 or 1).
    "own-standard": (None, None, b"(The quick brown fox) Tj"),
    "own-custom": (None, SWAPPED_CASE, b"(tHE QUICK BROWN FOX) Tj"),
    "winansi": (pikepdf.Name.WinAnsiEncoding, None, b"(jumps over the lazy dog) Tj"),
    # A font flagged symbolic still takes the encoding it names over the program's own.
    "symbolic-winansi": (pikepdf.Name.WinAnsiEncoding, SWAPPED_CASE, b"(jumps OVER the lazy dog) Tj"),
    # Codes 1 to 4 named by Differences, one of them an accented glyph; 65 renamed over the base.
    "differences": (pikepdf.Dictionary(Type=pikepdf.Name.Encoding, BaseEncoding=pikepdf.Name.WinAnsiEncoding,
                                       Differences=[1, pikepdf.Name.A, pikepdf.Name.Aacute, pikepdf.Name.germandbls,
                                                    pikepdf.Name.ccedilla, 65, pikepdf.Name.Eacute]),
                    None, b"<010203040141> Tj"),
}


def cff_encoding_names(face: str, situation: str) -> dict:
    """The glyph each code shows, for the widths: the program's own encoding, else (the codes
    shown use none where WinAnsi and StandardEncoding differ) StandardEncoding."""
    encoding, own, _ = CFF_ENCODINGS[situation]
    names = dict(own if own is not None and encoding is None else standard_names(face))
    if situation == "differences":
        names.update({1: "A", 2: "Aacute", 3: "germandbls", 4: "ccedilla", 65: "Eacute"})
    return names


@pytest.mark.parametrize("face", ["NimbusSans-Regular", "C059-Italic"])
@pytest.mark.parametrize("situation", list(CFF_ENCODINGS))
@pytest.mark.parametrize("layout", PROGRAM_LAYOUTS, ids=["plain", "rotated", "stroked"])
def test_bare_cff_programs_of_simple_fonts_agree_with_the_peers(engine, tmp_path, face, situation, layout):
    encoding, own, shown = CFF_ENCODINGS[situation]
    program = cff_program(face, own)

    def resources(pdf):
        font = cff_simple_font(pdf, face, program, encoding, cff_encoding_names(face, situation),
                               flags=4 if situation.startswith("symbolic") else 32)
        return pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))

    pdf = make_pdf(tmp_path / "type1c.pdf", [(layout.replace("{s}", shown.decode()).encode(), (0, 0, 400, 300))],
                   resources=resources)
    assert_matches_peers_on_file(engine, pdf, tmp_path)


MATRIX_FACE = "NimbusSans-Regular"
FONTS_UNDER_MATRIX = {
    "type1": lambda pdf, matrix: type1_font(pdf, MATRIX_FACE, pikepdf.Name.WinAnsiEncoding, matrix),
    "type1c": lambda pdf, matrix: cff_simple_font(pdf, MATRIX_FACE, cff_program(MATRIX_FACE, font_matrix=matrix),
                                                  pikepdf.Name.WinAnsiEncoding, standard_names(MATRIX_FACE)),
}


FONT_MATRICES = {"skewed": b"0.001 0 0.0004 0.001 0 0", "flipped": b"-0.001 0 0 0.001 0 0",
                 "moved": b"0.001 0 0 0.0015 0.05 -0.1", "halved": b"0.0005 0 0 0.0005 0 0",
                 "turned": b"0 0.001 -0.001 0 0 0"}


# The peers give up on a Type 1 program under a turned matrix and draw a system face instead.
@pytest.mark.parametrize("kind, matrix", [pytest.param(kind, matrix, id=f"{name}-{kind}")
                                          for name, matrix in FONT_MATRICES.items() for kind in FONTS_UNDER_MATRIX
                                          if (name, kind) != ("turned", "type1")])
def test_font_programs_draw_through_their_whole_font_matrix(engine, tmp_path, kind, matrix):
    def resources(pdf):
        return pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=FONTS_UNDER_MATRIX[kind](pdf, matrix)))

    pdf = make_pdf(tmp_path / "matrix.pdf", [(b"BT /F1 40 Tf 60 50 Td (Matrix oddity) Tj ET", (0, 0, 400, 150))],
                   resources=resources)
    assert_matches_peers_on_file(engine, pdf, tmp_path)


DEJAVU_SANS = pathlib.Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
EMBEDDED_SIMPLE_FONTS = {
    "type1": lambda pdf: type1_font(pdf, "C059-Italic", pikepdf.Name.WinAnsiEncoding),
    "type1c": lambda pdf: cff_simple_font(pdf, "C059-Italic", cff_program("C059-Italic"), pikepdf.Name.WinAnsiEncoding,
                                          standard_names("C059-Italic")),
    "truetype": lambda pdf: truetype_font(pdf, DEJAVU_SANS, composite=False),
}


@pytest.mark.parametrize("kind", list(EMBEDDED_SIMPLE_FONTS))
def test_an_embedded_program_gives_the_widths_a_simple_font_leaves_out(engine, tmp_path, kind):
    """Without Widths (nor MissingWidth), the glyphs move by the program's own advances: the page
    and its text are those of the font with the program's widths written out."""
    def page(path, widths: bool):
        def resources(pdf):
            font = EMBEDDED_SIMPLE_FONTS[kind](pdf)
            if not widths:
                del font.Widths, font.FirstChar, font.LastChar
            return pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))

        return make_pdf(path, [(b"BT /F1 24 Tf 20 200 Td (Lilliput will fit in, will it?) Tj ET "
                                b"BT /F1 24 Tf 20 150 Td (lit) Tj (tle words) Tj ET", (0, 0, 400, 300))],
                        resources=resources)

    without = page(tmp_path / "without.pdf", False)
    written = page(tmp_path / "written.pdf", True)
    drawn = [pixels(p) for p in engine.render_finalized_pdf_image_pages(str(without), 72)]
    expected = [pixels(p) for p in engine.render_finalized_pdf_image_pages(str(written), 72)]
    # Written out, the widths are rounded to thousandths.
    assert max(disagreement(a, b)[1] for a, b in zip(drawn, expected)) < 0.5
    text = quillmark.extract_pdf_page_texts(str(without))["pages"][0]["text"]
    assert text.split() == "Lilliput will fit in, will it? little words".split()
    assert_matches_peers_on_file(engine, without, tmp_path)


def glyphs_apart_page(path: pathlib.Path, font, encoding, codes: bytes) -> pathlib.Path:
    """Each code shown large at its own place, so that widths play no part."""
    def resources(pdf):
        made = font(pdf)
        made.Encoding = encoding
        return pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=made))

    shown = b"".join(b"BT /F1 72 Tf %d 20 Td <%02x> Tj ET " % (20 + 60 * i, code) for i, code in enumerate(codes))
    return make_pdf(path, [(shown, (0, 0, 300, 100))], resources=resources)


def differences(*entries):
    return pikepdf.Dictionary(Type=pikepdf.Name.Encoding, BaseEncoding=pikepdf.Name.WinAnsiEncoding,
                              Differences=[e if isinstance(e, int) else pikepdf.Name("/" + e) for e in entries])


@pytest.mark.parametrize("kind", ["type1", "type1c"])
def test_base_encoding_codes_find_the_glyphs_of_their_standard_names(engine, tmp_path, kind):
    """WinAnsi's i, straight quotes and right double quote draw the glyphs named i, quotedbl,
    quotesingle and quotedblright, not the dotless i or curly quotes whose names read alike."""
    font = EMBEDDED_SIMPLE_FONTS[kind]
    encoded = glyphs_apart_page(tmp_path / "encoded.pdf", font, pikepdf.Name.WinAnsiEncoding, b'i"\'\x94')
    named = glyphs_apart_page(tmp_path / "named.pdf", font, differences(1, "i", "quotedbl", "quotesingle", "quotedblright"),
                              b"\x01\x02\x03\x04")
    assert (engine.render_finalized_pdf_image_pages(str(encoded), 72)
            == engine.render_finalized_pdf_image_pages(str(named), 72))


def test_truetype_differences_find_the_glyphs_their_names_list(engine, tmp_path):
    """A TrueType font's Differences name dotlessi and quotesingle: the program's glyphs of those
    characters, not those of i and the right single quote."""
    font = EMBEDDED_SIMPLE_FONTS["truetype"]

    def page(name, *glyphs):
        return engine.render_finalized_pdf_image_pages(
            str(glyphs_apart_page(tmp_path / f"{name}.pdf", font, differences(1, *glyphs), b"\x01\x02")), 72)

    assert page("dotless", "dotlessi", "quotesingle") != page("dotted-straight", "i", "quotesingle")
    assert page("dotless", "dotlessi", "quotesingle") != page("dotless-curly", "dotlessi", "quoteright")


def cid_keyed_program() -> bytes:
    """The CFF table of the CID-keyed fixture face (tests/fixtures/fonts/make_padded_cff.py)."""
    spec = importlib.util.spec_from_file_location("make_padded_cff", FIXTURES / "fonts" / "make_padded_cff.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return TTFont(io.BytesIO(module.build(0))).reader["CFF "]


@pytest.mark.parametrize(
    "program",
    [
        pytest.param(cid_keyed_program, id="cid-keyed"),
        pytest.param(lambda: cff_program("NimbusSans-Regular")[:400], id="cut-short"),
        pytest.param(lambda: b"\x01\x00\x04\x04" + bytes(60), id="empty-indexes"),
        pytest.param(lambda: cff_program("NimbusSans-Regular").replace(b"\x01\x00\x04", b"\x02\x00\x04", 1),
                     id="other-version"),
    ],
)
def test_unusable_bare_cff_programs_of_simple_fonts_draw_the_substitute_face(engine, tmp_path, program):
    """A program that cannot be drawn is dropped: the page is what the same font without any
    program gives."""
    names = standard_names("NimbusSans-Regular")

    def page(path, with_program: bool):
        def resources(pdf):
            font = cff_simple_font(pdf, "NimbusSans-Regular", program(), None, names)
            if not with_program:
                del font.FontDescriptor.FontFile3
            return pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))

        return make_pdf(path, [(b"BT /F1 36 Tf 20 200 Td (The quick brown fox) Tj ET", (0, 0, 400, 300))],
                        resources=resources)

    broken = engine.render_finalized_pdf_image_pages(str(page(tmp_path / "broken.pdf", True)), 72)
    plain = engine.render_finalized_pdf_image_pages(str(page(tmp_path / "plain.pdf", False)), 72)
    assert [pixels(p).tobytes() for p in broken] == [pixels(p).tobytes() for p in plain]


# The standard 14 fonts (ISO 32000-1 §9.6.2.2) without programs, with their URW metrics files.
STANDARD_FACES = {
    "Helvetica": "NimbusSans-Regular", "Helvetica-Bold": "NimbusSans-Bold", "Helvetica-Oblique": "NimbusSans-Italic",
    "Helvetica-BoldOblique": "NimbusSans-BoldItalic", "Times-Roman": "NimbusRoman-Regular",
    "Times-Bold": "NimbusRoman-Bold", "Times-Italic": "NimbusRoman-Italic", "Times-BoldItalic": "NimbusRoman-BoldItalic",
    "Courier": "NimbusMonoPS-Regular", "Courier-Bold": "NimbusMonoPS-Bold", "Courier-Oblique": "NimbusMonoPS-Italic",
    "Courier-BoldOblique": "NimbusMonoPS-BoldItalic", "Symbol": "StandardSymbolsPS", "ZapfDingbats": "D050000L",
}
SYMBOLIC = {"Symbol", "ZapfDingbats"}


def standard_font(face: str, widths: bool, encoding=None, base_font: str | None = None):
    """An unembedded standard font: WinAnsiEncoding for the text faces, the built-in encoding of
    Symbol and ZapfDingbats; with the standard widths written out or left to the reader; named
    `base_font` when given."""
    font = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                              BaseFont=pikepdf.Name("/" + (base_font or face)))
    if encoding is not None:
        font.Encoding = encoding
    elif face not in SYMBOLIC:
        font.Encoding = pikepdf.Name.WinAnsiEncoding
    if widths:
        by_name, codes = afm_glyphs(URW_TYPE1 / f"{STANDARD_FACES[face]}.afm")
        if face in SYMBOLIC:
            by_code = {code: by_name[name] for name, code in codes.items()}
        else:
            names = TTFont(str(URW_OPENTYPE / f"{STANDARD_FACES[face]}.otf")).getBestCmap()
            characters = {c: bytes([c]).decode("cp1252", errors="replace") for c in range(32, 256)}
            by_code = {c: by_name.get(names.get(ord(character)), 0) for c, character in characters.items()}
        font.FirstChar, font.LastChar, font.Widths = 32, 255, [by_code.get(c, 0) for c in range(32, 256)]
    return font


@pytest.mark.parametrize("face", list(STANDARD_FACES))
@pytest.mark.parametrize("widths", [False, True], ids=["builtin-widths", "own-widths"])
def test_standard_fonts_without_programs_agree_with_the_peers(engine, tmp_path, face, widths):
    shown = b"(abgdpqWS 3456nopq) Tj" if face in SYMBOLIC else b"(Quick brown fox, 1234! Caf\351 AVW) Tj"
    pdf = make_pdf(tmp_path / "standard.pdf", [(b"BT /F1 26 Tf 20 120 Td " + shown + b" 0 -50 Td 2 Tr " + shown + b" ET",
                                               (0, 0, 560, 200))],
                   resources=lambda pdf: pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=standard_font(face, widths))))
    assert_matches_peers_on_file(engine, pdf, tmp_path)


@pytest.mark.parametrize("written, face", [("Arial,Bold", "Helvetica-Bold"), ("Arial-BoldMT", "Helvetica-Bold"),
                                           ("Arial-ItalicMT", "Helvetica-Oblique"),
                                           ("TimesNewRomanPS-BoldItalicMT", "Times-BoldItalic"),
                                           ("CourierNewPS-BoldMT", "Courier-Bold")])
@pytest.mark.parametrize("widths", [False, True], ids=["builtin-widths", "own-widths"])
def test_standard_fonts_under_the_names_writers_give_them_are_the_standard_fonts(engine, tmp_path, written, face, widths):
    def page(path, base_font):
        return make_pdf(path, [(b"BT /F1 26 Tf 20 60 Td (Quick brown fox, 1234! Caf\351 AVW) Tj ET", (0, 0, 560, 120))],
                        resources=lambda pdf: pikepdf.Dictionary(Font=pikepdf.Dictionary(
                            F1=standard_font(face, widths, base_font=base_font))))

    as_written = page(tmp_path / "written.pdf", written)
    drawn = engine.render_finalized_pdf_image_pages(str(as_written), 72)
    assert drawn == engine.render_finalized_pdf_image_pages(str(page(tmp_path / "standard.pdf", face)), 72)
    assert_matches_peers_on_file(engine, as_written, tmp_path)


def test_standard_fonts_follow_their_differences_and_the_files_widths(engine, tmp_path):
    differences = pikepdf.Dictionary(BaseEncoding=pikepdf.Name.WinAnsiEncoding,
                                     Differences=[65, pikepdf.Name.Eacute, pikepdf.Name.germandbls, pikepdf.Name.Lslash])
    # The file's widths, a quarter wider than the face's, place the glyphs.
    spaced = standard_font("Times-Roman", True)
    spaced.Widths = [round(1.25 * w) for w in spaced.Widths]

    def resources(pdf):
        return pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=standard_font("Helvetica-Bold", False, differences), F2=spaced))

    pdf = make_pdf(tmp_path / "differences.pdf", [(b"BT /F1 30 Tf 20 120 Td (ABC ABC) Tj /F2 24 Tf 0 -60 Td (Wide set) Tj ET",
                                                   (0, 0, 400, 200))], resources=resources)
    assert_matches_peers_on_file(engine, pdf, tmp_path)


@pytest.mark.parametrize("family", ["sans-serif", "serif", "monospace"])
def test_our_page_images_of_standard_fonts_agree_with_the_peers_and_the_finished_pdf(tmp_path, family):
    # No font registered: the text is set in unembedded Helvetica, Times and Courier.
    engine = PdfEngine()
    html = (f"<p style='font-family: {family}; font-size: 24pt'>Page 23 of 51 - standard widths</p>"
            f"<p style='font-family: {family}; font-size: 12pt; font-weight: bold'>A bold line: WAVE fill</p>")
    css = "@page { size: 400pt 120pt; margin: 10pt; @bottom-right { content: 'Page ' counter(page) ' of 51' } }"
    ours = engine.render_image_pages(html, css, 150)
    pdf = tmp_path / "standard.pdf"
    pdf.write_bytes(engine.render_pdf(html, css))
    assert_pages_match_peers(ours, pdf, tmp_path, 150)
    finished = engine.render_finalized_pdf_image_pages(str(pdf), 150)
    assert_pages_match_peers(finished, pdf, tmp_path, 150)
    assert disagreement(pixels(ours[0]).convert("RGB"), pixels(finished[0]).convert("RGB"))[1] < 0.5


def reportlab_truetype_pdf(path: pathlib.Path, font_path: pathlib.Path) -> pathlib.Path:
    """What ReportLab embeds for a TrueType face: a symbolic subset with only a (1,0) cmap and no
    Encoding, its codes in the order the text first uses the characters."""
    reportlab = pytest.importorskip("reportlab")
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont as ReportLabFont
    from reportlab.pdfgen import canvas
    assert reportlab
    pdfmetrics.registerFont(ReportLabFont(font_path.stem, str(font_path)))
    c = canvas.Canvas(str(path), pagesize=(400, 100))
    c.setFont(font_path.stem, 24)
    c.drawString(10, 40, "Embedded TrueType")
    c.save()
    return path


@pytest.mark.parametrize("font_path", [DEJAVU, LIBERATION_SERIF], ids=["sans", "serif"])
def test_truetype_programs_with_only_a_mac_roman_cmap_agree_with_the_peers(engine, tmp_path, font_path):
    pdf = reportlab_truetype_pdf(tmp_path / "reportlab.pdf", font_path)
    assert_matches_peers_on_file(engine, pdf, tmp_path, dpi=100)


def test_quote_operators_show_their_strings_on_the_next_lines(engine, tmp_path):
    def resources(pdf):
        return pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=standard_font("Helvetica", False)))

    pdf = make_pdf(tmp_path / "quotes.pdf",
                   [(b"BT /F1 20 Tf 40 TL 20 250 Td (Line1) Tj (Line2) ' 0 0 (Line3) \" 0 -40 Td (Line4) Tj "
                     b"4 1 (Spaced words) \" (Line6) ' ET", (0, 0, 300, 300))], resources=resources)
    assert_matches_peers_on_file(engine, pdf, tmp_path)


def test_invisible_text_draws_nothing_but_moves_the_pen(engine, tmp_path):
    s = shown(DEJAVU, True, "Hello")
    pdf = text_page(tmp_path / "t.pdf", DEJAVU, True, b"BT /F1 40 Tf 20 150 Td 3 Tr %s Tj 0 Tr %s Tj ET" % (s, s))
    image = pixels(engine.render_finalized_pdf_image_pages(str(pdf), 72)[0]).convert("L")
    first = image.crop((20, 100, 120, 160)).getextrema()
    second = image.crop((130, 100, 260, 160)).getextrema()
    assert first == (255, 255) and second[0] < 100


def type3_page(path: pathlib.Path, content: bytes, glyph_unit: float = 0.001) -> pathlib.Path:
    """A 200 x 100 page whose font T3 is a Type3 font in a glyph space of `glyph_unit` text-space
    units (its y axis down, as browsers write it, for units other than a thousandth): A a
    square, B a d1 triangle that asks for red, C a square in its own red, D a square through
    the font's half-opaque graphics state; each glyph 0.6 em wide and advancing 0.7 em."""
    pdf = pikepdf.new()
    em = round(1 / glyph_unit)
    flip = -1 if glyph_unit != 0.001 else 1

    def glyph(body: bytes, colour: bool = True) -> pikepdf.Stream:
        setup = b"%d 0 d0 " % (0.7 * em) if colour else b"%d 0 0 0 %d %d d1 " % (0.7 * em, 0.6 * em, 0.6 * em * flip)
        return pdf.make_stream(setup + body.replace(b"EM", b"%d" % (0.6 * em)).replace(b"UP", b"%d" % (0.6 * em * flip)))

    procedures = {"A": glyph(b"0 0 EM UP re f"), "B": glyph(b"1 0 0 rg 0 0 m EM 0 l 0 UP l f", colour=False),
                  "C": glyph(b"1 0 0 rg 0 0 EM UP re f"), "D": glyph(b"/Half gs 0 0 EM UP re f")}
    font = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type3, FontBBox=[0, 0, em, em * flip],
        FontMatrix=[glyph_unit, 0, 0, glyph_unit * flip, 0, 0], FirstChar=65, LastChar=68, Widths=[0.7 * em] * 4,
        CharProcs=pikepdf.Dictionary({"/" + name: stream for name, stream in procedures.items()}),
        Encoding=pikepdf.Dictionary(Type=pikepdf.Name.Encoding, Differences=[65] + [pikepdf.Name("/" + n) for n in "ABCD"]),
        Resources=pikepdf.Dictionary(ExtGState=pikepdf.Dictionary(Half=pikepdf.Dictionary(ca=0.5)))))
    page = pdf.add_blank_page(page_size=(200, 100))
    page.obj.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(T3=font))
    page.obj.Contents = pdf.make_stream(content)
    pdf.save(path)
    return path


@pytest.mark.parametrize(
    "content, glyph_unit, colour_at",
    [
        (b"0 0 1 rg BT /T3 40 Tf 10 30 Td (AB) Tj ET", 0.001, {(22, 58): BLUE, (45, 58): BLUE}),
        (b"0 0 1 rg BT /T3 40 Tf 10 30 Td (CD) Tj ET", 0.001, {(22, 58): RED, (45, 58): (128, 128, 255, 255)}),
        # Browsers' glyph space: 2048 units to the em, y down, under a flipped text matrix.
        (b"0 0 1 rg BT /T3 40 Tf 1 0 0 -1 10 70 Tm (ABCD) Tj ET", 1 / 2048, {(22, 40): BLUE, (78, 40): RED}),
        (b"0 0 1 rg BT /T3 40 Tf 20 Tc 2 0 0 1 10 30 Tm [(A) -500 (C)] TJ ET", 0.001, {(30, 58): BLUE, (180, 58): RED}),
    ],
    ids=["shapes-and-d1", "own-colour-and-resources", "browser-glyph-space", "spacing-and-scale"],
)
def test_type3_glyph_procedures_agree_with_the_peers(engine, tmp_path, content, glyph_unit, colour_at):
    pdf = type3_page(tmp_path / "type3.pdf", content, glyph_unit)
    image = pixels(engine.render_finalized_pdf_image_pages(str(pdf), 72)[0])
    for point, colour in colour_at.items():
        assert all(abs(a - b) <= 2 for a, b in zip(image.getpixel(point), colour)), (point, image.getpixel(point))
    assert_matches_peers_on_file(engine, pdf, tmp_path)


@pytest.mark.parametrize("glyph_unit", [0.001, 1 / 2048, 0.01], ids=["thousandth", "browser", "hundredth"])
def test_a_type3_code_without_a_width_moves_the_pen_by_the_default_width(engine, tmp_path, glyph_unit):
    """The space has no width in Widths nor a MissingWidth: it moves the pen half an em whatever
    the glyph space, so that the next A starts 0.7 + 0.5 em after the first."""
    upright = glyph_unit == 0.001
    place = b"10 30 Td" if upright else b"1 0 0 -1 10 70 Tm"
    pdf = type3_page(tmp_path / "type3.pdf", b"0 0 1 rg BT /T3 40 Tf " + place + b" (A A) Tj ET", glyph_unit)
    image = pixels(engine.render_finalized_pdf_image_pages(str(pdf), 72)[0])
    y = 58 if upright else 40
    assert image.getpixel((22, y)) == BLUE and image.getpixel((70, y)) == BLUE
    assert image.getpixel((50, y))[:3] == (255, 255, 255) and image.getpixel((90, y))[:3] == (255, 255, 255)


def test_invisible_type3_text_draws_nothing_but_moves_the_pen(engine, tmp_path):
    # As poppler draws it; MuPDF runs the glyph procedures whatever the mode.
    pdf = type3_page(tmp_path / "type3.pdf", b"0 0 1 rg BT /T3 40 Tf 3 Tr 10 30 Td (AB) Tj 0 Tr (C) Tj ET")
    image = pixels(engine.render_finalized_pdf_image_pages(str(pdf), 72)[0])
    assert image.crop((0, 0, 64, 100)).getextrema()[:3] == ((255, 255),) * 3
    assert image.getpixel((78, 58)) == RED


# --- images and colour spaces ---------------------------------------------------------------------

def image_resources(images: dict, spaces: dict | None = None):
    """XObject images by name, each (dictionary entries, sample bytes)."""
    def resources(pdf):
        xobjects = pikepdf.Dictionary()
        for name, (entries, data) in images.items():
            xobjects["/" + name] = pdf.make_stream(data, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image, **entries)
        out = pikepdf.Dictionary(XObject=xobjects)
        if spaces:
            out.ColorSpace = pikepdf.Dictionary(**spaces)
        return out
    return resources


CHECKER_RGB = bytes(b for y in range(8) for x in range(8)
                    for b in ((220, 30, 30) if (x // 2 + y // 2) % 2 else (30, 30, 220)))
CHECKER_CMYK = bytes(b for y in range(8) for x in range(8)
                     for b in ((0, 200, 200, 0) if (x + y) % 2 else (200, 0, 0, 40)))
IMAGES = {
    "Rgb": (dict(Width=8, Height=8, ColorSpace=pikepdf.Name.DeviceRGB, BitsPerComponent=8), CHECKER_RGB),
    "Cmyk": (dict(Width=8, Height=8, ColorSpace=pikepdf.Name.DeviceCMYK, BitsPerComponent=8), CHECKER_CMYK),
    "Gray1": (dict(Width=8, Height=2, ColorSpace=pikepdf.Name.DeviceGray, BitsPerComponent=1), b"\xaa\x55"),
    "Pal": (dict(Width=4, Height=1, ColorSpace=[pikepdf.Name.Indexed, pikepdf.Name.DeviceRGB, 3,
                                                 b"\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00"],
                 BitsPerComponent=8), bytes([0, 1, 2, 3])),
    "Stencil": (dict(Width=8, Height=2, ImageMask=True, BitsPerComponent=1), b"\x0f\xf0"),
}


@pytest.mark.parametrize(
    "content",
    [
        b"q 300 0 0 200 50 50 cm /Rgb Do Q",
        # Rotated and mirrored images are drawn under the ctm.
        b"q 173 100 -100 173 150 20 cm /Rgb Do Q",
        b"q -300 0 0 200 350 50 cm /Cmyk Do Q",
        b"q 300 0 0 60 50 50 cm /Gray1 Do Q q 300 0 0 60 50 150 cm /Pal Do Q",
        b"0 0.5 0 rg q 300 0 0 100 50 100 cm /Stencil Do Q",
        b"/Sep cs 0.6 scn 20 20 150 100 re f /Lab cs 60 40 -20 scn 200 20 150 100 re f "
        b"/Gray2 cs 0.3 scn 20 150 150 100 re f",
        b"q 200 0 0 100 50 50 cm BI /W 2 /H 2 /CS /RGB /BPC 8 ID \xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00\nEI Q "
        b"q 200 0 0 100 50 170 cm BI /W 4 /H 1 /CS /Gray2 /BPC 8 /F /AHx ID 00 55 aa ff> EI Q",
    ],
    ids=["upright", "rotated", "mirrored-cmyk", "gray-indexed", "stencil", "colour-spaces", "inline"],
)
def test_images_and_colour_spaces_agree_with_the_peers(engine, tmp_path, content):
    tint = pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0], C1=[0.1, 0.8, 0, 0.1], N=1)
    spaces = {"Sep": [pikepdf.Name.Separation, pikepdf.Name("/Spot"), pikepdf.Name.DeviceCMYK, tint],
              "Lab": [pikepdf.Name.Lab, pikepdf.Dictionary(WhitePoint=[0.9505, 1, 1.089])],
              "Gray2": pikepdf.Name.DeviceGray}
    pdf = make_pdf(tmp_path / "img.pdf", [(content, (0, 0, 400, 300))], resources=image_resources(IMAGES, spaces))
    assert_matches_peers_on_file(engine, pdf, tmp_path)


def shading_resources(pdf):
    ramp = pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[1, 0.8, 0], C1=[0, 0.2, 0.7], N=1)
    axial = pikepdf.Dictionary(ShadingType=2, ColorSpace=pikepdf.Name.DeviceRGB, Coords=[20, 0, 380, 0],
                               Function=ramp, Extend=[True, True])
    radial = pikepdf.Dictionary(ShadingType=3, ColorSpace=pikepdf.Name.DeviceRGB, Coords=[200, 150, 0, 200, 150, 120],
                                Function=ramp, Extend=[True, True])
    pattern = pikepdf.Dictionary(PatternType=2, Shading=axial, Matrix=[0.5, 0, 0, 1, 100, 0])
    # Without Extend an axial shading paints only between its ends.
    short = pikepdf.Dictionary(ShadingType=2, ColorSpace=pikepdf.Name.DeviceRGB, Coords=[100, 0, 300, 40],
                               Function=ramp)
    return pikepdf.Dictionary(Shading=pikepdf.Dictionary(Ax=axial, Rad=radial, Short=short),
                              Pattern=pikepdf.Dictionary(P0=pattern))


@pytest.mark.parametrize(
    "content",
    [
        b"q 20 20 360 120 re W n /Ax sh Q q 20 160 360 120 re W n /Rad sh Q",
        b"/Pattern cs /P0 scn 40 40 300 200 re f 1 0 0 rg 40 250 50 20 re f",
        b"/Short sh",
    ],
    ids=["sh", "pattern-fill", "no-extend"],
)
def test_shadings_agree_with_the_peers(engine, tmp_path, content):
    pdf = make_pdf(tmp_path / "sh.pdf", [(content, (0, 0, 400, 300))], resources=shading_resources)
    assert_matches_peers_on_file(engine, pdf, tmp_path)


def transparency_resources(pdf):
    def group(content: bytes, **entries):
        return pdf.make_stream(content, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form, BBox=[0, 0, 300, 200],
                               Group=pikepdf.Dictionary(S=pikepdf.Name.Transparency, CS=pikepdf.Name.DeviceRGB),
                               **entries)
    ramp = pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[0], C1=[1], N=1)
    fade = pikepdf.Dictionary(ShadingType=2, ColorSpace=pikepdf.Name.DeviceGray, Coords=[0, 0, 300, 0],
                              Function=ramp, Extend=[True, True])
    luminous = group(b"/Fade sh", Resources=pikepdf.Dictionary(Shading=pikepdf.Dictionary(Fade=fade)))
    shape = group(b"/H gs 50 50 100 100 re f 200 20 60 160 re f",
                  Resources=pikepdf.Dictionary(ExtGState=pikepdf.Dictionary(H=pikepdf.Dictionary(ca=0.5))))
    hole = group(b"0 g 100 60 100 80 re f")
    invert = pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[1], C1=[0], N=1)
    curve = pdf.make_stream(b"{ dup mul }", FunctionType=4, Domain=[0, 1], Range=[0, 1])
    states = {"M": pikepdf.Dictionary(BM=pikepdf.Name.Multiply), "S": pikepdf.Dictionary(BM=pikepdf.Name.Screen),
              "D": pikepdf.Dictionary(BM=pikepdf.Name.Difference), "L": pikepdf.Dictionary(BM=pikepdf.Name.Luminosity),
              "Arr": pikepdf.Dictionary(BM=[pikepdf.Name("/Unknown"), pikepdf.Name.Overlay]),
              "Half": pikepdf.Dictionary(ca=0.5), "Wide": pikepdf.Dictionary(LW=4),
              "Lum": pikepdf.Dictionary(SMask=pikepdf.Dictionary(S=pikepdf.Name.Luminosity, G=luminous)),
              "Alpha": pikepdf.Dictionary(SMask=pikepdf.Dictionary(S=pikepdf.Name.Alpha, G=shape)),
              "Hole": pikepdf.Dictionary(SMask=pikepdf.Dictionary(S=pikepdf.Name.Luminosity, G=hole, BC=[1, 1, 1])),
              "NoMask": pikepdf.Dictionary(SMask=pikepdf.Name("/None")),
              # Transfer functions: inverted values (the area the group leaves open included),
              # a curve, and the identity by name.
              "LumInverted": pikepdf.Dictionary(SMask=pikepdf.Dictionary(S=pikepdf.Name.Luminosity, G=luminous, TR=invert)),
              "AlphaInverted": pikepdf.Dictionary(SMask=pikepdf.Dictionary(S=pikepdf.Name.Alpha, G=shape, TR=invert)),
              "LumCurve": pikepdf.Dictionary(SMask=pikepdf.Dictionary(S=pikepdf.Name.Luminosity, G=luminous, TR=curve)),
              "LumIdentity": pikepdf.Dictionary(SMask=pikepdf.Dictionary(S=pikepdf.Name.Luminosity, G=luminous,
                                                                         TR=pikepdf.Name.Identity)),
              "MulMask": pikepdf.Dictionary(BM=pikepdf.Name.Multiply, ca=0.8,
                                           SMask=pikepdf.Dictionary(S=pikepdf.Name.Luminosity, G=luminous))}
    return pikepdf.Dictionary(ExtGState=pikepdf.Dictionary(**states))


BACKDROP = b"1 0.6 0 rg 0 0 300 100 re f 0 0.4 0.8 rg 0 100 300 100 re f "
OVERLAP = b" 0.2 0.8 0.4 rg 50 40 200 120 re f"


@pytest.mark.parametrize(
    "content",
    [
        BACKDROP + b"/M gs" + OVERLAP,
        BACKDROP + b"/S gs" + OVERLAP,
        BACKDROP + b"/D gs" + OVERLAP,
        BACKDROP + b"/L gs" + OVERLAP,
        BACKDROP + b"/Arr gs" + OVERLAP,
        # The blend mode ends with the level that set it.
        BACKDROP + b"q /M gs" + OVERLAP + b" Q 1 0 0 rg 0 0 40 40 re f",
        BACKDROP + b"/Lum gs" + OVERLAP,
        BACKDROP + b"/Alpha gs" + OVERLAP,
        BACKDROP + b"/Hole gs" + OVERLAP,
        BACKDROP + b"/MulMask gs" + OVERLAP,
        # A mask ends with its level, with /None, and with the next mask; strokes pass through it too.
        BACKDROP + b"q /Lum gs" + OVERLAP + b" Q 0 0 1 rg 0 0 40 40 re f",
        BACKDROP + b"/Lum gs 10 w 0 0 1 RG 20 20 m 280 180 l S /NoMask gs" + OVERLAP,
        BACKDROP + b"/Lum gs q 0 0 150 200 re W n" + OVERLAP + b" /Alpha gs 0 0 1 rg 0 0 300 200 re f Q"
                   b" 1 0 0 rg 260 0 40 40 re f",
    ],
    ids=["multiply", "screen", "difference", "luminosity", "array", "scoped-blend", "luminosity-mask",
         "alpha-mask", "backdrop", "masked-blend", "scoped-mask", "mask-none", "mask-in-a-level"],
)
def test_blend_modes_and_soft_masks_agree_with_the_peers(engine, tmp_path, content):
    pdf = make_pdf(tmp_path / "tr.pdf", [(content, (0, 0, 300, 200))], resources=transparency_resources)
    assert_matches_peers_on_file(engine, pdf, tmp_path)


ORANGE = b"1 0.5 0 rg 0 0 60 50 re f "
BLENDED_BLUE = b"/G gs 0 0 1 rg 25 15 40 40 re f"


def blend_resources(mode: str, opacity: float = 1.0):
    def resources(pdf):
        state = pikepdf.Dictionary(BM=pikepdf.Name("/" + mode), ca=opacity)
        form = pdf.make_stream(BLENDED_BLUE, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form, BBox=[0, 0, 200, 100],
                               Resources=pikepdf.Dictionary(ExtGState=pikepdf.Dictionary(G=state)))
        return pikepdf.Dictionary(ExtGState=pikepdf.Dictionary(G=state), XObject=pikepdf.Dictionary(Fm0=form))
    return resources


# The page starts transparent under its blends: where the blue leaves the orange it has nothing
# to mix with and shows its own colour, put over the paper once the page is done.
@pytest.mark.parametrize(
    "content, mode, opacity, left_of_orange",
    [
        (ORANGE + BLENDED_BLUE, "Screen", 1.0, (0, 0, 255, 255)),
        (ORANGE + BLENDED_BLUE, "Lighten", 1.0, (0, 0, 255, 255)),
        (ORANGE + BLENDED_BLUE, "Difference", 1.0, (0, 0, 255, 255)),
        (ORANGE + BLENDED_BLUE, "Luminosity", 1.0, (0, 0, 255, 255)),
        (ORANGE + BLENDED_BLUE, "Screen", 0.5, (128, 128, 255, 255)),
        (ORANGE + b"/Fm0 Do", "Screen", 1.0, (0, 0, 255, 255)),
    ],
    ids=["screen", "lighten", "difference", "luminosity", "half-screen", "in-a-form"],
)
def test_blends_over_an_empty_area_draw_their_own_colour(engine, tmp_path, content, mode, opacity, left_of_orange):
    pdf = make_pdf(tmp_path / "bm.pdf", [content], resources=blend_resources(mode, opacity))
    image = pixels(engine.render_finalized_pdf_image_pages(str(pdf), 72)[0])
    got = image.getpixel((40, 47))
    assert all(abs(a - b) <= 1 for a, b in zip(got, left_of_orange)), got
    assert image.getpixel((10, 90)) == (255, 128, 0, 255) and image.getpixel((150, 10)) == WHITE
    assert_matches_peers_on_file(engine, pdf, tmp_path)


def group_resources(inner: bytes, isolated: bool, bbox=(0, 0, 300, 200), knockout=False):
    def resources(pdf):
        states = pikepdf.Dictionary(Half=pikepdf.Dictionary(ca=0.5), M=pikepdf.Dictionary(BM=pikepdf.Name.Multiply),
                                    S=pikepdf.Dictionary(BM=pikepdf.Name.Screen), HalfStroke=pikepdf.Dictionary(CA=0.5))
        group = pdf.make_stream(inner, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form, BBox=list(bbox),
                                Group=pikepdf.Dictionary(S=pikepdf.Name.Transparency, I=isolated, K=knockout),
                                Resources=pikepdf.Dictionary(ExtGState=states))
        return pikepdf.Dictionary(ExtGState=states, XObject=pikepdf.Dictionary(Grp=group))
    return resources


# Red, then blue over half of it, then a green stroke across both: inside a group they make one
# picture that is composited as a whole.
STACK = b"1 0 0 rg 40 40 120 120 re f 0 0 1 rg 100 40 120 120 re f 0 0.6 0 RG 8 w 20 100 m 280 100 l S"


@pytest.mark.parametrize(
    "content, inner, isolated, bbox, expected",
    [
        # At half opacity the red does not show through the blue, nor the blue through the green.
        (BACKDROP + b"/Half gs /Grp Do", STACK, False, (0, 0, 300, 200),
         {(130, 60): (128, 77, 128), (130, 102): (0, 128, 102), (250, 20): (255, 153, 0)}),
        # Multiplied as a whole: the blue multiplies the backdrop, not the red under it.
        (BACKDROP + b"/M gs /Grp Do", STACK, False, (0, 0, 300, 200),
         {(130, 140): (0, 0, 204), (60, 60): (255, 0, 0), (60, 180): (0, 102, 204)}),
        # An isolated group's multiply has nothing under it but the group; one that is not
        # isolated multiplies the page.
        (BACKDROP + b"/Grp Do", b"/M gs " + STACK, True, (0, 0, 300, 200), {(200, 140): (0, 0, 255)}),
        (BACKDROP + b"/Grp Do", b"/M gs " + STACK, False, (0, 0, 300, 200), {(200, 140): (0, 0, 204)}),
        # A stroke opacity in force at Do leaves the group's strokes opaque.
        (BACKDROP + b"/HalfStroke gs /Grp Do", STACK, False, (0, 0, 300, 200), {(250, 102): (0, 153, 0)}),
        # The group's box clips the composited group.
        (BACKDROP + b"/Half gs /Grp Do", STACK, False, (0, 0, 130, 200),
         {(120, 60): (128, 77, 128), (150, 60): (255, 153, 0)}),
    ],
    ids=["half-opacity", "multiply", "isolated-inner-multiply", "inner-multiply", "stroke-opacity", "clipped"],
)
def test_transparency_groups_composite_as_a_whole(engine, tmp_path, content, inner, isolated, bbox, expected):
    pdf = make_pdf(tmp_path / "grp.pdf", [(content, (0, 0, 300, 200))],
                   resources=group_resources(inner, isolated, bbox))
    image = pixels(engine.render_finalized_pdf_image_pages(str(pdf), 72)[0])
    for (x, y), colour in expected.items():
        got = image.getpixel((x, 200 - y))
        assert all(abs(a - b) <= 2 for a, b in zip(got, colour)), ((x, y), got)
    assert_matches_peers_on_file(engine, pdf, tmp_path)


# A light grey that multiplies what lies under it, then a half-opaque blue.
GREY_THEN_BLUE = b"/M gs 0.8 0.8 0.8 rg 40 40 120 120 re f /Half gs 0 0 1 rg 100 40 120 120 re f"


@pytest.mark.parametrize(
    "content, inner, expected",
    [
        # Inside the group the shapes multiply the page under them; at half opacity the page
        # shows through the result, not through a group that multiplied nothing.
        (BACKDROP + b"/Half gs /Grp Do", b"/M gs " + STACK,
         {(130, 60): (128, 77, 0), (60, 60): (255, 77, 0), (200, 140): (0, 51, 204)}),
        # Multiplied as a whole, the grey's product with the page multiplies the page again;
        # where the blue alone lies, the group is the blue at half its alpha.
        (BACKDROP + b"/M gs /Grp Do", GREY_THEN_BLUE,
         {(60, 60): (204, 73, 0), (130, 60): (102, 37, 0), (200, 60): (128, 77, 0), (60, 140): (0, 33, 130)}),
        (BACKDROP + b"/S gs /Grp Do", GREY_THEN_BLUE, {(60, 60): (255, 202, 0), (130, 140): (0, 127, 237)}),
    ],
    ids=["half-opacity", "multiply", "screen"],
)
def test_a_group_that_is_not_isolated_blends_with_the_page(engine, tmp_path, content, inner, expected):
    pdf = make_pdf(tmp_path / "grp.pdf", [(content, (0, 0, 300, 200))],
                   resources=group_resources(inner, isolated=False))
    image = pixels(engine.render_finalized_pdf_image_pages(str(pdf), 72)[0])
    for (x, y), colour in expected.items():
        got = image.getpixel((x, 200 - y))
        assert all(abs(a - b) <= 2 for a, b in zip(got, colour)), ((x, y), got)
    assert_matches_peers_on_file(engine, pdf, tmp_path)


@pytest.mark.parametrize(
    "inner, isolated, expected",
    [
        # Half-opaque blue over red shows the page under it, not the red it knocks out.
        (b"/Half gs " + STACK, True, {(130, 60): (128, 77, 128), (60, 60): (255, 77, 0), (130, 102): (0, 153, 0)}),
        (b"/Half gs " + STACK, False, {(130, 60): (128, 77, 128), (130, 140): (0, 51, 230), (60, 140): (128, 51, 102)}),
        # Each shape multiplies the page, not the shapes drawn before it.
        (b"/M gs " + STACK, False, {(130, 60): (0, 0, 0), (130, 140): (0, 0, 204), (130, 102): (0, 61, 0)}),
    ],
    ids=["isolated", "on-the-page", "multiply"],
)
def test_knockout_groups_composite_each_shape_with_the_groups_backdrop(engine, tmp_path, inner, isolated, expected):
    pdf = make_pdf(tmp_path / "ko.pdf", [(BACKDROP + b"/Grp Do", (0, 0, 300, 200))],
                   resources=group_resources(inner, isolated, knockout=True))
    image = pixels(engine.render_finalized_pdf_image_pages(str(pdf), 72)[0])
    for (x, y), colour in expected.items():
        got = image.getpixel((x, 200 - y))
        assert all(abs(a - b) <= 2 for a, b in zip(got, colour)), ((x, y), got)
    # Poppler composites knockout groups otherwise, so MuPDF alone is the peer, edges and all.
    ours = pixels(engine.render_finalized_pdf_image_pages(str(pdf), 150)[0]).convert("RGB")
    far, mean = disagreement(ours, peer_page("mutool", pdf, 150, 1, tmp_path))
    assert far <= 0.01 and mean < 2.0, (far, mean)


@pytest.mark.parametrize(
    "entries, draw",
    [({"I": True}, b"/Grp Do"), ({"K": True}, b"/Grp Do"), ({"I": True, "K": True}, b"/Grp Do"),
     ({"I": False}, b"/M gs /Grp Do")],
    ids=["isolated", "knockout", "both", "multiplied"],
)
def test_nested_groups_on_a_large_page_take_layers_of_their_boxes(engine, tmp_path, entries, draw):
    # Page-sized layers for these 48 groups would need 4.8 GB at once and the inner ones would
    # go undrawn; each group's layer covers only its 20 pt box. A knockout group paints the
    # shapes of the groups inside it, and a group blended as a whole their alpha, without
    # second passes of their own, so the depth costs no more than its square.
    def resources(pdf):
        states = pikepdf.Dictionary(M=pikepdf.Dictionary(BM=pikepdf.Name.Multiply))
        inner = pdf.make_stream(b"1 0 0 rg 0 0 10 10 re f", Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form,
                                BBox=[0, 0, 20, 20], Group=pikepdf.Dictionary(S=pikepdf.Name.Transparency, **entries))
        for _ in range(47):
            inner = pdf.make_stream(draw, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form,
                                    BBox=[0, 0, 20, 20], Group=pikepdf.Dictionary(S=pikepdf.Name.Transparency, **entries),
                                    Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(Grp=inner), ExtGState=states))
        return pikepdf.Dictionary(XObject=pikepdf.Dictionary(Grp=inner), ExtGState=states)
    pdf = make_pdf(tmp_path / "deep.pdf", [(draw, (0, 0, 5000, 5000))], resources=resources)
    image = pixels(engine.render_finalized_pdf_image_pages(str(pdf), 72)[0])
    assert image.getpixel((5, 4995)) == RED and image.getpixel((15, 4985)) == WHITE


@pytest.mark.parametrize("state", ["LumInverted", "AlphaInverted", "LumCurve", "LumIdentity"])
def test_soft_mask_transfer_functions_agree_with_poppler(engine, tmp_path, state):
    # MuPDF draws soft masks without their transfer functions, so poppler alone is the peer,
    # at the tolerance two agreeing peers are held to.
    pdf = make_pdf(tmp_path / "tr.pdf", [(BACKDROP + b"/" + state.encode() + b" gs" + OVERLAP, (0, 0, 300, 200))],
                   resources=transparency_resources)
    ours = pixels(engine.render_finalized_pdf_image_pages(str(pdf), 150)[0]).convert("RGB")
    far, mean = disagreement(ours, peer_page("pdftoppm", pdf, 150, 1, tmp_path))
    assert far <= 0.01 and mean < 2.0, (far, mean)


def test_an_ext_gstate_without_opacity_keeps_the_opacity_in_force(engine, tmp_path):
    pdf = make_pdf(tmp_path / "tr.pdf", [(b"/Half gs /Wide gs 0 0 300 200 re f", (0, 0, 300, 200))],
                   resources=transparency_resources)
    image = pixels(engine.render_finalized_pdf_image_pages(str(pdf), 72)[0])
    assert all(abs(a - b) <= 1 for a, b in zip(image.getpixel((150, 100)), (128, 128, 128, 255)))


def line_style_resources(pdf):
    return pikepdf.Dictionary(ExtGState=pikepdf.Dictionary(
        Wide=pikepdf.Dictionary(LW=8), Round=pikepdf.Dictionary(LW=12, LC=1, LJ=1),
        Dashed=pikepdf.Dictionary(LW=4, D=[[12, 6], 3]), Mitred=pikepdf.Dictionary(LW=10, LJ=0, ML=1.2)))


# Browsers set the line style of their strokes through graphics state dictionaries alone.
@pytest.mark.parametrize(
    "content",
    [
        b"/Wide gs 20 50 m 180 50 l S",
        b"/Round gs 30 20 m 100 80 l 170 20 l S",
        b"/Dashed gs 10 50 m 190 50 l S",
        # The miter limit turns the sharp corner into a bevel.
        b"/Mitred gs 40 20 m 100 80 l 160 20 l S",
        # Set under a scaling ctm, the width is the ctm's where the path is stroked.
        b"/Wide gs 0.5 0 0 0.5 0 0 cm 40 100 m 360 100 l S",
        b"q /Wide gs Q 20 50 m 180 50 l S",
    ],
    ids=["width", "cap-and-join", "dash", "miter-limit", "scaled", "restored"],
)
def test_ext_gstate_line_styles_agree_with_the_peers(engine, tmp_path, content):
    pdf = make_pdf(tmp_path / "lines.pdf", [content], resources=line_style_resources)
    assert_matches_peers_on_file(engine, pdf, tmp_path)


def optional_content_pdf(path: pathlib.Path, content: bytes, base_off: bool = False) -> pathlib.Path:
    """A page whose content marks parts with the groups On and Off of the default configuration
    (Off turned off, or with `base_off` every group but On), the membership dictionaries AllOn and
    AnyOn of both, and the forms FmOff (red on the left, its own OC entry Off), FmOn (green on the
    right) and FmMarked (red on the left, marked with Off under a name of its own resources); F1 is
    Helvetica."""
    pdf = pikepdf.new()
    on = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.OCG, Name=pikepdf.String("On")))
    off = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.OCG, Name=pikepdf.String("Off")))
    default = (pikepdf.Dictionary(BaseState=pikepdf.Name.OFF, ON=[on]) if base_off else pikepdf.Dictionary(OFF=[off]))
    pdf.Root.OCProperties = pikepdf.Dictionary(OCGs=[on, off], D=default)

    def membership(policy):
        return pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.OCMD, OCGs=[on, off], P=pikepdf.Name("/" + policy)))

    def form(content, **entries):
        return pdf.make_stream(content, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form, BBox=[0, 0, 200, 100],
                               **entries)

    page = pdf.add_blank_page(page_size=(200, 100))
    page.obj.Resources = pikepdf.Dictionary(
        Properties=pikepdf.Dictionary(On=on, Off=off, AllOn=membership("AllOn"), AnyOn=membership("AnyOn")),
        XObject=pikepdf.Dictionary(
            FmOff=form(b"1 0 0 rg 0 0 100 100 re f", OC=off), FmOn=form(b"0 1 0 rg 100 0 100 50 re f", OC=on),
            FmMarked=form(b"/OC /Layer BDC 1 0 0 rg 0 0 100 100 re f EMC",
                          Resources=pikepdf.Dictionary(Properties=pikepdf.Dictionary(Layer=off)))),
        Font=pikepdf.Dictionary(F1=pdf.make_indirect(pikepdf.Dictionary(
            Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica))))
    page.obj.Contents = pdf.make_stream(content)
    pdf.save(path)
    return path


HIDDEN_RED = b"1 0 0 rg 0 0 100 100 re f BT /F1 12 Tf 10 60 Td (Hidden words) Tj ET"
SHOWN_BLUE = b"0 0 1 rg 100 50 100 50 re f BT /F1 12 Tf 110 20 Td (Shown words) Tj ET"
OPTIONAL_CONTENT = [
    (b"/OC /Off BDC " + HIDDEN_RED + b" EMC " + SHOWN_BLUE, False),
    (b"/OC /On BDC " + SHOWN_BLUE + b" EMC /OC /Off BDC " + HIDDEN_RED + b" EMC", True),
    # Every group the base state turns off, ON naming the exceptions.
    (b"/OC /On BDC " + SHOWN_BLUE + b" EMC /OC /Off BDC " + HIDDEN_RED + b" EMC", False),
    (b"/OC /AllOn BDC " + HIDDEN_RED + b" EMC /OC /AnyOn BDC " + SHOWN_BLUE + b" EMC", False),
    # Content nested in hidden content stays hidden; what follows its end is drawn.
    (b"/OC /Off BDC /OC /On BDC /Tag BMC " + HIDDEN_RED + b" EMC EMC EMC " + SHOWN_BLUE, False),
    (b"/FmOff Do /FmOn Do /FmMarked Do /OC /Off BDC /FmOn Do EMC " + SHOWN_BLUE, False),
    # Hidden content still sets the state: its clip and its colour hold after it.
    (b"/OC /Off BDC 0 0 150 100 re W n 0 1 0 rg EMC 0 0 200 100 re f " + SHOWN_BLUE, False),
]
OPTIONAL_CONTENT_IDS = ["off-group", "base-off-on", "base-state-off", "membership", "nested", "forms", "state-kept"]


@pytest.mark.parametrize("content, base_off", OPTIONAL_CONTENT, ids=OPTIONAL_CONTENT_IDS)
def test_optional_content_hidden_by_default_is_not_drawn(engine, tmp_path, content, base_off):
    pdf = optional_content_pdf(tmp_path / "oc.pdf", content, base_off)
    image = pixels(engine.render_finalized_pdf_image_pages(str(pdf), 72)[0])
    assert image.getpixel((50, 80)) != RED
    assert_matches_peers_on_file(engine, pdf, tmp_path)


def membership_design_group_off(pdf, on, off):
    # A group meant for design, turned off: it does not count for viewing, so its content shows.
    design = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.OCG, Name=pikepdf.String("Design"),
                                                  Intent=pikepdf.Name.Design))
    pdf.Root.OCProperties.OCGs.append(design)
    pdf.Root.OCProperties.D.OFF.append(design)
    return design


def membership(policy, expression=None):
    def make(pdf, on, off):
        groups = {"on": on, "off": off}
        entries = pikepdf.Dictionary(Type=pikepdf.Name.OCMD, OCGs=[on, off], P=pikepdf.Name("/" + policy))
        if expression is not None:
            entries.VE = expression(groups)
        return pdf.make_indirect(entries)
    return make


def membership_cyclic_expression(pdf, on, off):
    # An expression that holds itself: malformed, so the policy (AllOn) decides.
    expression = pdf.make_indirect(pikepdf.Array([pikepdf.Name.And, on]))
    expression.append(expression)
    expression.append(expression)
    return pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.OCMD, OCGs=[on, off], P=pikepdf.Name.AllOn,
                                                VE=expression))


And, Or, Not = pikepdf.Name.And, pikepdf.Name.Or, pikepdf.Name.Not
OC_MEMBERSHIPS = [
    # The expression decides over the policy: AnyOn alone would show this.
    (membership("AnyOn", lambda g: [Or, g["off"], [And, g["off"], g["on"]]]), False),
    (membership("AllOn", lambda g: [And, g["on"], [Not, g["off"]]]), True),
    (membership("AnyOn", lambda g: [Not, g["on"]]), False),
    # A malformed expression leaves the policy to decide.
    (membership("AllOn", lambda g: [pikepdf.Name("/Xor"), g["on"]]), False),
    (membership("AnyOn", lambda g: [Not, g["on"], g["off"]]), True),
    (membership("AnyOff"), True),
    (membership_design_group_off, True),
    (membership_cyclic_expression, False),
]


@pytest.mark.parametrize("make_entry, shown", OC_MEMBERSHIPS,
                         ids=["expression-nested", "expression-and-not", "expression-not", "expression-unknown",
                              "expression-not-two", "policy-any-off", "design-intent",
                              "expression-cycle"])
def test_visibility_expressions_and_intents_decide_what_shows(engine, tmp_path, make_entry, shown):
    pdf = pikepdf.new()
    on = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.OCG, Name=pikepdf.String("On")))
    off = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.OCG, Name=pikepdf.String("Off")))
    pdf.Root.OCProperties = pikepdf.Dictionary(OCGs=[on, off], D=pikepdf.Dictionary(OFF=[off]))
    page = pdf.add_blank_page(page_size=(200, 100))
    page.obj.Resources = pikepdf.Dictionary(
        Properties=pikepdf.Dictionary(M=make_entry(pdf, on, off)),
        Font=pikepdf.Dictionary(F1=pdf.make_indirect(pikepdf.Dictionary(
            Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica))))
    page.obj.Contents = pdf.make_stream(b"/OC /M BDC " + HIDDEN_RED + b" EMC " + SHOWN_BLUE)
    path = tmp_path / "oc.pdf"
    pdf.save(path)
    image = pixels(engine.render_finalized_pdf_image_pages(str(path), 72)[0])
    assert (image.getpixel((50, 80)) == RED) == shown
    text = quillmark.extract_pdf_page_texts(str(path))["pages"][0]["text"]
    assert ("Hidden words" in text) == shown
    assert "Shown words" in text


def annotated_pdf(path: pathlib.Path, annotations, turns: int = 0) -> pathlib.Path:
    """A 200 x 100 page with grey content and these annotations, each (entries, appearance
    streams by state or None for one normal appearance, each as content and form entries)."""
    pdf = pikepdf.new()
    page = pdf.add_blank_page(page_size=(200, 100))
    page.obj.Contents = pdf.make_stream(b"0.5 g 0 0 200 20 re f")
    if turns:
        page.obj.Rotate = 90 * turns
    off = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.OCG, Name=pikepdf.String("Off")))
    pdf.Root.OCProperties = pikepdf.Dictionary(OCGs=[off], D=pikepdf.Dictionary(OFF=[off]))
    made = []
    for entries, appearances in annotations:
        streams = {state: pdf.make_stream(content, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form, **form)
                   for state, (content, form) in appearances.items()}
        normal = streams.pop(None) if None in streams else pikepdf.Dictionary({"/" + k: v for k, v in streams.items()})
        entries = {key: (off if value == "off-group" else value) for key, value in entries.items()}
        made.append(pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Annot, AP=pikepdf.Dictionary(N=normal),
                                                         **entries)))
    page.obj.Annots = pikepdf.Array(made)
    pdf.save(path)
    return path


# The note a pop-up window belongs to.
NOTE = pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Text, Rect=[0, 0, 10, 10])
BLUE_BOX = (b"0 0 1 rg 0 0 50 20 re f", {"BBox": [0, 0, 50, 20]})
RED_BOX = (b"1 0 0 rg 0 0 50 20 re f", {"BBox": [0, 0, 50, 20]})
ANNOTATIONS = [
    # The box is scaled onto the rectangle.
    [({"Subtype": pikepdf.Name.Square, "Rect": [20, 30, 120, 90]}, {None: BLUE_BOX})],
    # The form's own Matrix turns its box; the turned box fits the rectangle.
    [({"Subtype": pikepdf.Name.Stamp, "Rect": [20, 10, 60, 90]},
      {None: (b"0 0 1 rg 0 0 50 20 re f 0 1 0 rg 0 0 10 10 re f", {"BBox": [0, 0, 50, 20], "Matrix": [0, 1, -1, 0, 0, 0]})})],
    # The appearance state picks among the normal appearances.
    [({"Subtype": pikepdf.Name.Stamp, "Rect": [20, 30, 120, 90], "AS": pikepdf.Name.On},
      {"On": BLUE_BOX, "Off": RED_BOX})],
    # Hidden, not viewed, and hidden by optional content; an annotation without its state and a pop-up show nothing.
    [({"Subtype": pikepdf.Name.Square, "Rect": [20, 30, 120, 90], "F": 2}, {None: RED_BOX}),
     ({"Subtype": pikepdf.Name.Square, "Rect": [20, 30, 120, 90], "F": 32}, {None: RED_BOX}),
     ({"Subtype": pikepdf.Name.Square, "Rect": [20, 30, 120, 90], "OC": "off-group"}, {None: RED_BOX}),
     ({"Subtype": pikepdf.Name.Stamp, "Rect": [20, 30, 120, 90], "AS": pikepdf.Name.Gone}, {"On": RED_BOX}),
     ({"Subtype": pikepdf.Name.Popup, "Rect": [20, 30, 120, 90], "Open": True, "Parent": NOTE}, {None: RED_BOX}),
     ({"Subtype": pikepdf.Name.Square, "Rect": [130, 30, 190, 90], "F": 4}, {None: BLUE_BOX})],
    # NoRotate: on a turned page the box stays upright, turned about the rectangle's upper-left corner.
    [({"Subtype": pikepdf.Name.Stamp, "Rect": [70, 40, 120, 60], "F": 16 + 4},
      {None: (b"0 0 1 rg 0 0 50 20 re f 0 1 0 rg 0 10 10 10 re f", {"BBox": [0, 0, 50, 20]})})],
]


@pytest.mark.parametrize("turns", [0, 1, 2, 3])
@pytest.mark.parametrize("annotations", ANNOTATIONS, ids=["scaled", "own-matrix", "states", "left-out", "no-rotate"])
def test_annotation_appearances_agree_with_the_peers(engine, tmp_path, annotations, turns):
    pdf = annotated_pdf(tmp_path / "annotated.pdf", annotations, turns)
    colours = {colour for _, colour in pixels(engine.render_finalized_pdf_image_pages(str(pdf), 72)[0]).getcolors(1 << 16)}
    assert BLUE in colours and RED not in colours
    assert_matches_peers_on_file(engine, pdf, tmp_path)


# --- files this house wrote ---------------------------------------------------------------------

@pytest.mark.parametrize(
    "kind", ["text", "boxes", "borders", "table", "rounded", "clip", "opacity", "transform", "image", "report",
             "linear-gradient", "radial-gradient"])
def test_our_own_pdfs_agree_with_the_peers(engine, tmp_path, kind):
    html, css = PAGE_KINDS[kind]
    pdf = tmp_path / "ours.pdf"
    pdf.write_bytes(engine.render_pdf(html, css))
    assert_matches_peers_on_file(engine, pdf, tmp_path)


# --- the directory variant and the performance log -----------------------------------------------

def test_pages_are_written_as_numbered_files(engine, tmp_path):
    path = make_pdf(tmp_path / "in.pdf", [b"0 0 10 10 re f", b"1 0 0 rg 0 0 10 10 re f"])
    paths = engine.render_finalized_pdf_image_pages_to_dir(str(path), str(tmp_path / "out" / "deep"), 72, "  ")
    assert paths == [str(tmp_path / "out" / "deep" / f"render_page{n}.png") for n in (1, 2)]
    assert [pathlib.Path(p).read_bytes() for p in paths] == engine.render_finalized_pdf_image_pages(str(path), 72)


def test_a_failure_writes_no_file(engine, tmp_path):
    with pytest.raises(ValueError):
        engine.render_finalized_pdf_image_pages_to_dir(str(tmp_path / "missing.pdf"), str(tmp_path / "out"), 72, "p")
    assert not (tmp_path / "out").exists()


def test_the_performance_log_records_the_span_and_pages(tmp_path):
    log = tmp_path / "perf.jsonl"
    engine = make_engine(perf_log_path=str(log))
    path = make_pdf(tmp_path / "in.pdf", [b"", b"", b""])
    engine.render_finalized_pdf_image_pages(str(path), 18)
    del engine
    lines = log.read_text().splitlines()
    assert any('"raster.finalized_pdf"' in line and '"perf.span"' in line for line in lines)
    assert any('"raster.finalized_pdf"' in line and '"pages":3' in line for line in lines)
