"""Audits of page images through the facade: the sparse-page visual pair, on PNG and JPEG
images written with Pillow."""

import os

import pytest
from PIL import Image, ImageDraw

import quillmark
from quillmark import _dispatch

SPARSE_PAIR_KEYS = [
    "schema", "source_preview_png_path", "render_preview_png_path", "width", "height", "sparse_source_page",
    "header_omission_detected", "source_ink_ratio", "render_ink_ratio", "source_header_ink_ratio",
    "render_header_ink_ratio", "source_header_occupied_cells", "render_header_occupied_cells",
    "missing_header_cell_count", "header_omission_ratio", "verdict", "confidence", "message",
]


def page(path, size=(240, 320), black_rows=0, mode="RGB", fmt="PNG"):
    image = Image.new(mode, size, "white")
    if black_rows:
        ImageDraw.Draw(image).rectangle([0, 0, size[0] - 1, black_rows - 1], fill="black")
    image.save(path, fmt)
    return str(path)


def test_header_omission_report(tmp_path):
    source = page(tmp_path / "source.png", black_rows=20)
    render = page(tmp_path / "render.png")
    report = quillmark.audit_sparse_page_visual_pair(source, render)
    assert list(report) == SPARSE_PAIR_KEYS
    assert report["schema"] == "quillmark.visual.sparse_page_pair.v1"
    assert (report["source_preview_png_path"], report["render_preview_png_path"]) == (source, render)
    assert (report["width"], report["height"]) == (240, 320)
    assert report["sparse_source_page"] is True
    assert report["header_omission_detected"] is True
    assert report["source_ink_ratio"] == pytest.approx(20 / 320)
    assert report["source_header_ink_ratio"] == pytest.approx(20 / 58)
    assert report["render_ink_ratio"] == 0.0
    assert (report["source_header_occupied_cells"], report["render_header_occupied_cells"]) == (12, 0)
    assert report["missing_header_cell_count"] == 12
    assert report["header_omission_ratio"] == 1.0
    assert (report["verdict"], report["confidence"]) == ("fail", "high")
    assert report["message"] == (
        "Sparse-page header omission detected: 12 of 12 source header cells are missing in the render.")


@pytest.mark.parametrize("source_rows, render_rows, verdict, sparse", [
    (20, 20, "pass", True),
    (40, 0, "not_applicable", False),
    (0, 20, "not_applicable", True),
])
def test_verdicts(tmp_path, source_rows, render_rows, verdict, sparse):
    report = quillmark.audit_sparse_page_visual_pair(
        page(tmp_path / "s.png", black_rows=source_rows), page(tmp_path / "r.png", black_rows=render_rows))
    assert report["verdict"] == verdict
    assert report["sparse_source_page"] is sparse
    assert report["header_omission_detected"] is False
    assert isinstance(report["source_ink_ratio"], float)


def test_other_sizes_and_formats(tmp_path):
    source = page(tmp_path / "source.jpg", size=(480, 640), black_rows=20, fmt="JPEG")
    render = page(tmp_path / "render.png", size=(600, 800), mode="RGBA")
    report = quillmark.audit_sparse_page_visual_pair(source, render)
    assert (report["width"], report["height"]) == (240, 320)
    assert report["verdict"] == "fail"


def test_alpha_is_ignored(tmp_path):
    # A transparent black header is still black to the grey conversion.
    image = Image.new("RGBA", (240, 320), (255, 255, 255, 255))
    ImageDraw.Draw(image).rectangle([0, 0, 239, 19], fill=(0, 0, 0, 0))
    image.save(tmp_path / "s.png")
    report = quillmark.audit_sparse_page_visual_pair(str(tmp_path / "s.png"), page(tmp_path / "r.png"))
    assert report["source_header_occupied_cells"] == 12


