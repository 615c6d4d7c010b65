"""A corpus of small PDF files from other writers, made on the spot, and the checks that hold our
reading of each against independent readers: every page image within a mean of 6/255 of
MuPDF's and poppler's, and the page text keeping at least 95% of the words pdftotext finds.

A test file adds rows with `CorpusCase` (a writer, a feature and a function that writes the file
into a folder) and makes them tests with `corpus_tests`. Running this module prints the figures
of every row of the test files named on the command line (all `test_*corpus*.py` by default).
"""

from __future__ import annotations

import collections
import dataclasses
import io
import pathlib
import re
import shutil
import subprocess
import sys
from typing import Callable

import pytest
from PIL import Image, ImageChops, ImageStat

import quillmark

MAX_MEAN_DIFFERENCE = 6.0  # in 1/255 of a channel, over the whole page
# Where poppler's own image differs from MuPDF's by more (their glyph rasterisers part on dense
# small text), ours may differ from poppler's by a tenth more than that.
PEER_SLACK = 1.1
MIN_WORDS_KEPT = 0.95      # of pdftotext's words, counted with repeats
CORPUS_DPI = 100
PEER_RENDERERS = ("mutool", "pdftoppm")


@dataclasses.dataclass(frozen=True)
class CorpusCase:
    writer: str
    feature: str
    make: Callable[[pathlib.Path], pathlib.Path]  # writes the file into the folder, returns its path
    compare_text: bool = True

    @property
    def id(self) -> str:
        return f"{self.writer}-{self.feature}"


@dataclasses.dataclass
class CaseFigures:
    """What one file gave: the mean difference of each page against each peer and between the
    peers, and the words."""
    image_means: dict[str, list[float]]
    peer_means: list[float]
    peer_words: int
    words_kept: int

    def allowed(self, tool: str, page: int) -> float:
        if tool == "mutool" or not self.peer_means:
            return MAX_MEAN_DIFFERENCE
        return max(MAX_MEAN_DIFFERENCE, PEER_SLACK * self.peer_means[page])

    @property
    def within(self) -> bool:
        return all(mean <= self.allowed(tool, page) for tool, means in self.image_means.items()
                   for page, mean in enumerate(means))

    @property
    def worst_mutool_mean(self) -> float:
        return max(self.image_means.get("mutool", []), default=0.0)

    @property
    def kept_share(self) -> float:
        return 1.0 if self.peer_words == 0 else self.words_kept / self.peer_words


def peer_image(tool: str, pdf: pathlib.Path, page: int, out: pathlib.Path, dpi: int) -> Image.Image:
    target = out / f"{pdf.stem}-{tool}-{page}.png"
    if tool == "pdftoppm":
        subprocess.run(["pdftoppm", "-cropbox", "-r", str(dpi), "-f", str(page), "-l", str(page), "-png",
                        "-singlefile", str(pdf), str(target.with_suffix(""))], check=True, stderr=subprocess.DEVNULL)
    else:
        subprocess.run(["mutool", "draw", "-q", "-r", str(dpi), "-o", str(target), str(pdf), str(page)], check=True,
                       stderr=subprocess.DEVNULL)
    return Image.open(target).convert("RGB")


def mean_difference(ours: Image.Image, theirs: Image.Image) -> float:
    """The mean absolute difference of the RGB channels over the pages' common area, in 1/255."""
    # The peers round a fractional page size up; the extra row or column is not ours to compare.
    assert abs(ours.size[0] - theirs.size[0]) <= 1 and abs(ours.size[1] - theirs.size[1]) <= 1, (ours.size, theirs.size)
    common = (0, 0, min(ours.size[0], theirs.size[0]), min(ours.size[1], theirs.size[1]))
    return sum(ImageStat.Stat(ImageChops.difference(ours.crop(common), theirs.crop(common))).mean) / 3


WORD = re.compile(r"\w+")


def words(text: str) -> collections.Counter:
    return collections.Counter(WORD.findall(text))


def pdftotext_words(pdf: pathlib.Path) -> collections.Counter:
    out = subprocess.run(["pdftotext", "-enc", "UTF-8", str(pdf), "-"], check=True, capture_output=True)
    return words(out.stdout.decode("utf-8"))


