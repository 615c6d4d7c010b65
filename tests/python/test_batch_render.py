"""Batches of HTML documents into one PDF: every variant checked with qpdf, pikepdf and
pdftotext; parallel variants byte for byte against the sequential ones and across worker counts
in fresh processes; failed batches leave nothing at the output path."""

import hashlib
import os
import subprocess
import sys

import pikepdf
import pytest

import quillmark
from quillmark import PdfEngine

CHART = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "assets", "quarterly-chart.png")

# With feature bindings and no default template, a page must name exactly one feature: these
# documents fail, each with its own message.
FEATURES = {"by_feature": {"a": "t1", "b": "t2"}}
BOUND = "<p data-qm='qm.feature.a=1'>{}</p>"
AMBIGUOUS = "<p data-qm='qm.feature.a=1; qm.feature.b=1'>both</p>"
UNBOUND = "<p>none</p>"


def documents(count):
    """Document i has i % 3 + 1 pages; every page names its document."""
    htmls = []
    for i in range(count):
        pages = [f"<p>doc{i} page{p}</p>" for p in range(i % 3 + 1)]
        htmls.append("<div style='break-before: page'></div>".join(pages))
    return htmls


def expected_pages(count):
    return [f"doc{i} page{p}" for i in range(count) for p in range(i % 3 + 1)]


def page_texts(path):
    with pikepdf.open(path) as pdf:
        total = len(pdf.pages)
    texts = []
    for number in range(1, total + 1):
        out = subprocess.run(
            ["pdftotext", "-f", str(number), "-l", str(number), "-layout", str(path), "-"],
            check=True, capture_output=True, text=True,
        ).stdout
        texts.append(" ".join(out.split()))
    return texts


def check_pdf(path):
    subprocess.run(["qpdf", "--check", str(path)], check=True, capture_output=True)


def leftovers(directory, keep):
    return sorted(name for name in os.listdir(directory) if name not in keep)


# (method, takes pairs, writes a file)
VARIANTS = [
    ("render_pdf_batch", False, False),
    ("render_pdf_batch_parallel", False, False),
    ("render_pdf_batch_with_css", True, False),
    ("render_pdf_batch_to_file", False, True),
    ("render_pdf_batch_to_file_parallel", False, True),
    ("render_pdf_batch_with_css_to_file", True, True),
    ("render_pdf_batch_to_file_parallel_with_page_data", False, True),
]


def run_variant(engine, method, pairs, to_file, htmls, path, hash_path=None):
    call = getattr(engine, method)
    if pairs:
        items = [(html, "") for html in htmls]
        result = call(items, str(path), hash_path) if to_file else call(items, hash_path)
    else:
        result = call(htmls, "", str(path), hash_path) if to_file else call(htmls, "", hash_path)
    if not to_file:
        path.write_bytes(result)
    return result


@pytest.mark.parametrize("method,pairs,to_file", VARIANTS)
def test_every_variant_writes_pages_in_input_order(tmp_path, method, pairs, to_file):
    engine = PdfEngine()
    htmls = documents(9)
    path = tmp_path / "out.pdf"
    hash_path = tmp_path / "out.sha256"
    result = run_variant(engine, method, pairs, to_file, htmls, path, str(hash_path))
    check_pdf(path)
    assert page_texts(path) == expected_pages(9)
    data = path.read_bytes()
    assert hash_path.read_text() == hashlib.sha256(data).hexdigest()
    if method.endswith("with_page_data"):
        assert result == (len(data), [None] * 9)
    elif to_file:
        assert result == len(data)


def test_parallel_and_streaming_variants_give_the_bytes_of_their_sequential_twins(tmp_path):
    engine = PdfEngine()
    htmls = documents(12)
    in_memory = engine.render_pdf_batch(htmls, "")
    assert engine.render_pdf_batch_parallel(htmls, "") == in_memory
    outputs = {}
    for method in ("render_pdf_batch_to_file", "render_pdf_batch_to_file_parallel"):
        path = tmp_path / f"{method}.pdf"
        getattr(engine, method)(htmls, "", str(path))
        outputs[method] = path.read_bytes()
    assert outputs["render_pdf_batch_to_file"] == outputs["render_pdf_batch_to_file_parallel"]
    # One document: the batch is the single render.
    assert engine.render_pdf_batch(htmls[:1], "") == engine.render_pdf(htmls[0], "")


# Embedded fonts, so that the pages formatted on the workers draw shaped runs: faces and sizes
# that differ between documents, runs that recur in other documents and runs of one document alone.
SHAPED_CSS = "body { font-family: 'DejaVu Sans' } .serif { font-family: 'DejaVu Serif' } .big { font-size: 17pt }"


