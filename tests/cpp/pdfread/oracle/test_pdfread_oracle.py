"""The reader against other PDF writers and readers.

Files are made here by real writers (pikepdf, pypdf, the qpdf, poppler, Ghostscript and mupdf
command-line tools, cairo, and QuillMark itself when its module is installed), and damaged by
cutting or corrupting bytes. The reader, through the probe program named by QM_PDFREAD_PROBE,
must find the same pages, inherited MediaBoxes and decoded content streams as pikepdf; what it
writes back must pass `qpdf --check`.
"""

from __future__ import annotations

import io
import re
import shutil
import subprocess
from pathlib import Path

import pikepdf
import pytest

from probe_client import PROBE, probe

pytestmark = pytest.mark.skipif(not PROBE, reason="QM_PDFREAD_PROBE names the probe program")


def pikepdf_view(path: Path) -> list[dict]:
    """Page by page, what pikepdf reads: MediaBox and the decoded content streams."""
    pages = []
    with pikepdf.open(path) as pdf:
        for page in pdf.pages:
            contents = page.obj.get("/Contents")
            streams = [] if contents is None else list(contents) if isinstance(contents, pikepdf.Array) else [contents]
            pages.append(
                {
                    "media_box": [float(v) for v in page.mediabox],
                    "contents": [s.read_bytes().hex() for s in streams],
                }
            )
    return pages


def probe_view(result: dict) -> list[dict]:
    assert result["ok"], result
    view = []
    for page in result["pages"]:
        contents = []
        for part in page["contents"]:
            assert isinstance(part, dict), part
            contents.append(part["hex"])
        view.append({"media_box": [float(v) for v in page["media_box"]], "contents": contents})
    return view


def agree(path: Path) -> dict:
    result = probe("open", path)
    ours, theirs = probe_view(result), pikepdf_view(path)
    assert [page["contents"] for page in ours] == [page["contents"] for page in theirs]
    # Reals are 32-bit floats in the reader.
    for mine, peer in zip(ours, theirs):
        assert mine["media_box"] == pytest.approx(peer["media_box"], abs=1e-3)
    npages = subprocess.run(["qpdf", "--show-npages", str(path)], capture_output=True, text=True)
    if npages.returncode in (0, 3):
        assert len(result["pages"]) == int(npages.stdout)
    return result


def qpdf_check(path: Path) -> None:
    check = subprocess.run(["qpdf", "--check", str(path)], capture_output=True, text=True)
    assert check.returncode == 0, check.stdout + check.stderr


def round_trip(path: Path, tmp_path: Path) -> None:
    """Written back as it is and as finalisation finishes it: qpdf accepts both, pages unchanged."""
    expected = probe_view(probe("open", path))
    for mode in ("rewrite", "finish"):
        out = tmp_path / f"{path.stem}-{mode}.pdf"
        assert probe(mode, path, out) == {"ok": True}
        qpdf_check(out)
        assert probe_view(probe("open", out)) == expected


# --- writers ---------------------------------------------------------------------------------

PAGE_SIZES = [(612, 792), (595, 842), (300, 200)]


def pikepdf_pages() -> pikepdf.Pdf:
    pdf = pikepdf.new()
    font = pdf.make_indirect(
        pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica)
    )
    for n, size in enumerate(PAGE_SIZES, 1):
        page = pdf.add_blank_page(page_size=size)
        page.obj.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))
        page.obj.Contents = pdf.make_stream(f"BT /F1 12 Tf 72 100 Td (Page {n} of it's own) Tj ET".encode())
    return pdf


def save_pikepdf(path: Path, **options) -> Path:
    with pikepdf_pages() as pdf:
        pdf.save(path, **options)
    return path


@pytest.fixture
def classic(tmp_path: Path) -> Path:
    return save_pikepdf(tmp_path / "classic.pdf", object_stream_mode=pikepdf.ObjectStreamMode.disable)


@pytest.fixture
def packed(tmp_path: Path) -> Path:
    return save_pikepdf(tmp_path / "packed.pdf", object_stream_mode=pikepdf.ObjectStreamMode.generate)


