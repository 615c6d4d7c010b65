"""Peak memory of inspect_pdf on a large generated file: pages each drawing an image of 1 MB of
uncompressed random samples, 300 pages by default (about 315 MB). Each size is inspected in a
process of its own, measured by /usr/bin/time -v. Prints the file size, the seconds and the peak
resident memory, and their ratio to the file (goal: about 1x the file or less, for the file
bytes are held once and the streams are not copied out of them).
Run: python bench/pdfread/inspect_memory_bench.py [--pages N ...]

Measured on 300 pages (300 MB): peak 622 MB (2.07x) before, when the file was read into a
buffer that grew by doubling and every stream was copied out of it; 320 MB (1.07x) after, with
the buffer allocated at the file's size and the streams left in it.
"""

from __future__ import annotations

import argparse
import os
import pathlib
import re
import subprocess
import sys
import tempfile

INSPECT = "import sys, quillmark; quillmark.inspect_pdf(sys.argv[1])"


def large_file(path: pathlib.Path, pages: int) -> None:
    import pikepdf

    pdf = pikepdf.new()
    for _ in range(pages):
        page = pdf.add_blank_page(page_size=(612, 792))
        image = pdf.make_stream(os.urandom(1 << 20), Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image,
                                Width=512, Height=682, ColorSpace=pikepdf.Name.DeviceRGB, BitsPerComponent=8)
        page.obj.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im0=image))
        page.obj.Contents = pdf.make_stream(b"q 612 0 0 792 0 0 cm /Im0 Do Q")
    pdf.save(path, compress_streams=False)


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--pages", type=int, nargs="+", default=[300])
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as scratch:
        for pages in args.pages:
            pdf = pathlib.Path(scratch) / f"{pages}.pdf"
            large_file(pdf, pages)
            # Run from the scratch folder, so that the installed package is the one imported.
            done = subprocess.run(["/usr/bin/time", "-v", sys.executable, "-c", INSPECT, str(pdf)], check=True,
                                  capture_output=True, text=True, cwd=scratch)
            peak_kb = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", done.stderr).group(1))
            wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)", done.stderr).group(1)
            size_mb = pdf.stat().st_size / (1 << 20)
            peak_mb = peak_kb / 1024
            print(f"{pages:5} pages {size_mb:8.0f} MB  {wall:>8}  peak {peak_mb:7.0f} MB  {peak_mb / size_mb:5.2f}x",
                  flush=True)


if __name__ == "__main__":
    main()
