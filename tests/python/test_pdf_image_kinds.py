"""Image XObjects of every kind in page images of existing PDF files: filters and predictors,
bit depths, JPEG data, palettes, masks and soft masks, ICC-based, Separation, DeviceN and Lab
samples. Each page is compared pixel by pixel with poppler's and MuPDF's rendering of the file."""

from __future__ import annotations

import io
import re
import zlib

import pikepdf
import pytest
from PIL import Image, ImageCms

from test_pdf_page_images import assert_matches_peers_on_file, engine, make_pdf, pixels  # noqa: F401

W, H = 24, 16
Name = pikepdf.Name


def gradient_rgb(x: int, y: int) -> tuple[int, int, int]:
    return (x * 255 // (W - 1), y * 255 // (H - 1), (x + y) * 255 // (W + H - 2))


RGB = bytes(c for y in range(H) for x in range(W) for c in gradient_rgb(x, y))
GRAY = bytes(gradient_rgb(x, y)[0] for y in range(H) for x in range(W))
CMYK = bytes(c for y in range(H) for x in range(W) for c in (x * 10, y * 15, (x + y) * 6, 40 if x % 5 else 0))


def png_rows(samples: bytes, row_bytes: int, bpp: int, tags) -> bytes:
    """Rows with PNG filters applied, each led by its tag byte; `tags` gives row r's filter."""
    out, prior = bytearray(), bytes(row_bytes)
    for start in range(0, len(samples), row_bytes):
        tag = tags(start // row_bytes)
        row = samples[start:start + row_bytes]
        encoded = bytearray()
        for i, value in enumerate(row):
            left = row[i - bpp] if i >= bpp else 0
            up = prior[i]
            up_left = prior[i - bpp] if i >= bpp else 0
            if tag == 0:
                predicted = 0
            elif tag == 1:
                predicted = left
            elif tag == 2:
                predicted = up
            elif tag == 3:
                predicted = (left + up) // 2
            else:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                predicted = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
            encoded.append((value - predicted) & 0xFF)
        out += bytes([tag]) + encoded
        prior = row
    return bytes(out)


def tiff_rows(samples: bytes, row_bytes: int, bpp: int) -> bytes:
    out = bytearray()
    for start in range(0, len(samples), row_bytes):
        row = samples[start:start + row_bytes]
        out += bytes((row[i] - (row[i - bpp] if i >= bpp else 0)) & 0xFF for i in range(len(row)))
    return bytes(out)


def jpeg(mode: str) -> bytes:
    image = Image.new("RGB", (W, H))
    image.putdata([gradient_rgb(x, y) for y in range(H) for x in range(W)])
    out = io.BytesIO()
    image.convert(mode).save(out, "JPEG", quality=95)
    return out.getvalue()


def image(entries: dict, data: bytes, **extra):
    return {"Width": W, "Height": H, "BitsPerComponent": 8, **entries, **extra}, data


def flate(entries: dict, data: bytes, predictor: int | None = None, colors: int = 3):
    params = {} if predictor is None else dict(
        DecodeParms=pikepdf.Dictionary(Predictor=predictor, Colors=colors, Columns=W, BitsPerComponent=8))
    return image(entries, zlib.compress(data), Filter=Name.FlateDecode, **params)


def ps_function(pdf, program: bytes, inputs: int, outputs: int):
    return pdf.make_stream(program, FunctionType=4, Domain=[0, 1] * inputs, Range=[0, 1] * outputs)


def kinds(pdf) -> dict:
    """Every image kind by name: (dictionary entries, stream data)."""
    rgb = {"ColorSpace": Name.DeviceRGB}
    icc = pdf.make_stream(ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes(), N=3)
    tint = pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0], C1=[0.9, 0.2, 0, 0.1], N=1.5)
    soft = pdf.make_stream(bytes((x * 255 // (W - 1)) for y in range(H) for x in range(W)),
                           Type=Name.XObject, Subtype=Name.Image, Width=W, Height=H,
                           ColorSpace=Name.DeviceGray, BitsPerComponent=8)
    stencil = pdf.make_stream(bytes([0b11110000, 0b00001111, 0b11110000] * H), Type=Name.XObject,
                              Subtype=Name.Image, Width=W, Height=H, ImageMask=True, BitsPerComponent=1)
    palette = bytes(c for i in range(16) for c in (i * 17, 255 - i * 17, (i * 40) % 256))
    return {
        "FlateRgb": flate(rgb, RGB),
        "FlateGray": flate({"ColorSpace": Name.DeviceGray}, GRAY),
        "FlateCmyk": flate({"ColorSpace": Name.DeviceCMYK}, CMYK),
        "Tiff2": flate(rgb, tiff_rows(RGB, W * 3, 3), predictor=2),
        **{f"Png{10 + tag}": flate(rgb, png_rows(RGB, W * 3, 3, lambda r, t=tag: t), predictor=10 + tag)
           for tag in range(5)},
        # Predictor 15: each row picks its own filter.
        "Png15": flate(rgb, png_rows(RGB, W * 3, 3, lambda r: r % 5), predictor=15),
        "Gray16": image({"ColorSpace": Name.DeviceGray}, b"".join(bytes([v, v]) for v in GRAY), BitsPerComponent=16),
        "Gray4": image({"ColorSpace": Name.DeviceGray},
                       bytes((GRAY[i] & 0xF0) | (GRAY[i + 1] >> 4) for i in range(0, len(GRAY), 2)),
                       BitsPerComponent=4),
        "InvertedGray": image({"ColorSpace": Name.DeviceGray}, GRAY, Decode=[1, 0]),
        "DctRgb": image(rgb, jpeg("RGB"), Filter=Name.DCTDecode),
        "DctGray": image({"ColorSpace": Name.DeviceGray}, jpeg("L"), Filter=Name.DCTDecode),
        "HexDct": image(rgb, jpeg("RGB").hex().encode() + b">", Filter=[Name.ASCIIHexDecode, Name.DCTDecode]),
        "FlateDct": image(rgb, zlib.compress(jpeg("RGB")), Filter=[Name.FlateDecode, Name.DCTDecode]),
        # Bytes after the end of the image, as writers leave them: a repeated EOI, a line end.
        "DctEoiTwice": image(rgb, jpeg("RGB") + b"\xff\xd9", Filter=Name.DCTDecode),
        "DctLineEnd": image({"ColorSpace": Name.DeviceGray}, jpeg("L") + b"\r\n", Filter=Name.DCTDecode),
        # Pillow writes CMYK JPEGs inverted, with an Adobe marker: a Decode array undoes that,
        # the marker alone does not.
        "DctCmyk": image({"ColorSpace": Name.DeviceCMYK}, jpeg("CMYK"), Filter=Name.DCTDecode),
        "DctCmykDecode": image({"ColorSpace": Name.DeviceCMYK}, jpeg("CMYK"), Filter=Name.DCTDecode,
                               Decode=[1, 0] * 4),
        "Indexed4": image({"ColorSpace": [Name.Indexed, Name.DeviceRGB, 15, palette]},
                          bytes(((x % 16) << 4) | ((x + 1 + y) % 16) for y in range(H) for x in range(0, W, 2)),
                          BitsPerComponent=4),
        "SoftMask": image(rgb, RGB, SMask=soft),
        "StencilMask": image(rgb, RGB, Mask=stencil),
        "ColorKey": image({"ColorSpace": Name.DeviceGray}, GRAY, Mask=[0, 100]),
        "IccRgb": image({"ColorSpace": [Name.ICCBased, icc]}, RGB),
        "Separation": image({"ColorSpace": [Name.Separation, Name("/Spot"), Name.DeviceCMYK, tint]}, GRAY),
        "SeparationPs": image({"ColorSpace": [Name.Separation, Name("/Spot"), Name.DeviceRGB,
                                              ps_function(pdf, b"{ dup 0.5 mul exch 1 exch sub 0.25 }", 1, 3)]},
                              GRAY),
        "DeviceN": image({"ColorSpace": [Name.DeviceN, [Name("/Cyan"), Name("/Magenta")], Name.DeviceCMYK,
                                         ps_function(pdf, b"{ 0 0 }", 2, 4)]},
                         bytes(c for y in range(H) for x in range(W) for c in (x * 10, y * 15))),
        "Lab": image({"ColorSpace": [Name.Lab, pikepdf.Dictionary(WhitePoint=[0.9505, 1, 1.089],
                                                                   Range=[-100, 100, -100, 100])]},
                     bytes(c for y in range(H) for x in range(W) for c in (128 + y * 7, x * 10, 255 - x * 10))),
    }


NAMES = ["FlateRgb", "FlateGray", "FlateCmyk", "Tiff2", "Png10", "Png11", "Png12", "Png13", "Png14", "Png15",
         "Gray16", "Gray4", "InvertedGray", "DctRgb", "DctGray", "HexDct", "FlateDct", "DctEoiTwice", "DctLineEnd",
         "DctCmyk", "DctCmykDecode",
         "Indexed4", "SoftMask",
         "StencilMask", "ColorKey", "IccRgb", "Separation", "SeparationPs", "DeviceN", "Lab"]


def image_page(tmp_path, name: str, content: bytes = b"q 240 0 0 160 20 20 cm /Im Do Q"):
    def resources(pdf):
        entries, data = kinds(pdf)[name]
        return pikepdf.Dictionary(XObject=pikepdf.Dictionary(
            Im=pdf.make_stream(data, Type=Name.XObject, Subtype=Name.Image, **entries)))
    return make_pdf(tmp_path / f"{name}.pdf", [(b"0.9 0.9 0.5 rg 0 0 280 200 re f " + content, (0, 0, 280, 200))],
                    resources=resources)


@pytest.mark.parametrize("name", NAMES)
def test_image_kinds_agree_with_the_peers(engine, tmp_path, name):  # noqa: F811
    assert_matches_peers_on_file(engine, image_page(tmp_path, name), tmp_path)


def test_predicted_and_plain_samples_draw_the_same_pixels(engine, tmp_path):  # noqa: F811
    # The same samples through every predictor give the same page image.
    plain = engine.render_finalized_pdf_image_pages(str(image_page(tmp_path, "FlateRgb")), 72)[0]
    for predicted in ["Tiff2", "Png10", "Png11", "Png12", "Png13", "Png14", "Png15"]:
        got = engine.render_finalized_pdf_image_pages(str(image_page(tmp_path, predicted)), 72)[0]
        assert pixels(got).tobytes() == pixels(plain).tobytes(), predicted


def colour_space_resources(pdf):
    icc = pdf.make_stream(ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes(), N=3)
    palette = b"\x00\x00\x00\xff\x00\x00\x00\xff\x00\x00\x00\xff"
    return pikepdf.Dictionary(ColorSpace=pikepdf.Dictionary(
        Pal=[Name.Indexed, Name.DeviceRGB, 3, palette],
        Icc=[Name.ICCBased, icc],
        Dn=[Name.DeviceN, [Name("/Cyan"), Name("/Yellow")], Name.DeviceCMYK, ps_function(pdf, b"{ 0 exch 0 }", 2, 4)],
        Stitch=[Name.Separation, Name("/Spot"), Name.DeviceRGB, pikepdf.Dictionary(
            FunctionType=3, Domain=[0, 1], Bounds=[0.5], Encode=[0, 1, 0, 1],
            Functions=[pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[1, 1, 1], C1=[1, 0, 0], N=1),
                       pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[1, 0, 0], C1=[0, 0, 0.5], N=1)])],
        Sampled=[Name.Separation, Name("/Spot"), Name.DeviceGray, pdf.make_stream(
            bytes([255, 0, 128]), FunctionType=0, Domain=[0, 1], Range=[0, 1], Size=[3], BitsPerSample=8)],
    ))