PIKEPDF_ROWS = {
    "classic": dict(object_stream_mode=pikepdf.ObjectStreamMode.disable),
    "object_streams": dict(object_stream_mode=pikepdf.ObjectStreamMode.generate),
    "qdf": dict(qdf=True),
    "linearized": dict(linearize=True),
    "linearized_object_streams": dict(linearize=True, object_stream_mode=pikepdf.ObjectStreamMode.generate),
    "uncompressed": dict(compress_streams=False),
}


@pytest.mark.parametrize("row", sorted(PIKEPDF_ROWS))
def test_pikepdf_files(row: str, tmp_path: Path) -> None:
    path = save_pikepdf(tmp_path / f"{row}.pdf", **PIKEPDF_ROWS[row])
    result = agree(path)
    assert len(result["pages"]) == len(PAGE_SIZES)
    round_trip(path, tmp_path)


QPDF_ROWS = {
    "object_streams": ["--object-streams=generate"],
    "linearize": ["--linearize"],
    "qdf": ["--qdf"],
    "uncompressed": ["--compress-streams=n", "--decode-level=generalized"],
}


@pytest.mark.parametrize("row", sorted(QPDF_ROWS))
def test_qpdf_files(row: str, classic: Path, tmp_path: Path) -> None:
    out = tmp_path / f"qpdf-{row}.pdf"
    subprocess.run(["qpdf", *QPDF_ROWS[row], str(classic), str(out)], check=True)
    agree(out)
    round_trip(out, tmp_path)


def test_encrypted_files(classic: Path, tmp_path: Path) -> None:
    plain = tmp_path / "encrypted.pdf"
    subprocess.run(["qpdf", "--object-streams=disable", "--encrypt", "u", "o", "256", "--", str(classic), str(plain)],
                   check=True)
    result = probe("open", plain)
    assert result["ok"] and "Encrypt" in result["trailer_keys"]
    assert len(result["pages"]) == len(PAGE_SIZES)
    out = tmp_path / "encrypted-rewrite.pdf"
    assert probe("rewrite", plain, out) == {"ok": True}
    check = subprocess.run(["qpdf", "--password=u", "--check", str(out)], capture_output=True, text=True)
    assert check.returncode == 0, check.stdout

    # Encrypted object streams cannot be expanded without decrypting them: they are left unread,
    # so the file still opens (and its readers of content can say it is encrypted) without the
    # objects they hold.
    packed = tmp_path / "encrypted-packed.pdf"
    subprocess.run(["qpdf", "--object-streams=generate", "--encrypt", "u", "o", "256", "--", str(classic), str(packed)],
                   check=True)
    opened = probe("open", packed)
    assert opened["ok"] and "Encrypt" in opened["trailer_keys"]
    assert opened["pages"] == []


def test_pypdf_incremental_update(classic: Path, tmp_path: Path) -> None:
    pypdf = pytest.importorskip("pypdf")
    writer = pypdf.PdfWriter(io.BytesIO(classic.read_bytes()), incremental=True)
    writer.add_blank_page(200, 200)
    out = tmp_path / "incremental.pdf"
    with out.open("wb") as f:
        writer.write(f)
    data = out.read_bytes()
    assert data.startswith(classic.read_bytes()) and data.count(b"startxref") == 2
    result = agree(out)
    assert len(result["pages"]) == len(PAGE_SIZES) + 1
    round_trip(out, tmp_path)


def test_poppler_files(classic: Path, packed: Path, tmp_path: Path) -> None:
    united = tmp_path / "united.pdf"
    subprocess.run(["pdfunite", str(classic), str(packed), str(united)], check=True)
    agree(united)
    subprocess.run(["pdfseparate", str(united), str(tmp_path / "page-%d.pdf")], check=True)
    for n in (1, 6):
        agree(tmp_path / f"page-{n}.pdf")
    round_trip(united, tmp_path)


@pytest.mark.skipif(shutil.which("ps2pdf") is None, reason="Ghostscript is not installed")
def test_ghostscript_file(tmp_path: Path) -> None:
    source = tmp_path / "two.ps"
    source.write_text(
        "%!PS\n/Helvetica findfont 20 scalefont setfont\n"
        "72 700 moveto (First page) show 72 72 moveto 300 300 lineto stroke showpage\n"
        "<< /PageSize [300 400] >> setpagedevice 20 20 moveto (Second) show showpage\n"
    )
    out = tmp_path / "gs.pdf"
    subprocess.run(["ps2pdf", str(source), str(out)], check=True, cwd=tmp_path)
    result = agree(out)
    assert len(result["pages"]) == 2
    round_trip(out, tmp_path)


