"""Reflow calls of one compiled document build on the calls before them: records are drawn from
the layouts that earlier successful calls compiled, and a call with as many records as the last
one starts from its page programs, so the workers encode the pages. What the pages show must not
change, and the bytes still depend only on the history of calls, never on the worker count."""

import hashlib

import pytest

from quillmark import PdfEngine
from test_compiled_documents import checked_pages, digests_for_one_and_eight_workers, perf_lines
from test_compiled_reflow_patches import CSS, DEJAVU, SLOTS, TEMPLATE, records


def columns(batch):
    return {slot: [record[slot] for record in batch] for slot in SLOTS}


def assert_invoice_pages(texts, batch):
    """One page per record showing its values in order, and no other record's number or customer."""
    assert len(texts) == len(batch)
    for text, record in zip(texts, batch):
        positions = [text.find(record[slot]) for slot in ("invoice_no", "customer", "street", "total")]
        assert -1 not in positions and positions == sorted(positions), (text, record)
        for other in batch:
            if other is not record:
                assert other["invoice_no"] not in text and f" {other['customer']} " not in text, (text, other)


def per_call(counts, sizes):
    """The perf counts of the flow lookups, split by call (calls never overlap)."""
    out, start = [], 0
    for size in sizes:
        chunk = counts[start:start + size]
        out.append((sum(c.get("cache_hit", 0) for c in chunk), sum(c.get("cache_miss", 0) for c in chunk)))
        start += size
    return out


def test_later_calls_reuse_the_layouts_and_page_programs_of_earlier_ones(tmp_path):
    perf = tmp_path / "perf.log"
    engine = PdfEngine(font_dirs=[DEJAVU], perf_log=True, perf_log_path=str(perf))
    compiled = engine.compile_pdf(TEMPLATE, CSS)
    batch = records(30)
    first = checked_pages(compiled.render_pdf_reflow_bindings(columns(batch)), tmp_path)
    second = checked_pages(compiled.render_pdf_reflow_bindings(columns(batch)), tmp_path)
    # Fewer records: the layouts are reused, the page programs are not.
    other = records(20, seed=11)
    third = checked_pages(compiled.render_pdf_reflow_bindings(columns(other)), tmp_path)
    del engine, compiled  # the log is written out when its last holder goes

    assert second == first
    assert_invoice_pages(first, batch)
    assert_invoice_pages(third, other)
    counts = [line["counts"] for line in perf_lines(perf, "compile.flow") if line["type"] == "perf.counts"]
    (hits1, misses1), (hits2, misses2), (hits3, misses3) = per_call(counts, [30, 30, 20])
    assert hits1 + misses1 == 30 and hits2 + misses2 == 30 and hits3 + misses3 == 20
    assert misses2 < misses1, (misses1, misses2)
    links = [line["counts"] for line in perf_lines(perf, "pdf.link") if line["type"] == "perf.counts"]
    assert len(links) == 3
    # Every record the second call draws from a program comes with its page encoded.
    assert links[1]["compiled_flow_worker_encoded_pages"] == hits2


def test_each_slot_glyph_reaches_the_font_of_a_worker_encoded_page(tmp_path):
    # Letters that only the second call's values use must be embedded and mapped to their text.
    compiled = PdfEngine(font_dirs=[DEJAVU]).compile_pdf(TEMPLATE, CSS)
    batch = records(12)
    compiled.render_pdf_reflow_bindings(columns(batch))
    renamed = [dict(record, customer=record["customer"].translate(str.maketrans("abcdefghij", "kqvwxyzpou")))
               for record in batch]
    texts = checked_pages(compiled.render_pdf_reflow_bindings(columns(renamed)), tmp_path)
    assert_invoice_pages(texts, renamed)


def test_a_failed_call_leaves_nothing_for_the_next(tmp_path):
    def history(fail):
        compiled = PdfEngine(font_dirs=[DEJAVU]).compile_pdf(TEMPLATE, CSS)
        compiled.render_pdf_reflow_bindings(columns(records(16)))
        if fail:
            broken = records(16, seed=3)
            broken[9]["lines"] = "<tr data-quillmark-compiler-binding-root='0'><td>x</td></tr>"
            with pytest.raises(ValueError, match="reserved data-quillmark-compiler-binding-root"):
                compiled.render_pdf_reflow_bindings(columns(broken))
        return compiled.render_pdf_reflow_bindings(columns(records(16, seed=4)))

    assert hashlib.sha256(history(fail=True)).digest() == hashlib.sha256(history(fail=False)).digest()
    assert_invoice_pages(checked_pages(history(fail=True), tmp_path), records(16, seed=4))


HISTORY_SCRIPT = """
import hashlib, sys
sys.path.insert(0, {here!r})
from test_compiled_reflow_patches import CSS, DEJAVU, SLOTS, TEMPLATE, records
from quillmark import PdfEngine
compiled = PdfEngine(font_dirs=[DEJAVU]).compile_pdf(TEMPLATE, CSS)
digest = hashlib.sha256()
for count, seed in ((60, 1), (60, 2), (40, 3)):
    batch = records(count, seed=seed)
    digest.update(compiled.render_pdf_reflow_bindings({{slot: [r[slot] for r in batch] for slot in SLOTS}}))
print(digest.hexdigest())
"""


def test_a_history_of_calls_gives_the_same_bytes_for_any_worker_count():
    assert len(digests_for_one_and_eight_workers(HISTORY_SCRIPT)) == 1
