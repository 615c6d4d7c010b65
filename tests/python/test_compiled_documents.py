"""Compiled documents: compiled once, written as they are, as copies, or once per record with the
record's values in their {{slot}} texts. Every PDF goes through qpdf --check; the invoices are
read back with pdftotext, page by page."""

import hashlib
import json
from concurrent.futures import ThreadPoolExecutor
import os
import random
import subprocess
import sys

import pikepdf
import pytest

from quillmark import PdfEngine, _dispatch

DEJAVU = "/usr/share/fonts/truetype/dejavu"

INVOICE = """
<h1>Invoice {{invoice_no}}</h1>
<p>Customer: {{customer}}</p>
<p>Street: {{street}}</p>
<table><tr><td>Total due</td><td>{{total}}</td></tr></table>
<p>Thank you for your order.</p>
"""
SLOTS = ["customer", "invoice_no", "street", "total"]

STATS_KEYS = [
    "page_count", "command_count", "compile_ms", "binding_slot_count", "binding_slots",
    "binding_program_page_count", "binding_program_command_count", "reflow_program_ready",
    "reflow_binding_slot_count", "reflow_binding_slots", "reflow_program_node_count",
    "reflow_program_binding_text_node_count", "reflow_program_html_binding_node_count",
    "reflow_program_error", "reflow_compression_modes", "reflow_default_compression",
]


def invoice_records(count, seed=7):
    """Values unique to their record: none is part of another record's value."""
    rng = random.Random(seed)
    letters = "abcdefghijklmnopqrstuvwxyz"
    records = []
    for i in range(count):
        name = "".join(rng.choice(letters) for _ in range(rng.randint(5, 12)))
        records.append({
            "invoice_no": f"INV{i:04d}Q",
            "customer": f"Cust{i:04d} {name.capitalize()}",
            "street": f"{rng.randint(1, 999)} Elm{i:04d} Road",
            "total": f"EUR {rng.randint(1, 9_999_999)}.{i:04d}",
        })
    return records


def columns(records):
    return {slot: [record[slot] for record in records] for slot in SLOTS}


def checked_pages(pdf_bytes, tmp_path, name="out.pdf"):
    """qpdf --check, then the text of every page with white space collapsed."""
    path = tmp_path / name
    path.write_bytes(pdf_bytes)
    subprocess.run(["qpdf", "--check", str(path)], check=True, capture_output=True)
    with pikepdf.open(path) as pdf:
        total = len(pdf.pages)
    texts = []
    for number in range(1, total + 1):
        out = subprocess.run(["pdftotext", "-f", str(number), "-l", str(number), "-layout", str(path), "-"],
                             check=True, capture_output=True, text=True).stdout
        texts.append(" ".join(out.split()))
    return texts


def assert_invoice_pages(texts, records):
    assert len(texts) == len(records)
    for text, record in zip(texts, records):
        assert "{{" not in text
        positions = [text.find(record[slot]) for slot in ("invoice_no", "customer", "street", "total")]
        assert -1 not in positions, (text, record)
        assert positions == sorted(positions), text
        for other in records:
            if other is not record:
                assert not any(other[slot] in text for slot in SLOTS), (text, other)


def test_stats_of_a_document_with_page_slots_and_of_a_plain_one():
    engine = PdfEngine()
    stats = engine.compile_pdf(INVOICE).stats()
    assert list(stats) == STATS_KEYS
    assert stats["page_count"] == 1
    assert stats["binding_slots"] == SLOTS
    assert stats["binding_slot_count"] == 4
    assert stats["binding_program_page_count"] == 1
    assert stats["binding_program_command_count"] > 0
    assert stats["command_count"] > 0
    assert isinstance(stats["compile_ms"], float) and stats["compile_ms"] > 0
    assert stats["reflow_program_ready"] is True
    assert stats["reflow_binding_slots"] == SLOTS
    assert stats["reflow_program_binding_text_node_count"] == 4
    assert stats["reflow_program_error"] is None
    assert stats["reflow_compression_modes"] == ["throughput", "compact"]
    assert stats["reflow_default_compression"] == "throughput"

    plain = engine.compile_pdf("<p>nothing bound</p>").stats()
    assert plain["binding_slot_count"] == 0 and plain["binding_slots"] == []
    assert plain["binding_program_page_count"] == 0
    assert plain["reflow_program_ready"] is False and plain["reflow_binding_slots"] == []
    assert plain["reflow_program_error"] is None


