"""Page images of a one-page file whose dashed, round-capped curve has a control point far off
the page, at 1.5e5, 1.5e6, 1.5e7 and 2.7e7 units, each drawn at 300 DPI in a process of its own.
Prints seconds and peak resident memory per distance (goal: flat, for only the part of the curve
that can reach the page is dashed and stroked).
Run: python bench/raster/far_dash_bench.py [--dpi N]

Measured at 300 DPI (seconds, peak MB) before and after strokes left out what cannot reach the
page: 1.5e5: 0.56, 103 -> 0.12, 96; 1.5e6: 1.73, 229 -> 0.16, 96; 1.5e7: 20.2, 1491 -> 0.14, 96;
2.7e7: 33.3, 2861 -> 0.13, 96.
"""

from __future__ import annotations

import argparse
import pathlib
import resource
import subprocess
import sys
import tempfile
import time

DISTANCES = (150_000, 1_500_000, 15_000_000, 27_000_000)


def one_page(path: pathlib.Path, distance: int) -> None:
    import pikepdf

    pdf = pikepdf.new()
    content = b"20 w 1 J [30 20] 5 d 10 10 m %d 0 20 20 30 30 c S" % distance
    pdf.add_blank_page(page_size=(612, 792)).obj.Contents = pdf.make_stream(content)
    pdf.save(path)


def run_child(path: str, dpi: int) -> None:
    import quillmark

    started = time.perf_counter()
    quillmark.PdfEngine().render_finalized_pdf_image_pages(path, dpi)
    elapsed = time.perf_counter() - started
    print(f"{elapsed:.2f} {resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024:.0f}")


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--dpi", type=int, default=300)
    parser.add_argument("--child", nargs=2, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.child is not None:
        run_child(args.child[0], int(args.child[1]))
        return
    with tempfile.TemporaryDirectory() as scratch:
        for distance in DISTANCES:
            pdf = pathlib.Path(scratch) / f"{distance}.pdf"
            one_page(pdf, distance)
            done = subprocess.run([sys.executable, __file__, "--child", str(pdf), str(args.dpi)], check=True,
                                  capture_output=True, text=True)
            seconds, peak = done.stdout.split()
            print(f"control point at {distance:>11,}  {pdf.stat().st_size:4} B  {float(seconds):6.2f} s {int(peak):6} MB",
                  flush=True)


if __name__ == "__main__":
    main()
