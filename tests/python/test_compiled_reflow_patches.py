"""Reflow records drawn from an earlier record's layout with their texts replaced: what each page
shows must be what a render of that record's own HTML shows. Every PDF goes through qpdf --check
and is read back with pdftotext, page by page."""

import random
import re
import subprocess

from quillmark import PdfEngine
from test_compiled_documents import checked_pages, digests_for_one_and_eight_workers, perf_lines

DEJAVU = "/usr/share/fonts/truetype/dejavu"
CSS = """
body { font-family: 'DejaVu Sans'; font-size: 10pt }
.std { font-family: Helvetica }
table { width: 100%; table-layout: fixed; border-collapse: collapse }
td { border-bottom: 0.5pt solid #999; padding: 2pt } td.n { text-align: right }
.totals { text-align: right } .center { text-align: center }
"""
TEMPLATE = """
<h1>Invoice {{invoice_no}}</h1><p class='std'>{{date}}</p>
<p>{{customer}}<br>{{street}}</p>
<p class='center'>{{note}}</p>
<table><tbody data-qm-bind-html="lines"></tbody></table>
<p class='totals'>Total {{total}}</p><footer>Page 1</footer>
"""
SLOTS = ["customer", "date", "invoice_no", "lines", "note", "street", "total"]


def records(count, seed=5):
    rng = random.Random(seed)
    out = []
    for i in range(count):
        rows = rng.choice([2, 4])
        lines = "".join(f"<tr><td>Article {n}</td><td class='n'>{n}</td><td class='n'>{rng.randint(1, 9_999_999)}</td></tr>"
                        for n in range(1, rows + 1))
        out.append({
            "invoice_no": str(100000 + i),
            "date": f"2026-12-{1 + i % 28:02d}",
            "customer": "".join(rng.choice("abcdefghij") for _ in range(rng.randint(5, 30))).capitalize(),
            "street": f"{rng.randint(1, 300)} Harbour Street",
            "note": rng.choice(["Paid", "Due in 30 days", "Thank you"]),
            "lines": lines,
            "total": str(rng.randint(1, 99_999_999)),
        })
    return out


def own_html(record):
    html = TEMPLATE
    for slot in SLOTS:
        if slot != "lines":
            html = html.replace("{{" + slot + "}}", record[slot])
    return html.replace('data-qm-bind-html="lines">', ">" + record["lines"])


def test_patched_records_show_what_their_own_render_shows(tmp_path):
    perf = tmp_path / "perf.log"
    engine = PdfEngine(font_dirs=[DEJAVU], perf_log=True, perf_log_path=str(perf))
    compiled = engine.compile_pdf(TEMPLATE, CSS)
    batch = records(40)
    pdf = compiled.render_pdf_reflow_bindings({slot: [r[slot] for r in batch] for slot in SLOTS})
    texts = checked_pages(pdf, tmp_path)
    assert len(texts) == len(batch)
    for number, (text, record) in enumerate(zip(texts, batch)):
        alone = checked_pages(PdfEngine(font_dirs=[DEJAVU]).render_pdf(own_html(record), CSS), tmp_path, "own.pdf")
        assert alone == [text], number
    del engine, compiled  # the log is written out when its last holder goes
    counts = [line["counts"] for line in perf_lines(perf, "compile.flow") if line["type"] == "perf.counts"]
    hits = sum(c.get("cache_hit", 0) for c in counts)
    misses = sum(c.get("cache_miss", 0) for c in counts)
    assert hits + misses == len(batch)
    # Two line structures and three notes: most records reuse an earlier layout.
    assert hits >= len(batch) // 2, (hits, misses)


def test_texts_the_template_also_draws_are_never_rewritten(tmp_path):
    compiled = PdfEngine().compile_pdf("<p>{{qty}}</p><p>Invoice {{no}}</p><p>1</p><p>{{copy}}</p><p>{{copy2}}</p>")
    pdf = compiled.render_pdf_reflow_bindings({"qty": ["1", "2", "3"], "no": ["7", "8", "9"],
                                               "copy": ["same", "other", "same"], "copy2": ["same", "other", "x"]})
    assert checked_pages(pdf, tmp_path) == ["1 Invoice 7 1 same same", "2 Invoice 8 1 other other",
                                            "3 Invoice 9 1 same x"]


def test_values_a_patch_cannot_draw_are_rendered_for_themselves(tmp_path):
    compiled = PdfEngine().compile_pdf("<p class='a'>City: {{city}}</p>", "p { font-family: Helvetica }")
    cities = ["Berlin", "\u0141\u00f3d\u017a", "Rome", "\u05e9\u05dc\u05d5\u05dd", "Madrid  Centre", "Oslo"]
    texts = checked_pages(compiled.render_pdf_reflow_bindings({"city": cities}), tmp_path)
    alone = [checked_pages(PdfEngine().render_pdf(f"<p>City: {city}</p>", "p { font-family: Helvetica }"),
                           tmp_path, "own.pdf")[0] for city in cities]
    assert texts == alone


