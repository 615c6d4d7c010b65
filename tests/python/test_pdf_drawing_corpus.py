"""Drawing shapes of PDF files from other writers, drawn as MuPDF and poppler draw them: Type3
glyphs under every text render mode, simple fonts re-encoded by Differences without ToUnicode,
clipping text, ICC-based and Lab colour, 16-bit and low-depth images under Decode arrays, soft
masks and colour keys, soft masks with a Matte, mesh shadings whose patches share edges, rotated
pages cropped off their origin, dash patterns, and files from Pillow and from mutool clean."""

from __future__ import annotations

import pathlib
import struct
import subprocess
import zlib

import pikepdf
from PIL import Image
from pikepdf import Array, Dictionary, Name

from pdf_corpus import CorpusCase, corpus_tests

ICC_FOLDER = pathlib.Path("/usr/share/color/icc/ghostscript")  # installed with ghostscript


def helvetica(pdf):
    return pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica,
                                        Encoding=Name.WinAnsiEncoding))


def drawn_page(folder: pathlib.Path, name: str, content: bytes, resources=None, page_entries=None, size=(400, 300)):
    """One page; `resources` and `page_entries` take the new file and give dictionary entries."""
    pdf = pikepdf.new()
    page = pdf.add_blank_page(page_size=size)
    page.obj.Resources = Dictionary(Font=Dictionary(F1=helvetica(pdf)))
    for key, value in (resources(pdf) if resources else {}).items():
        page.obj.Resources[key] = value
    for key, value in (page_entries(pdf) if page_entries else {}).items():
        page.obj[key] = value
    page.obj.Contents = pdf.make_stream(content)
    path = folder / f"{name}.pdf"
    pdf.save(path)
    return path


def image(pdf, samples: bytes, width: int, height: int, colour_space, bits=8, **entries):
    stream = pdf.make_stream(zlib.compress(samples), Type=Name.XObject, Subtype=Name.Image, Width=width, Height=height,
                             ColorSpace=colour_space, BitsPerComponent=bits, Filter=Name.FlateDecode)
    for key, value in entries.items():
        stream[Name("/" + key)] = value
    return stream


def ramps(width: int, height: int, components: int, bits=8) -> bytes:
    """Each component its own ramp across the image, at 8 or 16 bits."""
    out = bytearray()
    for y in range(height):
        for x in range(width):
            for value in [x / (width - 1), y / (height - 1), (x + y) / (width + height - 2), 1 - x / (width - 1)][:components]:
                out += struct.pack(">H", round(value * 65535)) if bits == 16 else bytes([round(value * 255)])
    return bytes(out)


# --- Fonts and text -------------------------------------------------------------------------------

def type3_shapes(pdf):
    """'a' a square and 'b' a triangle, both in the current colour."""
    square = pdf.make_stream(b"600 0 d0 50 0 m 550 0 l 550 500 l 50 500 l h f")
    triangle = pdf.make_stream(b"600 0 d0 50 0 m 550 0 l 300 600 l h f")
    return pdf.make_indirect(Dictionary(
        Type=Name.Font, Subtype=Name.Type3, FontBBox=[0, 0, 600, 600], FontMatrix=[0.001, 0, 0, 0.001, 0, 0],
        CharProcs=Dictionary(a=square, b=triangle), Encoding=Dictionary(Differences=[97, Name.a, Name.b]),
        FirstChar=97, LastChar=98, Widths=[600, 600], Resources=Dictionary()))


def type3_bitmap(pdf):
    """'A' an 8 by 8 image mask under d1."""
    diamond = bytes([0x18, 0x3C, 0x7E, 0xFF, 0xFF, 0x7E, 0x3C, 0x18])
    glyph = pdf.make_stream(b"800 0 0 0 800 800 d1 q 800 0 0 800 0 0 cm BI /W 8 /H 8 /IM true /BPC 1 /D [1 0] ID "
                            + diamond + b" EI Q")
    return pdf.make_indirect(Dictionary(
        Type=Name.Font, Subtype=Name.Type3, FontBBox=[0, 0, 800, 800], FontMatrix=[0.001, 0, 0, 0.001, 0, 0],
        CharProcs=Dictionary(A=glyph), Encoding=Dictionary(Differences=[65, Name.A]), FirstChar=65, LastChar=65,
        Widths=[900], Resources=Dictionary()))


