"""Page images of a finished 50-page PDF against mutool draw and pdftoppm of the same file, timed
by one harness in the same run: pages/s at 150 DPI of render_finalized_pdf_image_pages, of
`mutool draw -o /dev/null -r 150` and of `pdftoppm -r 150 -png`.
Run: python bench/raster/pdf_page_images_bench.py [--threads N ...] [--pdf FILE]
"""

from __future__ import annotations

import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "bench" / "raster"))
from page_images_bench import report_document, timed  # noqa: E402

PAGES = 50
DPI = 150


def fifty_page_pdf(engine, path: pathlib.Path) -> None:
    """QuillMark's report, repeated until it has at least 50 pages, cut to the first 50."""
    import pikepdf

    html, css = report_document()
    pdf = engine.render_pdf(html * 3, css)
    with tempfile.NamedTemporaryFile(suffix=".pdf") as whole:
        whole.write(pdf)
        whole.flush()
        with pikepdf.open(whole.name) as document:
            assert len(document.pages) >= PAGES, len(document.pages)
            del document.pages[PAGES:]
            document.save(path)


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--threads", type=int, nargs="*", default=[1, 8])
    parser.add_argument("--pdf", type=pathlib.Path)
    parser.add_argument("--child", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    sys.path.insert(0, str(ROOT / "tests" / "python"))
    from test_render import make_engine  # the engine the end-to-end tests use

    if not args.child:
        with tempfile.TemporaryDirectory() as scratch:
            pdf = args.pdf or pathlib.Path(scratch) / "fifty.pdf"
            if args.pdf is None:
                fifty_page_pdf(make_engine(), pdf)
            # The worker count is read once per process: one process per count.
            for threads in args.threads:
                env = dict(os.environ, QUILLMARK_THREADS=str(threads))
                subprocess.run([sys.executable, __file__, "--child", "--repeat", str(args.repeat), "--pdf", str(pdf)],
                               env=env, check=True)
        return
    threads = int(os.environ["QUILLMARK_THREADS"])
    engine = make_engine()
    pages = len(engine.render_finalized_pdf_image_pages(str(args.pdf), DPI))
    ours = timed(lambda: engine.render_finalized_pdf_image_pages(str(args.pdf), DPI), args.repeat)
    line = f"threads={threads} dpi={DPI} pages={pages}  quillmark {pages / ours:7.1f} pages/s"
    peers = {
        "mutool": ["mutool", "draw", "-q", "-o", "/dev/null", "-r", str(DPI), str(args.pdf)],
        "pdftoppm": ["pdftoppm", "-r", str(DPI), "-png", str(args.pdf)],
    }
    with tempfile.TemporaryDirectory() as out:
        for name, command in peers.items():
            if not shutil.which(command[0]):
                continue
            if name == "pdftoppm":
                command = command + [str(pathlib.Path(out) / "page")]
            theirs = timed(lambda: subprocess.run(command, check=True, stderr=subprocess.DEVNULL), args.repeat)
            line += f"  {name} {pages / theirs:7.1f} pages/s (ratio {theirs / ours:5.2f})"
    print(line, flush=True)


if __name__ == "__main__":
    main()