def test_mupdf_files(tmp_path: Path) -> None:
    source = tmp_path / "page.txt"
    source.write_text("%%MediaBox 0 0 400 300\n%%Font F1 Helvetica\nBT /F1 24 Tf 50 150 Td (mupdf) Tj ET\n"
                      "0 0 1 rg 10 10 100 50 re f\n")
    created = tmp_path / "mutool.pdf"
    subprocess.run(["mutool", "create", "-o", str(created), str(source), str(source)], check=True)
    agree(created)
    for options in (["-gggg"], ["-z", "-gg"], ["-d"]):
        cleaned = tmp_path / f"clean{''.join(options)}.pdf"
        subprocess.run(["mutool", "clean", *options, str(created), str(cleaned)], check=True)
        agree(cleaned)
        round_trip(cleaned, tmp_path)


def test_cairo_file(tmp_path: Path) -> None:
    cairo = pytest.importorskip("cairocffi")
    out = tmp_path / "cairo.pdf"
    surface = cairo.PDFSurface(str(out), 320, 240)
    context = cairo.Context(surface)
    for n in range(2):
        context.set_source_rgb(0.2, 0.4, 0.8)
        context.rectangle(20, 20, 200, 100)
        context.fill()
        context.move_to(30, 200)
        context.set_font_size(18)
        context.show_text(f"cairo page {n + 1}")
        context.show_page()
    surface.finish()
    result = agree(out)
    assert len(result["pages"]) == 2
    round_trip(out, tmp_path)


def test_quillmark_own_output(tmp_path: Path) -> None:
    quillmark = pytest.importorskip("quillmark")
    engine = quillmark.PdfEngine(font_dirs=["/usr/share/fonts/truetype/dejavu"])
    html = "<h1>Own output</h1>" + "".join(f"<p style='break-before: page'>Page {n}</p>" for n in range(2, 4))
    out = tmp_path / "own.pdf"
    out.write_bytes(engine.render_pdf(html, "body { font-family: 'DejaVu Sans' }"))
    result = agree(out)
    assert len(result["pages"]) == 3
    round_trip(out, tmp_path)


# --- damaged files ---------------------------------------------------------------------------


def damage_startxref(data: bytes) -> bytes:
    at = data.rindex(b"startxref")
    return data[:at] + re.sub(rb"startxref\s+\d+", b"startxref\n999999999", data[at:], count=1)


def damage_offsets(data: bytes) -> bytes:
    # Every classic entry points three bytes past its object.
    return re.sub(rb"(\d{10}) (\d{5}) n", lambda m: b"%010d %s n" % (int(m[1]) + 3, m[2]), data)


def damage_trailer(data: bytes) -> bytes:
    return data.replace(b"trailer", b"trai1er")


@pytest.mark.parametrize("damage", [damage_startxref, damage_offsets, damage_trailer], ids=lambda f: f.__name__)
@pytest.mark.parametrize("kind", ["classic", "packed"])
def test_damaged_files_open_as_the_original(damage, kind: str, classic: Path, packed: Path, tmp_path: Path) -> None:
    source = classic if kind == "classic" else packed
    damaged = tmp_path / "damaged.pdf"
    damaged.write_bytes(damage(source.read_bytes()))
    original = probe_view(probe("open", source))
    result = probe("open", damaged)
    if damage is damage_trailer and kind == "packed":
        # A file whose only trailer is its cross-reference stream keeps no keyword to damage.
        assert probe_view(result) == original
        return
    # Without a trailer the pages come from the scan, in object order.
    assert sorted(map(str, probe_view(result))) == sorted(map(str, original))


@pytest.mark.parametrize("kind", ["classic", "packed"])
def test_truncated_files_end_in_a_result_or_an_error(kind: str, classic: Path, packed: Path, tmp_path: Path) -> None:
    data = (classic if kind == "classic" else packed).read_bytes()
    for cut in range(0, len(data), max(1, len(data) // 40)):
        damaged = tmp_path / "cut.pdf"
        damaged.write_bytes(data[:cut] + bytes(reversed(data[cut : cut + 7])))
        result = probe("open", damaged)
        assert result["ok"] or result["error"], result