def type3_render_modes(folder):
    modes = b"".join(b"BT /T3 30 Tf %d Tr 20 %d Td (abab) Tj ET " % (mode, 260 - 36 * mode) for mode in range(7))
    return drawn_page(folder, "type3-modes", b"0 0 1 rg 1 0 0 RG 2 w " + modes +
                      b"BT /T3 30 Tf 7 Tr 220 240 Td (abba) Tj ET 0 0.6 0 rg 200 200 180 80 re f "
                      b"BT 0 Tr /F1 14 Tf 20 10 Td (Type3 glyphs in seven modes) Tj ET",
                      lambda pdf: {"/Font": Dictionary(T3=type3_shapes(pdf), F1=helvetica(pdf))})


def type3_bitmap_glyphs(folder):
    return drawn_page(folder, "type3-bitmap", b"0.8 0 0 rg BT /B3 24 Tf 20 200 Td (AAAA) Tj 0 -40 Td 2 Tr (AAA) Tj "
                      b"0 -40 Td 3 Tr (AA) Tj ET BT 0 Tr /F1 14 Tf 20 40 Td (Bitmap glyphs above) Tj ET",
                      lambda pdf: {"/Font": Dictionary(B3=type3_bitmap(pdf), F1=helvetica(pdf))})


def differences_without_to_unicode(folder):
    """Codes below 32 re-encoded to ligatures, accents and punctuation, and letters swapped."""
    def font(pdf):
        names = ["fi", "fl", "uni20AC", "Adieresis", "germandbls", "quotedblleft", "quotedblright", "endash", "emdash"]
        return pdf.make_indirect(Dictionary(
            Type=Name.Font, Subtype=Name.Type1, BaseFont=Name("/Times-Roman"),
            Encoding=Dictionary(BaseEncoding=Name.WinAnsiEncoding,
                                Differences=[1, *(Name("/" + n) for n in names), 65, Name.Z, Name.Y, Name.X])))
    return drawn_page(folder, "differences", b"BT /D1 18 Tf 20 250 Td (\x01nd \x02ow \x03 5 \x04rger Stra\x05e) Tj "
                      b"0 -30 Td (\x06quoted\x07 one\x08two\x09three) Tj 0 -30 Td (ABC Arrives Backwards) Tj ET",
                      lambda pdf: {"/Font": Dictionary(D1=font(pdf))})


def clipping_text_modes(folder):
    lines = b"".join(b"q BT /F1 48 Tf %d Tr 20 %d Td (Clip%d) Tj ET 0 0 1 rg 0 %d 400 20 re f Q "
                     % (mode, 230 - 60 * (mode - 4), mode, 240 - 60 * (mode - 4)) for mode in range(4, 8))
    return drawn_page(folder, "clip-modes", b"1 0 0 RG " + lines)


def text_state_operators(folder):
    return drawn_page(folder, "text-state", b"BT /F1 16 Tf 18 TL 20 270 Td (Leading with T star) Tj T* (second line) Tj "
                      b"(third via quote) ' 4 1 (spaced via double quote) \" 0 Tw 0 Tc 150 Tz 0 -24 Td (Wide scaled) Tj "
                      b"50 Tz 0 -20 Td (Narrow scaled text) Tj 100 Tz 5 Ts (raised) Tj 0 Ts -1 Tc 0 -22 Td "
                      b"(Tight negative spacing) Tj 0 Tc 10 Tw 0 -22 Td (Word spacing ten) Tj 0 Tw 0 -22 Td "
                      b"[(Kern)-200(ed)-2000(gap)] TJ 2 0 0 2 20 40 Tm (Matrix two) Tj ET")