@pytest.mark.parametrize(
    "content",
    [
        b"/Pal cs 1 sc 10 10 80 80 re f 2 sc 100 10 80 80 re f 3 sc 190 10 80 80 re f",
        b"/Icc cs 0.2 0.6 0.4 sc 10 10 260 180 re f",
        b"/Dn cs 0.8 0.3 scn 10 10 120 180 re f 0.1 1 scn 150 10 120 180 re f",
        b"/Stitch cs 0.25 scn 10 10 80 180 re f 0.5 scn 100 10 80 180 re f 0.9 scn 190 10 80 180 re f",
        b"/Sampled cs 0.25 scn 10 10 120 180 re f /Sampled CS 0.75 SCN 12 w 150 100 m 270 100 l S",
    ],
    ids=["indexed", "icc", "devicen-calculator", "separation-stitching", "separation-sampled"],
)
def test_colour_operators_agree_with_the_peers(engine, tmp_path, content):  # noqa: F811
    pdf = make_pdf(tmp_path / "cs.pdf", [(content, (0, 0, 280, 200))], resources=colour_space_resources)
    assert_matches_peers_on_file(engine, pdf, tmp_path)


def test_an_indexed_operand_is_an_index(engine, tmp_path):  # noqa: F811
    # 1 sc selects entry 1, not the last entry.
    pdf = make_pdf(tmp_path / "pal.pdf", [(b"/Pal cs 1 sc 0 0 280 200 re f", (0, 0, 280, 200))],
                   resources=colour_space_resources)
    assert pixels(engine.render_finalized_pdf_image_pages(str(pdf), 72)[0]).getpixel((140, 100)) == (255, 0, 0, 255)