def test_reflow_reason_leaves_page_slots_usable(tmp_path):
    compiled = PdfEngine().compile_pdf("<title>{{x}}</title><p>Hello {{name}}</p>")
    stats = compiled.stats()
    assert stats["reflow_program_ready"] is False
    assert stats["reflow_program_error"] == 'compiled reflow bindings must be inside the document body: ["x"]'
    assert stats["binding_slots"] == ["name"]
    texts = checked_pages(compiled.render_pdf_bindings({"name": ["Ada", "Grace"]}), tmp_path)
    assert texts == ["Hello Ada", "Hello Grace"]


@pytest.mark.parametrize("font_dirs,css", [(None, ""), ([DEJAVU], "body { font-family: 'DejaVu Sans' }")],
                         ids=["standard-font", "embedded-font"])
def test_invoices_show_each_record_and_nothing_of_another(tmp_path, font_dirs, css):
    engine = PdfEngine(font_dirs=font_dirs) if font_dirs else PdfEngine()
    compiled = engine.compile_pdf(INVOICE, css)
    records = invoice_records(25)
    pdf = compiled.render_pdf_bindings(columns(records))
    assert_invoice_pages(checked_pages(pdf, tmp_path), records)
    # The compiled document is unchanged: the same call gives the same bytes.
    assert compiled.render_pdf_bindings(columns(records)) == pdf


def test_static_content_is_stored_once_for_every_record(tmp_path):
    compiled = PdfEngine().compile_pdf(INVOICE + "<p style='break-before: page'>Terms for {{customer}}</p>")
    records = invoice_records(3)
    path = tmp_path / "bound.pdf"
    path.write_bytes(compiled.render_pdf_bindings(columns(records)))
    with pikepdf.open(path) as pdf:
        assert len(pdf.pages) == 6
        contents = [page.obj.Contents for page in pdf.pages]
        assert all(isinstance(c, pikepdf.Array) and len(c) == 2 for c in contents)
        statics = [c[0].objgen for c in contents]
        own = [c[1].objgen for c in contents]
        assert statics == [statics[0], statics[1]] * 3 and statics[0] != statics[1]
        assert len(set(own)) == 6
    texts = checked_pages(path.read_bytes(), tmp_path)
    assert [t.startswith("Terms for") for t in texts] == [False, True] * 3
    assert [records[i]["customer"] in texts[2 * i + 1] for i in range(3)] == [True] * 3


@pytest.mark.parametrize("value,shown", [
    ("a(b)\\c", "a(b)\\c"),
    ("tab\there", "tabhere"),  # a control character: written escaped, drawn as nothing
    ("price 5 €", "price 5 €"),
    ("café – “quoted”", "café – “quoted”"),
    ("≤5", "<=5"),
    ("Ωmega", "?mega"),
])
def test_values_are_escaped_for_the_content_stream(tmp_path, value, shown):
    compiled = PdfEngine().compile_pdf("<p>Value: {{v}} end</p>")
    texts = checked_pages(compiled.render_pdf_bindings({"v": [value]}), tmp_path)
    assert texts == [" ".join(f"Value: {shown} end".split())]


@pytest.mark.parametrize("bindings,message", [
    ({"a": ["1", "2"], "b": ["1", "2", "3"]}, 'invalid configuration: binding column "b" has 3 rows; expected 2'),
    ({"a": ["1"], "c": ["1"]}, 'invalid configuration: missing binding column for slot "b"'),
    ({"a": ["1"], "b": ["1"], "extra": ["1"]},
     'invalid configuration: binding columns do not match compiled slots (missing=[], unknown=["extra"])'),
    ({"a": ["1"]}, 'invalid configuration: binding columns do not match compiled slots (missing=["b"], unknown=[])'),
    ({"a": [], "b": []}, "no documents provided to merge"),
])
def test_binding_columns_are_checked(bindings, message):
    compiled = PdfEngine().compile_pdf("<p>{{a}} {{b}}</p>")
    with pytest.raises(ValueError) as raised:
        compiled.render_pdf_bindings(bindings)
    assert str(raised.value) == message


