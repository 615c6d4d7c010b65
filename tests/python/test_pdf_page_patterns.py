"""Page images of existing PDF files with shadings of every kind and with patterns: function-based
shadings, triangle and patch meshes, radial shadings cut at their ends, and tiling patterns filling
and stroking, each page compared pixel by pixel with poppler's and MuPDF's rendering of the file."""

from __future__ import annotations

import struct

import pikepdf
import pytest

from quillmark import PdfEngine
from test_pdf_page_images import assert_matches_peers_on_file, make_pdf, pixels
from test_render import make_engine

PAGE = (0, 0, 400, 300)


@pytest.fixture(scope="module")
def engine() -> PdfEngine:
    return make_engine()


def ramp(c0=(1, 0.8, 0), c1=(0, 0.2, 0.7), domain=(0, 1)):
    return pikepdf.Dictionary(FunctionType=2, Domain=list(domain), C0=list(c0), C1=list(c1), N=1)


def coordinate(value: float, top: float) -> int:
    """A coordinate of 0..top as a 16-bit sample."""
    return round(value / top * 65535)


def vertex(x: float, y: float, *components: float) -> bytes:
    """A mesh vertex: 16-bit x over 0..400 and y over 0..300, 8-bit components over 0..1."""
    return struct.pack(">HH", coordinate(x, 400), coordinate(y, 300)) + bytes(round(c * 255) for c in components)


MESH_FORMAT = dict(BitsPerCoordinate=16, BitsPerComponent=8, Decode=[0, 400, 0, 300, 0, 1, 0, 1, 0, 1])


def free_form_mesh(pdf):
    data = b"".join(b"\x00" + vertex(*v) for v in [(20, 20, 1, 0, 0), (380, 40, 0, 1, 0), (60, 280, 0, 0, 1)])
    data += b"\x01" + vertex(360, 290, 1, 1, 0)  # shares the edge of the last two vertices
    return pdf.make_stream(data, ShadingType=4, ColorSpace=pikepdf.Name.DeviceRGB, BitsPerFlag=8, **MESH_FORMAT)


def lattice_mesh(pdf):
    """Three rows of three vertices, each with one parametric value through a function."""
    rows = [[(40 + 160 * i + 10 * j, 30 + 120 * j, (i + j) / 4) for i in range(3)] for j in range(3)]
    data = b"".join(vertex(x, y, t) for row in rows for x, y, t in row)
    return pdf.make_stream(data, ShadingType=5, ColorSpace=pikepdf.Name.DeviceRGB, VerticesPerRow=3,
                           BitsPerCoordinate=16, BitsPerComponent=8, Decode=[0, 400, 0, 300, 0, 1], Function=ramp())


# The boundary of a patch, its twelve points in their order: a square of 40..360 x 30..270 whose
# bottom and right edges bulge.
PATCH_BOUNDARY = [(40, 30), (40, 110), (40, 190), (40, 270), (147, 270), (253, 270), (360, 270),
                  (395, 190), (330, 110), (360, 30), (253, 5), (147, 60)]
PATCH_INNER = [(147, 110), (147, 190), (253, 190), (253, 110)]
PATCH_COLOURS = [(1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0)]


def patch_mesh(pdf, kind: int):
    data = b"\x00" + b"".join(struct.pack(">HH", coordinate(x, 400), coordinate(y, 300)) for x, y in PATCH_BOUNDARY)
    if kind == 7:
        data += b"".join(struct.pack(">HH", coordinate(x, 400), coordinate(y, 300)) for x, y in PATCH_INNER)
    data += b"".join(bytes(round(c * 255) for c in colour) for colour in PATCH_COLOURS)
    return pdf.make_stream(data, ShadingType=kind, ColorSpace=pikepdf.Name.DeviceRGB, BitsPerFlag=8, **MESH_FORMAT)


