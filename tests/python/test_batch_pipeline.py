"""The parallel pipeline seen from outside: its performance log and timing line, its bounded
reorder buffer, and the spill files of the replay mode. Each case runs in a fresh process,
since the worker count and the spill settings are read from the environment."""

import io
import json
import os
import re
import subprocess
import sys

import pikepdf

from test_split_element_structure import WORDS as SPLIT_WORDS, outline
from test_tagged_groups import structure

SCRIPT = """
import json, sys
from quillmark import PdfEngine
options = json.loads(sys.argv[1])
htmls = json.loads(sys.argv[2])
out = sys.argv[3]
engine = PdfEngine(**options)
try:
    written = engine.render_pdf_batch_to_file_parallel(htmls, "", out)
    print(json.dumps({"written": written}))
except ValueError as error:
    print(json.dumps({"error": str(error)}))
"""


def run_pipeline(tmp_path, htmls, threads, options=None, env=None, name="out.pdf"):
    out = tmp_path / name
    full_env = dict(os.environ, QUILLMARK_THREADS=str(threads))
    for key in ("QUILLMARK_TIMING", "QUILLMARK_JIT_SPILL", "QUILLMARK_JIT_SPILL_DIR"):
        full_env.pop(key, None)
    full_env.update(env or {})
    run = subprocess.run([sys.executable, "-c", SCRIPT, json.dumps(options or {}), json.dumps(htmls), str(out)],
                         env=full_env, check=True, capture_output=True, text=True, cwd=tmp_path)
    return json.loads(run.stdout), run.stderr, out


def log_lines(path):
    return [json.loads(line) for line in path.read_text().splitlines() if line.startswith("{")]


def test_perf_log_spans_counts_and_a_bounded_reorder_buffer(tmp_path):
    # A worker count far beyond the machine is capped at 256 threads, and the buffer with it.
    for threads, count, capacity in ((1, 3, 4), (8, 200, 32), (100000, 300, 256)):
        perf = tmp_path / f"perf{threads}.log"
        htmls = [f"<p>doc {i}</p>" + "<p>x</p>" * (i % 17) for i in range(count)]
        result, _, out = run_pipeline(tmp_path, htmls, threads, {"perf_log": True, "perf_log_path": str(perf)},
                                      name=f"out{threads}.pdf")
        lines = [line for line in log_lines(perf) if line["name"].startswith("batch")]
        assert [(line["type"], line["name"], line["doc_id"]) for line in lines] == [
            ("perf.span", "batch.recv_wait", None),
            ("perf.span", "batch.send_wait", None),
            ("perf.span", "batch.write_time", None),
            ("perf.span", "batch.total", None),
            ("perf.counts", "batch", None),
        ]
        counts = lines[-1]["counts"]
        assert list(counts) == ["bytes", "docs", "buffer_cap", "send_count", "send_blocked", "pending_max"]
        assert counts["bytes"] == result["written"] == out.stat().st_size
        assert (counts["docs"], counts["buffer_cap"], counts["send_count"]) == (count, capacity, count)
        assert 1 <= counts["pending_max"] <= capacity - 1
        if threads == 1:
            assert counts["pending_max"] == 1
    assert (tmp_path / "out1.pdf").read_bytes() != b""


def test_timing_line_only_for_exactly_one(tmp_path):
    htmls = ["<p>a</p>", "<p>b</p>"]
    unit = r"\d+\.\d\d(s|ms|\u00b5s|ns)"
    _, stderr, _ = run_pipeline(tmp_path, htmls, 2, env={"QUILLMARK_TIMING": "1"})
    assert re.fullmatch(rf"\[quillmark\] parallel pipeline: recv_wait={unit} write_time={unit}\n", stderr)
    for value in ("true", "0", " 1"):
        _, stderr, _ = run_pipeline(tmp_path, htmls, 2, env={"QUILLMARK_TIMING": value})
        assert "parallel pipeline" not in stderr


def slow_first_batch(long_pages=200):
    """A long first document keeps the writer waiting while the short ones pile up behind it."""
    first = "".join(f"<p style='break-after: page'>long {i}</p>" for i in range(long_pages))
    return [first] + [f"<p>short {i}</p>" for i in range(50)]


def test_replay_spills_behind_a_slow_document_and_leaves_nothing(tmp_path):
    htmls = slow_first_batch()
    jit = tmp_path / "jit.log"
    replay = {"jit_mode": "replay", "jit_log": True, "jit_log_path": str(jit)}
    parent = tmp_path / "spill" / "parent"
    spilled, _, spilled_out = run_pipeline(tmp_path, htmls, 2, replay,
                                           env={"QUILLMARK_JIT_SPILL_DIR": str(parent)}, name="spilled.pdf")
    lines = log_lines(jit)
    spill_lines = [line for line in lines if line["type"] == "jit.spill"]
    assert len(spill_lines) == 1 and spill_lines[0]["files"] > 0 and spill_lines[0]["bytes"] > 0
    assert list(parent.iterdir()) == []
    assert (parent.stat().st_mode & 0o777) == 0o700

    in_memory, _, memory_out = run_pipeline(tmp_path, htmls, 2, {"jit_mode": "replay"}, name="memory.pdf")
    assert spilled_out.read_bytes() == memory_out.read_bytes()
    with pikepdf.open(spilled_out) as pdf:
        assert len(pdf.pages) == 250
    subprocess.run(["qpdf", "--check", str(spilled_out)], check=True, capture_output=True)