def shaped_documents(count):
    htmls = []
    for i in range(count):
        face = ("", "serif", "big")[i % 3]
        htmls.append(f"<p class='{face}'>Total {i % 4} AVé</p><p class='{('big', '', 'serif')[i % 3]}'>"
                     f"Item {i} of {count}</p><p>Total {i % 4} AVé</p>")
    return htmls


def test_pages_formatted_on_the_workers_give_the_sequential_bytes(tmp_path):
    engine = PdfEngine(font_dirs=["/usr/share/fonts/truetype/dejavu"])
    htmls = shaped_documents(48)
    sequential = engine.render_pdf_batch(htmls, SHAPED_CSS)
    parallel = engine.render_pdf_batch_parallel(htmls, SHAPED_CSS)
    path = tmp_path / "parallel.pdf"
    path.write_bytes(parallel)
    check_pdf(path)
    assert page_texts(path)[:3] == ["Total 0 AVé Item 0 of 48 Total 0 AVé",
                                    "Total 1 AVé Item 1 of 48 Total 1 AVé",
                                    "Total 2 AVé Item 2 of 48 Total 2 AVé"]
    assert parallel == sequential


# The merged batch, whose pages the workers format each with shows of their own, against the
# documents streamed one by one through the writer's shaping cache; in fresh processes, so that
# the worker count is the one set.
STREAMED_TWIN_SCRIPT = """
import hashlib, sys
from quillmark import PdfEngine
css, out = sys.argv[1], sys.argv[2]
htmls = [line for line in sys.stdin.read().split("\\n") if line]
engine = PdfEngine(font_dirs=["/usr/share/fonts/truetype/dejavu"])
merged = engine.render_pdf_batch_parallel(htmls, css)
engine.render_pdf_batch_to_file(htmls, css, out)
print(hashlib.sha256(merged).hexdigest(), merged == open(out, "rb").read())
"""


def test_merged_batch_formatted_on_the_workers_gives_the_bytes_of_the_streamed_documents(tmp_path):
    # Runs in two faces and two sizes that share glyphs, recurring in other documents, with
    # ligatures and accents; 200 pages, so that every worker formats pages of several documents.
    htmls = [html.replace("AVé", "AVé office ﬁne Œuvre") for html in shaped_documents(200)]
    digests = set()
    for threads in ("1", "3", "8"):
        run = subprocess.run([sys.executable, "-c", STREAMED_TWIN_SCRIPT, SHAPED_CSS, str(tmp_path / f"t{threads}.pdf")],
                             input="\n".join(htmls), env=dict(os.environ, QUILLMARK_THREADS=threads), check=True,
                             capture_output=True, text=True)
        digest, same = run.stdout.split()
        assert same == "True", threads
        digests.add(digest)
    assert len(digests) == 1
    path = tmp_path / "t8.pdf"
    check_pdf(path)
    texts = page_texts(path)
    assert texts[:3] == [f"Total {i} AVé office ﬁne Œuvre Item {i} of 200 Total {i} AVé office ﬁne Œuvre"
                         for i in range(3)]
    assert texts[199] == "Total 3 AVé office ﬁne Œuvre Item 199 of 200 Total 3 AVé office ﬁne Œuvre"


DETERMINISM_SCRIPT = """
import hashlib, sys
import quillmark
from quillmark import PdfEngine
engine = PdfEngine()
htmls = [f"<h1>Record {i}</h1>" + "<p>line</p>" * (i % 40) for i in range(60)]
out = sys.argv[1]
engine.render_pdf_batch_to_file_parallel(htmls, "p { margin: 2pt }", out + ".pipeline")
engine.render_pdf_batch_to_file_parallel_with_page_data(htmls, "", out + ".chunks")
data = engine.render_pdf_batch_parallel(htmls, "")
print(hashlib.sha256(data).hexdigest())
"""


def test_outputs_identical_for_one_and_eight_threads_in_fresh_processes(tmp_path):
    digests = {}
    for threads in ("1", "8"):
        env = dict(os.environ, QUILLMARK_THREADS=threads)
        out = tmp_path / f"t{threads}"
        run = subprocess.run([sys.executable, "-c", DETERMINISM_SCRIPT, str(out)], env=env, check=True,
                             capture_output=True, text=True)
        digests[threads] = (
            run.stdout.strip(),
            hashlib.sha256((tmp_path / f"t{threads}.pipeline").read_bytes()).hexdigest(),
            hashlib.sha256((tmp_path / f"t{threads}.chunks").read_bytes()).hexdigest(),
        )
    assert digests["1"] == digests["8"]
    check_pdf(tmp_path / "t8.pipeline")