# --- Colour and images ----------------------------------------------------------------------------

def icc_based(pdf, profile: str, components: int, alternate):
    return Array([Name.ICCBased, pdf.make_stream((ICC_FOLDER / profile).read_bytes(), N=components, Alternate=alternate)])


def icc_and_lab_colour(folder):
    def resources(pdf):
        gray = lambda: icc_based(pdf, "default_gray.icc", 1, Name.DeviceGray)  # noqa: E731
        cmyk = lambda: icc_based(pdf, "default_cmyk.icc", 4, Name.DeviceCMYK)  # noqa: E731
        lab = Array([Name.Lab, Dictionary(WhitePoint=[0.9642, 1, 0.8249], Range=[-100, 100, -100, 100])])
        return {"/ColorSpace": Dictionary(G=gray(), R=icc_based(pdf, "srgb.icc", 3, Name.DeviceRGB), K=cmyk(), L=lab),
                "/XObject": Dictionary(IG=image(pdf, ramps(40, 30, 1), 40, 30, gray()),
                                       IK=image(pdf, ramps(40, 30, 4), 40, 30, cmyk()),
                                       IL=image(pdf, ramps(40, 30, 3), 40, 30, lab))}
    swatches = b"".join(
        b"/G cs %.2f sc %d 220 40 60 re f /R cs %.2f 0.3 %.2f sc %d 150 40 60 re f "
        b"/K cs 0.1 %.2f 0.2 %.2f sc %d 80 40 60 re f /L cs %d %d %d sc %d 10 40 60 re f "
        % (t, x, t, 1 - t, x, t, t / 3, x, 30 + 10 * i, -80 + 20 * i, 60 - 15 * i, x)
        for i, (t, x) in enumerate((i / 5, 20 + 45 * i) for i in range(6)))
    return drawn_page(folder, "icc-lab", swatches + b"q 80 60 0 0 300 20 cm /IG Do Q q 80 60 0 0 300 100 cm /IK Do Q "
                      b"q 80 60 0 0 300 180 cm /IL Do Q", resources)