def function_based(pdf):
    """r = x and g = y over the unit square, blue constant, stretched over most of the page."""
    function = pdf.make_stream(b"{ 0.5 }", FunctionType=4, Domain=[0, 1, 0, 1], Range=[0, 1, 0, 1, 0, 1])
    return pikepdf.Dictionary(ShadingType=1, ColorSpace=pikepdf.Name.DeviceRGB, Domain=[0, 1, 0, 1],
                              Matrix=[300, 0, 40, 200, 30, 50], Function=function)


def shading_kinds(pdf):
    radial = dict(ShadingType=3, ColorSpace=pikepdf.Name.DeviceRGB, Function=ramp())
    shadings = pikepdf.Dictionary(
        Func=function_based(pdf), Free=free_form_mesh(pdf), Lattice=lattice_mesh(pdf),
        Coons=patch_mesh(pdf, 6), Tensor=patch_mesh(pdf, 7),
        # Without Extend a radial shading paints only the circles between its two.
        Inner=pikepdf.Dictionary(Coords=[200, 150, 20, 200, 150, 110], **radial),
        Apart=pikepdf.Dictionary(Coords=[100, 150, 30, 280, 170, 90], **radial),
        Start=pikepdf.Dictionary(Coords=[120, 150, 20, 250, 150, 60], Extend=[True, False], **radial),
        End=pikepdf.Dictionary(Coords=[120, 150, 60, 250, 150, 20], Extend=[False, True], **radial))
    patterns = pikepdf.Dictionary(
        Mesh=pikepdf.Dictionary(PatternType=2, Shading=patch_mesh(pdf, 6), Matrix=[0.5, 0, 0, 0.5, 100, 75]),
        Disc=pikepdf.Dictionary(PatternType=2, Shading=pikepdf.Dictionary(Coords=[200, 150, 0, 200, 150, 100],
                                                                          Background=[0.2, 0.2, 0.8], **radial)))
    return pikepdf.Dictionary(Shading=shadings, Pattern=patterns)


@pytest.mark.parametrize(
    "content",
    [
        b"/Func sh",
        b"/Free sh",
        b"/Lattice sh",
        b"/Coons sh",
        b"/Tensor sh",
        b"q 0.5 0 0 0.5 100 75 cm /Tensor sh Q",
        b"q 50 40 300 200 re W n /Coons sh Q",
        b"/Inner sh",
        b"/Apart sh",
        b"/Start sh",
        b"/End sh",
        b"/Pattern cs /Mesh scn 30 30 340 240 re f",
        b"/Pattern cs /Disc scn 30 30 340 240 re f",
    ],
    ids=["function-based", "free-form", "lattice", "coons", "tensor", "tensor-scaled", "coons-clipped",
         "radial-inner", "radial-apart", "radial-extend-start", "radial-extend-end", "mesh-pattern",
         "radial-pattern-background"],
)
def test_shading_kinds_agree_with_the_peers(engine, tmp_path, content):
    pdf = make_pdf(tmp_path / "kinds.pdf", [(content, PAGE)], resources=shading_kinds)
    assert_matches_peers_on_file(engine, pdf, tmp_path)


