"""SHA-256 of the page images (PNG) of the examples and of the three reference documents.

The counterpart of output_hashes.py for page images: a speed change must leave every PNG byte as
it was. Run this before and after, at the worker counts that matter, and compare.

    python3 bench/documents/page_image_hashes.py [--generator PATH] [--dpi N ...]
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


def sources(generator: pathlib.Path, work: pathlib.Path):
    """(name, engine, html, css) of every document whose pages are hashed."""
    for name in render_examples.EXAMPLES:
        html = (render_examples.HERE / f"{name}.html").read_text(encoding="utf-8")
        css = (render_examples.HERE / f"{name}.css").read_text(encoding="utf-8")
        yield f"examples/{name}", render_examples.make_engine(name.capitalize()), html, css
    with contextlib.redirect_stdout(sys.stderr):  # the generator prints what it wrote
        load_generator(generator, work)
    for source in sorted(work.glob("*.html")):
        html = source.read_text("utf-8")
        yield source.stem, quillmark.PdfEngine(font_dirs=FONT_DIRS), html, "".join(STYLE.findall(html))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--generator", type=pathlib.Path, default=DEFAULT_GENERATOR)
    parser.add_argument("--dpi", type=int, nargs="*", default=[150])
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as temporary:
        for name, engine, html, css in sources(args.generator, pathlib.Path(temporary)):
            for dpi in args.dpi:
                digest = hashlib.sha256()
                pages = engine.render_image_pages(html, css, dpi)
                for page in pages:
                    digest.update(hashlib.sha256(page).digest())
                print(f"{digest.hexdigest()}  {name} {dpi} dpi, {len(pages)} pages")
    return 0


if __name__ == "__main__":
    sys.exit(main())
