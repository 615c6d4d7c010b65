"""Whole-document comparison with the installed peer engines, and the speed goals beside them.

Generates the report, invoice and styled documents with the shared generator, renders each with
QuillMark (a fresh interpreter per run, Python start included; once with the default worker
count and once with QUILLMARK_THREADS=1) and with every peer engine found on PATH, alternating
engines run by run, and prints the median wall time, CPU time and peak RSS of each with the
ratios QuillMark / peer: wall time of the default run, CPU time of the one-thread run. Then the
scaling check: the report at 1x, 4x and 16x, time and peak memory per page; the cost of
constructing an engine with two font folders; the first render of a new engine against warm
renders; 1,000 one-page invoices as a parallel batch at 8 threads against 1; the same invoices
as reflow bindings of a compiled document against their HTML filled in Python and rendered as
a parallel batch at the same worker count; and page images at 150 DPI at 8 threads against
`mutool draw -T 8` (banded) on the same PDF. A table of the goals closes the run.

    python3 bench/documents/compare_engines.py [--runs N] [--generator PATH] [--engines a,b]
"""

from __future__ import annotations

import argparse
import importlib.util
import json
import os
import pathlib
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import textwrap
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
# The shared generator sits in a "shared" folder beside the checkout or beside a folder of worktrees.
GENERATOR_IN_SHARED = pathlib.Path("shared", "bench", "gen_docs.py")
DEFAULT_GENERATOR = next((folder / GENERATOR_IN_SHARED for folder in ROOT.parents
                          if (folder / GENERATOR_IN_SHARED).is_file()), ROOT.parent / GENERATOR_IN_SHARED)
FONT_DIRS = ["/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation2"]
STYLE = re.compile(r"<style>(.*?)</style>", re.S)
DOCUMENTS = ("report", "invoice", "styled")

# QuillMark takes its CSS from the css argument; the document's <style> text is passed there.
QUILLMARK_CHILD = """
import pathlib, re, sys
import quillmark
html = pathlib.Path(sys.argv[1]).read_text("utf-8")
css = "".join(re.findall(r"<style>(.*?)</style>", html, re.S))
engine = quillmark.PdfEngine(font_dirs=%r)
pathlib.Path(sys.argv[2]).write_bytes(engine.render_pdf(html, css))
""" % (FONT_DIRS,)

ONE_THREAD = "quillmark/1"


def peer_commands(source: pathlib.Path, output: pathlib.Path) -> dict[str, list[str]]:
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    ours = [sys.executable, "-c", QUILLMARK_CHILD, str(source), str(output)]
    commands = {
        "quillmark": ours,
        ONE_THREAD: ours,
        "wkhtmltopdf": ["wkhtmltopdf", "--quiet", str(source), str(output)],
        "weasyprint": ["weasyprint", str(source), str(output)],
    }
    if chromium:
        commands["chromium"] = [chromium, "--headless", "--no-sandbox", "--disable-gpu",
                                "--no-pdf-header-footer", f"--print-to-pdf={output}", str(source)]
    return {name: cmd for name, cmd in commands.items()
            if name.startswith("quillmark") or shutil.which(cmd[0])}