@pytest.mark.parametrize("method,pairs,to_file", [v for v in VARIANTS if v[2]])
def test_failed_document_leaves_an_existing_output_and_nothing_else(tmp_path, method, pairs, to_file):
    engine = PdfEngine(template_binding=FEATURES)
    htmls = [BOUND.format(i) for i in range(6)]
    htmls[3] = UNBOUND
    path = tmp_path / "out.pdf"
    path.write_bytes(b"previous")
    with pytest.raises(ValueError, match="^document 3: invalid configuration: no template binding for page 1 "):
        run_variant(engine, method, pairs, to_file, htmls, path, str(tmp_path / "out.sha256"))
    assert path.read_bytes() == b"previous"
    assert leftovers(tmp_path, {"out.pdf"}) == []


@pytest.mark.parametrize("method,pairs,to_file", VARIANTS)
def test_first_failing_document_in_input_order_decides(tmp_path, method, pairs, to_file):
    engine = PdfEngine(template_binding=FEATURES)
    htmls = [BOUND.format(i) for i in range(30)]
    htmls[2] = AMBIGUOUS
    htmls[6] = UNBOUND
    with pytest.raises(ValueError) as first:
        run_variant(engine, method, pairs, to_file, htmls, tmp_path / "out.pdf")
    assert str(first.value).startswith("document 2: invalid configuration: ambiguous feature bindings on page 1")
    assert leftovers(tmp_path, set()) == []


@pytest.mark.parametrize("method,pairs,to_file", VARIANTS)
def test_a_document_whose_text_the_profile_cannot_embed_is_named(tmp_path, method, pairs, to_file):
    engine = PdfEngine(pdf_profile="pdfua1", document_lang="en", document_title="T",
                       font_dirs=["/usr/share/fonts/truetype/dejavu"])
    htmls = ["<p style=\"font-family: 'DejaVu Sans'\">ok</p>"] * 5
    htmls[2] = "<p style='font-family: NoSuchFont'>lost</p>"
    with pytest.raises(ValueError) as info:
        run_variant(engine, method, pairs, to_file, htmls, tmp_path / "out.pdf")
    assert str(info.value).startswith(
        "document 2: invalid configuration: pdfua1 requires embedded fonts; unresolved font ")
    assert leftovers(tmp_path, set()) == []


@pytest.mark.parametrize("method,pairs,to_file", [v for v in VARIANTS if v[2]])
def test_hash_path_equal_to_the_output_is_refused_before_writing(tmp_path, method, pairs, to_file):
    engine = PdfEngine()
    path = tmp_path / "out.pdf"
    for hash_path in (str(path), str(tmp_path / "." / "out.pdf")):
        with pytest.raises(ValueError, match="^hash_path and output_path name the same file .*overwrite the PDF$"):
            run_variant(engine, method, pairs, to_file, documents(2), path, hash_path)
        assert leftovers(tmp_path, set()) == []
    with pytest.raises(ValueError, match="^hash_path and output_path name the same file .*overwrite the PDF$"):
        engine.render_pdf_to_file("<p>x</p>", "", str(path), str(path))
    assert leftovers(tmp_path, set()) == []


def test_empty_lists(tmp_path):
    engine = PdfEngine()
    for call in (
        lambda: engine.render_pdf_batch([], ""),
        lambda: engine.render_pdf_batch_parallel([], ""),
        lambda: engine.render_pdf_batch_with_css([]),
        lambda: engine.render_pdf_batch_to_file_parallel([], "", str(tmp_path / "p.pdf")),
        lambda: engine.render_pdf_batch_to_file_parallel_with_page_data([], "", str(tmp_path / "d.pdf")),
    ):
        with pytest.raises(ValueError, match="^no documents provided to merge$"):
            call()
    assert leftovers(tmp_path, set()) == []
    # The streaming writers begin and finish without a document.
    engine.render_pdf_batch_to_file([], "", str(tmp_path / "a.pdf"))
    engine.render_pdf_batch_with_css_to_file([], str(tmp_path / "b.pdf"))
    for name in ("a.pdf", "b.pdf"):
        with pikepdf.open(tmp_path / name) as pdf:
            assert len(pdf.pages) == 0