def test_binding_argument_and_document_refusals():
    engine = PdfEngine()
    with pytest.raises(TypeError, match=r"^render_pdf_bindings\(\) argument 'bindings' must be dict, not list$"):
        engine.compile_pdf("<p>{{a}}</p>").render_pdf_bindings([("a", ["1"])])
    with pytest.raises(ValueError) as raised:
        engine.compile_pdf("<p>plain</p>").render_pdf_bindings({"a": ["1"]})
    assert str(raised.value) == "invalid configuration: compiled document has no page-local {{slot}} text bindings"
    # A slot drawn inside a transparency group cannot be bound in place; the other slot's plan
    # fails with it.
    grouped = engine.compile_pdf("<p>{{a}}</p><div style='opacity: 0.5'><p>{{b}}</p></div>")
    assert grouped.stats()["binding_slots"] == ["a"]
    assert grouped.stats()["binding_program_page_count"] == 0
    with pytest.raises(ValueError) as raised:
        grouped.render_pdf_bindings({"a": ["1"]})
    assert str(raised.value) == "invalid configuration: compiled binding slots inside form XObjects are not supported"
    tagged = PdfEngine(pdf_profile="pdfua1", document_title="T", document_lang="en", font_dirs=[DEJAVU])
    with pytest.raises(ValueError) as raised:
        tagged.compile_pdf("<p style=\"font-family: 'DejaVu Sans'\">{{a}}</p>").render_pdf_bindings({"a": ["1"]})
    assert str(raised.value) == "invalid configuration: compiled fixed-geometry bindings do not yet support tagged page structure"


def test_unknown_method_and_renders_from_several_threads_at_once(tmp_path):
    compiled = PdfEngine().compile_pdf("<p>Hi {{name}}</p><div data-qm-bind-html='more'></div>")
    with pytest.raises(ValueError) as raised:
        _dispatch(compiled._handle, "CompiledDocument.nope", ())
    assert str(raised.value) == "unknown CompiledDocument operation: CompiledDocument.nope"
    bindings = {"name": [f"n{i}" for i in range(40)], "more": [f"<b>m{i}</b>" for i in range(40)]}
    # A call starts from the layouts and pages the calls before it left; from the second call of
    # the same records on, that leaves nothing new.
    compiled.render_pdf_reflow_bindings(bindings)
    expected = compiled.render_pdf_reflow_bindings(bindings)
    with ThreadPoolExecutor(4) as pool:
        results = list(pool.map(lambda _: compiled.render_pdf_reflow_bindings(bindings), range(4)))
    assert results == [expected] * 4


def test_render_pdf_and_its_hash(tmp_path):
    compiled = PdfEngine().compile_pdf("<p>Once</p>")
    assert checked_pages(compiled.render_pdf(), tmp_path) == ["Once"]
    hash_path = tmp_path / "h.sha256"
    pdf = compiled.render_pdf(str(hash_path))
    assert hash_path.read_text() == hashlib.sha256(pdf).hexdigest()
    with pytest.raises(TypeError):
        compiled.render_pdf(5)


def test_copies(tmp_path):
    compiled = PdfEngine().compile_pdf("<p>one</p><p style='break-before: page'>two</p>")
    assert compiled.render_pdf_batch(1) == compiled.render_pdf()
    assert checked_pages(compiled.render_pdf_batch(3), tmp_path) == ["one", "two"] * 3
    with pytest.raises(ValueError, match="^no documents provided to merge$"):
        compiled.render_pdf_batch(0)
    with pytest.raises(ValueError, match=r"^render_pdf_batch\(\) argument 'count' must be an int from 0 to 4294967295$"):
        compiled.render_pdf_batch(2**32)

    tagged = PdfEngine(pdf_profile="pdfua1", document_title="T", document_lang="en", font_dirs=[DEJAVU])
    copies = tagged.compile_pdf("<p style=\"font-family: 'DejaVu Sans'\">tagged</p>").render_pdf_batch(2)
    assert checked_pages(copies, tmp_path) == ["tagged", "tagged"]


@pytest.mark.parametrize(
    "call",
    [
        lambda c, out: c.render_pdf_to_file(out, out),
        lambda c, out: c.render_pdf_bindings_to_file({"name": ["Ada"]}, out, out),
        lambda c, out: c.render_pdf_reflow_bindings_to_file({"name": ["Ada"]}, out, out),
    ],
    ids=["copies", "bindings", "reflow"],
)
def test_a_hash_path_naming_the_output_is_refused_before_the_file_is_touched(tmp_path, call):
    compiled = PdfEngine().compile_pdf("<p>Hi {{name}}</p>")
    out = tmp_path / "out.pdf"
    out.write_bytes(b"the old file")
    with pytest.raises(ValueError, match="^hash_path and output_path name the same file"):
        call(compiled, str(out))
    assert out.read_bytes() == b"the old file"
    assert os.listdir(tmp_path) == ["out.pdf"]


