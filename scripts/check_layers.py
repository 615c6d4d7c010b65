"""The layering of src/, checked: every area includes exactly the areas its qm_area() line in
src/CMakeLists.txt names, and each of those sits on a lower level of the area order.

    python3 scripts/check_layers.py    # prints each fault, exits 1 if there is one
"""

from __future__ import annotations

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[1]

# The area order from the bottom; an area includes only areas of lower levels, and areas of one
# level do not include each other. The README's layout section shows the same table.
LEVELS = [
    ["base"],
    ["canvas", "codec", "html", "trace", "audit_contract"],
    ["css", "fonts"],
    ["assets", "style"],
    ["text", "pdf"],
    ["engine", "pdfread", "svg"],
    ["paint", "raster"],
    ["layout", "pdfcontent"],
    ["story", "paginate"],
    ["page_analysis"],
    ["pipeline", "batch", "audit"],
]
LEVEL_OF = {area: level for level, areas in enumerate(LEVELS) for area in areas}
# The Python boundary sits on top and may include any area.
TOP = "boundary"

README_LEVEL_ROW = re.compile(r"^\| (\d+) \| (.*) \|$", re.M)
README_AREA = re.compile(r"`(\w+)/`")
AREA_CALL = re.compile(r"^qm_area\(([^)]*)\)", re.M)
AREA_LIBRARY = re.compile(r"\bqm_(\w+)")
AREA_INCLUDE = re.compile(r'^\s*#\s*include\s+"(\w+)/', re.M)


def declared_dependencies(cmake_text: str) -> dict[str, set[str]]:
    areas = {}
    for call in AREA_CALL.finditer(cmake_text):
        name, *rest = call.group(1).split()
        areas[name] = set(AREA_LIBRARY.findall(" ".join(rest)))
    return areas


def included_areas(area_dir: pathlib.Path) -> dict[str, str]:
    """Each area the folder's files include, with the first file that does."""
    found: dict[str, str] = {}
    for path in sorted(area_dir.rglob("*")):
        if path.suffix in (".h", ".cpp"):
            for area in AREA_INCLUDE.findall(path.read_text(encoding="utf-8")):
                found.setdefault(area, str(path.relative_to(ROOT)))
    return found


def layering_faults(src: pathlib.Path) -> list[str]:
    declared = declared_dependencies((src / "CMakeLists.txt").read_text(encoding="utf-8"))
    faults = []
    folders = sorted(p.name for p in src.iterdir() if p.is_dir())
    for folder in folders:
        if folder != TOP and folder not in LEVEL_OF:
            faults.append(f"src/{folder} has no level in the area order of scripts/check_layers.py")
    for area in sorted(set(declared) - set(LEVEL_OF)):
        faults.append(f"qm_area({area}) has no level in the area order of scripts/check_layers.py")
    for area, deps in sorted(declared.items()):
        if area not in LEVEL_OF:
            continue
        for dep in sorted(deps & set(LEVEL_OF)):
            if LEVEL_OF[dep] >= LEVEL_OF[area]:
                faults.append(f"qm_area({area}) depends on {dep}, which is not on a lower level")
        includes = included_areas(src / area)
        for dep, first in sorted(includes.items()):
            if dep != area and dep in LEVEL_OF and dep not in deps:
                faults.append(f"{first} includes {dep}/, which qm_area({area}) does not name")
        for dep in sorted((deps & set(LEVEL_OF)) - set(includes)):
            faults.append(f"qm_area({area}) names {dep}, which no file of src/{area} includes")
    return faults


def readme_faults(readme: pathlib.Path) -> list[str]:
    """The README's layout table must list the same levels, each area once, outside parentheses."""
    rows = {}
    for number, areas in README_LEVEL_ROW.findall(readme.read_text(encoding="utf-8")):
        rows[int(number)] = sorted(README_AREA.findall(re.sub(r"\([^)]*\)", "", areas)))
    expected = {level + 1: sorted(areas) for level, areas in enumerate(LEVELS)}
    expected[len(LEVELS) + 1] = [TOP]
    if rows != expected:
        return ["the area order in README.md differs from the one in scripts/check_layers.py"]
    return []


def main() -> int:
    faults = layering_faults(ROOT / "src") + readme_faults(ROOT / "README.md")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
