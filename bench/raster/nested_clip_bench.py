"""Page images of table cells drawn as a paged-media engine draws them, a clip inside a clip per
cell (300 cells a page, 20 pages), against `mutool draw` of the same file, on one thread at
100 DPI; also one clip per cell, the cost a nested clip should stay near. Prints seconds and the
ratio to mutool (goal: within 1.5).
Run: python bench/raster/nested_clip_bench.py [--repeat N] [--dpi D]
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
from page_images_bench import timed  # noqa: E402

PAGES, CELLS = 20, 300


def cells_pdf(path: pathlib.Path, clip_depth: int) -> None:
    """Each cell clips to its box `clip_depth` times, each in a save of its own, and fills the page."""
    import pikepdf

    cells = []
    for i in range(CELLS):
        x, y = 40 + (i % 20) * 26, 60 + (i // 20) * 34
        clips = f"q {x} {y} 24 30 re W n " * clip_depth
        cells.append(clips + "0.2 0.5 0.7 rg 0 0 595 842 re f" + " Q" * clip_depth)
    content = " ".join(cells).encode()
    pdf = pikepdf.new()
    for _ in range(PAGES):
        pdf.add_blank_page(page_size=(595, 842)).obj.Contents = pdf.make_stream(content)
    pdf.save(path)


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--dpi", type=int, default=100)
    parser.add_argument("--child", type=pathlib.Path, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.child is not None:
        import quillmark

        engine = quillmark.PdfEngine()
        print(timed(lambda: engine.render_finalized_pdf_image_pages(str(args.child), args.dpi), args.repeat))
        return
    with tempfile.TemporaryDirectory() as scratch:
        for depth, label in ((2, "nested clips"), (1, "one clip")):
            pdf = pathlib.Path(scratch) / f"cells{depth}.pdf"
            cells_pdf(pdf, depth)
            # The worker count is read once per process: the engine runs in a process of its own.
            env = dict(os.environ, QUILLMARK_THREADS="1")
            ours = float(subprocess.run([sys.executable, __file__, "--child", str(pdf), "--repeat", str(args.repeat),
                                         "--dpi", str(args.dpi)], env=env, check=True, capture_output=True,
                                        text=True).stdout)
            line = f"{label:12} {PAGES} pages x {CELLS} cells at {args.dpi} DPI: quillmark {ours:6.2f} s"
            if shutil.which("mutool"):
                command = ["mutool", "draw", "-q", "-o", "/dev/null", "-r", str(args.dpi), str(pdf)]
                theirs = timed(lambda: subprocess.run(command, check=True, stderr=subprocess.DEVNULL), args.repeat)
                line += f"  mutool {theirs:6.2f} s  ratio {ours / theirs:5.2f}"
            print(line, flush=True)


if __name__ == "__main__":
    main()