def test_files_replace_the_path_only_when_whole(tmp_path):
    compiled = PdfEngine().compile_pdf("<p>Hi {{name}}</p>")
    out = tmp_path / "out.pdf"
    out.write_bytes(b"X" * 100_000)
    written = compiled.render_pdf_to_file(str(out))
    assert written == out.stat().st_size
    assert checked_pages(out.read_bytes(), tmp_path, "copy.pdf") == ["Hi {{name}}"]

    out.write_bytes(b"X")
    with pytest.raises(ValueError, match="missing binding column"):
        compiled.render_pdf_bindings_to_file({"other": ["1"]}, str(out))
    assert out.read_bytes() == b"X"
    assert sorted(os.listdir(tmp_path)) == ["copy.pdf", "out.pdf"]

    hash_path = tmp_path / "out.sha256"
    written = compiled.render_pdf_bindings_to_file({"name": ["Ada", "Lin"]}, str(out), str(hash_path))
    data = out.read_bytes()
    assert written == len(data)
    assert hash_path.read_text() == hashlib.sha256(data).hexdigest()
    assert checked_pages(data, tmp_path, "copy.pdf") == ["Hi Ada", "Hi Lin"]


# --- reflow bindings: every record laid out anew ------------------------------------------------

REFLOW_INVOICE = """
<h1>Invoice {{invoice_no}}</h1>
<p>Customer: {{customer}}</p>
<table style="table-layout: fixed; width: 100%">
  <thead><tr><th>Article</th><th>Amount</th></tr></thead>
  <tbody data-qm-bind-html="lines"></tbody>
</table>
<p>Total: {{total}}</p>
"""
REFLOW_SLOTS = ["customer", "invoice_no", "lines", "total"]


def reflow_records(count, seed=11):
    rng = random.Random(seed)
    records = []
    for i in range(count):
        lines = [(f"Article{i:03d}x{n}", f"{rng.randint(1, 9_999_999)}.{n}{i:03d}") for n in range(rng.choice([3, 5, 8]))]
        records.append({
            "invoice_no": f"INV{i:04d}R",
            "customer": f"Client{i:04d}",
            "lines": "".join(f"<tr><td>{a}</td><td>{b}</td></tr>" for a, b in lines),
            "line_texts": [text for pair in lines for text in pair],
            "total": f"Sum{i:04d}",
        })
    return records


def reflow_columns(records):
    return {slot: [record[slot] for record in records] for slot in REFLOW_SLOTS}


def test_reflow_stats_name_text_and_html_slots():
    stats = PdfEngine().compile_pdf(REFLOW_INVOICE).stats()
    assert stats["reflow_program_ready"] is True
    assert stats["reflow_binding_slots"] == REFLOW_SLOTS
    assert stats["reflow_program_binding_text_node_count"] == 3
    assert stats["reflow_program_html_binding_node_count"] == 1
    assert stats["reflow_program_node_count"] > 10


def test_reflow_invoices_show_each_record_in_order(tmp_path):
    compiled = PdfEngine().compile_pdf(REFLOW_INVOICE)
    records = reflow_records(12)
    texts = checked_pages(compiled.render_pdf_reflow_bindings(reflow_columns(records)), tmp_path)
    assert len(texts) == len(records)
    for text, record in zip(texts, records):
        expected = [record["invoice_no"], record["customer"], *record["line_texts"], record["total"]]
        positions = [text.find(value) for value in expected]
        assert -1 not in positions, (text, expected)
        assert positions == sorted(positions), text
        stale = [v for other in records if other is not record
                 for v in (other["invoice_no"], other["customer"], other["total"], *other["line_texts"])]
        assert not any(value in text for value in stale), text


def test_reflowed_records_keep_their_own_page_count(tmp_path):
    compiled = PdfEngine().compile_pdf("<p>{{title}}</p><div data-qm-bind-html='body'></div>")
    long_body = "".join(f"<p>long{n}</p>" for n in range(120))
    pdf = compiled.render_pdf_reflow_bindings({"title": ["short", "long", "tail"],
                                               "body": ["<p>one</p>", long_body, "<p>end</p>"]})
    texts = checked_pages(pdf, tmp_path)
    assert len(texts) > 3
    assert texts[0] == "short one" and texts[-1] == "tail end"
    assert texts[1].startswith("long long0") and "long119" in texts[-2]


