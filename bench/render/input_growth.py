"""How time and peak memory grow with the input: each document is rendered at 1x, 4x and 16x its
base size, each in a fresh process, and the growth from 1x to 16x is printed beside the figures.
Linear work grows about 16 times from 1x to 16x; 256 is the square of the input.

    python3 bench/render/input_growth.py [--only NAME] [--scale N] [--timeout SECONDS] [--threads 1,8]

The documents are the shapes that grow, or once grew, faster than their input: boxes sized from their
content nested in each other, a long paragraph that holds inline elements (at its start, in its
middle, in other fonts, many of them, in a list item, in columns), short paragraphs in columns
(also of two lines each, or in a list item or a section across small pages), many inline
elements in columns (bold words, spans, inline blocks),
one long paragraph (also in columns), floats with text, floats beside the paragraphs between
them, many floats in one paragraph (also on both sides, taller than a line, with vertical margins,
or in columns), footnotes (in one paragraph, or one per paragraph), counter names, one long
preformatted line, the children of a display: contents flex container, list items, a bold or italic element left open over many
lines, ordered lists nested in each other across small pages (also left open, of broken lines); and runs of many small boxes
(list items, blocks, paragraphs, table rows, list items in a flex column or in columns, the
items of a description list in a grid of percentage or auto columns, also narrow or inside a grid
item), whose peak memory is what each box costs; and paragraphs in a table cell (also under a repeated header,
or on small pages) or an inline block taller than the page; and small boxes filtered by colour
or shadowed by a filter, each of which once cost a raster of the whole page.

With --threads, every document is rendered once for each worker count given (QUILLMARK_THREADS),
since where the heap is made (one thread or many) changes the peak memory; without it, at the
engine's default count.
"""

from __future__ import annotations

import argparse
import json
import os
import subprocess
import sys
import textwrap

CHILD = textwrap.dedent(
    """
    import json, sys, time
    import quillmark
    html, css = sys.stdin.read().split("\\0")
    engine = quillmark.PdfEngine()
    start = time.perf_counter()
    pdf = engine.render_pdf(html, css)
    elapsed = time.perf_counter() - start
    # The high-water mark of this process's own memory (ru_maxrss would carry the parent's over
    # from before the exec).
    status = open("/proc/self/status").read()
    peak_kib = int(status.split("VmHWM:")[1].split()[0])
    print(json.dumps({"seconds": elapsed, "peak_rss_mib": peak_kib / 1024.0, "bytes": len(pdf)}))
    """
)


def words(n: int) -> str:
    return "word " * n


def floats_in_a_paragraph(n: int, sides: str) -> str:
    """n words of one paragraph, each followed by a float of the class of its turn in `sides`."""
    return "<p>" + "".join(f'text {i} <span class="{sides[i % len(sides)]}">f{i}</span> ' for i in range(n)) + "</p>"


FLOAT_SIDES = ".l { float: left; width: 40pt } .r { float: right; width: 40pt }"

