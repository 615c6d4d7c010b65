"""Renders the example documents to PDF.

    python3 examples/render_examples.py [OUTPUT_DIR [NAME ...]]

Each example is an HTML file with its CSS beside it (report, invoice, letter). The PDFs of the
named examples (all three by default) are written to OUTPUT_DIR (default: examples/out) and
their paths printed.
"""

from __future__ import annotations

import pathlib
import sys

import quillmark

HERE = pathlib.Path(__file__).resolve().parent
EXAMPLES = ("report", "invoice", "letter")
# Debian's DejaVu faces; the examples' CSS names these families.
FONT_DIRS = ["/usr/share/fonts/truetype/dejavu"]


def make_engine(title: str) -> quillmark.PdfEngine:
    engine = quillmark.PdfEngine(
        pdf_profile="pdfua1",
        document_lang="en",
        document_title=title,
        font_dirs=FONT_DIRS,
    )
    bundle = quillmark.AssetBundle()
    for image in sorted((HERE / "assets").glob("*.png")):
        bundle.add_file(str(image), "image", image.name)
    engine.register_bundle(bundle)
    return engine


def render(name: str, out_dir: pathlib.Path) -> pathlib.Path:
    html = (HERE / f"{name}.html").read_text(encoding="utf-8")
    css = (HERE / f"{name}.css").read_text(encoding="utf-8")
    engine = make_engine(name.capitalize())
    target = out_dir / f"{name}.pdf"
    engine.render_pdf_to_file(html, css, str(target))
    return target


def main(argv: list[str]) -> int:
    out_dir = pathlib.Path(argv[1]) if len(argv) > 1 else HERE / "out"
    names = argv[2:] or EXAMPLES
    out_dir.mkdir(parents=True, exist_ok=True)
    for name in names:
        target = render(name, out_dir)
        print(f"{name}: {target} ({target.stat().st_size} bytes)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
