"""PDF assets are read and checked by the PDF reader before they join a bundle."""

import subprocess

import pikepdf
import pytest

import quillmark
from quillmark import AssetBundle


def one_page(path, **save_options):
    with pikepdf.new() as pdf:
        page = pdf.add_blank_page(page_size=(200, 100))
        page.obj.Contents = pdf.make_stream(b"BT /F1 12 Tf 10 10 Td (Hello) Tj ET")
        pdf.save(path, object_stream_mode=pikepdf.ObjectStreamMode.disable, **save_options)
    return str(path)


def test_a_readable_pdf_becomes_an_asset(tmp_path):
    path = one_page(tmp_path / "one.pdf")
    asset = quillmark.vendored_asset(path, "pdf", None, False, False)
    info = asset.info()
    assert list(info)[:5] == ["name", "kind", "bytes", "trusted", "source"]
    assert info["kind"] == "pdf" and info["bytes"] == (tmp_path / "one.pdf").stat().st_size
    bundle = AssetBundle()
    bundle.add_file(path, "pdf", None, False, False)
    assert [entry["name"] for entry in bundle.assets_info()] == ["one.pdf"]


def pageless(path):
    with pikepdf.new() as pdf:
        pdf.save(path)
    return str(path)


def encrypted(path, plain):
    subprocess.run(["qpdf", "--encrypt", "", "o", "256", "--", plain, str(path)], check=True)
    return str(path)


@pytest.mark.parametrize(
    "make, message",
    [
        (lambda d: str(d / "page.html"), "invalid pdf data: PDF parse error: missing PDF header"),
        (lambda d: str(d / "empty.pdf"), "invalid pdf data: PDF parse error: PDF contains no indirect objects"),
        (lambda d: pageless(d / "pageless.pdf"), "invalid pdf data: pdf has no pages"),
        (lambda d: encrypted(d / "secret.pdf", one_page(d / "plain.pdf")), "encrypted pdf assets are not supported"),
    ],
    ids=["html", "empty", "pageless", "encrypted"],
)
def test_unusable_pdfs_are_refused(tmp_path, make, message):
    (tmp_path / "page.html").write_bytes(b"<html>")
    (tmp_path / "empty.pdf").write_bytes(b"%PDF-1.4\n%%EOF\n")
    path = make(tmp_path)
    with pytest.raises(ValueError) as info:
        quillmark.vendored_asset(path, "pdf", None, False, False)
    assert str(info.value) == message
    bundle = AssetBundle()
    with pytest.raises(ValueError) as info:
        bundle.add_file(path, "pdf", None, False, False)
    assert str(info.value) == message
    assert bundle.assets_info() == []
