"""Threads against processes: 1,000 one-page invoices rendered (a) one after another into one
file, (b) by the parallel pipeline with N worker threads into one file, and (c) by N separate
processes, each rendering its share into its own file, the way a caller parallelises a
single-threaded engine. Prints documents per second for each and the ratio (b)/(c).

    python3 bench/batch/process_baseline.py [--workers 1 2 4 8] [--count 1000]

Each measurement runs in a fresh interpreter, so QUILLMARK_THREADS applies to it.
"""

from __future__ import annotations

import argparse
import json
import os
import subprocess
import sys
import tempfile
import textwrap
import time

CHILD = textwrap.dedent(
    """
    import json, random, sys, time
    import quillmark
    mode, count, start, stop, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
    css = ("@page { size: A4; margin: 18mm } body { font-family: 'DejaVu Sans'; font-size: 10pt } "
           "table { width: 100%; border-collapse: collapse; table-layout: fixed } td { padding: 3pt }")
    rng = random.Random(20261218)
    htmls = []
    for i in range(count):
        name = "".join(chr(97 + rng.randrange(26)) for _ in range(rng.randint(5, 40)))
        rows = "".join(f"<tr><td>Article {k}</td><td>{k}</td><td>{rng.randint(1, 9999999)}</td></tr>"
                       for k in range(rng.randint(3, 8)))
        htmls.append(f"<h1>Invoice {100000 + i}</h1><p>{name}</p><table>{rows}</table><p>Total</p>")
    engine = quillmark.PdfEngine(font_dirs=["/usr/share/fonts/truetype/dejavu"])
    began = time.perf_counter()
    if mode == "pipeline":
        engine.render_pdf_batch_to_file_parallel(htmls[start:stop], css, out)
    else:
        engine.render_pdf_batch_to_file(htmls[start:stop], css, out)
    print(json.dumps({"seconds": time.perf_counter() - began}))
    """
)


def child(mode, count, start, stop, out, threads):
    env = dict(os.environ, QUILLMARK_THREADS=str(threads))
    # From the output's directory, so that a source checkout's package folder does not shadow
    # the installed module.
    return subprocess.Popen([sys.executable, "-c", CHILD, mode, str(count), str(start), str(stop), out],
                            env=env, stdout=subprocess.PIPE, text=True, cwd=os.path.dirname(out))


def timed(processes):
    began = time.perf_counter()
    for process in processes:
        process.wait()
    return time.perf_counter() - began


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--workers", type=int, nargs="+", default=[1, 2, 4, 8])
    parser.add_argument("--count", type=int, default=1000)
    args = parser.parse_args()
    n = args.count
    with tempfile.TemporaryDirectory() as tmp:
        single = child("serial", n, 0, n, os.path.join(tmp, "serial.pdf"), 1)
        single.wait()
        serial = json.loads(single.stdout.read())["seconds"]
        print(json.dumps({"case": "Html/1", "docs_per_s": round(n / serial, 1)}))
        for workers in args.workers:
            pipe = child("pipeline", n, 0, n, os.path.join(tmp, "pipe.pdf"), workers)
            pipe.wait()
            threads = json.loads(pipe.stdout.read())["seconds"]
            share = (n + workers - 1) // workers
            processes = [child("serial", n, k * share, min(n, (k + 1) * share), os.path.join(tmp, f"p{k}.pdf"), 1)
                         for k in range(workers)]
            # Wall time of the slowest process's render, without interpreter start-up.
            timed(processes)
            seconds = max(json.loads(p.stdout.read())["seconds"] for p in processes)
            print(json.dumps({"workers": workers, "pipeline_docs_per_s": round(n / threads, 1),
                              "processes_docs_per_s": round(n / seconds, 1),
                              "ratio_threads_to_processes": round(seconds / threads, 2),
                              "speedup_over_serial": round(serial / threads, 2)}))


if __name__ == "__main__":
    main()