def image_depths_and_decode(folder):
    def resources(pdf):
        palette = pikepdf.String(b"\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00")
        indexed_icc = Array([Name.Indexed, icc_based(pdf, "srgb.icc", 3, Name.DeviceRGB), 63,
                             pdf.make_stream(bytes(v for i in range(64) for v in (i * 4, 255 - i * 4, 128)))])
        gray16 = ramps(50, 40, 1, 16)
        return {"/XObject": Dictionary(
            Inverted=image(pdf, ramps(50, 40, 3, 16), 50, 40, Name.DeviceRGB, 16, Decode=[1, 0, 0, 1, 0.2, 0.8]),
            Masked=image(pdf, gray16, 50, 40, Name.DeviceGray, 16, SMask=image(pdf, gray16[::-1], 50, 40, Name.DeviceGray, 16)),
            Keyed=image(pdf, ramps(50, 40, 3, 16), 50, 40, Name.DeviceRGB, 16, Mask=[0, 30000, 0, 65535, 0, 65535]),
            TwoBit=image(pdf, bytes((x * 4 + y) & 255 for y in range(40) for x in range(38)), 50, 40, Name.DeviceRGB, 2),
            Nibbles=image(pdf, bytes(range(0, 256, 8)) * 2, 8, 8, Array([Name.Indexed, Name.DeviceRGB, 3, palette]), 4,
                          Decode=[3, 0]),
            IndexedIcc=image(pdf, bytes(range(64)), 8, 8, indexed_icc))}
    names = [b"Inverted", b"Masked", b"Keyed", b"TwoBit", b"Nibbles", b"IndexedIcc"]
    draws = b"".join(b"q 110 90 0 0 %d %d cm /%s Do Q " % (20 + 130 * (i % 3), 180 - 140 * (i // 3), name)
                     for i, name in enumerate(names))
    return drawn_page(folder, "image-depths", b"0.9 0.9 0.6 rg 0 0 400 300 re f " + draws, resources)


def soft_mask_with_matte(folder):
    """A red disc whose colour is premultiplied against a grey matte, over a half-blue page."""
    def resources(pdf):
        size = 64
        alpha = [max(0, 255 - round(255 * ((x - 32) ** 2 + (y - 32) ** 2) ** 0.5 / 32)) for y in range(size) for x in range(size)]
        colour = bytes(round(255 * (0.5 + a / 255 * (c - 0.5))) for a in alpha for c in (1.0, 0.2, 0.1))
        mask = image(pdf, bytes(alpha), size, size, Name.DeviceGray, Matte=[0.5, 0.5, 0.5])
        return {"/XObject": Dictionary(Im=image(pdf, colour, size, size, Name.DeviceRGB, SMask=mask))}
    return drawn_page(folder, "matte", b"0 0 1 rg 0 0 200 300 re f q 300 0 0 240 50 30 cm /Im Do Q", resources)


# --- Shadings ---------------------------------------------------------------------------------------

def packed(fields) -> bytes:
    """(value, bit width) pairs packed high bit first."""
    out, held, count = bytearray(), 0, 0
    for value, width in fields:
        held, count = (held << width) | value, count + width
        while count >= 8:
            count -= 8
            out.append((held >> count) & 255)
        held &= (1 << count) - 1
    return bytes(out + (bytes([(held << (8 - count)) & 255]) if count else b""))


def patch_mesh(tensor: bool):
    """A first patch with four colours, then three patches sharing an edge of the one before by flags 1, 2 and 3."""
    def coordinates(points):
        return [(round(c * 100), 16) for point in points for c in point]

    def colours(values):
        return [(c, 8) for colour in values for c in colour]
    first = [(40, 40), (20, 110), (60, 180), (40, 250), (87, 270), (133, 230), (180, 250), (200, 180), (160, 110),
             (180, 40), (133, 20), (87, 60)]
    fields = [(0, 8)] + coordinates(first + ([(80, 100), (80, 180), (140, 180), (140, 100)] if tensor else []))
    fields += colours([(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)])
    for flag in (1, 2, 3):
        points = [(200 + 20 * flag, 60 + 40 * flag), (230 + 20 * flag, 120), (250, 150 + 20 * flag), (260, 250),
                  (300, 200), (320, 100), (290, 50), (240, 40)]
        fields += [(flag, 8)] + coordinates(points + ([(250, 100), (250, 180), (280, 180), (280, 100)] if tensor else []))
        fields += colours([(0, 255, 255), (255, 0, 255)])

    def make(pdf):
        return pdf.make_stream(packed(fields), ShadingType=7 if tensor else 6, BitsPerCoordinate=16, BitsPerComponent=8,
                               BitsPerFlag=8, Decode=[0, 655.35, 0, 655.35, 0, 1, 0, 1, 0, 1], ColorSpace=Name.DeviceRGB)
    return make


def lattice_mesh(pdf):
    fields = []
    for row in range(4):
        for column in range(5):
            fields += [(20 + column * 90, 16), (20 + row * 85 + 15 * (column % 2), 16),
                       (round(255 * column / 4), 8), (round(255 * row / 3), 8), (200, 8)]
    return pdf.make_stream(packed(fields), ShadingType=5, BitsPerCoordinate=16, BitsPerComponent=8, VerticesPerRow=5,
                           Decode=[0, 65535, 0, 65535, 0, 1, 0, 1, 0, 1], ColorSpace=Name.DeviceRGB)


def shading_page(name: str, make):
    def write(folder):
        return drawn_page(folder, name, b"/Sh sh", lambda pdf: {"/Shading": Dictionary(Sh=make(pdf))})
    return write


# --- Geometry -----------------------------------------------------------------------------------------

def rotated_cropped(rotation: int):
    def write(folder):
        return drawn_page(folder, f"rotate-{rotation}", b"BT /F1 18 Tf 60 250 Td (Rotated and cropped) Tj ET "
                          b"1 0 0 rg 60 60 100 50 re f 0 0 1 rg 300 220 60 60 re f",
                          page_entries=lambda pdf: {"/Rotate": rotation, "/CropBox": [40, 30, 380, 290]})
    return write


def dashes_and_joins(folder):
    patterns = [(b"", 0), (b"12 6", 3), (b"1 8", 0), (b"20 4 4 4", 10), (b"0 12", 0)]
    strokes = b"".join(b"%d j %d J [%s] %d d %d 40 m %d 260 l %d 40 l S " % (i % 3, i % 3, pattern, phase, 20 + 75 * i,
                                                                            50 + 75 * i, 80 + 75 * i)
                       for i, (pattern, phase) in enumerate(patterns))
    return drawn_page(folder, "dashes", b"6 w " + strokes)


# --- Other writers --------------------------------------------------------------------------------------

def pillow_pages(folder):
    """Three pages of different sizes and resolution: RGB, the same turned, greyscale."""
    rgb = Image.new("RGB", (200, 150))
    rgb.putdata([(x, y, 128) for y in range(150) for x in range(200)])
    path = folder / "pillow-pages.pdf"
    rgb.save(path, save_all=True, append_images=[rgb.rotate(90, expand=True), rgb.convert("L")], resolution=96)
    return path


def mutool_cleaned(folder):
    """Decompressed and garbage-collected by mutool clean."""
    source = drawn_page(folder, "before-clean", b"BT /F1 18 Tf 20 250 Td (Cleaned and decompressed) Tj ET "
                        b"0 0.5 0 rg 20 20 200 100 re f", lambda pdf: {"/XObject": Dictionary(
                            Im=image(pdf, ramps(30, 20, 3), 30, 20, Name.DeviceRGB))})
    path = folder / "cleaned.pdf"
    subprocess.run(["mutool", "clean", "-gg", "-d", str(source), str(path)], check=True)
    return path


DRAWING_CORPUS = [
    CorpusCase("pikepdf", "type3-render-modes", type3_render_modes),
    CorpusCase("pikepdf", "type3-bitmap-glyphs", type3_bitmap_glyphs),
    CorpusCase("pikepdf", "differences-without-tounicode", differences_without_to_unicode),
    CorpusCase("pikepdf", "clipping-text-modes", clipping_text_modes),
    CorpusCase("pikepdf", "text-state-operators", text_state_operators),
    CorpusCase("pikepdf", "icc-and-lab-colour", icc_and_lab_colour, compare_text=False),
    CorpusCase("pikepdf", "image-depths-and-decode", image_depths_and_decode, compare_text=False),
    CorpusCase("pikepdf", "soft-mask-with-matte", soft_mask_with_matte, compare_text=False),
    CorpusCase("pikepdf", "coons-mesh-shared-edges", shading_page("coons", patch_mesh(tensor=False)), compare_text=False),
    CorpusCase("pikepdf", "tensor-mesh-shared-edges", shading_page("tensor", patch_mesh(tensor=True)), compare_text=False),
    CorpusCase("pikepdf", "lattice-mesh", shading_page("lattice", lattice_mesh), compare_text=False),
    *(CorpusCase("pikepdf", f"rotate-{r}-cropped-off-origin", rotated_cropped(r)) for r in (90, 180, 270)),
    CorpusCase("pikepdf", "dashes-and-joins", dashes_and_joins, compare_text=False),
    CorpusCase("pillow", "pages-of-three-sizes", pillow_pages, compare_text=False),
    CorpusCase("mupdf", "cleaned-decompressed", mutool_cleaned),
]

test_drawing_corpus_file_agrees_with_the_peers = corpus_tests(DRAWING_CORPUS)
