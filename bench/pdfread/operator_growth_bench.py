"""Growth of the readers of page content with the number of operations on one page: a page of
no-op `n` operators and a page of empty text objects, at 1x, 4x and 16x, through page text,
page images and stamping, each run in a process of its own. Prints seconds and peak resident
memory per size (goal: both grow linearly with the operations, memory no more than a small
multiple of the page's decoded content; page images stop at the command limit).
Run: python bench/pdfread/operator_growth_bench.py [--base N]
"""

from __future__ import annotations

import argparse
import pathlib
import resource
import subprocess
import sys
import tempfile
import time
import zlib

READERS = ("page texts", "page images", "stamp")
OPERATIONS = {"no-ops": b"n\n", "empty text objects": b"BT ET\n"}


def deflated_page(path: pathlib.Path, operation: bytes, count: int) -> None:
    import pikepdf

    packer = zlib.compressobj(9)
    step = 100_000
    chunk = operation * step
    data = b"".join(packer.compress(chunk) for _ in range(count // step)) + packer.flush()
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(612, 792)).obj.Contents = pdf.make_stream(data, Filter=pikepdf.Name.FlateDecode)
    pdf.save(path)


def run_reader(reader: str, path: str) -> None:
    import quillmark

    started = time.perf_counter()
    try:
        if reader == "page texts":
            quillmark.extract_pdf_page_texts(path)
        elif reader == "page images":
            quillmark.PdfEngine().render_finalized_pdf_image_pages(path, 36)
        else:
            quillmark.finalize_stamp_pdf(path, path, path + ".stamped.pdf", None, 0.0, 0.0)
        outcome = "ok"
    except ValueError as error:
        outcome = str(error).rsplit(": ", 1)[-1]
    elapsed = time.perf_counter() - started
    peak_mb = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
    print(f"{elapsed:.2f} {peak_mb:.0f} {outcome}")


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--base", type=int, default=2_000_000, help="repeats of the operation at 1x (a multiple of 100,000)")
    parser.add_argument("--child", nargs=2, help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.child is not None:
        run_reader(*args.child)
        return
    with tempfile.TemporaryDirectory() as scratch:
        for label, operation in OPERATIONS.items():
            for factor in (1, 4, 16):
                count = args.base * factor
                pdf = pathlib.Path(scratch) / f"{factor}.pdf"
                deflated_page(pdf, operation, count)
                for reader in READERS:
                    done = subprocess.run([sys.executable, __file__, "--child", reader, str(pdf)], check=True,
                                          capture_output=True, text=True)
                    seconds, peak, outcome = done.stdout.split(" ", 2)
                    print(f"{label:18} {factor:2}x {count:>11,} times {pdf.stat().st_size:>9,} B  {reader:11} "
                          f"{float(seconds):7.2f} s {int(peak):6} MB  {outcome.strip()}", flush=True)


if __name__ == "__main__":
    main()