def packed(fields) -> bytes:
    """(value, width) bit fields packed big-endian without gaps; the last byte padded with zeros."""
    value = bits = 0
    for field, width in fields:
        value, bits = value << width | field, bits + width
    padding = -bits % 8
    return (value << padding).to_bytes((bits + padding) // 8, "big")


def sampled(pdf, bits: int, samples):
    """A sampled function of t over 0..1 to RGB, its samples stored in `bits` bits each."""
    top = (1 << bits) - 1
    data = packed((round(c * top), bits) for rgb in samples for c in rgb)
    return pdf.make_stream(data, FunctionType=0, Domain=[0, 1], Range=[0, 1, 0, 1, 0, 1], Size=[len(samples)],
                           BitsPerSample=bits)


SAMPLES = [(1, 0, 0), (1, 0.9, 0.2), (0.1, 0.7, 0.3), (0.2, 0.3, 1), (0.6, 0, 0.6)]


def narrow_field_shadings(pdf):
    def axial(function):
        return pikepdf.Dictionary(ShadingType=2, ColorSpace=pikepdf.Name.DeviceRGB, Coords=[30, 0, 370, 60],
                                  Function=function, Extend=[True, True])

    # CMYK triangles whose flags, coordinates and components are 2, 12 and 4 bits wide; every
    # vertex starts on a byte boundary.
    vertices = [(0, 20, 20, (15, 0, 0, 0)), (0, 380, 30, (0, 15, 0, 0)), (0, 40, 280, (0, 0, 15, 0)),
                (1, 370, 290, (0, 0, 0, 8)), (2, 200, 150, (5, 5, 0, 0))]
    mesh = b"".join(packed([(flag, 2), (coordinate(x, 400) >> 4, 12), (coordinate(y, 300) >> 4, 12)] + [(c, 4) for c in cmyk])
                    for flag, x, y, cmyk in vertices)
    channels = [pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[c0], C1=[c1], N=1) for c0, c1 in ((1, 0), (0.2, 0.9), (0, 1))]
    return pikepdf.Dictionary(Shading=pikepdf.Dictionary(
        Four=axial(sampled(pdf, 4, SAMPLES)), Twelve=axial(sampled(pdf, 12, SAMPLES)),
        Sixteen=axial(sampled(pdf, 16, SAMPLES)), Channels=axial(pikepdf.Array(channels)),
        Cmyk=pdf.make_stream(mesh, ShadingType=4, ColorSpace=pikepdf.Name.DeviceCMYK, BitsPerFlag=2,
                             BitsPerCoordinate=12, BitsPerComponent=4, Decode=[0, 400, 0, 300, 0, 1, 0, 1, 0, 1, 0, 1])))


@pytest.mark.parametrize("content", [b"/Four sh", b"/Twelve sh", b"/Sixteen sh", b"/Channels sh", b"/Cmyk sh"],
                         ids=["sampled-4-bit", "sampled-12-bit", "sampled-16-bit", "function-per-channel",
                              "cmyk-mesh-narrow-fields"])
def test_shadings_with_packed_samples_agree_with_the_peers(engine, tmp_path, content):
    pdf = make_pdf(tmp_path / "packed.pdf", [(content, PAGE)], resources=narrow_field_shadings)
    assert_matches_peers_on_file(engine, pdf, tmp_path)


def repeated_ramp(pdf):
    """A red-to-blue ramp repeated every 50 points across the page, as a stitching function of
    eight pieces (as writers repeat a gradient)."""
    function = pikepdf.Dictionary(FunctionType=3, Domain=[0, 8], Bounds=list(range(1, 8)), Encode=[0, 1] * 8,
                                  Functions=[ramp((1, 0, 0), (0, 0, 1))] * 8)
    return pikepdf.Dictionary(Shading=pikepdf.Dictionary(Ramps=pikepdf.Dictionary(
        ShadingType=2, ColorSpace=pikepdf.Name.DeviceRGB, Coords=[0, 0, 400, 0], Domain=[0, 8], Function=function)))


def test_a_stitched_shading_jumps_at_its_bounds(engine, tmp_path):
    """The colour follows the ramp up to the last pixel before each bound and starts over on the
    next. (MuPDF draws shadings through a table of 256 colours, so it bands: not compared.)"""
    pdf = make_pdf(tmp_path / "ramps.pdf", [(b"/Ramps sh", PAGE)], resources=repeated_ramp)
    image = pixels(engine.render_finalized_pdf_image_pages(str(pdf), 72)[0])
    for x in range(400):
        blue = ((x + 0.5) % 50) / 50 * 255
        r, _, b, _ = image.getpixel((x, 150))
        assert abs(b - blue) <= 2 and abs(r - (255 - blue)) <= 2, (x, r, b)


def striped_function(pdf):
    """A function-based shading of stripes 25 points wide, red then blue, from a calculator
    program (as a browser writes a repeating gradient)."""
    function = pdf.make_stream(b"{ pop dup truncate sub 0.5 le { 1 0 0 } { 0 0 1 } ifelse }", FunctionType=4,
                               Domain=[0, 8, 0, 1], Range=[0, 1, 0, 1, 0, 1])
    return pikepdf.Dictionary(Shading=pikepdf.Dictionary(Stripes=pikepdf.Dictionary(
        ShadingType=1, ColorSpace=pikepdf.Name.DeviceRGB, Domain=[0, 8, 0, 1], Matrix=[50, 0, 0, 300, 0, 0],
        Function=function)))


