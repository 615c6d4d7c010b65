"""End-to-end renders: the example documents through render_pdf and render_pdf_to_file, checked
with qpdf, poppler's tools and pikepdf."""

from __future__ import annotations

import base64
import hashlib
import html.parser
import io
import json
import os
import pathlib
import re
import struct
import subprocess
import sys
import textwrap
import zlib

import pytest

import quillmark
from layout_probes import FONT_DIRS
from quillmark import PdfEngine, _dispatch
from test_tagged_groups import structure

ROOT = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = ROOT / "examples"


def make_engine(**options) -> PdfEngine:
    options.setdefault("font_dirs", FONT_DIRS)
    engine = PdfEngine(**options)
    bundle = quillmark.AssetBundle()
    for image in sorted((EXAMPLES / "assets").glob("*.png")):
        bundle.add_file(str(image), "image", image.name)
    engine.register_bundle(bundle)
    return engine


def example(name: str) -> tuple[str, str]:
    return (EXAMPLES / f"{name}.html").read_text("utf-8"), (EXAMPLES / f"{name}.css").read_text("utf-8")


@pytest.fixture(scope="module")
def rendered(tmp_path_factory) -> dict[str, pathlib.Path]:
    out = tmp_path_factory.mktemp("examples")
    paths = {}
    for name in ("report", "invoice", "letter"):
        html_text, css = example(name)
        target = out / f"{name}.pdf"
        written = make_engine(pdf_profile="pdfua1", document_lang="en").render_pdf_to_file(html_text, css, str(target))
        assert written == target.stat().st_size
        paths[name] = target
    return paths


def run(*command: str) -> str:
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


class VisibleText(html.parser.HTMLParser):
    """The text a reader sees in the body: no head, scripts or styles; alt texts are not text."""

    def __init__(self) -> None:
        super().__init__()
        self.words: list[str] = []
        self._hidden = 0

    def handle_starttag(self, tag, attrs):
        if tag in ("head", "script", "style", "title"):
            self._hidden += 1

    def handle_endtag(self, tag):
        if tag in ("head", "script", "style", "title"):
            self._hidden -= 1

    def handle_data(self, data):
        if not self._hidden:
            self.words.extend(data.split())


def visible_words(html_text: str) -> list[str]:
    """Case-folded, since text-transform may change the letter case of what is drawn."""
    parser = VisibleText()
    parser.feed(html_text)
    return [word.casefold() for word in parser.words]