def test_patched_and_rendered_records_keep_their_order(tmp_path):
    # A fragment that draws its text twice cannot be patched: those records are rendered in full
    # between records drawn from a program.
    compiled = PdfEngine().compile_pdf("<p>No {{n}}</p><div data-qm-bind-html='body'></div>")
    bodies = ["<p>alpha</p>", "<p>twin</p><p>twin</p>", "<p>gamma</p>", "<p>pair</p><p>pair</p>", "<p>omega</p>"]
    pdf = compiled.render_pdf_reflow_bindings({"n": ["10", "20", "30", "40", "50"], "body": bodies})
    assert checked_pages(pdf, tmp_path) == ["No 10 alpha", "No 20 twin twin", "No 30 gamma", "No 40 pair pair",
                                            "No 50 omega"]


DETERMINISM_SCRIPT = """
import hashlib, sys
sys.path.insert(0, {here!r})
from test_compiled_reflow_patches import CSS, DEJAVU, SLOTS, TEMPLATE, records
from quillmark import PdfEngine
compiled = PdfEngine(font_dirs=[DEJAVU]).compile_pdf(TEMPLATE, CSS)
batch = records(120, seed=9)
pdf = compiled.render_pdf_reflow_bindings({{slot: [r[slot] for r in batch] for slot in SLOTS}})
print(hashlib.sha256(pdf).hexdigest())
"""


def test_patched_batches_do_not_depend_on_the_worker_count():
    assert len(digests_for_one_and_eight_workers(DETERMINISM_SCRIPT)) == 1


NUMBERS_TEMPLATE = "<p>Invoice {{no}}</p><p class='totals'>Total {{total}} due</p><p><b>Paid {{paid}}</b></p>"
# Numbers in every character a value of digits is written with, and a few the faces' digit
# tables do not hold, which are shaped instead.
NUMBERS = [
    ("100001", "1,234.50", "$ 11.17"), ("100002", "-7", "50%"), ("100003", "10:30", "1/2"),
    ("100004", "+1,111", "0.00"), ("100005", "12a", "77"), ("100006", "\u20ac5", "4"),
    ("100007", "1\u00a0000", "1"), ("100008", "", "711.7"), ("100009", "(5)", "2"),
]


def word_boxes(pdf_bytes, tmp_path, name):
    """Every word of every page with its box, as poppler places it."""
    path = tmp_path / name
    path.write_bytes(pdf_bytes)
    html = subprocess.run(["pdftotext", "-bbox", str(path), "-"], check=True, capture_output=True, text=True).stdout
    pages = html.split("<page ")[1:]
    return [re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', page)
            for page in pages]


def test_numbers_are_drawn_where_their_own_render_draws_them(tmp_path):
    engine = PdfEngine(font_dirs=[DEJAVU])
    compiled = engine.compile_pdf(NUMBERS_TEMPLATE, CSS)
    pdf = compiled.render_pdf_reflow_bindings({"no": [r[0] for r in NUMBERS], "total": [r[1] for r in NUMBERS],
                                               "paid": [r[2] for r in NUMBERS]})
    texts = checked_pages(pdf, tmp_path)
    pages = word_boxes(pdf, tmp_path, "batch.pdf")
    assert len(texts) == len(pages) == len(NUMBERS)
    for number, (no, total, paid) in enumerate(NUMBERS):
        html = NUMBERS_TEMPLATE.replace("{{no}}", no).replace("{{total}}", total).replace("{{paid}}", paid)
        alone = engine.render_pdf(html, CSS)
        assert checked_pages(alone, tmp_path, "own.pdf") == [texts[number]], number
        # A wrong advance or kerning moves every word after it on the line.
        assert word_boxes(alone, tmp_path, "own.pdf") == [pages[number]], number


NUMBERS_DETERMINISM_SCRIPT = """
import hashlib, sys
sys.path.insert(0, {here!r})
from test_compiled_reflow_patches import CSS, DEJAVU, NUMBERS, NUMBERS_TEMPLATE
from quillmark import PdfEngine
compiled = PdfEngine(font_dirs=[DEJAVU]).compile_pdf(NUMBERS_TEMPLATE, CSS)
rows = NUMBERS * 20
pdf = compiled.render_pdf_reflow_bindings({{"no": [str(200000 + i) for i in range(len(rows))],
                                            "total": [r[1] for r in rows], "paid": [r[2] for r in rows]}})
print(hashlib.sha256(pdf).hexdigest())
"""


def test_numbered_batches_do_not_depend_on_the_worker_count():
    assert len(digests_for_one_and_eight_workers(NUMBERS_DETERMINISM_SCRIPT)) == 1
