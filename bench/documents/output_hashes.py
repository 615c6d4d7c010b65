"""SHA-256 of the PDFs of the examples and of the three reference documents.

A speed change must leave every byte as it was: run this before and after, and compare.

    python3 bench/documents/output_hashes.py [--generator PATH] [--keep DIR]
"""

from __future__ import annotations

import argparse
import contextlib
import hashlib
import pathlib
import sys
import tempfile

import quillmark

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "examples"))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

import render_examples  # noqa: E402
from compare_engines import DEFAULT_GENERATOR, FONT_DIRS, STYLE, load_generator  # noqa: E402


def render_documents(generator: pathlib.Path, out_dir: pathlib.Path) -> list[pathlib.Path]:
    source_dir = out_dir / "sources"
    source_dir.mkdir(exist_ok=True)
    with contextlib.redirect_stdout(sys.stderr):  # the generator prints what it wrote
        load_generator(generator, source_dir)
    outputs = []
    for source in sorted(source_dir.glob("*.html")):
        html = source.read_text("utf-8")
        engine = quillmark.PdfEngine(font_dirs=FONT_DIRS)
        target = out_dir / f"{source.stem}.pdf"
        target.write_bytes(engine.render_pdf(html, "".join(STYLE.findall(html))))
        outputs.append(target)
    return outputs


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--generator", type=pathlib.Path, default=DEFAULT_GENERATOR)
    parser.add_argument("--keep", type=pathlib.Path, help="write the PDFs here instead of a temporary folder")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as temporary:
        out_dir = args.keep or pathlib.Path(temporary)
        out_dir.mkdir(parents=True, exist_ok=True)
        examples_dir = out_dir / "examples"
        examples_dir.mkdir(exist_ok=True)
        outputs = [render_examples.render(name, examples_dir) for name in render_examples.EXAMPLES]
        outputs += render_documents(args.generator, out_dir)
        for pdf in outputs:
            print(f"{hashlib.sha256(pdf.read_bytes()).hexdigest()}  {pdf.relative_to(out_dir)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