@pytest.mark.parametrize("compression", ["throughput", " Compact ", "COMPACT"])
def test_compression_words(tmp_path, compression):
    compiled = PdfEngine().compile_pdf("<p>Hi {{name}}</p>")
    pdf = compiled.render_pdf_reflow_bindings({"name": ["Ada"]}, None, compression)
    assert checked_pages(pdf, tmp_path) == ["Hi Ada"]


def test_reflow_refusals():
    compiled = PdfEngine().compile_pdf("<p>Hi {{name}}</p>")
    with pytest.raises(ValueError) as raised:
        compiled.render_pdf_reflow_bindings({"name": ["Ada"]}, None, "fast")
    assert str(raised.value) == ("compression must be CompiledFlowCompression.Throughput ('throughput') or "
                                 "CompiledFlowCompression.Compact ('compact')")
    # The stored reason comes before any look at the columns.
    failed = PdfEngine().compile_pdf("<body><!-- {{a}} --><p>{{b}}</p>")
    with pytest.raises(ValueError) as raised:
        failed.render_pdf_reflow_bindings({"unrelated": []})
    assert str(raised.value) == ('invalid configuration: compiled reflow bindings do not execute inside HTML '
                                 'comments: ["a"]')
    with pytest.raises(ValueError) as raised:
        PdfEngine().compile_pdf("<p>plain</p>").render_pdf_reflow_bindings({})
    assert str(raised.value) == "invalid configuration: compiled document has no reflow-capable {{slot}} text bindings"
    with pytest.raises(ValueError, match="^no documents provided to merge$"):
        compiled.render_pdf_reflow_bindings({"name": []})


def test_reflow_file_replaces_the_path_only_when_whole(tmp_path):
    compiled = PdfEngine().compile_pdf("<p>Hi {{name}}</p><div data-qm-bind-html='extra'></div>")
    out = tmp_path / "out.pdf"
    out.write_bytes(b"X")
    forged = "<b data-quillmark-compiler-binding-root='0'>x</b>"
    with pytest.raises(ValueError, match="reserved data-quillmark-compiler-binding-root"):
        compiled.render_pdf_reflow_bindings_to_file({"name": ["a", "b"], "extra": ["", forged]}, str(out))
    assert out.read_bytes() == b"X" and os.listdir(tmp_path) == ["out.pdf"]
    hash_path = tmp_path / "out.sha256"
    written = compiled.render_pdf_reflow_bindings_to_file(
        {"name": ["Ada", "Lin"], "extra": ["<i>one</i>", ""]}, str(out), str(hash_path), "compact")
    data = out.read_bytes()
    assert written == len(data) and hash_path.read_text() == hashlib.sha256(data).hexdigest()
    assert checked_pages(data, tmp_path, "copy.pdf") == ["Hi Ada one", "Hi Lin"]


DETERMINISM_SCRIPT = """
import hashlib, json, random, sys
sys.path.insert(0, {here!r})
from test_compiled_documents import REFLOW_INVOICE, reflow_columns, reflow_records
from quillmark import PdfEngine, _dispatch
compiled = PdfEngine().compile_pdf(REFLOW_INVOICE)
pdf = compiled.render_pdf_reflow_bindings(reflow_columns(reflow_records(60)))
print(hashlib.sha256(pdf).hexdigest())
"""


def digests_for_one_and_eight_workers(script):
    """What the script prints (a SHA-256) in a subprocess with 1 and with 8 workers."""
    script = script.format(here=os.path.dirname(os.path.abspath(__file__)))
    digests = set()
    for threads in ("1", "8"):
        env = dict(os.environ, QUILLMARK_THREADS=threads)
        out = subprocess.run([sys.executable, "-c", script], env=env, check=True, capture_output=True, text=True)
        digests.add(out.stdout.strip())
    return digests


def test_reflow_bytes_do_not_depend_on_the_worker_count():
    assert len(digests_for_one_and_eight_workers(DETERMINISM_SCRIPT)) == 1


def perf_lines(path, prefix):
    lines = [json.loads(line) for line in path.read_text().splitlines() if line.startswith("{")]
    return [line for line in lines if line["name"].startswith(prefix)]


