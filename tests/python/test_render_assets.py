"""Images and fonts a render takes from outside the document: bundle images drawn as CSS
backgrounds, and image references and font files that give nothing, reported with their reason
in the JIT event log."""

from __future__ import annotations

import base64
import io
import json
import pathlib
import subprocess

import pytest

import quillmark
from layout_probes import FONT_DIRS, page_image
from quillmark import PdfEngine

Image = pytest.importorskip("PIL.Image")
pikepdf = pytest.importorskip("pikepdf")

PAGE_CSS = "@page { size: 200pt 150pt; margin: 0 } body { margin: 0 } "
BLOCKED = "ASSET_FILESYSTEM_BLOCKED: Supply asset bytes in the bundle or a data URI"


def png(colour: tuple[int, int, int], size: tuple[int, int]) -> bytes:
    out = io.BytesIO()
    Image.new("RGB", size, colour).save(out, "PNG")
    return out.getvalue()


def log_lines(path: pathlib.Path) -> list[dict]:
    return [json.loads(line) for line in path.read_text().splitlines()]


def summary_counts(path: pathlib.Path) -> dict:
    summaries = [line for line in log_lines(path) if line["type"] == "debug.summary"]
    assert len(summaries) == 1
    return summaries[0]["counts"]


def known_losses(path: pathlib.Path) -> list[tuple[str, str, str, str]]:
    return [(line["code"], line["source_uri"], line["resolver"], line["message"])
            for line in log_lines(path) if line["type"] == "jit.known_loss" and "source_uri" in line]


def engine_with_image(path: pathlib.Path, colour: tuple[int, int, int], name: str) -> PdfEngine:
    """An engine whose bundle holds a 40 x 20 pixel image of one colour, written to `path`, by `name`."""
    path.write_bytes(png(colour, (40, 20)))
    engine = PdfEngine(font_dirs=FONT_DIRS)
    bundle = quillmark.AssetBundle()
    bundle.add_file(str(path), "image", name)
    engine.register_bundle(bundle)
    return engine


@pytest.mark.parametrize("background", [
    "background: url(red.png) no-repeat",
    "background-image: url(red.png); background-repeat: no-repeat",
    "background: url('bundle://red.png') no-repeat",
    "background: url({path}) no-repeat",
])
def test_a_bundle_image_draws_as_a_background(tmp_path, background):
    # 40 x 20 pixels: 30 x 15 pt at its natural size in the top left corner of a larger box.
    path = tmp_path / "red.png"
    engine = engine_with_image(path, (255, 0, 0), "red.png")
    css = PAGE_CSS + ".box { width: 100pt; height: 50pt; " + background.format(path=path) + " }"
    target = engine.render_pdf("<div class=box></div>", css)

    with pikepdf.open(io.BytesIO(target)) as pdf:
        xobjects = pdf.pages[0].Resources.XObject
        images = [xobjects[name] for name in xobjects.keys() if xobjects[name].Subtype == "/Image"]
        assert [(int(image.Width), int(image.Height)) for image in images] == [(40, 20)]
    pixels = page_image(target)
    assert pixels.getpixel((5, 5)) == (255, 0, 0)
    assert pixels.getpixel((28, 13)) == (255, 0, 0)
    # Beyond its natural size the box stays white.
    assert pixels.getpixel((34, 5)) == (255, 255, 255)
    assert pixels.getpixel((5, 18)) == (255, 255, 255)


# A background whose colour the cascade finishes (currentcolor) keeps its image's address and
# data as written: neither the keyword within them nor their letters' case changes.
@pytest.mark.parametrize("background, beside", [
    ("background: url(Icons/CurrentColor.png) no-repeat currentcolor", (255, 0, 0)),
    ("background: url('Icons/CurrentColor.png') no-repeat currentcolor", (255, 0, 0)),
    ("background-image: url(Icons/CurrentColor.png); background-repeat: no-repeat", (255, 255, 255)),
    ("background: url(data:image/png;base64,{data}) no-repeat currentcolor", (255, 0, 0)),
], ids=["unquoted", "quoted", "image alone", "data"])
def test_a_background_image_keeps_its_address_as_written_beside_currentcolor(tmp_path, background, beside):
    path = tmp_path / "icon.png"
    engine = engine_with_image(path, (0, 0, 255), "Icons/CurrentColor.png")
    data = base64.b64encode(path.read_bytes()).decode()
    css = PAGE_CSS + ".box { width: 100pt; height: 50pt; color: #ff0000; " + background.format(data=data) + " }"
    pixels = page_image(engine.render_pdf("<div class=box></div>", css))
    assert pixels.getpixel((5, 5)) == (0, 0, 255)
    assert pixels.getpixel((60, 30)) == beside


