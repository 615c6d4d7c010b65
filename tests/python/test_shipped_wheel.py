"""The installed wheel carries the shared libraries its module links.

A wheel repaired for a manylinux platform may count only on the libraries that the platform's
policy lists (the C and C++ runtimes, zlib and a few more that every such system has); FriBidi,
HarfBuzz's subsetter and what they link come inside the wheel. These tests run against an
installed repaired wheel, as the test command installs it, and are skipped for a build from source
unless QM_SHIPPED_WHEEL asks for them.
"""

from __future__ import annotations

import importlib.metadata
import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

from quillmark import _quillmark

# The libraries that a manylinux wheel may take from the system: the list of the manylinux
# policies (PEP 600, as auditwheel keeps it), plus the dynamic loader and the kernel's vDSO,
# which ldd lists too.
BASE_SYSTEM = {
    "libGL.so.1", "libICE.so.6", "libSM.so.6", "libX11.so.6", "libXext.so.6", "libXrender.so.1",
    "libanl.so.1", "libatomic.so.1", "libc.so.6", "libdl.so.2", "libexpat.so.1", "libgcc_s.so.1",
    "libglib-2.0.so.0", "libgobject-2.0.so.0", "libgthread-2.0.so.0", "libm.so.6", "libmvec.so.1",
    "libnsl.so.1", "libpthread.so.0", "libresolv.so.2", "librt.so.1", "libstdc++.so.6",
    "libutil.so.1", "libz.so.1",
    "ld-linux-x86-64.so.2", "ld-linux-aarch64.so.1", "linux-vdso.so.1",
}


def wheel_platform_tags() -> list[str]:
    wheel = importlib.metadata.distribution("quillmark").read_text("WHEEL") or ""
    return [line.split(":", 1)[1].strip().split("-")[-1] for line in wheel.splitlines() if line.startswith("Tag:")]


REPAIRED = any(tag.startswith("manylinux") for tag in wheel_platform_tags())
pytestmark = pytest.mark.skipif(not REPAIRED and not os.environ.get("QM_SHIPPED_WHEEL"),
                                reason="QuillMark is installed from a build, not from a repaired wheel")

EXTENSION = Path(_quillmark.__file__).resolve()
# auditwheel puts the copied libraries beside the package, in quillmark.libs/.
WHEEL_LIBS = EXTENSION.parent.parent / "quillmark.libs"


def ldd(path: Path) -> dict[str, str]:
    """Each library that `path` needs, directly or through others: its name and the file it
    resolves to ("not found" if none)."""
    run = subprocess.run(["ldd", str(path)], capture_output=True, text=True, check=True,
                         env={"PATH": os.environ.get("PATH", "/usr/bin:/bin")})
    libraries = {}
    for line in run.stdout.splitlines():
        if match := re.match(r"\s*(\S+) => (not found|\S+)", line):
            libraries[match[1]] = match[2] if match[2] == "not found" else os.path.realpath(match[2])
        elif match := re.match(r"\s*(\S+) \(0x", line):
            libraries[Path(match[1]).name] = match[1]
    return libraries


def in_wheel(path: str) -> bool:
    return Path(path).is_relative_to(WHEEL_LIBS)


def outside_the_wheel_and_the_base_system(path: Path) -> dict[str, str]:
    """What `path` needs from elsewhere than the wheel, the base system's libraries and what
    those need in turn."""
    libraries = ldd(path)
    allowed = set(BASE_SYSTEM)
    for name, resolved in libraries.items():
        if name in BASE_SYSTEM and resolved != "not found" and not in_wheel(resolved):
            allowed.update(ldd(Path(resolved)) if Path(resolved).is_file() else {})
    return {name: resolved for name, resolved in libraries.items()
            if resolved == "not found" or (not in_wheel(resolved) and name not in allowed)}


def test_wheel_is_tagged_for_a_manylinux_platform() -> None:
    assert REPAIRED, wheel_platform_tags()


def test_extension_links_only_the_wheel_and_the_base_system() -> None:
    assert outside_the_wheel_and_the_base_system(EXTENSION) == {}
    carried = [name for name, resolved in ldd(EXTENSION).items() if in_wheel(resolved)]
    for library in ("libfribidi", "libharfbuzz-subset"):
        assert any(name.startswith(library + "-") for name in carried), carried


def test_libraries_in_the_wheel_resolve_within_it() -> None:
    for library in sorted(WHEEL_LIBS.iterdir()):
        assert outside_the_wheel_and_the_base_system(library) == {}, library.name


def test_render_maps_fribidi_and_harfbuzz_from_the_wheel(tmp_path: Path) -> None:
    # Right-to-left text runs through FriBidi; a subset CFF font through HarfBuzz. The process
    # runs without LD_LIBRARY_PATH, so only the module's own search path finds them.
    script = (
        "import quillmark, sys\n"
        "engine = quillmark.PdfEngine(font_dirs=['/usr/share/fonts/truetype/dejavu'])\n"
        "pdf = engine.render_pdf('<p dir=rtl>\\u05e9\\u05dc\\u05d5\\u05dd abc</p>', "
        "\"body { font-family: 'DejaVu Sans' }\")\n"
        "assert pdf.startswith(b'%PDF-')\n"
        "print(open('/proc/self/maps').read())\n"
    )
    env = {key: value for key, value in os.environ.items() if key != "LD_LIBRARY_PATH"}
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=env,
                         cwd=tmp_path, check=True)
    mapped = {line.split()[-1] for line in run.stdout.splitlines() if line.count("/") and ".so" in line}
    for library in ("libfribidi", "libharfbuzz"):
        files = [path for path in mapped if Path(path).name.startswith(library)]
        assert files and all(in_wheel(os.path.realpath(path)) for path in files), files
