"""Ctrl-C during a long call: each call runs in a child process that gets SIGINT a second after
the call starts; the call must raise KeyboardInterrupt soon after and leave output files as they
were."""

from __future__ import annotations

import pathlib
import signal
import subprocess
import sys
import textwrap
import time

import pytest

SIGNAL_AFTER_SECONDS = 1.0
# Generous for slow machines; the work itself runs for many seconds without the interrupt.
INTERRUPT_BOUND_SECONDS = 2.0
OLD_OUTPUT = b"old output"

CHILD = textwrap.dedent(
    """
    import pathlib, signal, sys
    import quillmark
    # A parent that started us in the background may have left SIGINT ignored, and Python then
    # installs no handler of its own.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    out_dir = pathlib.Path(sys.argv[1])
    out = str(out_dir / "out.pdf")
    engine = quillmark.PdfEngine()
    doc = "<p>" + "word " * 200 + "</p>"
    calls = {
        "batch to file": lambda: engine.render_pdf_batch_to_file([doc] * 40000, "", out),
        "batch with css": lambda: engine.render_pdf_batch_with_css([(doc, "p{color:red}")] * 40000),
        "parallel batch": lambda: engine.render_pdf_batch_parallel([doc] * 200000, ""),
        "parallel batch to file": lambda: engine.render_pdf_batch_to_file_parallel([doc] * 200000, "", out),
        "single long render to file": lambda: engine.render_pdf_to_file(doc * 40000, "", out),
        "page images to folder": lambda: engine.render_image_pages_to_dir(doc * 20000, "", str(out_dir), 0, "page"),
        "compiled copies": lambda: engine.compile_pdf(doc * 5, "").render_pdf_batch(3000000),
    }
    call = calls[sys.argv[2]]
    print("started", flush=True)
    try:
        call()
    except KeyboardInterrupt:
        print("interrupted", flush=True)
    else:
        print("finished", flush=True)
    """
)

CALLS = [
    "batch to file",
    "batch with css",
    "parallel batch",
    "parallel batch to file",
    "single long render to file",
    "page images to folder",
    "compiled copies",
]


@pytest.mark.parametrize("call", CALLS)
def test_ctrl_c_interrupts_a_long_call_and_keeps_the_output_file(tmp_path: pathlib.Path, call: str) -> None:
    out = tmp_path / "out.pdf"
    out.write_bytes(OLD_OUTPUT)
    child = subprocess.Popen(
        [sys.executable, "-c", CHILD, str(tmp_path), call], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True
    )
    try:
        assert child.stdout is not None
        assert child.stdout.readline().strip() == "started"
        time.sleep(SIGNAL_AFTER_SECONDS)
        signalled = time.monotonic()
        child.send_signal(signal.SIGINT)
        outcome = child.stdout.readline().strip()
        elapsed = time.monotonic() - signalled
        child.wait(timeout=60)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    assert outcome == "interrupted", child.stderr.read() if child.stderr else ""
    assert elapsed < INTERRUPT_BOUND_SECONDS
    assert child.returncode == 0
    assert out.read_bytes() == OLD_OUTPUT
    assert sorted(path.name for path in tmp_path.iterdir()) == ["out.pdf"]


ALARM_CHILD = textwrap.dedent(
    """
    import signal, time
    import quillmark

    def ring(signum, frame):
        raise RuntimeError("alarm")

    signal.signal(signal.SIGALRM, ring)
    engine = quillmark.PdfEngine()
    doc = "<p>" + "word " * 200 + "</p>"
    signal.setitimer(signal.ITIMER_REAL, 1.0)
    started = time.monotonic()
    try:
        engine.render_pdf_batch([doc] * 40000, "")
    except RuntimeError as error:
        print(f"{error} {time.monotonic() - started:.3f}")
    """
)


def test_a_signal_handler_that_raises_ends_the_call_with_its_exception() -> None:
    done = subprocess.run([sys.executable, "-c", ALARM_CHILD], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    message, seconds = done.stdout.split()
    assert message == "alarm"
    assert float(seconds) < SIGNAL_AFTER_SECONDS + INTERRUPT_BOUND_SECONDS


def test_a_call_on_the_main_thread_leaves_threading_unimported() -> None:
    child = ("import sys, quillmark\n"
             "quillmark.PdfEngine().render_pdf('<p>text</p>', '')\n"
             "print('threading' in sys.modules)")
    done = subprocess.run([sys.executable, "-c", child], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == ["False"]