def test_references_that_give_no_image_are_reported_once_with_their_reason(tmp_path):
    log = tmp_path / "jit.log"
    engine = PdfEngine(font_dirs=FONT_DIRS, jit_log=True, jit_log_path=str(log))
    bundle = quillmark.AssetBundle()
    gif = tmp_path / "anim.gif"
    gif.write_bytes(b"GIF89a\x01\x00\x01\x00\x00\x00\x00;")
    bundle.add_file(str(gif), "image", "anim.gif")
    engine.register_bundle(bundle)
    page = ('<div style="break-after: page">text <img src="missing.png"><img src="file:///etc/hostname">'
            '<img src="anim.gif"><img src=""><div style="height: 20pt; background: url(gone.png)"></div></div>')
    pdf = engine.render_pdf(page * 3, PAGE_CSS)
    del engine

    target = tmp_path / "out.pdf"
    target.write_bytes(pdf)
    assert subprocess.run(["pdftotext", str(target), "-"], check=True, capture_output=True,
                          text=True).stdout.split() == ["text"] * 3
    # Once per reference, whatever the number of pages that name it.
    assert sorted(known_losses(log)) == [
        ("ASSET_FILESYSTEM_BLOCKED", "file:///etc/hostname", "file_uri", BLOCKED),
        ("ASSET_FILESYSTEM_BLOCKED", "gone.png", "local_path", BLOCKED),
        ("ASSET_FILESYSTEM_BLOCKED", "missing.png", "local_path", BLOCKED),
        ("ASSET_UNRESOLVED", "", "empty", "image source is empty"),
        ("ASSET_UNSUPPORTED", "anim.gif", "bundle", "unsupported image payload"),
    ]
    counts = summary_counts(log)
    assert counts["jit.known_loss.asset_filesystem_blocked"] == 3
    assert counts["jit.known_loss.asset_unsupported"] == 1
    assert counts["jit.known_loss.asset_unresolved"] == 1


def test_dropped_references_are_told_on_stderr_once_per_render(tmp_path, capfd):
    image = tmp_path / "chart.png"
    image.write_bytes(png((0, 0, 255), (4, 4)))
    engine = PdfEngine(font_dirs=FONT_DIRS)
    page = (f'<div style="break-after: page"><img src="chart.png"><img src="{image}">'
            '<div style="height: 20pt; background: url(gone.png)"></div></div>')
    for _ in range(2):
        engine.render_pdf(page * 3, PAGE_CSS)
    lines = capfd.readouterr().err.splitlines()
    told = [
        f'[quillmark][assets] doc 0: "chart.png" is not drawn: {BLOCKED}',
        f'[quillmark][assets] doc 0: "{image}" is not drawn: {BLOCKED}',
        f'[quillmark][assets] doc 0: "gone.png" is not drawn: {BLOCKED}',
    ]
    assert sorted(lines) == sorted(told * 2)


@pytest.mark.parametrize("source", ["https://example.com/logo.png", "missing-logo.png"])
def test_a_watermark_image_that_gives_nothing_is_told_on_stderr(capfd, source):
    PdfEngine(font_dirs=FONT_DIRS, watermark_image=source).render_pdf("<p>x</p>", PAGE_CSS)
    assert capfd.readouterr().err.splitlines() == [f'[quillmark][assets] doc 0: "{source}" is not drawn: {BLOCKED}']


@pytest.mark.parametrize(
    "css, hint",
    [("", "use AssetBundle instead."), ("  ", "use AssetBundle instead."),
     ("p { color: red }", "only the CSS passed with the call applies.")],
    ids=["no-css", "blank-css", "css"],
)
def test_the_style_block_hint_follows_what_the_caller_passed(capfd, css, hint):
    PdfEngine(font_dirs=FONT_DIRS).render_pdf("<style>p { color: blue }</style><p>x</p>", css)
    assert capfd.readouterr().err.splitlines() == [
        f"[quillmark][assets] doc 0: HTML contains 1 <style> block(s). QuillMark ignores embedded CSS in HTML; {hint}"
    ]


def test_font_files_that_give_no_face_are_reported(tmp_path):
    fonts = tmp_path / "fonts"
    fonts.mkdir()
    (fonts / "broken.ttf").write_bytes(b"not a font")
    (fonts / "README.txt").write_text("other files of a font directory are passed over")
    notes = tmp_path / "notes.txt"
    notes.write_text("a named file that is no font file")
    garbage = tmp_path / "garbage.otc"
    garbage.write_bytes(b"ttcf" + bytes(40))
    missing = tmp_path / "missing.ttf"
    log = tmp_path / "jit.log"
    engine = PdfEngine(font_dirs=FONT_DIRS + [str(fonts)], font_files=[str(missing), str(notes), str(garbage)],
                       jit_log=True, jit_log_path=str(log))
    engine.render_pdf("<p>text</p>", "")
    del engine

    assert known_losses(log) == [
        ("FONT_FILE_UNUSABLE", str(fonts / "broken.ttf"), "local_path", f"invalid font data for {fonts}/broken.ttf"),
        ("FONT_FILE_UNUSABLE", str(missing), "local_path", "No such file or directory (os error 2)"),
        ("FONT_FILE_UNUSABLE", str(notes), "local_path", "not a font file (expected .ttf, .otf, .ttc or .otc)"),
        ("FONT_FILE_UNUSABLE", str(garbage), "local_path", f"invalid font collection data for {garbage}"),
    ]
    assert summary_counts(log)["jit.known_loss.font_file_unusable"] == 4
