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
    assert str(info.value).startswith("failed to open preview PNG: ")
    assert "missing.png" not in str(info.value)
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