@pytest.mark.parametrize("name", ["report", "invoice", "letter"])
def test_examples_pass_qpdf_check(rendered, name):
    result = subprocess.run(["qpdf", "--check", str(rendered[name])], capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr
    assert "No syntax or stream encoding errors found" in result.stdout


@pytest.mark.parametrize("name", ["report", "invoice", "letter"])
def test_text_comes_out_in_reading_order(rendered, name):
    html_text, _ = example(name)
    expected = visible_words(html_text)
    # Content-stream order: the layout mode reorders the lines of table cells that wrap.
    text = run("pdftotext", "-raw", str(rendered[name]), "-").casefold()
    # A hyphenated word may break after its hyphen: the two halves make the word again.
    words = re.sub(r"-\n", "-", text).split()
    # Every word of the document, in document order; headers and footers may put other words
    # between them.
    position = 0
    for word in expected:
        try:
            position = words.index(word, position) + 1
        except ValueError:
            pytest.fail(f"{word!r} missing or out of order after word {position} of {name}.pdf")


@pytest.mark.parametrize("name", ["report", "invoice", "letter"])
def test_only_embedded_subset_fonts(rendered, name):
    lines = run("pdffonts", str(rendered[name])).splitlines()[2:]
    assert lines, "no fonts"
    for line in lines:
        columns = line.split()
        emb, sub = columns[-5], columns[-4]
        assert (emb, sub) == ("yes", "yes"), line
        assert re.match(r"^[A-Z]{6}\+", columns[0]), line




@pytest.mark.parametrize(
    "name, pages", [("report", 3), ("invoice", 1), ("letter", 1)]
)
def test_page_count_and_a4_size(rendered, name, pages):
    info = run("pdfinfo", str(rendered[name]))
    assert int(re.search(r"^Pages:\s+(\d+)$", info, re.M).group(1)) == pages
    size = re.search(r"^Page size:\s+([\d.]+) x ([\d.]+) pts", info, re.M)
    assert (round(float(size.group(1))), round(float(size.group(2)))) == (595, 842)


def structure_roles(path: pathlib.Path) -> tuple[set[str], list[str]]:
    pikepdf = pytest.importorskip("pikepdf")
    roles: set[str] = set()
    figure_alts: list[str] = []
    with pikepdf.open(path) as pdf:
        stack = [pdf.Root.StructTreeRoot]
        seen = 0
        while stack and seen < 100000:
            seen += 1
            node = stack.pop()
            if isinstance(node, pikepdf.Array):
                stack.extend(node)
                continue
            if not isinstance(node, pikepdf.Dictionary):
                continue
            if "/S" in node:
                role = str(node.S)[1:]
                roles.add(role)
                if role == "Figure":
                    figure_alts.append(str(node.get("/Alt", "")))
            if "/K" in node:
                stack.append(node.K)
    return roles, figure_alts


def test_structure_tree_roles(rendered):
    roles, alts = structure_roles(rendered["report"])
    assert {"H1", "H2", "H3", "P", "LI", "Figure", "Caption"} <= roles
    assert alts == ["Bar chart of visits per quarter in 2025: the fourth quarter is the busiest, the first the quietest."]
    assert "P" in structure_roles(rendered["letter"])[0]


def test_list_items_sit_in_lists(rendered):
    assert "L" in structure_roles(rendered["report"])[0]


def test_table_roles(rendered):
    assert {"Table", "TR", "TH", "TD"} <= structure_roles(rendered["invoice"])[0]


def word_heights(path: pathlib.Path) -> dict[str, float]:
    """Each word's box height in pdftotext's bounding-box output."""
    heights = {}
    for match in re.finditer(r'<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)</word>',
                             run("pdftotext", "-bbox", str(path), "-")):
        heights[match.group(3)] = float(match.group(2)) - float(match.group(1))
    return heights


def test_sibling_chains_size_the_elements_they_reach(tmp_path):
    css = (
        "body, h1 { font-family: 'DejaVu Sans'; font-size: 10pt }"
        " h1 + p + p { font-size: 30pt } h1 ~ p ~ ul { font-size: 20pt }"
    )
    body = "<h1>Head</h1><p>first</p><p>second</p><p>third</p><ul><li>item</li></ul><p>after</p>"
    target = tmp_path / "chains.pdf"
    make_engine().render_pdf_to_file(f"<html><body>{body}</body></html>", css, str(target))
    heights = word_heights(target)
    assert heights["second"] > 2.5 * heights["first"]
    assert heights["third"] == pytest.approx(heights["first"], rel=0.05)
    assert heights["after"] == pytest.approx(heights["first"], rel=0.05)
    assert heights["item"] > 1.7 * heights["first"]


def test_chained_siblings_answer_tests_of_their_own_siblings(tmp_path):
    css = (
        "body, h2 { font-family: 'DejaVu Sans'; font-size: 10pt }"
        " p:nth-child(3 of p) + p { font-size: 30pt }"
        " h2:has(~ p:nth-child(4 of p)) + p { font-size: 20pt }"
    )
    body = (
        "<section><h2>Head</h2><p>first</p><p>second</p><p>third</p><p>fourth</p></section>"
        "<section><h2>Other</h2><p>alpha</p><p>beta</p><p>gamma</p></section>"
    )
    target = tmp_path / "chained.pdf"
    make_engine().render_pdf_to_file(f"<html><body>{body}</body></html>", css, str(target))
    heights = word_heights(target)
    assert heights["fourth"] > 2.5 * heights["second"]
    assert heights["first"] > 1.7 * heights["second"]
    for plain in ("third", "alpha", "beta", "gamma"):
        assert heights[plain] == pytest.approx(heights["second"], rel=0.05), plain


def outputs_for_one_and_eight_threads(script: str) -> list[bytes]:
    """What the script writes to standard output in a fresh interpreter at 1 and at 8 threads."""
    outputs = []
    for threads in ("1", "8"):
        env = dict(os.environ, QUILLMARK_THREADS=threads, SOURCE_DATE_EPOCH="1700000000")
        outputs.append(subprocess.run([sys.executable, "-c", script], env=env, check=True, capture_output=True).stdout)
    return outputs


def test_identical_bytes_for_one_and_eight_threads(tmp_path):
    script = textwrap.dedent(
        f"""
        import sys
        sys.path.insert(0, {str(pathlib.Path(__file__).parent)!r})
        from test_render import example, make_engine
        html_text, css = example("report")
        sys.stdout.buffer.write(make_engine().render_pdf(html_text, css))
        """
    )
    outputs = outputs_for_one_and_eight_threads(script)
    assert outputs[0][:5] == b"%PDF-"
    assert outputs[0] == outputs[1]


# Many pages, each with a fixed box drawn on every page, footnotes at the foot of the frame, a
# table and a positioned box, so that pages drawn at once on several workers meet every kind of
# page content; tagged, the structure elements are numbered across the pages.
PAGED_DOCUMENT = "<div style='position: fixed; top: 0; right: 0'>Running head</div>" + "".join(
    f"<h2>Part {i}</h2><p>Paragraph {i} with a call<span style='float: footnote'>Note {i}.</span> "
    + "and words " * 40 + "</p>"
    f"<table><tr><th>Key {i}</th><td>Value {i}</td></tr></table>"
    f"<div style='position: relative; z-index: 2'>Raised {i}</div>"
    for i in range(40)
)


@pytest.mark.parametrize("profile", [None, "tagged"])
def test_paged_document_identical_for_one_and_eight_threads(profile, tmp_path):
    options = {"pdf_profile": profile} if profile else {}
    script = textwrap.dedent(
        f"""
        import sys
        sys.path.insert(0, {str(pathlib.Path(__file__).parent)!r})
        from test_render import PAGED_DOCUMENT, make_engine
        html = "<html lang='en'><head><title>Paged</title></head><body>" + PAGED_DOCUMENT + "</body></html>"
        sys.stdout.buffer.write(make_engine(**{options!r}).render_pdf(html, "body {{ font-family: 'DejaVu Sans' }}"))
        """
    )
    outputs = outputs_for_one_and_eight_threads(script)
    assert outputs[0] == outputs[1]
    target = tmp_path / "paged.pdf"
    target.write_bytes(outputs[0])
    pages = run("pdftotext", str(target), "-").split("\f")[:-1]
    assert len(pages) >= 8
    # The fixed box is drawn on every page; its words may stand apart among the page's words.
    assert all(page.split().count("Running") == 1 for page in pages)
    if profile:
        roles = [role for _, role in structure(outputs[0])]
        assert roles.count("H2") == 40
        assert roles.count("Table") == 40


def ramp_png(width: int, height: int, blue: int) -> bytes:
    rows = b"".join(b"\x00" + bytes(v for x in range(width) for v in (x * 255 // width, y * 255 // height, blue))
                    for y in range(height))
    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def image_uri(width: int, height: int, blue: int) -> str:
    return "data:image/png;base64," + base64.b64encode(ramp_png(width, height, blue)).decode()


# Pages drawing images and shadows that workers make ahead of the pages' registration: one
# image drawn whole on every page, the same image cut by two different fits, a second image
# drawn on later pages only, a missing image, and shadowed boxes of two sizes, a part a page.
IMAGE_DOCUMENT = "".join(
    f"<h2 style='break-before: page'>Part {i}</h2><div class='card' style='width: {120 + 60 * (i % 2)}pt'>Card {i}</div>"
    f"<img src='{image_uri(60, 40, 128)}' width='60' height='40'>"
    f"<img src='{image_uri(60, 40, 128)}' style='width: 30pt; height: 40pt; object-fit: cover'>"
    f"<img src='{image_uri(60, 40, 128)}' style='width: 40pt; height: 10pt; object-fit: cover'>"
    + (f"<img src='{image_uri(30, 30, 20)}' width='30' height='30'>" if i >= 3 else "")
    + "<img src='missing.png' width='10' height='10'>"
    + "<p>" + "words " * 50 + "</p>"
    for i in range(6)
)
IMAGE_CSS = (
    "body { font-family: 'DejaVu Sans' } .card { height: 40pt; border-radius: 6pt;"
    " box-shadow: 2pt 2pt 4pt rgba(0, 0, 0, .3); background: #eef }"
)


def test_images_and_shadows_identical_for_one_and_eight_threads(tmp_path):
    script = textwrap.dedent(
        f"""
        import sys
        sys.path.insert(0, {str(pathlib.Path(__file__).parent)!r})
        from test_render import IMAGE_CSS, IMAGE_DOCUMENT, make_engine
        sys.stdout.buffer.write(make_engine().render_pdf("<html><body>" + IMAGE_DOCUMENT + "</body></html>", IMAGE_CSS))
        """
    )
    outputs = outputs_for_one_and_eight_threads(script)
    assert outputs[0] == outputs[1]
    pikepdf = pytest.importorskip("pikepdf")
    document = pikepdf.open(io.BytesIO(outputs[0]))
    assert len(document.pages) >= 6
    sizes = set()
    for page in document.pages:
        for _, xobject in page.resources.get("/XObject", {}).items():
            if xobject.get("/Subtype") == "/Image":
                sizes.add((int(xobject.Width), int(xobject.Height), "/SMask" in xobject))
    # The whole image, its two cuts and the second image, opaque; the two shadows' rasters.
    opaque = {(w, h) for w, h, masked in sizes if not masked}
    assert (60, 40) in opaque and (30, 30) in opaque and len(opaque) == 4
    assert len([size for size in sizes if size[2]]) == 2


# Pages of one card, image and paragraph each: the writer shares the pages of a long document
# out in parts, and a part of a few pages has fewer workers than the process, down to none.
@pytest.mark.parametrize("pages", [2, 17, 19])
def test_parts_written_by_fewer_workers_identical_for_one_and_eight_threads(pages):
    script = textwrap.dedent(
        f"""
        import sys
        sys.path.insert(0, {str(pathlib.Path(__file__).parent)!r})
        from test_render import IMAGE_CSS, image_uri, make_engine
        body = "".join(
            f"<h2 style='break-before: page'>Part {{i}}</h2><div class='card'>Card {{i}}</div>"
            f"<img src='{{image_uri(60, 40, 100 + i % 5)}}' width='60' height='40'><p>{{'words ' * 50}}</p>"
            for i in range({pages}))
        sys.stdout.buffer.write(make_engine().render_pdf("<html><body>" + body + "</body></html>", IMAGE_CSS))
        """
    )
    outputs = outputs_for_one_and_eight_threads(script)
    assert outputs[0] == outputs[1]
    pikepdf = pytest.importorskip("pikepdf")
    document = pikepdf.open(io.BytesIO(outputs[0]))
    assert len(document.pages) == pages
    images = {name for page in document.pages for name, xobject in page.resources.get("/XObject", {}).items()
              if xobject.get("/Subtype") == "/Image" and "/SMask" not in xobject}
    assert len(images) == min(pages, 5)


def test_hash_file_holds_the_digest_of_the_returned_bytes(tmp_path):
    html_text, css = example("letter")
    hash_path = tmp_path / "letter.sha256"
    pdf = make_engine().render_pdf(html_text, css, str(hash_path))
    assert hash_path.read_text() == hashlib.sha256(pdf).hexdigest()

    target = tmp_path / "letter.pdf"
    size = make_engine().render_pdf_to_file(html_text, css, str(target), str(hash_path))
    assert size == target.stat().st_size
    assert hash_path.read_text() == hashlib.sha256(target.read_bytes()).hexdigest()


def test_bad_hash_path_is_refused_before_rendering(tmp_path):
    target = tmp_path / "out.pdf"
    with pytest.raises(ValueError, match="^failed to write deterministic hash file: "):
        make_engine().render_pdf_to_file("<p>x</p>", "", str(target), str(tmp_path / "missing" / "h"))
    assert not target.exists()
    with pytest.raises(ValueError, match="^failed to write deterministic hash file: "):
        make_engine().render_pdf("<p>x</p>", "", str(tmp_path))
    os.mkfifo(tmp_path / "pipe")
    with pytest.raises(ValueError) as info:
        make_engine().render_pdf_to_file("<p>x</p>", "", str(target), str(tmp_path / "pipe"))
    assert str(info.value) == f'failed to write deterministic hash file: "{tmp_path / "pipe"}": not a regular file'
    assert not target.exists()


@pytest.mark.parametrize("hash_name", ["out.pdf", "sub/../out.pdf", "link.pdf", "subdir_link/../out.pdf"])
def test_hash_path_leading_to_the_output_is_refused_before_writing(tmp_path, hash_name):
    (tmp_path / "sub").mkdir()
    (tmp_path / "link.pdf").symlink_to(tmp_path / "out.pdf")
    (tmp_path / "subdir_link").symlink_to(tmp_path / "sub")
    target = tmp_path / "out.pdf"
    target.write_bytes(b"previous contents")
    with pytest.raises(ValueError, match="^hash_path and output_path name the same file .*overwrite the PDF$"):
        make_engine().render_pdf_to_file("<p>x</p>", "", str(target), str(tmp_path / hash_name))
    assert target.read_bytes() == b"previous contents"


def test_failed_render_leaves_an_existing_file_unchanged(tmp_path):
    target = tmp_path / "out.pdf"
    target.write_bytes(b"previous contents")
    # PDF/UA embeds every font; the writer fails on text in a font no registry has.
    engine = make_engine(pdf_profile="pdfua1", document_lang="en")
    with pytest.raises(ValueError, match="^invalid configuration: pdfua1 requires embedded fonts; unresolved font "):
        engine.render_pdf_to_file("<p>text</p>", "p { font-family: NoSuchFont }", str(target))
    assert target.read_bytes() == b"previous contents"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["out.pdf"]


def test_output_in_a_missing_directory_fails_before_rendering(tmp_path):
    with pytest.raises(ValueError, match="^io error: "):
        make_engine().render_pdf_to_file("<p>x</p>", "", str(tmp_path / "missing" / "out.pdf"))


def test_unparsable_css_renders_the_rules_that_parsed_and_logs_the_error(tmp_path):
    log = tmp_path / "jit.log"
    engine = make_engine(jit_log=True, jit_log_path=str(log))
    pdf = engine.render_pdf("<p>kept</p>", "p { color: red } } @media { p { color: blue ")
    assert pdf.startswith(b"%PDF-")
    del engine
    text = log.read_text()
    assert '"type":"css.parse_error"' in text
    assert '"type":"debug.summary","context":"render_to_buffer"' in text


# What HTML's rendering rules never show stays off the page: scripts and style sheets are not run
# or applied here, and neither they nor hidden elements are content. An author rule may show a
# hidden element again, as in a browser. The words beside a hidden element have more than one
# letter: pdftotext joins one-letter words that stand a single space apart.
@pytest.mark.parametrize("html, css, shown", [
    ("<p>a</p><script>var secret = 1;</script><style>p{color:red}</style><p hidden>HIDDEN</p>", "", "a"),
    ("<p>one <span hidden>HIDDEN</span> two</p>", "", "one two"),
    ("<p>one <span style='display:none'>HIDDEN</span> two</p>", "", "one two"),
    ("<div>one <b hidden>HIDDEN</b> two</div>", "", "one two"),
    ("<p>a</p><template><p>HIDDEN</p></template><datalist><option>HIDDEN</option></datalist>", "", "a"),
    ("<body><title>HIDDEN</title><noembed>HIDDEN</noembed><p>a</p></body>", "", "a"),
    ("<p>a</p><noscript>shown</noscript>", "", "a shown"),
    ("<p hidden>shown</p>", "[hidden] { display: block }", "shown"),
    ("<p>one</p><dialog>HIDDEN</dialog><dialog open>shown</dialog>", "", "one shown"),
    ("<details><summary>Question</summary><p>HIDDEN</p><div>HIDDEN</div></details>", "", "Question"),
    ("<details open><summary>Question</summary><p>shown</p></details>", "", "Question shown"),
])
def test_elements_html_never_renders_stay_off_the_page(tmp_path, html, css, shown):
    out = tmp_path / "out.pdf"
    out.write_bytes(PdfEngine().render_pdf(html, css))
    text = subprocess.run(["pdftotext", str(out), "-"], capture_output=True, text=True, check=True).stdout
    assert " ".join(text.split()) == shown


def test_deep_nesting_and_missing_image_render(tmp_path):
    nested = "<div>" * 10000 + "deep" + "</div>" * 10000
    assert make_engine().render_pdf(nested, "").startswith(b"%PDF-")
    log = tmp_path / "jit.log"
    engine = make_engine(jit_log=True, jit_log_path=str(log))
    pdf = engine.render_pdf('<p>before</p><img src="missing.png" alt="gone"><p>after</p>', "")
    del engine
    target = tmp_path / "img.pdf"
    target.write_bytes(pdf)
    words = run("pdftotext", str(target), "-").split()
    assert words[:2] == ["before", "after"]
    summaries = [json.loads(line) for line in log.read_text().splitlines() if '"type":"debug.summary"' in line]
    assert [s["counts"].get("pdf.image.missing") for s in summaries] == [1]


def test_font_file_that_is_not_a_font_is_refused(tmp_path):
    fake = tmp_path / "fake.ttf"
    fake.write_bytes(b"this is not a font at all")
    bundle = quillmark.AssetBundle()
    with pytest.raises(ValueError):
        bundle.add_file(str(fake), "font")


def test_html_over_the_input_limit_is_refused_before_rendering():
    paragraph = "<p>" + "word " * 200 + "</p>"
    big = paragraph * (100 * 1024 * 1024 // len(paragraph))
    with pytest.raises(ValueError, match=r"^HTML input of \d+ bytes exceeds the limit of 67108864 bytes$"):
        make_engine().render_pdf(big, "")


LONG_DOC = "<p>" + "word " * 200 + "</p>"

# Calls that must let other Python threads run while they work, each sized to run for a good
# fraction of a second; they get an engine, a compiled document and an output path.
LOCK_RELEASING_CALLS = {
    "render_pdf": lambda engine, compiled, out: engine.render_pdf(LONG_DOC * 3000, ""),
    "render_pdf_to_file": lambda engine, compiled, out: engine.render_pdf_to_file(LONG_DOC * 3000, "", out),
    "compile_pdf": lambda engine, compiled, out: engine.compile_pdf(LONG_DOC * 3000, ""),
    "render_image_pages": lambda engine, compiled, out: engine.render_image_pages(LONG_DOC * 600, "", 72),
    "render_pdf_batch": lambda engine, compiled, out: engine.render_pdf_batch([LONG_DOC] * 3000, ""),
    "render_pdf_batch_to_file_parallel": lambda engine, compiled, out: engine.render_pdf_batch_to_file_parallel(
        [LONG_DOC] * 30000, "", out
    ),
    "export_render_time_pagination_trace": lambda engine, compiled, out: engine.export_render_time_pagination_trace(
        LONG_DOC * 3000, ""
    ),
    "compiled render_pdf_bindings": lambda engine, compiled, out: compiled.render_pdf_bindings(
        {"name": ["x"] * 300000}
    ),
    "compiled render_pdf_reflow_bindings_to_file": lambda engine, compiled, out: (
        compiled.render_pdf_reflow_bindings_to_file({"name": ["x"] * 30000}, out)
    ),
}


@pytest.mark.parametrize("call", LOCK_RELEASING_CALLS.values(), ids=LOCK_RELEASING_CALLS.keys())
def test_a_long_call_lets_another_python_thread_run(tmp_path, call):
    import threading

    engine = make_engine()
    compiled = make_engine().compile_pdf("<p>{{name}}</p>" + LONG_DOC * 3, "")
    started = threading.Event()
    finished = threading.Event()

    def work() -> None:
        started.set()
        call(engine, compiled, str(tmp_path / "out.pdf"))
        finished.set()

    # With a switch interval this long, the interpreter never takes the lock from the worker by
    # itself: the waiting main thread runs before the call ends only if the call releases it.
    previous_interval = sys.getswitchinterval()
    sys.setswitchinterval(1000.0)
    try:
        worker = threading.Thread(target=work)
        worker.start()
        started.wait()
        ran_while_the_call_worked = not finished.is_set()
        worker.join()
    finally:
        sys.setswitchinterval(previous_interval)
    assert finished.is_set()
    assert ran_while_the_call_worked

def test_renders_release_the_interpreter_lock():
    import threading

    html_text, css = example("report")
    engines = [make_engine(), make_engine()]
    results: list[bytes | None] = [None, None]

    def render(index: int) -> None:
        results[index] = engines[index].render_pdf(html_text, css)

    threads = [threading.Thread(target=render, args=(i,)) for i in range(2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results[0] == results[1]

    # One engine admits one call at a time: a second call while a render runs is refused, and
    # the engine stays usable afterwards.
    engine = engines[0]
    outcome: list[BaseException | None] = []
    started = threading.Event()

    def long_render() -> None:
        started.set()
        engine.render_pdf(html_text * 20, css)

    worker = threading.Thread(target=long_render)
    worker.start()
    started.wait()
    refused = None
    for _ in range(200):
        try:
            engine.document_metadata()
        except RuntimeError as error:
            refused = error
            break
    worker.join()
    if refused is not None:
        assert str(refused) == "Quillmark native object is already in use by another call"
    assert engine.render_pdf("<p>again</p>", "").startswith(b"%PDF-")


def test_page_data_is_none_without_a_paginated_context():
    pdf, page_data = make_engine().render_pdf_with_page_data("<p>x</p>", "")
    assert pdf.startswith(b"%PDF-")
    assert page_data is None


def test_glyph_report_lists_characters_no_font_has_by_code_point():
    html_text = "<p>a\ue001 b\ue000 c\ue001</p>"
    pdf, glyphs = make_engine().render_pdf_with_glyph_report(html_text, "p { font-family: 'DejaVu Sans' }")
    assert pdf.startswith(b"%PDF-")
    assert [(g["codepoint"], g["char"], g["count"]) for g in glyphs] == [(0xE000, "\ue000", 1), (0xE001, "\ue001", 2)]
    assert all(list(g) == ["codepoint", "char", "fonts_tried", "count"] for g in glyphs)
    pdf, page_data, glyphs = make_engine().render_pdf_with_page_data_and_glyph_report("<p>plain</p>", "")
    assert page_data is None and glyphs == []


def test_the_route_answers_through_dispatch(tmp_path):
    engine = make_engine()
    pdf = _dispatch(engine._handle, "PdfEngine.render_pdf", ("<p>routed</p>", "@page { size: a5 }", None))
    target = tmp_path / "routed.pdf"
    target.write_bytes(pdf)
    assert run("pdftotext", str(target), "-").split() == ["routed"]
    assert "419.528 x 595.276 pts" in run("pdfinfo", str(target))


def test_page_data_of_a_paginated_context():
    engine = make_engine(paginated_context={"n": "count", "total": "sum:2"})
    html_text = '<p style="break-after: page">one</p><p>two</p>'
    pdf, page_data = engine.render_pdf_with_page_data(html_text, "")
    assert pdf.startswith(b"%PDF-")
    empty = {"n": {"op": "count", "value": 0}, "total": {"op": "sum", "scale": 2, "value": 0, "formatted": "0.00"}}
    assert page_data == {"page_count": 2, "pages": [{"page": 1, **empty}, {"page": 2, **empty}], "totals": empty}
    assert list(page_data) == ["page_count", "pages", "totals"]
    assert list(page_data["pages"][0])[0] == "page"


def png_data_uri(side: int) -> str:
    import base64
    import struct
    import zlib

    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    rows = b"".join(b"\x00" + bytes((x * 7 + y * 13) % 256 for x in range(side * 3)) for y in range(side))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    return "data:image/png;base64," + base64.b64encode(png).decode()


def test_a_logo_on_every_page_is_one_image_object(tmp_path):
    pikepdf = pytest.importorskip("pikepdf")
    logo = png_data_uri(32)
    html = "".join(f"<div class=page>page {n}</div>" for n in range(6))
    css = (f".page {{ break-after: page; height: 100pt; background: url({logo}) no-repeat }}"
           f".page::before {{ content: url({logo}); display: block }}")
    path = tmp_path / "logo.pdf"
    path.write_bytes(make_engine().render_pdf(html, css))
    with pikepdf.open(path) as pdf:
        assert len(pdf.pages) == 6
        images = set()
        for page in pdf.pages:
            drawn = [operands[0] for operands, operator in pikepdf.parse_content_stream(page)
                     if str(operator) == "Do"]
            # The background and the generated content both draw the logo.
            assert len(drawn) == 2
            for name in drawn:
                image = page.Resources.XObject[name]
                assert image.Subtype == "/Image"
                images.add(image.objgen)
        assert len(images) == 1


# Font files are read when a render first uses them: a file replaced or removed after the engine
# was made must leave the face without glyphs (the text falls back as for a missing font) rather
# than lend it the new file's; a relative font folder still names the same files after the
# working directory changes.
@pytest.mark.parametrize("change", ["unchanged", "replaced", "removed"])
def test_font_file_changed_after_engine_construction(tmp_path, monkeypatch, change):
    fonts = tmp_path / "fonts"
    fonts.mkdir()
    font = fonts / "Face.ttf"
    font.write_bytes(pathlib.Path(FONT_DIRS[0], "DejaVuSans.ttf").read_bytes())
    monkeypatch.chdir(tmp_path)
    engine = PdfEngine(font_dirs=["fonts"])
    monkeypatch.chdir("/")
    if change == "replaced":
        font.write_bytes(pathlib.Path(FONT_DIRS[0], "DejaVuSans-Bold.ttf").read_bytes())
    elif change == "removed":
        font.unlink()
    pdf = tmp_path / "out.pdf"
    pdf.write_bytes(engine.render_pdf("<p>Lazy faces</p>", "p { font-family: 'DejaVu Sans' }"))
    text = subprocess.run(["pdftotext", str(pdf), "-"], capture_output=True, check=True, text=True).stdout
    assert text.strip() == "Lazy faces"
    listed = subprocess.run(["pdffonts", str(pdf)], capture_output=True, check=True, text=True).stdout
    embedded = [line.split()[0] for line in listed.splitlines()[2:]]
    if change == "unchanged":
        assert any(name.endswith("+DejaVuSans") for name in embedded), listed
    else:
        assert not any("DejaVu" in name for name in embedded), listed