def test_each_document_keeps_its_own_page_rules(tmp_path):
    engine = PdfEngine()
    pairs = [("<p>small</p>", "@page { size: 300pt 400pt }"), ("<p>large</p>", "@page { size: 500pt 600pt }")]
    with pytest.raises(ValueError, match="^document 1: documents have inconsistent page sizes$"):
        engine.render_pdf_batch_with_css(pairs)
    with pytest.raises(ValueError, match="^document 1: invalid configuration: mixed page sizes are not supported in a single PDF stream$"):
        engine.render_pdf_batch_with_css_to_file(pairs, str(tmp_path / "out.pdf"))
    assert leftovers(tmp_path, set()) == []
    same = [("<p>a</p>", "@page { size: 300pt 400pt }"), ("<p>b</p>", "@page { size: 300pt 400pt; margin: 5pt }")]
    path = tmp_path / "same.pdf"
    path.write_bytes(engine.render_pdf_batch_with_css(same))
    with pikepdf.open(path) as pdf:
        assert [[float(v) for v in page.mediabox] for page in pdf.pages] == [[0, 0, 300, 400]] * 2


def test_page_data_per_document(tmp_path):
    engine = PdfEngine(paginated_context={"n": "count"})
    written, data = engine.render_pdf_batch_to_file_parallel_with_page_data(documents(4), "", str(tmp_path / "o.pdf"))
    assert written == (tmp_path / "o.pdf").stat().st_size
    assert [d["page_count"] for d in data] == [1, 2, 3, 1]
    assert [len(d["pages"]) for d in data] == [1, 2, 3, 1]


def test_items_must_be_text():
    engine = PdfEngine()
    with pytest.raises(TypeError, match=r"^render_pdf_batch\(\) argument 'htmls\[1\]' must be str, not int$"):
        engine.render_pdf_batch(["<p>a</p>", 3], "")
    with pytest.raises(ValueError, match=r"^render_pdf_batch_with_css\(\) argument 'pairs\[0\]': "
                                         "expected a 2-item sequence, got 1 items$"):
        engine.render_pdf_batch_with_css([("<p>a</p>",)])


@pytest.mark.parametrize("method,pairs,to_file", VARIANTS)
def test_bundle_images_of_every_document_are_drawn(tmp_path, method, pairs, to_file):
    engine = PdfEngine()
    bundle = quillmark.AssetBundle()
    bundle.add_file(CHART, "image", "chart.png")
    engine.register_bundle(bundle)
    htmls = [f"<p>doc{i}</p><img src='chart.png' style='width: 50pt'>" for i in range(5)]
    path = tmp_path / "out.pdf"
    run_variant(engine, method, pairs, to_file, htmls, path)
    check_pdf(path)
    with pikepdf.open(path) as pdf:
        assert [len(page.get_images()) for page in pdf.pages] == [1] * 5


def vt_engine():
    return PdfEngine(pdf_profile="pdfvt1", output_intent_icc="/usr/share/color/icc/ghostscript/srgb.icc",
                     output_intent_components=3, output_intent_identifier="sRGB",
                     font_dirs=["/usr/share/fonts/truetype/dejavu"], document_title="Batch", document_lang="en",
                     document_timestamp="2026-01-01T00:00:00Z")


VT_CSS = 'body { font-family: "DejaVu Sans" } '


def test_pdfvt1_streams_each_document_in_turn(tmp_path):
    engine = vt_engine()
    htmls = documents(4)
    pdf = engine.render_pdf_batch(htmls, VT_CSS)
    assert engine.render_pdf_batch_parallel(htmls, VT_CSS) == pdf
    path = tmp_path / "vt.pdf"
    path.write_bytes(pdf)
    check_pdf(path)
    assert page_texts(path) == expected_pages(4)
    with pytest.raises(ValueError, match="^no documents provided to merge$"):
        engine.render_pdf_batch([], VT_CSS)
    # The streaming writer takes sizes a rounding apart and refuses others.
    near = [("<p>a</p>", VT_CSS + "@page { size: 300pt 400pt }"), ("<p>b</p>", VT_CSS + "@page { size: 300.005pt 400pt }")]
    path.write_bytes(engine.render_pdf_batch_with_css(near))
    check_pdf(path)
    far = [near[0], ("<p>b</p>", VT_CSS + "@page { size: 500pt 600pt }")]
    with pytest.raises(ValueError, match="^document 1: invalid configuration: mixed page sizes are not supported in a single PDF stream$"):
        engine.render_pdf_batch_with_css(far)
    with pytest.raises(ValueError, match="^document 1: documents have inconsistent page sizes$"):
        PdfEngine().render_pdf_batch_with_css(near)
