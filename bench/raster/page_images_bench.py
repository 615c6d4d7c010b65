"""Page images against mutool draw on QuillMark's own PDF of the same pages, timed by one harness.

Two documents: a 50-page report of text and tables, and a page of gradients, shadows and images.
For each, at 96 and 150 DPI: pages/s and megapixels/s of render_image_pages (layout excluded: the
time of the same call at 1 DPI is subtracted), and of `mutool draw -o /dev/null -r DPI`.
Run: python bench/raster/page_images_bench.py [--threads N ...]
"""

from __future__ import annotations

import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]


def report_document() -> tuple[str, str]:
    rows = "".join(
        f"<tr><td>{i}</td><td>Item {i}</td><td>{i * 37 % 1000}.{i % 100:02d}</td><td>{'ok' if i % 3 else 'late'}</td></tr>"
        for i in range(40)
    )
    section = (
        "<h2>Section</h2><p>" + "Quarterly figures, staffing and the reading-room works are set out below. " * 12 +
        "</p><table>" + rows + "</table>"
    )
    html = "<h1>Report</h1>" + section * 25
    css = ("@page { size: A4; margin: 20mm } body { font-family: 'DejaVu Sans'; font-size: 10pt } "
           "table { border-collapse: collapse; width: 100% } td { border: 0.5pt solid #888; padding: 2pt 4pt }")
    return html, css


def effects_document() -> tuple[str, str]:
    boxes = "".join(
        f'<div style="display: inline-block; width: 150pt; height: 90pt; margin: 10pt; border-radius: 12pt; '
        f'background: linear-gradient({i * 40}deg, #c33, #33c); box-shadow: 4pt 4pt 8pt rgba(0,0,0,.4)"></div>'
        for i in range(6)
    )
    html = boxes + '<img src="quarterly-chart.png" style="width: 400pt">' + \
        '<div style="width: 300pt; height: 120pt; background: radial-gradient(circle, #fd0, #080)"></div>'
    return html, "@page { size: A4; margin: 20mm }"


def timed(run, repeat: int) -> float:
    samples = []
    for _ in range(repeat):
        start = time.perf_counter()
        run()
        samples.append(time.perf_counter() - start)
    return statistics.median(samples)


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--threads", type=int, nargs="*", default=[1, 8])
    parser.add_argument("--child", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if not args.child:
        # The worker count is read once per process: one process per count.
        for threads in args.threads:
            env = dict(os.environ, QUILLMARK_THREADS=str(threads))
            subprocess.run([sys.executable, __file__, "--child", "--repeat", str(args.repeat)], env=env, check=True)
        return
    threads = int(os.environ["QUILLMARK_THREADS"])
    sys.path.insert(0, str(ROOT / "tests" / "python"))
    from test_render import make_engine  # the engine the end-to-end tests use

    mutool = shutil.which("mutool")
    for name, (html, css) in {"report": report_document(), "effects": effects_document()}.items():
        engine = make_engine()
        pdf = engine.render_pdf(html, css)
        # Layout and the call itself: the same pages at 1 DPI, a few pixels each.
        layout = timed(lambda: engine.render_image_pages(html, css, 1), args.repeat)
        with tempfile.NamedTemporaryFile(suffix=".pdf") as handle:
            handle.write(pdf)
            handle.flush()
            for dpi in (96, 150):
                pages = len(engine.render_image_pages(html, css, dpi))
                ours = max(timed(lambda: engine.render_image_pages(html, css, dpi), args.repeat) - layout, 1e-9)
                line = f"{name:8} threads={threads} dpi={dpi:3} pages={pages:3}  quillmark {pages / ours:8.1f} pages/s"
                if mutool:
                    theirs = timed(lambda: subprocess.run(
                        [mutool, "draw", "-q", "-o", "/dev/null", "-r", str(dpi), handle.name],
                        check=True, stderr=subprocess.DEVNULL), args.repeat)
                    line += f"  mutool {pages / theirs:8.1f} pages/s  ratio {theirs / ours:5.2f}"
                pixels = pages * (595 * dpi / 72) * (842 * dpi / 72) / 1e6
                line += f"  ({pixels / ours:7.1f} MP/s)"
                print(line, flush=True)


if __name__ == "__main__":
    main()