def test_perf_log_of_compilation_and_reflow(tmp_path):
    perf = tmp_path / "perf.log"
    engine = PdfEngine(perf_log=True, perf_log_path=str(perf))
    compiled = engine.compile_pdf("<p>{{a}}</p><p style='break-before: page'>{{b}}</p>")
    commands = compiled.stats()["command_count"]
    out = tmp_path / "out.pdf"
    written = compiled.render_pdf_reflow_bindings_to_file({"a": ["x"], "b": ["y"]}, str(out), None, "compact")
    del engine, compiled  # the log is written out when its last holder goes

    lines = perf_lines(perf, "compile.document")
    assert [(line["type"], line["doc_id"]) for line in lines] == [("perf.span", 0), ("perf.counts", 0)]
    assert lines[1]["counts"] == {"pages": 2, "commands": commands, "reflow_slots": 2}
    lines = perf_lines(perf, "compile.reflow.batch")
    assert [(line["type"], line["doc_id"]) for line in lines] == [("perf.span", None), ("perf.counts", None)]
    assert list(lines[1]["counts"]) == ["records", "pages", "workers", "buffer_cap", "bytes", "compression_compact"]
    assert lines[1]["counts"] == {"records": 1, "pages": 2, "workers": 1, "buffer_cap": 4, "bytes": written,
                                  "compression_compact": 1}


def test_deep_fragments_reflow_without_harm(tmp_path):
    # Slots deep in the page take fragments nested deeper than the parser keeps.
    html = "<body>" + "<div>" * 40 + "<p>{{n}}</p><section data-qm-bind-html='deep'></section>"
    compiled = PdfEngine().compile_pdf(html)
    deep = "<span>" * 700 + "bottom" + "</span>" * 700
    pdf = compiled.render_pdf_reflow_bindings({"n": [f"rec{i}" for i in range(6)], "deep": [deep] * 6})
    assert checked_pages(pdf, tmp_path) == [f"rec{i} bottom" for i in range(6)]


def test_each_record_is_a_document_part_under_pdfvt1(tmp_path):
    engine = PdfEngine(pdf_profile="pdfvt1", output_intent_icc="/usr/share/color/icc/ghostscript/srgb.icc",
                       output_intent_components=3, output_intent_identifier="sRGB", font_dirs=[DEJAVU],
                       document_title="Records", document_lang="en", document_timestamp="2026-01-01T00:00:00Z")
    compiled = engine.compile_pdf("<p>Hi {{n}}</p><p style='break-before: page'>two</p>",
                                  "body { font-family: 'DejaVu Sans' }")
    outputs = {
        "copies": (compiled.render_pdf_batch(3), ["Hi {{n}}", "two"] * 3),
        "bindings": (compiled.render_pdf_bindings({"n": ["a", "b"]}), ["Hi a", "two", "Hi b", "two"]),
        "reflow": (compiled.render_pdf_reflow_bindings({"n": ["a", "b"]}), ["Hi a", "two", "Hi b", "two"]),
    }
    for name, (pdf, expected) in outputs.items():
        assert checked_pages(pdf, tmp_path, f"{name}.pdf") == expected, name
        with pikepdf.open(tmp_path / f"{name}.pdf") as opened:
            parts = [page.obj.DPart.objgen for page in opened.pages]
        # Every record's pages hang on one document part of their own.
        assert parts[0::2] == parts[1::2] and len(set(parts)) == len(expected) // 2, name


def test_copies_report_one_stream_per_page_and_every_copy_its_fonts(tmp_path):
    jit = tmp_path / "jit.log"
    engine = PdfEngine(jit_log=True, jit_log_path=str(jit))
    compiled = engine.compile_pdf("<p>one</p><p style='break-before: page'>two</p>")
    compiled.render_pdf_batch(3)
    del engine, compiled  # the log is written out when its last holder goes
    lines = [json.loads(line) for line in jit.read_text().splitlines() if line.startswith("{")]
    link = [line for line in lines if line.get("type") == "jit.link"][-1]
    assert (link["pages"], link["page_content_streams"], link["page_content_reused_references"]) == (6, 2, 4)
    fonts = [line for line in lines if line.get("type") == "jit.fonts"][-1]
    assert [doc["doc_id"] for doc in fonts["docs"]] == [0, 1, 2]
    assert len({json.dumps(doc["fonts"]) for doc in fonts["docs"]}) == 1
