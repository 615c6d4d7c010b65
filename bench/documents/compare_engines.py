"""Whole-document comparison with the installed peer engines.

Generates the report, invoice and styled documents with the shared generator, renders each with
QuillMark (a fresh interpreter per run, Python start included) and with every peer engine found
on PATH, alternating engines run by run, and prints the median wall time, CPU time and peak RSS
of each with the ratio QuillMark / peer. Then the scaling check: the report at 1x, 4x and 16x,
time and peak memory per page; and the cost of constructing an engine with two font folders.

    python3 bench/documents/compare_engines.py [--runs N] [--generator PATH] [--engines a,b]
"""

from __future__ import annotations

import argparse
import importlib.util
import os
import pathlib
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
DEFAULT_GENERATOR = ROOT.parent / "shared" / "bench" / "gen_docs.py"
FONT_DIRS = ["/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation2"]
STYLE = re.compile(r"<style>(.*?)</style>", re.S)

# QuillMark takes its CSS from the css argument; the document's <style> text is passed there.
QUILLMARK_CHILD = """
import pathlib, re, sys
import quillmark
html = pathlib.Path(sys.argv[1]).read_text("utf-8")
css = "".join(re.findall(r"<style>(.*?)</style>", html, re.S))
engine = quillmark.PdfEngine(font_dirs=%r)
pathlib.Path(sys.argv[2]).write_bytes(engine.render_pdf(html, css))
""" % (FONT_DIRS,)


def peer_commands(source: pathlib.Path, output: pathlib.Path) -> dict[str, list[str]]:
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    commands = {
        "quillmark": [sys.executable, "-c", QUILLMARK_CHILD, str(source), str(output)],
        "wkhtmltopdf": ["wkhtmltopdf", "--quiet", str(source), str(output)],
        "weasyprint": ["weasyprint", str(source), str(output)],
    }
    if chromium:
        commands["chromium"] = [chromium, "--headless", "--no-sandbox", "--disable-gpu",
                                "--no-pdf-header-footer", f"--print-to-pdf={output}", str(source)]
    return {name: cmd for name, cmd in commands.items()
            if name == "quillmark" or shutil.which(cmd[0])}


def run_measured(command: list[str]) -> tuple[float, float, float]:
    """Wall seconds, CPU seconds (user + system) and peak RSS in MiB of one child process."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{command[0]} failed with status {status}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def page_count(pdf: pathlib.Path) -> int:
    out = subprocess.run(["pdfinfo", str(pdf)], capture_output=True, text=True).stdout
    match = re.search(r"^Pages:\s+(\d+)", out, re.M)
    return int(match.group(1)) if match else 0


def load_generator(path: pathlib.Path, out_dir: pathlib.Path):
    spec = importlib.util.spec_from_file_location("gen_docs", path)
    module = importlib.util.module_from_spec(spec)
    saved = sys.argv
    sys.argv = [str(path), str(out_dir)]
    try:
        spec.loader.exec_module(module)  # writes the three documents
    finally:
        sys.argv = saved
    return module


def compare(documents: dict[str, pathlib.Path], engines: list[str] | None, runs: int,
            work: pathlib.Path) -> None:
    print(f"{'document':10} {'engine':12} {'pages':>5} {'wall s':>8} {'cpu s':>8} {'rss MiB':>8}"
          f" {'wall QM/peer':>13} {'cpu QM/peer':>12}")
    for doc, source in documents.items():
        commands = peer_commands(source, work / f"{doc}.pdf")
        names = [n for n in commands if engines is None or n in engines]
        samples = {name: [] for name in names}
        pages = {}
        for _ in range(runs):
            for name in names:
                output = work / f"{doc}-{name}.pdf"
                cmd = peer_commands(source, output)[name]
                samples[name].append(run_measured(cmd))
                pages[name] = page_count(output)
        medians = {name: tuple(statistics.median(s[i] for s in samples[name]) for i in range(3))
                   for name in names}
        ours = medians["quillmark"]
        for name in names:
            wall, cpu, rss = medians[name]
            ratio = "" if name == "quillmark" else f"{ours[0] / wall:13.2f} {ours[1] / cpu:12.2f}"
            print(f"{doc:10} {name:12} {pages[name]:5d} {wall:8.3f} {cpu:8.3f} {rss:8.1f} {ratio}")


def scaling(generator, runs: int, work: pathlib.Path) -> None:
    print("\nscaling of the report (QuillMark)")
    print(f"{'sections':>8} {'pages':>5} {'wall s':>8} {'ms/page':>8} {'rss MiB':>8}")
    for factor in (1, 4, 16):
        source = work / f"report-{factor}x.html"
        source.write_text(generator.report(sections=50 * factor), "utf-8")
        output = work / f"report-{factor}x.pdf"
        command = peer_commands(source, output)["quillmark"]
        results = [run_measured(command) for _ in range(max(1, runs // factor))]
        wall = statistics.median(r[0] for r in results)
        rss = statistics.median(r[2] for r in results)
        pages = page_count(output)
        print(f"{50 * factor:8d} {pages:5d} {wall:8.3f} {1000 * wall / pages:8.2f} {rss:8.1f}")


def construction(runs: int) -> None:
    child = """
import resource, time, quillmark
base = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
start = time.perf_counter()
engine = quillmark.PdfEngine(font_dirs=%r)
elapsed = time.perf_counter() - start
print(elapsed * 1000.0, (resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - base) / 1024.0)
""" % (FONT_DIRS,)
    times, memory = [], []
    for _ in range(runs):
        out = subprocess.run([sys.executable, "-c", child], capture_output=True, text=True,
                             check=True).stdout.split()
        times.append(float(out[0]))
        memory.append(float(out[1]))
    print(f"\nengine construction with two font folders: {statistics.median(times):.1f} ms, "
          f"{statistics.median(memory):.1f} MiB more peak RSS")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--generator", type=pathlib.Path, default=DEFAULT_GENERATOR)
    parser.add_argument("--engines", help="comma-separated subset of engines to run")
    args = parser.parse_args()
    if not args.generator.is_file():
        sys.exit(f"document generator not found: {args.generator} (give --generator)")
    engines = args.engines.split(",") if args.engines else None
    if engines is not None and "quillmark" not in engines:
        engines.append("quillmark")
    with tempfile.TemporaryDirectory() as tmp:
        work = pathlib.Path(tmp)
        generator = load_generator(args.generator, work)
        documents = {name: work / f"{name}.html" for name in ("report", "invoice", "styled")}
        compare(documents, engines, args.runs, work)
        scaling(generator, args.runs, work)
        construction(args.runs)


if __name__ == "__main__":
    main()