def shading_resources(pdf):
    red_to_blue = pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[1, 0, 0], C1=[0, 0, 1], N=1)
    stitched = pikepdf.Dictionary(
        FunctionType=3, Domain=[0, 1], Bounds=[0.4], Encode=[0, 1, 0, 1],
        Functions=[red_to_blue, pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 1], C1=[1, 1, 0], N=2)])
    calculator = ps_function(pdf, b"{ dup 1 exch sub 0.5 }", 1, 3)
    axial = pikepdf.Dictionary(ShadingType=2, ColorSpace=Name.DeviceRGB, Coords=[40, 0, 240, 0], Function=red_to_blue)
    return pikepdf.Dictionary(
        Shading=pikepdf.Dictionary(
            Axial=axial,
            AxialExtended=pikepdf.Dictionary(ShadingType=2, ColorSpace=Name.DeviceRGB, Coords=[40, 20, 240, 180],
                                             Extend=[True, True], Function=stitched),
            Radial=pikepdf.Dictionary(ShadingType=3, ColorSpace=Name.DeviceRGB, Coords=[100, 100, 10, 140, 100, 90],
                                      Extend=[True, True], Function=calculator),
            Cmyk=pikepdf.Dictionary(ShadingType=2, ColorSpace=Name.DeviceCMYK, Coords=[0, 0, 0, 200],
                                    Extend=[True, True],
                                    Function=pikepdf.Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0],
                                                                C1=[0.2, 0.9, 0, 0.1], N=1))),
        Pattern=pikepdf.Dictionary(P0=pikepdf.Dictionary(PatternType=2, Shading=axial)),
    )