def tagged_replay_spilled(tmp_path, htmls) -> bytes:
    """The tagged file of a replay that spilled, once found equal to the one written from memory."""
    tagged = {"jit_mode": "replay", "pdf_profile": "tagged", "jit_log": True, "jit_log_path": str(tmp_path / "jit.log")}
    _, _, spilled_out = run_pipeline(tmp_path, htmls, 2, tagged,
                                     env={"QUILLMARK_JIT_SPILL_DIR": str(tmp_path / "spill")}, name="spilled.pdf")
    assert [line["files"] > 0 for line in log_lines(tmp_path / "jit.log") if line["type"] == "jit.spill"] == [True]
    _, _, memory_out = run_pipeline(tmp_path, htmls, 2, tagged, name="memory.pdf")
    assert spilled_out.read_bytes() == memory_out.read_bytes()
    return spilled_out.read_bytes()


def test_spilled_documents_keep_their_structure_order(tmp_path):
    # The later documents paint their first heading after the second, inside a list item.
    htmls = slow_first_batch()
    htmls[1:] = [f"<ul><li><h1 style='position:relative; z-index:1'>A {i}</h1><h2>B</h2></li></ul>"
                 for i in range(len(htmls) - 1)]
    roles = [role for _, role in structure(tagged_replay_spilled(tmp_path, htmls)) if role in ("LI", "LBody", "H1", "H2")]
    assert roles[-4:] == ["LI", "LBody", "H1", "H2"]


def test_spilled_documents_keep_their_split_paragraphs_one_element(tmp_path):
    # The later documents each hold a paragraph cut across two pages (few: the list goes on the
    # command line, so the first is longer to keep them waiting behind it).
    htmls = slow_first_batch(long_pages=1000)[:11]
    htmls[1:] = [f"<p>{i} {SPLIT_WORDS}</p>" for i in range(len(htmls) - 1)]
    with pikepdf.open(io.BytesIO(tagged_replay_spilled(tmp_path, htmls))) as pdf:
        paragraphs = [pages for role, _, pages in outline(pdf) if role == "P"]
    assert paragraphs[1000:] == [[1001 + 2 * i, 1002 + 2 * i] for i in range(len(htmls) - 1)]


def test_replay_without_spilling_writes_a_spill_line_of_nothing(tmp_path):
    jit = tmp_path / "jit.log"
    parent = tmp_path / "parent"
    run_pipeline(tmp_path, ["<p>a</p>", "<p>b</p>"], 2, {"jit_mode": "replay", "jit_log": True, "jit_log_path": str(jit)},
                 env={"QUILLMARK_JIT_SPILL_DIR": str(parent)})
    assert [line for line in log_lines(jit) if line["type"] == "jit.spill"] == [{"type": "jit.spill", "files": 0, "bytes": 0}]
    assert list(parent.iterdir()) == []


def test_a_failure_while_documents_are_parked_leaves_no_spill_file(tmp_path):
    # The slow first document fails on its last page, when every later one is parked.
    bound = [html.replace("<p", "<p data-qm='qm.feature.a=1'") for html in slow_first_batch()]
    bound[0] = bound[0].replace("<p data-qm='qm.feature.a=1' style='break-after: page'>long 199", "<p>long 199")
    parent = tmp_path / "parent"
    jit = tmp_path / "jit.log"
    options = {"jit_mode": "replay", "template_binding": {"by_feature": {"a": "t"}}, "jit_log": True,
               "jit_log_path": str(jit)}
    result, _, out = run_pipeline(tmp_path, bound, 2, options, env={"QUILLMARK_JIT_SPILL_DIR": str(parent)})
    assert result["error"].startswith("document 0: invalid configuration: no template binding for page 200")
    assert list(parent.iterdir()) == []
    assert not out.exists()


DEEP_SCRIPT = """
import hashlib, sys
from quillmark import PdfEngine
deep = ["<div>" * 512 + "deep divs" + "</div>" * 512,
        "<p>" + "<span>" * 512 + "deep spans" + "</span>" * 512 + "</p>",
        "<table><tr><td>" * 100 + "deep tables" + "</td></tr></table>" * 100]
engine = PdfEngine()
out = sys.argv[1]
engine.render_pdf_batch_to_file_parallel(deep * 4, "", out)
print(hashlib.sha256(open(out, "rb").read()).hexdigest(), hashlib.sha256(engine.render_pdf_batch_parallel(deep * 4, "")).hexdigest())
"""


def test_deepest_documents_render_on_workers_with_the_bytes_of_one_worker(tmp_path):
    digests = []
    for threads in ("1", "8"):
        env = dict(os.environ, QUILLMARK_THREADS=threads)
        run = subprocess.run([sys.executable, "-c", DEEP_SCRIPT, str(tmp_path / f"deep{threads}.pdf")], env=env,
                             check=True, capture_output=True, text=True, cwd=tmp_path)
        digests.append(run.stdout.split())
    assert digests[0] == digests[1]
    subprocess.run(["qpdf", "--check", str(tmp_path / "deep8.pdf")], check=True, capture_output=True)