def run_measured(command: list[str], env: dict[str, str] | None = None) -> tuple[float, float, float]:
    """Wall seconds, CPU seconds (user + system) and peak RSS in MiB of one child process."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{command[0]} failed with status {status}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def threads_env(threads: int) -> dict[str, str]:
    return dict(os.environ, QUILLMARK_THREADS=str(threads))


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


def run_child(code: str, args: list[str], threads: int | None = None) -> dict:
    """Runs a Python child that prints one JSON object and returns that object."""
    env = threads_env(threads) if threads is not None else None
    out = subprocess.run([sys.executable, "-c", code, *args], capture_output=True, text=True, check=True,
                         env=env).stdout
    return json.loads(out.strip().splitlines()[-1])


class Goals:
    """The goal table printed at the end: what, measured value, goal, met."""

    def __init__(self) -> None:
        self.rows: list[tuple[str, str, str, bool]] = []

    def at_most(self, what: str, value: float, goal: float, unit: str = "") -> None:
        self.rows.append((what, f"{value:.2f}{unit}", f"<= {goal:g}{unit}", value <= goal))

    def at_least(self, what: str, value: float, goal: float, unit: str = "") -> None:
        self.rows.append((what, f"{value:.2f}{unit}", f">= {goal:g}{unit}", value >= goal))

    def print(self) -> None:
        print("\ngoals")
        width = max(len(row[0]) for row in self.rows)
        for what, value, goal, met in self.rows:
            print(f"{what:{width}}  {value:>9}  {goal:>10}  {'met' if met else 'NOT MET'}")


def compare(documents: dict[str, pathlib.Path], engines: list[str] | None, runs: int,
            work: pathlib.Path, goals: Goals) -> None:
    print(f"{'document':10} {'engine':12} {'pages':>5} {'wall s':>8} {'cpu s':>8} {'rss MiB':>8}"
          f" {'wall QM/peer':>13} {'cpu QM/1 /peer':>14}")
    for doc, source in documents.items():
        commands = peer_commands(source, work / f"{doc}.pdf")
        names = [n for n in commands if engines is None or n in engines or n.startswith("quillmark")]
        samples = {name: [] for name in names}
        pages = {}
        for _ in range(runs):
            for name in names:
                output = work / f"{doc}-{name.replace('/', '-')}.pdf"
                cmd = peer_commands(source, output)[name]
                samples[name].append(run_measured(cmd, threads_env(1) if name == ONE_THREAD else None))
                pages[name] = page_count(output)
        medians = {name: tuple(statistics.median(s[i] for s in samples[name]) for i in range(3))
                   for name in names}
        ours, ours_one = medians["quillmark"], medians[ONE_THREAD]
        for name in names:
            wall, cpu, rss = medians[name]
            peer = not name.startswith("quillmark")
            ratio = f"{ours[0] / wall:13.2f} {ours_one[1] / cpu:14.2f}" if peer else ""
            print(f"{doc:10} {name:12} {pages[name]:5d} {wall:8.3f} {cpu:8.3f} {rss:8.1f} {ratio}")
            if name == "wkhtmltopdf":
                goals.at_most(f"{doc} wall / wkhtmltopdf", ours[0] / wall, 0.25)
                goals.at_most(f"{doc} CPU, 1 thread / wkhtmltopdf", ours_one[1] / cpu, 0.40)
        if doc == "report":
            goals.at_most("report peak RSS", ours[2], 40, " MiB")
    # The interpreter's own start is in every QuillMark process above; shown so that a machine
    # whose site hooks make it slow can be read apart from the render.
    start = [run_measured([sys.executable, "-c", "pass"]) for _ in range(runs)]
    print(f"{'(python -c pass alone)':23} {statistics.median(s[0] for s in start):14.3f}"
          f" {statistics.median(s[1] for s in start):8.3f} {statistics.median(s[2] for s in start):8.1f}")


def scaling(generator, runs: int, work: pathlib.Path, goals: Goals) -> None:
    print("\nscaling of the report (QuillMark)")
    print(f"{'sections':>8} {'pages':>5} {'wall s':>8} {'ms/page':>8} {'rss MiB':>8} {'MiB/page':>8}")
    points = []
    for factor in (1, 4, 16):
        source = work / f"report-{factor}x.html"
        source.write_text(generator.report(sections=50 * factor), "utf-8")
        output = work / f"report-{factor}x.pdf"
        command = peer_commands(source, output)["quillmark"]
        results = [run_measured(command) for _ in range(max(1, runs // factor))]
        wall = statistics.median(r[0] for r in results)
        rss = statistics.median(r[2] for r in results)
        pages = page_count(output)
        points.append((pages, rss))
        print(f"{50 * factor:8d} {pages:5d} {wall:8.3f} {1000 * wall / pages:8.2f} {rss:8.1f} {rss / pages:8.3f}")
    # Linear: the memory each page adds from 4x to 16x is no more than from 1x to 4x.
    (p1, r1), (p4, r4), (p16, r16) = points
    first, second = (r4 - r1) / (p4 - p1), (r16 - r4) / (p16 - p4)
    print(f"memory per added page: 1x->4x {1024 * first:.1f} KiB, 4x->16x {1024 * second:.1f} KiB")
    goals.at_most("report memory per page, 4x->16x / 1x->4x", second / first if first > 0 else 0.0, 1.1)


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


# CPU seconds of the calling thread and its workers: the first render of a new engine in a fresh
# process, then warm renders by the same engine. One thread, so that the load of the machine
# does not change the shares.
FIRST_RENDER_CHILD = textwrap.dedent("""
    import json, pathlib, re, statistics, sys, time
    import quillmark
    html = pathlib.Path(sys.argv[1]).read_text("utf-8")
    css = "".join(re.findall(r"<style>(.*?)</style>", html, re.S))
    runs = int(sys.argv[2])
    def cpu(engine):
        # A new string each time, as each render of new text gets: the interpreter keeps a
        # string's UTF-8 form, which only the first render of one string would pay for.
        text = html.encode("utf-8").decode("utf-8")
        start = time.process_time()
        engine.render_pdf(text, css)
        return time.process_time() - start
    engine = quillmark.PdfEngine(font_dirs=%r)
    first = cpu(engine)
    warm = statistics.median(cpu(engine) for _ in range(runs))
    print(json.dumps({"first": first, "warm": warm}))