@pytest.mark.parametrize(
    "content",
    [
        b"/Axial sh",
        b"/AxialExtended sh",
        b"/Radial sh",
        b"/Cmyk sh",
        b"0 0 0 0.2 k 0 0 280 200 re f q 0.5 0 0 0.5 70 50 cm /AxialExtended sh Q",
        b"/Pattern cs /P0 scn 20 20 240 160 re f",
    ],
    ids=["axial", "axial-extended-stitching", "radial-calculator", "axial-cmyk", "under-ctm", "pattern"],
)
def test_shadings_agree_with_the_peers(engine, tmp_path, content):  # noqa: F811
    pdf = make_pdf(tmp_path / "sh.pdf", [(content, (0, 0, 280, 200))], resources=shading_resources)
    assert_matches_peers_on_file(engine, pdf, tmp_path)


# Images in filters the reader does not decode are left out, and every page that draws one says
# which it left out and why (once per page), rather than coming out blank without a word.
def one_bit_pillow_pdf(path):
    picture = Image.new("1", (40, 20), 1)
    picture.paste(0, (5, 5, 35, 15))
    picture.save(path, resolution=72)  # Pillow writes 1-bit images as CCITT group 4
    return path


def unsupported_filter_pdf(path, filter_name: str, pages: int = 1):
    pdf = pikepdf.new()
    picture = pdf.make_stream(b"\x00" * 64, Type=Name.XObject, Subtype=Name.Image, Width=8, Height=8,
                              ColorSpace=Name.DeviceGray, BitsPerComponent=1, Filter=Name(filter_name))
    for _ in range(pages):
        page = pdf.add_blank_page(page_size=(100, 100))
        page.obj.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im=picture))
        page.obj.Contents = pdf.make_stream(b"q 50 0 0 50 0 0 cm /Im Do Q q 50 0 0 50 50 50 cm /Im Do Q")
    pdf.save(path)
    return path


def inline_ccitt_pdf(path):
    return make_pdf(path, [b"q 50 0 0 50 0 0 cm BI /W 8 /H 8 /BPC 1 /CS /G /F /CCF ID \x00\x00 EI Q"])


@pytest.mark.parametrize(
    "make, said",
    [
        (one_bit_pillow_pdf, [r"page 1: image XObject \d+ 0 not drawn: unsupported image filter CCITTFaxDecode"]),
        (lambda path: unsupported_filter_pdf(path, "/JBIG2Decode"),
         [r"page 1: image XObject \d+ 0 not drawn: unsupported image filter JBIG2Decode"]),
        (lambda path: unsupported_filter_pdf(path, "/JPXDecode"),
         [r"page 1: image XObject \d+ 0 not drawn: unsupported image filter JPXDecode"]),
        (lambda path: unsupported_filter_pdf(path, "/CCITTFaxDecode", pages=2),
         [rf"page {n}: image XObject \d+ 0 not drawn: unsupported image filter CCITTFaxDecode" for n in (1, 2)]),
        (inline_ccitt_pdf, [r"page 1: inline image not drawn: unsupported image filter CCITTFaxDecode"]),
        (lambda path: image_page(path.parent, "FlateRgb"), []),
    ],
    ids=["pillow ccitt", "jbig2", "jpx", "ccitt on two pages", "inline ccitt", "convertible"],
)
def test_images_left_out_are_said_on_their_pages(engine, tmp_path, capfd, make, said):  # noqa: F811
    path = make(tmp_path / "in.pdf")
    capfd.readouterr()
    engine.render_finalized_pdf_image_pages(str(path), 36)
    lines = capfd.readouterr().err.splitlines()
    assert len(lines) == len(said)
    for line, pattern in zip(lines, said):
        assert re.fullmatch(r"\[quillmark\]\[pdf\] " + pattern, line), line
