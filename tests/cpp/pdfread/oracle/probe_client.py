"""One probe program for the whole test session, asked command by command.

Starting the sanitized probe costs more than most of what it is asked, so the tests keep one
`pdfread_probe serve` running and send it a line per command. If it dies (a sanitizer report, a
crash), the asking test fails with what it wrote, and the next command starts a new one; at the
end of the session it must exit cleanly (the leak check runs then).
"""

from __future__ import annotations

import json
import os
import select
import subprocess
import tempfile
from pathlib import Path

PROBE = os.environ.get("QM_PDFREAD_PROBE", "")
ANSWER_SECONDS = 120


class ProbeProcess:
    def __init__(self) -> None:
        self.process: subprocess.Popen | None = None
        self.stderr = tempfile.TemporaryFile()

    def ask(self, *words: str | Path) -> dict:
        text = "\t".join(map(str, words))
        assert "\n" not in text, text
        if self.process is not None and self.process.poll() is not None:
            status, self.process = self.process.returncode, None
            raise AssertionError(f"the probe exited with status {status} after its last answer:\n" + self.written())
        if self.process is None:
            self.stderr.seek(0)
            self.stderr.truncate()
            self.process = subprocess.Popen([PROBE, "serve"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                            stderr=self.stderr, text=True)
        try:
            self.process.stdin.write(text + "\n")
            self.process.stdin.flush()
            ready, _, _ = select.select([self.process.stdout], [], [], ANSWER_SECONDS)
            answer = self.process.stdout.readline() if ready else ""
        except BrokenPipeError:
            answer = ""
        if not answer:
            self.process.kill()
            self.process.wait()
            self.process = None
            raise AssertionError(f"the probe gave no answer to {text!r}:\n" + self.written())
        return json.loads(answer)

    def written(self) -> str:
        self.stderr.seek(0)
        return self.stderr.read().decode(errors="replace")

    def finish(self) -> tuple[int, str]:
        """Ends the running probe, if any: its exit status and what it wrote to standard error."""
        if self.process is None:
            return 0, ""
        self.process.stdin.close()
        try:
            status = self.process.wait(timeout=ANSWER_SECONDS)
        except subprocess.TimeoutExpired:
            self.process.kill()
            status = self.process.wait()
        self.process = None
        return status, self.written()


_probe = ProbeProcess()


def probe(*words: str | Path) -> dict:
    """The probe's answer to one command: open FILE, text FILE, rewrite FILE OUT or finish FILE OUT."""
    return _probe.ask(*words)


def finish_probe() -> tuple[int, str]:
    return _probe.finish()