""" % (FONT_DIRS,))


def first_render(documents: dict[str, pathlib.Path], runs: int, goals: Goals) -> None:
    print("\nfirst render of a new engine in a fresh process against warm renders (CPU, 1 thread)")
    for doc, source in documents.items():
        samples = [run_child(FIRST_RENDER_CHILD, [str(source), str(max(3, runs))], threads=1)
                   for _ in range(max(1, runs // 2))]
        first = statistics.median(s["first"] for s in samples)
        warm = statistics.median(s["warm"] for s in samples)
        print(f"{doc:10} first {1000 * first:8.1f} ms  warm {1000 * warm:8.1f} ms  ratio {first / warm:5.2f}")
        goals.at_most(f"{doc} first render / warm", first / warm, 1.1)


# 1,000 one-page invoices: their HTML, the same records as the columns of a compiled document's
# slots, and the template the slots are bound in.
INVOICES = textwrap.dedent("""
    import random
    CSS = ("@page { size: A4; margin: 18mm } body { font-family: 'DejaVu Sans'; font-size: 10pt } "
           "table { width: 100%; border-collapse: collapse; table-layout: fixed } td { padding: 3pt } "
           "td.n { text-align: right } .totals { text-align: right }")
    TEMPLATE = ("<h1>Invoice {{number}}</h1><p>{{name}}<br>{{street}}</p><table>"
                "<tbody data-qm-bind-html='lines'></tbody></table><p class='totals'>Total {{total}}</p>")
    def records(count):
        rng = random.Random(20261218)
        out = []
        for i in range(count):
            rows = [(k, rng.randint(1, 9999999)) for k in range(rng.randint(3, 8))]
            out.append({"number": str(100000 + i),
                        "name": "".join(chr(97 + rng.randrange(26)) for _ in range(rng.randint(5, 40))),
                        "street": f"{1 + i % 90} Harbour Street",
                        "lines": "".join(f"<tr><td>Article {k}</td><td class='n'>{k}</td><td class='n'>{v}</td></tr>"
                                         for k, v in rows),
                        "total": str(sum(v for _, v in rows))})
        return out
    def filled(record):
        html = TEMPLATE
        for slot, value in record.items():
            html = html.replace("{{" + slot + "}}", value)
        return html.replace("data-qm-bind-html='lines'>", "data-qm-bind-html='lines'>" + record["lines"])
""")

# Wall and CPU seconds of one call, run after one untimed call of the same kind.
BATCH_CHILD = INVOICES + textwrap.dedent("""
    import json, sys, time
    import quillmark
    mode, count = sys.argv[1], int(sys.argv[2])
    engine = quillmark.PdfEngine(font_dirs=["/usr/share/fonts/truetype/dejavu"])
    rows = records(count)
    if mode == "html":
        call = lambda: engine.render_pdf_batch_parallel([filled(r) for r in rows], CSS)
    else:
        compiled = engine.compile_pdf(TEMPLATE, CSS)
        bindings = {slot: [r[slot] for r in rows] for slot in rows[0]}
        call = lambda: compiled.render_pdf_reflow_bindings(bindings)
    call()
    wall, cpu = time.perf_counter(), time.process_time()
    call()
    print(json.dumps({"wall": time.perf_counter() - wall, "cpu": time.process_time() - cpu}))
