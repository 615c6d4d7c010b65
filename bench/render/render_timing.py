"""Times render_pdf end to end: the example report and generated reports of 10, 100 and 1,000
pages. Prints ms per page and the peak RSS of each run, and the per-stage times that the
performance log recorded (parse, cascade, story, layout, paginate, write).

    python3 bench/render/render_timing.py [--repeat N]

Each document renders in a fresh process, so the peak RSS is that render's own.
"""

from __future__ import annotations

import argparse
import json
import pathlib
import subprocess
import sys
import tempfile
import textwrap

ROOT = pathlib.Path(__file__).resolve().parents[2]

CHILD = textwrap.dedent(
    """
    import json, pathlib, resource, sys, time
    import quillmark
    html_path, css_path, perf_path, repeat = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    html = pathlib.Path(html_path).read_text("utf-8")
    css = pathlib.Path(css_path).read_text("utf-8")
    engine = quillmark.PdfEngine(font_dirs=["/usr/share/fonts/truetype/dejavu"], perf_log=True,
                                 perf_log_path=perf_path)
    best = None
    for _ in range(repeat):
        start = time.perf_counter()
        pdf = engine.render_pdf(html, css)
        elapsed = (time.perf_counter() - start) * 1000.0
        best = elapsed if best is None else min(best, elapsed)
    pages = pdf.count(b"/Type /Page") - pdf.count(b"/Type /Pages")
    del engine
    peak_kib = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(json.dumps({"ms": best, "pages": pages, "bytes": len(pdf), "peak_rss_mib": peak_kib / 1024.0}))
    """
)

PARAGRAPH = (
    "<p>The survey of the harbour walls found that the eastern section needs repointing before the "
    "winter storms, while the western section, rebuilt in 1987, is sound apart from two drainage "
    "outlets that are blocked with silt and weed and should be cleared in the spring.</p>"
)


def generated_report(pages: int) -> str:
    # About seven sections of a heading and three paragraphs fill two A4 pages at 11pt.
    sections = []
    for i in range(pages * 7 // 2):
        sections.append(f"<h2>Section {i + 1}</h2>" + PARAGRAPH * 3)
    return "<!doctype html><html><body><h1>Generated report</h1>" + "".join(sections) + "</body></html>"


GENERATED_CSS = """
@page { size: A4; margin: 20mm; @bottom-center { content: counter(page); } }
html { font-family: "DejaVu Serif"; font-size: 11pt; line-height: 1.4; }
h2 { font-family: "DejaVu Sans"; font-size: 14pt; }
"""


def stage_totals(perf_log: pathlib.Path) -> dict[str, float]:
    totals: dict[str, float] = {}
    for line in perf_log.read_text().splitlines():
        record = json.loads(line)
        if record.get("type") == "perf.span":
            totals[record["name"]] = totals.get(record["name"], 0.0) + record["ms"]
    return totals


def run_case(name: str, html: str, css: str, repeat: int, work: pathlib.Path) -> None:
    html_path, css_path, perf_path = work / f"{name}.html", work / f"{name}.css", work / f"{name}.perf.log"
    html_path.write_text(html, "utf-8")
    css_path.write_text(css, "utf-8")
    out = subprocess.run(
        [sys.executable, "-c", CHILD, str(html_path), str(css_path), str(perf_path), str(repeat)],
        # Outside the source tree, so that the installed package is imported, not ./quillmark.
        check=True, capture_output=True, text=True, cwd=work,
    ).stdout
    result = json.loads(out)
    per_page = result["ms"] / max(result["pages"], 1)
    stages = stage_totals(perf_path) if perf_path.exists() else {}
    stage_text = ", ".join(f"{key} {value / repeat:.1f}" for key, value in sorted(stages.items()))
    print(f"{name:>16}: {result['pages']:5d} pages  {result['ms']:9.1f} ms  {per_page:7.2f} ms/page  "
          f"peak RSS {result['peak_rss_mib']:7.1f} MiB")
    if stage_text:
        print(f"{'':>18}stages (ms per render): {stage_text}")


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    examples = ROOT / "examples"
    with tempfile.TemporaryDirectory(prefix="quillmark-bench-") as tmp:
        work = pathlib.Path(tmp)
        run_case("example report", (examples / "report.html").read_text("utf-8"),
                 (examples / "report.css").read_text("utf-8"), args.repeat, work)
        for pages in (10, 100, 1000):
            run_case(f"{pages} pages", generated_report(pages), GENERATED_CSS, 1 if pages == 1000 else args.repeat,
                     work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