def test_errors(tmp_path):
    missing = str(tmp_path / "missing.png")
    with pytest.raises(ValueError) as info:
        quillmark.audit_sparse_page_visual_pair(missing, str(tmp_path / "also_missing.png"))
    # The source preview is read first; the message names it.
    assert str(info.value) == f'failed to open preview PNG: "{missing}": No such file or directory (os error 2)'
    text = tmp_path / "text.png"
    text.write_text("not an image")
    with pytest.raises(ValueError) as info:
        quillmark.audit_sparse_page_visual_pair(str(text), missing)
    assert str(info.value) == "failed to decode preview image: unrecognized image signature"
    with pytest.raises(ValueError) as info:
        quillmark.audit_sparse_page_visual_pair(page(tmp_path / "ok.png"), str(text))
    assert str(info.value) == "failed to decode preview image: unrecognized image signature"
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    with pytest.raises(ValueError, match="^failed to open preview PNG: "):
        quillmark.audit_sparse_page_visual_pair(str(fifo), missing)
    with pytest.raises(TypeError):
        _dispatch(None, "audit_sparse_page_visual_pair", (page(tmp_path / "ok.png"), 5))
    with pytest.raises(ValueError, match="expected a 2-item sequence, got 1 items"):
        _dispatch(None, "audit_sparse_page_visual_pair", (missing,))


CONTRAST_KEYS = [
    "schema", "width", "height", "opaque_pixel_count", "ink_pixel_count", "background_luminance",
    "foreground_luminance", "estimated_contrast_ratio", "verdict", "confidence", "message",
]
INSUFFICIENT = "Insufficient foreground signal in render preview PNG for contrast estimation."


def luminance(gray):
    """WCAG 2.x relative luminance of an sRGB grey, computed here independently of the module."""
    c = gray / 255.0
    linear = c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    return (0.2126 * linear + 0.7152 * linear) + 0.0722 * linear