""")


def batch_timings(mode: str, threads: int, runs: int, count: int = 1000) -> tuple[float, float]:
    samples = [run_child(BATCH_CHILD, [mode, str(count)], threads=threads) for _ in range(runs)]
    return statistics.median(s["wall"] for s in samples), statistics.median(s["cpu"] for s in samples)


def batches(runs: int, goals: Goals) -> None:
    print("\n1,000 one-page invoices (median of fresh processes, the second call of each)")
    timings = {}
    for mode, threads in (("html", 1), ("html", 8), ("reflow", 8)):
        timings[mode, threads] = wall, cpu = batch_timings(mode, threads, max(1, runs // 2))
        print(f"{mode:7} threads={threads}  wall {wall:7.3f} s  cpu {cpu:7.3f} s  {1000 / wall:8.1f} docs/s")
    (one_wall, one_cpu), (eight_wall, eight_cpu) = timings["html", 1], timings["html", 8]
    reflow_wall, reflow_cpu = timings["reflow", 8]
    print(f"parallel batch 8 threads / 1: {one_wall / eight_wall:.2f}x wall"
          f" (CPU {eight_cpu / one_cpu:.2f}x the one-thread run's)")
    print(f"reflow bindings / HTML + render_pdf_batch_parallel at 8 threads: {eight_wall / reflow_wall:.2f}x"
          f" faster, {reflow_cpu / eight_cpu:.2f}x its CPU")
    goals.at_least("parallel batch, 8 threads / 1", one_wall / eight_wall, 6, "x")
    goals.at_least("reflow bindings / HTML batch, 8 threads", eight_wall / reflow_wall, 3, "x")


IMAGES_CHILD = textwrap.dedent("""
    import json, pathlib, re, sys, time
    import quillmark
    html = pathlib.Path(sys.argv[1]).read_text("utf-8")
    css = "".join(re.findall(r"<style>(.*?)</style>", html, re.S))
    engine = quillmark.PdfEngine(font_dirs=%r)
    start = time.perf_counter()
    pages = engine.render_image_pages(html, css, 150)
    print(json.dumps({"wall": time.perf_counter() - start, "pages": len(pages)}))
""" % (FONT_DIRS,))


def page_images(documents: dict[str, pathlib.Path], runs: int, work: pathlib.Path, goals: Goals) -> None:
    mutool = shutil.which("mutool")
    if not mutool:
        print("\npage images: mutool not found, skipped")
        return
    print("\npage images at 150 DPI, 8 threads: render_image_pages (layout included) against"
          " `mutool draw -T 8 -B 256 -F png` on QuillMark's PDF of the document, alternating")
    for doc, source in documents.items():
        pdf = work / f"{doc}-images.pdf"
        subprocess.run([sys.executable, "-c", QUILLMARK_CHILD, str(source), str(pdf)], check=True,
                       stderr=subprocess.DEVNULL)
        ours, theirs = [], []
        for _ in range(max(1, runs // 2)):
            ours.append(run_child(IMAGES_CHILD, [str(source)], threads=8)["wall"])
            start = time.perf_counter()
            # mutool renders on several threads only in banded mode.
            subprocess.run([mutool, "draw", "-q", "-T", "8", "-B", "256", "-r", "150", "-F", "png",
                            "-o", "/dev/null", str(pdf)],
                           check=True, stderr=subprocess.DEVNULL)
            theirs.append(time.perf_counter() - start)
        mine, peer = statistics.median(ours), statistics.median(theirs)
        print(f"{doc:10} quillmark {mine:7.3f} s  mutool {peer:7.3f} s  ratio {mine / peer:5.2f}")
        goals.at_most(f"{doc} page images / mutool -T 8", mine / peer, 0.2)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--generator", type=pathlib.Path, default=DEFAULT_GENERATOR)
    parser.add_argument("--engines", help="comma-separated subset of peer engines to run")
    args = parser.parse_args()
    if not args.generator.is_file():
        sys.exit(f"document generator not found: {args.generator} (give --generator)")
    engines = args.engines.split(",") if args.engines else None
    goals = Goals()
    with tempfile.TemporaryDirectory() as tmp:
        work = pathlib.Path(tmp)
        generator = load_generator(args.generator, work)
        documents = {name: work / f"{name}.html" for name in DOCUMENTS}
        compare(documents, engines, args.runs, work, goals)
        scaling(generator, args.runs, work, goals)
        construction(args.runs)
        first_render(documents, args.runs, goals)
        batches(args.runs, goals)
        page_images(documents, args.runs, work, goals)
    goals.print()


if __name__ == "__main__":
    main()
