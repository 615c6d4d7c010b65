"""Every Python block of the README runs as written, in order, in one namespace, as a user in a
checkout would run it: in a fresh folder that has the checkout's examples/ beside it."""

from __future__ import annotations

import os
import pathlib
import re

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"
BLOCK = re.compile(r"^```python\n(.*?)^```", re.S | re.M)


def test_readme_python_blocks_run_in_order(tmp_path: pathlib.Path, monkeypatch) -> None:
    blocks = BLOCK.findall(README.read_text("utf-8"))
    assert blocks, "the README has no Python block"
    (tmp_path / "examples").symlink_to(README.parent / "examples", target_is_directory=True)
    monkeypatch.chdir(tmp_path)
    namespace: dict[str, object] = {"__name__": "__readme__"}
    for number, block in enumerate(blocks, 1):
        exec(compile(block, f"README.md block {number}", "exec"), namespace)
    assert os.path.getsize("report.pdf") > 0