def test_a_function_based_shading_keeps_the_jumps_of_its_function(engine, tmp_path):
    pdf = make_pdf(tmp_path / "stripes.pdf", [(b"/Stripes sh", PAGE)], resources=striped_function)
    image = pixels(engine.render_finalized_pdf_image_pages(str(pdf), 72)[0])
    for x in range(400):
        red = (x + 0.5) % 50 <= 25
        assert image.getpixel((x, 150)) == ((255, 0, 0, 255) if red else (0, 0, 255, 255)), x
    assert_matches_peers_on_file(engine, pdf, tmp_path)


def test_a_radial_shading_without_extend_leaves_the_page_outside_its_circles(engine, tmp_path):
    pdf = make_pdf(tmp_path / "inner.pdf", [(b"/Inner sh", PAGE)], resources=shading_kinds)
    image = pixels(engine.render_finalized_pdf_image_pages(str(pdf), 72)[0])
    # Past the outer circle and inside the inner one nothing is painted; between them the ramp.
    assert image.getpixel((200, 150 - 115)) == (255, 255, 255, 255)
    assert image.getpixel((200, 150)) == (255, 255, 255, 255)
    assert image.getpixel((200, 150 - 60))[:3] != (255, 255, 255)


def pattern_resources(pdf):
    def cell(content: bytes, paint_type=1, bbox=(0, 0, 20, 20), step=(25, 25), matrix=None, tiling=1, **resources):
        entries = dict(Type=pikepdf.Name.Pattern, PatternType=1, PaintType=paint_type, TilingType=tiling,
                       BBox=list(bbox), XStep=step[0], YStep=step[1], Resources=pikepdf.Dictionary(**resources))
        if matrix is not None:
            entries["Matrix"] = matrix
        return pdf.make_stream(content, **entries)

    axial = pikepdf.Dictionary(ShadingType=2, ColorSpace=pikepdf.Name.DeviceRGB, Coords=[0, 0, 400, 300],
                               Function=ramp(), Extend=[True, True])
    patterns = pikepdf.Dictionary(
        # Red and blue squares with gaps between the cells.
        Checks=cell(b"1 0 0 rg 0 0 10 10 re f 0 0 1 rg 10 10 10 10 re f"),
        # Turned by 30 degrees and moved; the bar stops short of the cell's box.
        Turned=cell(b"0 0.6 0 rg 3 3 24 14 re f", bbox=(0, 0, 32, 24), step=(32, 24), tiling=2,
                    matrix=[0.866, 0.5, -0.5, 0.866, 30, 10]),
        # Uncoloured: the scn colour paints the shapes of the cell.
        Hatch=cell(b"2 w 0 0 m 20 20 l S", paint_type=2, step=(20, 20), tiling=3),
        Dots=cell(b"5 5 m 15 5 l 10 14 l h f", paint_type=2),
        # A cell that draws a shading, clipped to the cell's box.
        Shaded=cell(b"/Ax sh", bbox=(0, 0, 30, 30), step=(40, 40), Shading=pikepdf.Dictionary(Ax=axial)),
        Axial=pikepdf.Dictionary(PatternType=2, Shading=axial))
    spaces = pikepdf.Dictionary(Hatched=pikepdf.Array([pikepdf.Name.Pattern, pikepdf.Name.DeviceRGB]))
    return pikepdf.Dictionary(Pattern=patterns, ColorSpace=spaces)