# name, base size, the document (html, css) at a size.
DOCUMENTS = [
    ("nested inline tables", 6, lambda n: ("<div>" * n + "x", "div { display: inline-table }")),
    ("nested inline blocks in flex", 6,
     lambda n: ("".join(f'<div class="{"ab"[i % 2]}">word ' for i in range(n)) + "x",
                ".a { display: flex } .b { display: inline-block }")),
    ("bold start, then words", 6000, lambda n: ("<p><b>x</b> " + words(n) + "</p>", "")),
    ("words, bold, words", 6000, lambda n: ("<p>" + words(n // 2) + "<b>x</b> " + words(n // 2) + "</p>", "")),
    ("mixed fonts, then words", 6000,
     lambda n: ('<p><span style="font-family: serif">x</span> <i>y</i> ' + words(n) + "</p>", "")),
    ("many bold spans", 6000, lambda n: ("<p>" + "<b>word</b> word " * (n // 2) + "</p>", "")),
    ("bold start in a list item", 6000, lambda n: ("<ul><li><b>x</b> " + words(n) + "</li></ul>", "")),
    ("bold start in two columns", 6000,
     lambda n: ('<div class="c"><p><b>x</b> ' + words(n) + "</p></div>", ".c { columns: 2 }")),
    ("short paragraphs in two columns", 4000,
     lambda n: ('<div class="c">' + "<p>paragraph</p>" * n + "</div>", ".c { columns: 2 }")),
    ("two-line paragraphs in two columns", 1000,
     lambda n: ('<div class="c">' + "<p>a line<br>a line</p>" * n + "</div>", ".c { columns: 2 }")),
    ("paragraphs in a list item in two columns on small pages", 100,
     lambda n: ('<div class="c"><ul><li>' + "<p>word word word</p>" * n + "</li></ul></div>",
                ".c { columns: 2 } @page { size: 300pt 300pt }")),
    ("paragraphs in a section in two columns on small pages", 100,
     lambda n: ('<div class="c"><section>' + "<p>word word word</p>" * n + "</section></div>",
                ".c { columns: 2 } @page { size: 300pt 300pt }")),
    ("bold words in two columns", 1000,
     lambda n: ('<div class="c"><p>' + "<b>x</b> word " * n + "</p></div>", ".c { columns: 2 }")),
    ("spans in two columns", 1000,
     lambda n: ('<div class="c"><p>' + "<span>x</span> word " * n + "</p></div>", ".c { columns: 2 }")),
    ("inline blocks in two columns", 1000,
     lambda n: ('<div class="c"><p>' + '<span class="i">x</span> word ' * n + "</p></div>",
                ".c { columns: 2 } .i { display: inline-block }")),
    ("one long paragraph", 250000, lambda n: ("<p>" + words(n) + "</p>", "")),
    ("one long paragraph in two columns", 50000,
     lambda n: ('<div class="c"><p>' + words(n) + "</p></div>", ".c { columns: 2 }")),
    ("floats with text", 1000,
     lambda n: ("".join(f"<div>float {i} with some text</div>" for i in range(n)),
                "div { float: left; width: 60pt }")),
    ("floats beside the paragraphs between them", 1000,
     lambda n: ("".join(f'<div class="f{i % 3}">f</div><p>para {i}</p>' for i in range(n)),
                ".f0, .f1, .f2 { float: left; width: 30pt } .f0 { height: 10pt } .f1 { height: 17pt }"
                " .f2 { height: 24pt }")),
    ("floats in one paragraph", 1000, lambda n: (floats_in_a_paragraph(n, "l"), FLOAT_SIDES)),
    ("left and right floats in one paragraph", 1000, lambda n: (floats_in_a_paragraph(n, "lr"), FLOAT_SIDES)),
    ("floats taller than a line in one paragraph", 500,
     lambda n: (floats_in_a_paragraph(n, "l"), FLOAT_SIDES + " .l { height: 30pt }")),
    ("floats with vertical margins in one paragraph", 500,
     lambda n: (floats_in_a_paragraph(n, "l"), FLOAT_SIDES + " .l { margin: 6pt 0 }")),
    ("floats taller than a line in one paragraph in two columns", 250,
     lambda n: ('<div class="c">' + floats_in_a_paragraph(n, "l") + "</div>",
                FLOAT_SIDES + " .l { height: 30pt } .c { columns: 2 }")),
    ("footnotes in one paragraph", 250,
     lambda n: ("<p>" + "".join(f'text {i}<span class="n">note {i}</span> ' for i in range(n)) + "</p>",
                ".n { float: footnote }")),
    ("paragraphs with a footnote each", 500,
     lambda n: ("".join(f'<p>text {i}<span class="n">note {i}</span></p>' for i in range(n)),
                ".n { float: footnote }")),
    ("counter-reset names", 6000,
     lambda n: ("<p>x</p>", "p { counter-reset: " + " ".join(f"c{i}" for i in range(n)) + " }")),
    ("one long preformatted line", 200000, lambda n: ("<pre>" + "x" * n + "</pre>", "")),
    ("display: contents flex children", 6000,
     lambda n: ('<div class="f"><div class="c">' + "<span>a</span>" * n + "</div></div>",
                ".f { display: flex; flex-wrap: wrap } .c { display: contents }")),
    ("list items", 6000, lambda n: ("<ul>" + "<li>item</li>" * n + "</ul>", "")),
    ("unclosed bold over lines", 1000, lambda n: ("<p><b>" + "a line of text<br>" * n + "</p>", "")),
    ("unclosed italic over paragraphs", 1000, lambda n: ("<i>" + "<p>a line of text</p>" * n, "")),
    ("nested ordered lists on small pages", 6,
     lambda n: ("<ol><li>a line of text" * n + "</li></ol>" * n, "@page { size: 300pt 200pt }")),
    ("open list items of broken lines on small pages", 5,
     lambda n: ("<ol><li>a<br>b<br>c" * n, "@page { size: 200pt 200pt }")),
    # Many small boxes: what each one costs shows in the peak memory (16x is 10^5 boxes).
    ("numbered list items", 6250, lambda n: ("<ul>" + "".join(f"<li>item {i}</li>" for i in range(n)) + "</ul>", "")),
    ("blocks", 6250, lambda n: ("".join(f"<div>item {i}</div>" for i in range(n)), "")),
    ("paragraphs", 6250, lambda n: ("".join(f"<p>item {i}</p>" for i in range(n)), "")),
    ("table rows", 6250,
     lambda n: ("<table>" + "".join(f"<tr><td>item {i}</td></tr>" for i in range(n)) + "</table>", "")),
    # Content taller than the page that is drawn once and shown a window per page.
    ("paragraphs in one table cell", 1000,
     lambda n: ("<table><tr><td>" + "".join(f"<p>item {i}</p>" for i in range(n)) + "</td></tr></table>", "")),
    ("underlined and struck paragraphs in one table cell", 1000,
     lambda n: ("<table><tr><td>" + "".join(f"<p><{'us'[i % 2]}>item {i}</{'us'[i % 2]}></p>" for i in range(n))
                + "</td></tr></table>", "")),
    ("paragraphs in one table cell under a repeated header", 1000,
     lambda n: ("<table><thead><tr><th>head</th></tr></thead><tr><td>"
                + "".join(f"<p>item {i}</p>" for i in range(n)) + "</td></tr></table>", "")),
    ("paragraphs in one table cell on small pages", 1000,
     lambda n: ("<table><tr><td>" + "".join(f"<p>item {i}</p>" for i in range(n)) + "</td></tr></table>",
                "@page { size: 300pt 200pt }")),
    ("paragraphs in an inline block", 1000,
     lambda n: ('<div>a <span class="i">' + "".join(f"<p>item {i}</p>" for i in range(n)) + "</span> b</div>",
                ".i { display: inline-block }")),
    ("numbered list items in a flex column", 6250,
     lambda n: ('<div class="f"><ul>' + "".join(f"<li>item {i}</li>" for i in range(n)) + "</ul></div>",
                ".f { display: flex; flex-direction: column }")),
    ("items of a description list in a two-column grid", 500,
     lambda n: ('<dl class="g">' + "".join(f"<dt>item {i}</dt><dd>about item {i}</dd>" for i in range(n)) + "</dl>",
                ".g { display: grid; grid-template-columns: 33% 67% } dt { grid-column-start: 1 }"
                " dd { grid-column-start: 2; margin: 0 }")),
    ("items of a description list in a grid of two auto columns", 500,
     lambda n: ('<dl class="g">' + "".join(f"<dt>item {i}</dt><dd>about item {i}</dd>" for i in range(n)) + "</dl>",
                ".g { display: grid; grid-template-columns: auto auto } dt { grid-column-start: 1 }"
                " dd { grid-column-start: 2; margin: 0 }")),
    ("items of a description list in a narrow grid of two auto columns", 500,
     lambda n: ('<dl class="g">' + "".join(f"<dt>item {i}</dt><dd>about item {i}</dd>" for i in range(n)) + "</dl>",
                ".g { display: grid; grid-template-columns: auto auto; width: 110pt } dt { grid-column-start: 1 }"
                " dd { grid-column-start: 2; margin: 0 }")),
    ("items of a description list in a grid of two auto columns inside a grid item", 500,
     lambda n: ('<div class="o"><div><dl class="g">'
                + "".join(f"<dt>item {i}</dt><dd>about item {i}</dd>" for i in range(n)) + "</dl></div></div>",
                ".o { display: grid; grid-template-columns: auto } .g { display: grid; grid-template-columns: auto auto }"
                " dt { grid-column-start: 1 } dd { grid-column-start: 2; margin: 0 }")),
    ("numbered list items in two columns", 1000,
     lambda n: ('<div class="c"><ul>' + "".join(f"<li>item {i}</li>" for i in range(n)) + "</ul></div>",
                ".c { columns: 2 }")),
    ("colour-filtered icons, shown and hidden", 50,
     lambda n: ('<div class="s"><pre>x</pre><a class="r">Run</a><a class="r h">Run</a></div>' * n,
                ".s { position: relative } .r { position: absolute; top: 0 } .h { visibility: hidden } "
                ".r::before { content: 'R'; filter: invert(50%) }")),
    ("icons under a blurred filter shadow", 50,
     lambda n: ('<p>x <span class="r">R</span></p>' * n, ".r { display: inline-block; filter: drop-shadow(1px 1px 1px red) }")),
]


def render(html: str, css: str, timeout: float, threads: int | None) -> dict:
    env = dict(os.environ)
    if threads is not None:
        env["QUILLMARK_THREADS"] = str(threads)
    try:
        done = subprocess.run([sys.executable, "-c", CHILD], input=html + "\0" + css, capture_output=True, text=True,
                              timeout=timeout, env=env)
    except subprocess.TimeoutExpired:
        return {"error": f"not done in {timeout:g} s"}
    if done.returncode != 0:
        return {"error": done.stderr.strip().splitlines()[-1] if done.stderr.strip() else str(done.returncode)}
    return json.loads(done.stdout)


def print_rows(document, base: float, timeout: float, threads: int | None) -> None:
    rows = []
    for factor in (1, 4, 16):
        size = max(1, int(base)) * factor
        rows.append((factor, size, render(*document(size), timeout, threads)))
    first = rows[0][2]
    for factor, size, result in rows:
        if "error" in result:
            print(f"  {factor:>2}x  size {size:>9}  {result['error']}")
            continue
        growth = ""
        if factor > 1 and "error" not in first:
            growth = (f"  time x{result['seconds'] / max(first['seconds'], 1e-6):.1f}"
                      f"  memory x{result['peak_rss_mib'] / first['peak_rss_mib']:.1f}")
        print(f"  {factor:>2}x  size {size:>9}  {result['seconds']:8.3f} s  {result['peak_rss_mib']:8.1f} MiB{growth}")


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--only", help="run the documents whose name contains this text")
    parser.add_argument("--scale", type=float, default=1.0, help="multiply every base size")
    parser.add_argument("--timeout", type=float, default=300.0, help="seconds one render may take")
    parser.add_argument("--threads", type=lambda text: [int(count) for count in text.split(",")],
                        help="comma-separated worker counts to render each document at")
    args = parser.parse_args()
    for name, base, document in DOCUMENTS:
        if args.only and args.only not in name:
            continue
        for threads in args.threads or [None]:
            print(name if threads is None else f"{name}, {threads} thread{'s' if threads > 1 else ''}")
            print_rows(document, base * args.scale, args.timeout, threads)


if __name__ == "__main__":
    main()