def our_words(pdf: pathlib.Path) -> collections.Counter:
    report = quillmark.extract_pdf_page_texts(str(pdf))
    return words("\n".join(page["text"] for page in report["pages"]))


def case_figures(case: CorpusCase, folder: pathlib.Path, engine: quillmark.PdfEngine | None = None,
                 dpi: int = CORPUS_DPI) -> CaseFigures:
    folder.mkdir(parents=True, exist_ok=True)
    pdf = case.make(folder)
    engine = engine or quillmark.PdfEngine()
    ours = [Image.open(io.BytesIO(png)).convert("RGB") for png in engine.render_finalized_pdf_image_pages(str(pdf), dpi)]
    peers = {tool: [peer_image(tool, pdf, number, folder, dpi) for number in range(1, len(ours) + 1)]
             for tool in PEER_RENDERERS if shutil.which(tool)}
    means = {tool: [mean_difference(a, b) for a, b in zip(ours, images)] for tool, images in peers.items()}
    between = ([mean_difference(a, b) for a, b in zip(*peers.values())] if len(peers) == 2 else [])
    peer_words = pdftotext_words(pdf) if case.compare_text else collections.Counter()
    kept = sum((peer_words & our_words(pdf)).values()) if case.compare_text else 0
    return CaseFigures(means, between, sum(peer_words.values()), kept)


def assert_case_agrees_with_peers(case: CorpusCase, folder: pathlib.Path, engine: quillmark.PdfEngine | None = None):
    figures = case_figures(case, folder, engine)
    assert "mutool" in figures.image_means, "MuPDF is not installed"
    for tool, means in figures.image_means.items():
        for page, mean in enumerate(means):
            assert mean <= figures.allowed(tool, page), (tool, page + 1, mean, figures.peer_means)
    if case.compare_text:
        assert figures.peer_words > 0, "pdftotext found no words"
        assert figures.kept_share >= MIN_WORDS_KEPT, (figures.words_kept, figures.peer_words)


def corpus_tests(cases: list[CorpusCase]):
    """One test per row, named writer-feature."""
    @pytest.mark.parametrize("case", cases, ids=[case.id for case in cases])
    def test_corpus_file_agrees_with_the_peers(case, tmp_path):
        assert_case_agrees_with_peers(case, tmp_path)
    return test_corpus_file_agrees_with_the_peers


def print_figures(cases: list[CorpusCase], folder: pathlib.Path):
    """Per row and per writer: the worst page's mean difference and the words kept."""
    by_writer = collections.defaultdict(lambda: [0, 0, 0, 0])  # files, files within, words, kept
    for case in cases:
        try:
            figures = case_figures(case, folder / case.id)
        except Exception as error:  # a row that fails to draw counts as outside the tolerance
            print(f"{case.id:48} failed: {str(error)[:80]}")
            totals = by_writer[case.writer]
            totals[0] += 1
            continue
        within = figures.within
        totals = by_writer[case.writer]
        totals[0] += 1
        totals[1] += within
        totals[2] += figures.peer_words
        totals[3] += figures.words_kept
        text = f"{figures.words_kept}/{figures.peer_words} words" if case.compare_text else "no text compared"
        print(f"{case.id:48} worst mean against mutool {figures.worst_mutool_mean:6.2f}"
              f"{'' if within else ' (outside)'}  {text}")
    for writer, (files, within, peer_words, kept) in sorted(by_writer.items()):
        share = f"{100 * kept / peer_words:.1f}%" if peer_words else "-"
        print(f"{writer:12} {within}/{files} files within {MAX_MEAN_DIFFERENCE:g}/255, words kept {kept}/{peer_words} ({share})")


def main(names: list[str]):
    import importlib
    import tempfile

    here = pathlib.Path(__file__).resolve().parent
    sys.path.insert(0, str(here))
    # The rows' own import of this module, not __main__, holds the class they are made of.
    harness = importlib.import_module("pdf_corpus")
    rows = []
    for name in names or sorted(path.stem for path in here.glob("test_*corpus*.py")):
        module = importlib.import_module(pathlib.Path(name).stem)
        rows += [case for value in vars(module).values() if isinstance(value, list)
                 for case in value if isinstance(case, harness.CorpusCase)]
    with tempfile.TemporaryDirectory() as temporary:
        harness.print_figures(rows, pathlib.Path(temporary))


if __name__ == "__main__":
    main(sys.argv[1:])