def ink_page(path, size, ink_pixels, ink_gray=0):
    image = Image.new("RGB", size, "white")
    pixels = image.load()
    for i in range(ink_pixels):
        pixels[i % size[0], i // size[0]] = (ink_gray, ink_gray, ink_gray)
    image.save(path)
    return str(path)


def test_contrast_of_a_transparent_image(tmp_path):
    Image.new("RGBA", (30, 20), (0, 0, 0, 0)).save(tmp_path / "clear.png")
    report = quillmark.audit_contrast_render_png(str(tmp_path / "clear.png"))
    assert list(report) == CONTRAST_KEYS
    assert report == {
        "schema": "quillmark.contrast.render_seed.v1", "width": 30, "height": 20, "opaque_pixel_count": 0,
        "ink_pixel_count": 0, "background_luminance": 0.0, "foreground_luminance": None,
        "estimated_contrast_ratio": None, "verdict": "manual_needed", "confidence": "low",
        "message": "Render preview PNG has no opaque pixels; contrast could not be estimated."}


@pytest.mark.parametrize("size, ink, verdict", [
    ((100, 100), 0, "manual_needed"),
    ((100, 100), 31, "manual_needed"),
    ((100, 100), 32, "pass"),
    ((1000, 1000), 99, "manual_needed"),
    ((1000, 1000), 100, "pass"),
])
def test_contrast_needs_enough_ink(tmp_path, size, ink, verdict):
    report = quillmark.audit_contrast_render_png(ink_page(tmp_path / "p.png", size, ink))
    assert report["verdict"] == verdict
    assert report["opaque_pixel_count"] == size[0] * size[1]
    assert report["ink_pixel_count"] == ink
    assert report["background_luminance"] == 1.0
    if verdict == "pass":
        assert report["estimated_contrast_ratio"] == pytest.approx(21.0)
        assert report["foreground_luminance"] == 0.0
        assert report["confidence"] == "medium"
        assert report["message"] == "Render-based contrast seed estimate is 21.00:1 (>= 4.5:1)."
    else:
        assert report["confidence"] == "low"
        assert report["message"] == INSUFFICIENT
        assert report["estimated_contrast_ratio"] is None


# Two decimals, rounded (4.4781 reads 4.48), but a warning never shows 4.50: 4.4999996 reads 4.49.
@pytest.mark.parametrize("gray, verdict, shown", [(119, "warn", "4.48"), (118, "pass", "4.54")])
def test_contrast_around_the_minimum(tmp_path, gray, verdict, shown):
    report = quillmark.audit_contrast_render_png(ink_page(tmp_path / "p.png", (100, 100), 100, gray))
    expected = 1.05 / (luminance(gray) + 0.05)
    assert report["foreground_luminance"] == pytest.approx(luminance(gray), abs=1e-12)
    assert report["estimated_contrast_ratio"] == pytest.approx(expected, abs=1e-12)
    assert report["verdict"] == verdict
    tail = "(>= 4.5:1)." if verdict == "pass" else "(< 4.5:1); manual confirmation required."
    assert report["message"] == f"Render-based contrast seed estimate is {shown}:1 {tail}"


def test_any_nonzero_alpha_is_opaque(tmp_path):
    image = Image.new("RGBA", (10, 10), (255, 255, 255, 1))
    image.save(tmp_path / "faint.png")
    report = quillmark.audit_contrast_render_png(str(tmp_path / "faint.png"))
    assert report["opaque_pixel_count"] == 100
    assert report["background_luminance"] == 1.0


def test_contrast_errors(tmp_path):
    with pytest.raises(ValueError, match="^failed to open render preview PNG: "):
        quillmark.audit_contrast_render_png(str(tmp_path / "missing.png"))
    (tmp_path / "text.png").write_text("not an image")
    with pytest.raises(ValueError) as info:
        quillmark.audit_contrast_render_png(str(tmp_path / "text.png"))
    assert str(info.value) == "failed to decode render preview image: unrecognized image signature"
    os.mkfifo(tmp_path / "fifo")
    with pytest.raises(ValueError, match="^failed to open render preview PNG: "):
        quillmark.audit_contrast_render_png(str(tmp_path / "fifo"))
    with pytest.raises(TypeError):
        _dispatch(None, "audit_contrast_render_png", (b"p.png",))


def rendered_preview(tmp_path, body, dpi=100):
    engine = quillmark.PdfEngine(font_dirs=["/usr/share/fonts/truetype/dejavu"])
    page = engine.render_image_pages(body, "body { font-family: 'DejaVu Sans' }", dpi)[0]
    path = tmp_path / "preview.png"
    path.write_bytes(page)
    return str(path)


# The text that is low in contrast is measured, not the darkest ink on the page; rules and shaded
# boxes without text are no text.
@pytest.mark.parametrize("body, verdict, low, high", [
    ("<h1>Title</h1><p style='color:#c8c8c8'>Payment is due.</p>", "warn", 1.4, 1.8),
    ("<h1>Title</h1><p style='color:#949494'>Payment is due.</p>", "warn", 2.5, 3.1),
    ("<h1>Title</h1><p style='color:#767676'>Payment is due.</p>", "pass", 4.5, 4.6),
    ("<p style='color:#c8c8c8'>Payment is due.</p><h1>Title</h1>", "warn", 1.4, 1.8),
    ("<h1>Title</h1><p>Payment is due.</p>", "pass", 15.0, 21.0),
    ("<h1>Title</h1><p>Due.</p><div style='height:40px;background:#eeeeee'></div>"
     "<hr style='border:0;border-top:1px solid #cccccc'>", "pass", 15.0, 21.0),
])
def test_contrast_of_a_rendered_page_measures_its_palest_text(tmp_path, body, verdict, low, high):
    report = quillmark.audit_contrast_render_png(rendered_preview(tmp_path, body))
    assert report["verdict"] == verdict
    assert low <= report["estimated_contrast_ratio"] <= high


def test_the_verifier_reads_the_same_estimate(tmp_path):
    preview = rendered_preview(tmp_path, "<h1>Title</h1><p style='color:#c8c8c8'>Payment is due.</p>")
    html = "<!DOCTYPE html><html lang='en'><head><title>T</title></head><body><main>x</main></body></html>"
    report = quillmark.PdfEngine().verify_accessibility_html(html, "", "strict", "warn", preview)
    finding = next(f for f in report["findings"] if f["rule_id"] == "qm.a11y.contrast.minimum_render_seed")
    assert finding["verdict"] == "warn"
    assert finding["message"] == quillmark.audit_contrast_render_png(preview)["message"]