@pytest.mark.parametrize(
    "content",
    [
        b"/Pattern cs /Checks scn 20 20 360 260 re f",
        b"/Pattern cs /Turned scn 40 40 m 360 60 l 200 280 l h f",
        b"/Hatched cs 0.8 0.1 0.1 /Hatch scn 20 20 360 260 re f",
        b"/Hatched cs 0.1 0.3 0.9 /Dots scn 20 20 360 260 re f 0 g 300 20 60 60 re f",
        b"/Pattern cs /Shaded scn 20 20 360 260 re f",
        # The pattern keeps the space the page started in, whatever the ctm where it is used.
        b"q 0.5 0 0 0.5 0 0 cm /Pattern cs /Checks scn 40 40 600 400 re f Q",
        b"/Pattern CS /Checks SCN 14 w 40 40 m 360 260 l S",
        b"/Pattern CS /Axial SCN 16 w 1 J 1 j 50 250 m 200 50 l 350 250 l S",
        b"/Hatched CS 0 0.5 0 /Dots SCN 10 w 60 60 280 180 re s",
        b"/Pattern cs /Checks scn /Pattern CS /Turned SCN 12 w 60 60 280 180 re B",
    ],
    ids=["coloured", "turned", "uncoloured", "uncoloured-then-gray", "shading-cell", "ctm", "stroke",
         "shading-stroke", "uncoloured-stroke", "fill-and-stroke"],
)
def test_tiling_patterns_agree_with_the_peers(engine, tmp_path, content):
    pdf = make_pdf(tmp_path / "tiles.pdf", [(content, PAGE)], resources=pattern_resources)
    assert_matches_peers_on_file(engine, pdf, tmp_path)


def text_pattern_resources(pdf):
    resources = pattern_resources(pdf)
    resources.Font = pikepdf.Dictionary(F1=pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                                              BaseFont=pikepdf.Name.Helvetica))
    return resources


@pytest.mark.parametrize(
    "content",
    [
        b"BT /F1 110 Tf 20 100 Td /Pattern cs /Checks scn (Tiles) Tj ET",
        b"BT /F1 110 Tf 20 100 Td /Pattern cs /Axial scn (Ramp) Tj ET",
        b"BT /F1 110 Tf 20 100 Td /Hatched cs 0.8 0.1 0.1 /Dots scn (Dots) Tj ET",
        b"BT /F1 110 Tf 2 Tr 3 w 0 0 1 RG 20 100 Td /Pattern cs /Axial scn (Edge) Tj ET",
        b"BT /F1 110 Tf 1 Tr 4 w 20 100 Td /Pattern CS /Checks SCN (Line) Tj ET",
        b"BT /F1 110 Tf 2 Tr 4 w 20 100 Td /Pattern cs /Axial scn /Pattern CS /Checks SCN (Both) Tj ET",
        # The glyphs still clip what follows the text object.
        b"BT /F1 110 Tf 4 Tr 20 100 Td /Pattern cs /Checks scn (Clip) Tj ET 0 0.7 0 rg 0 0 400 140 re f",
    ],
    ids=["tiling", "shading", "uncoloured", "fill-and-stroke", "stroke", "both-in-patterns", "fill-and-clip"],
)
def test_text_in_a_pattern_is_painted_by_the_pattern(engine, tmp_path, content):
    pdf = make_pdf(tmp_path / "text.pdf", [(content, PAGE)], resources=text_pattern_resources)
    assert_matches_peers_on_file(engine, pdf, tmp_path)
    image = pixels(engine.render_finalized_pdf_image_pages(str(pdf), 72)[0]).convert("RGB")
    colours = image.getcolors(400 * 300)
    assert not [colour for count, colour in colours if max(colour) < 40], "glyphs drawn in black"
    assert len(colours) > 10


def test_uncoloured_cells_paint_in_the_colour_of_the_operands(engine, tmp_path):
    pdf = make_pdf(tmp_path / "dots.pdf", [(b"/Hatched cs 0 0 1 /Dots scn 0 0 400 300 re f", PAGE)],
                   resources=pattern_resources)
    image = pixels(engine.render_finalized_pdf_image_pages(str(pdf), 72)[0])
    # The triangle of the first cell (page y 5..14) in blue; the gap between cells untouched.
    assert image.getpixel((10, 300 - 8)) == (0, 0, 255, 255)
    assert image.getpixel((22, 300 - 22)) == (255, 255, 255, 255)
