"""Renders with watermarks, the JIT plan modes, template bindings and the render-time
reading-order trace, checked on the PDF that comes out."""

from __future__ import annotations

import json
import pathlib
import subprocess

import pytest

from test_render import example, make_engine, run

TWO_PAGES = '<p style="break-after: page">first page</p><p>second page</p>'


def write(tmp_path: pathlib.Path, pdf: bytes, name: str = "out.pdf") -> pathlib.Path:
    target = tmp_path / name
    target.write_bytes(pdf)
    result = subprocess.run(["qpdf", "--check", str(target)], capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr
    return target


def page_texts(path: pathlib.Path) -> list[list[str]]:
    """Each page's words in content-stream order."""
    return [page.split() for page in run("pdftotext", "-raw", str(path), "-").split("\f")[:-1]]


def page_contents(path: pathlib.Path) -> list[bytes]:
    pikepdf = pytest.importorskip("pikepdf")
    with pikepdf.open(path) as pdf:
        return [page.Contents.read_bytes() if "/Contents" in page.obj else b"" for page in pdf.pages]


def log_lines(path: pathlib.Path) -> list[dict]:
    return [json.loads(line) for line in path.read_text().splitlines()]


@pytest.mark.parametrize(
    "layer, semantics, mark",
    [
        ("overlay", "artifact", b"/Artifact <</Type /Pagination /Subtype /Watermark>> BDC"),
        ("background", "ocg", b"/OC /Watermark BDC"),
    ],
)
def test_text_watermark_on_every_page_with_its_page_number(tmp_path, layer, semantics, mark):
    engine = make_engine(
        watermark_text="DRAFT {page}/{pages}",
        watermark_layer=layer,
        watermark_semantics=semantics,
        watermark_font_name="DejaVu Sans",
        watermark_rotation_deg=45.0,
        watermark_color="#cc0000",
    )
    path = write(tmp_path, engine.render_pdf(TWO_PAGES, ""))
    pages = page_texts(path)
    assert len(pages) == 2
    for number, words in enumerate(pages, start=1):
        # Turned text comes out letter by letter.
        text = "".join(words)
        assert f"DRAFT{number}/2" in text
        # Behind the content the watermark is drawn first, over it last.
        watermark_first = text.index("DRAFT") < text.index("page")
        assert watermark_first == (layer == "background")
    for content in page_contents(path):
        assert content.count(mark) == 1
        assert b"0.8 0 0 rg" in content


def test_background_watermark_moves_over_a_page_filling_background(tmp_path):
    log = tmp_path / "jit.log"
    engine = make_engine(
        watermark_text="DRAFT", watermark_layer="background", watermark_font_name="DejaVu Sans",
        jit_log=True, jit_log_path=str(log),
    )
    pdf = engine.render_pdf(TWO_PAGES, "@page { margin: 0 } html { background: #ffffe0 }")
    del engine
    path = write(tmp_path, pdf)
    for words in page_texts(path):
        assert words[-1] == "DRAFT"
    fallbacks = [line for line in log_lines(log) if line["type"] == "jit.watermark"]
    assert fallbacks == [{"type": "jit.watermark", "layer": "background", "fallback": "overlay", "reason": "body_background"}]


def test_image_and_html_watermarks(tmp_path):
    pikepdf = pytest.importorskip("pikepdf")
    image = sorted((pathlib.Path(__file__).resolve().parents[2] / "examples" / "assets").glob("*.png"))[0]
    path = write(tmp_path, make_engine(watermark_image=image.name).render_pdf(TWO_PAGES, ""), "image.pdf")
    with pikepdf.open(path) as pdf:
        for page in pdf.pages:
            images = [x for x in page.Resources.XObject.values() if x.Subtype == "/Image"]
            assert len(images) == 1
    # An image that does not resolve draws nothing and the render goes on.
    assert page_texts(write(tmp_path, make_engine(watermark_image="missing.png").render_pdf(TWO_PAGES, ""))) == [
        ["first", "page"],
        ["second", "page"],
    ]

    engine = make_engine(watermark_html="<p style='font-size: 40pt'>Copy {page}</p>")
    path = write(tmp_path, engine.render_pdf(TWO_PAGES, "body { background: white }"), "html.pdf")
    assert [words[-2:] for words in page_texts(path)] == [["Copy", "1"], ["Copy", "2"]]


@pytest.mark.parametrize("source", ["missing.png", "data:image/png;base64,bm90IGEgcG5n"])
def test_image_watermark_that_resolves_to_nothing_is_named_in_the_summary(tmp_path, source):
    log = tmp_path / "jit.log"
    engine = make_engine(watermark_image=source, jit_log=True, jit_log_path=str(log))
    path = write(tmp_path, engine.render_pdf(TWO_PAGES, ""))
    del engine
    assert page_texts(path) == [["first", "page"], ["second", "page"]]
    lines = log_lines(log)
    assert [line for line in lines if line["type"] == "watermark.image.missing"] == [
        {"type": "watermark.image.missing", "source": source}
    ]
    summaries = [line for line in lines if line["type"] == "debug.summary"]
    assert [s["counts"].get("watermark.image.missing") for s in summaries] == [1]


def test_image_watermark_that_resolves_adds_no_warning(tmp_path):
    image = sorted((pathlib.Path(__file__).resolve().parents[2] / "examples" / "assets").glob("*.png"))[0]
    log = tmp_path / "jit.log"
    engine = make_engine(watermark_image=image.name, jit_log=True, jit_log_path=str(log))
    engine.render_pdf(TWO_PAGES, "")
    del engine
    assert not [line for line in log_lines(log) if line["type"] == "watermark.image.missing"]


@pytest.mark.parametrize("mode", ["plan", "replay"])
def test_jit_modes_give_the_pages_of_a_plain_render(tmp_path, mode):
    html_text, css = example("report")
    plain = page_texts(write(tmp_path, make_engine(footer_text="page {page}").render_pdf(html_text, css), "plain.pdf"))
    log = tmp_path / "jit.log"
    engine = make_engine(footer_text="page {page}", jit_mode=mode, jit_log=True, jit_log_path=str(log))
    planned = page_texts(write(tmp_path, engine.render_pdf(html_text, css), "planned.pdf"))
    del engine
    assert planned == plain
    lines = log_lines(log)
    plans = [line for line in lines if line["type"] == "jit.plan"]
    docplans = [line for line in lines if line["type"] == "jit.docplan"]
    assert len(plans) == len(docplans) == 1
    assert plans[0]["pages"] == docplans[0]["page_count"] == len(plain)
    # Every page: its content, then the footer over it.
    assert [[p["layer"] for p in page["placements"]] for page in docplans[0]["pages"]] == [
        ["content", "overlay"]
    ] * len(plain)
    paints = [line for line in lines if line["type"] == "jit.paint"]
    assert [p["page"] for p in paints] == (list(range(1, len(plain) + 1)) if mode == "replay" else [])
    metrics = [line for line in lines if line["type"] == "jit.metrics"]
    assert metrics[0]["mode"] == mode and metrics[0]["counts"]["paintables"] == 2 * len(plain)


def test_template_bindings_by_default_and_by_page_template():
    pdf, page_data, bindings = make_engine().render_pdf_with_page_data_and_template_bindings(TWO_PAGES, "")
    assert pdf.startswith(b"%PDF-") and page_data is None and bindings is None

    engine = make_engine(template_binding={"default_template_id": "tpl-default"})
    _, _, bindings = engine.render_pdf_with_page_data_and_template_bindings(TWO_PAGES, "")
    assert [(b["page_index"], b["page"], b["template_id"], b["source"]) for b in bindings] == [
        (0, 1, "tpl-default", "default"),
        (1, 2, "tpl-default", "default"),
    ]
    assert all(list(b) == ["page_index", "page", "page_template_name", "feature_hits", "template_id", "source"]
               for b in bindings)
    first_name = bindings[0]["page_template_name"]
    assert isinstance(first_name, str)

    engine = make_engine(template_binding={"by_page_template": {first_name: "tpl-a"}, "default_template_id": "d"})
    _, _, bindings, glyphs = engine.render_pdf_with_page_data_and_template_bindings_and_glyph_report(TWO_PAGES, "")
    assert (bindings[0]["template_id"], bindings[0]["source"]) == ("tpl-a", "page_template")
    assert glyphs == []


def test_unbound_page_fails_the_render_before_writing(tmp_path):
    target = tmp_path / "out.pdf"
    engine = make_engine(template_binding={"by_feature": {"maps": "tpl-maps"}})
    with pytest.raises(ValueError, match=r"^invalid configuration: no template binding for page 1 \(template_name=Some\("):
        engine.render_pdf_to_file(TWO_PAGES, "", str(target))
    assert not target.exists()


def test_reading_order_trace_of_the_rendered_pages():
    engine = make_engine(pdf_profile="pdfua1", document_lang="en", document_title="Fixture", watermark_text="DRAFT",
                         watermark_font_name="DejaVu Sans")
    html_text = "<h1>Title</h1><p>first page</p><p style='break-before: page'>second</p>"
    css = "body { font-family: 'DejaVu Sans' }"
    trace = engine.export_render_time_reading_order_trace(html_text, css)
    assert list(trace) == ["schema", "schema_version", "seed_only", "extractor", "source", "ok", "pages", "summary",
                           "warnings", "generated_at_unix_ms"]
    assert trace["schema"] == "quillmark.pdf.reading_order_trace.v1"
    assert trace["extractor"] == "render_time_commands" and trace["warnings"] == []
    words = [[word for block in page["blocks"] for word in block["text"].split()] for page in trace["pages"]]
    assert words == [["Title", "first", "page"], ["second"]]
    title = trace["pages"][0]["blocks"][0]
    assert title["top_role"] == "H1" and title["w"] > 0 and title["h"] > 0
    assert title["bbox"] == {"x": title["x"], "y": title["y"], "w": title["w"], "h": title["h"]}
    assert trace["pages"][0]["width"] == pytest.approx(595.28, abs=0.01)
    # The watermark is an artifact: left out and counted.
    assert [page["artifact_text_blocks_excluded"] for page in trace["pages"]] == [1, 1]
    assert trace["summary"] == {
        "page_count": 2,
        "total_blocks": sum(page["block_count"] for page in trace["pages"]),
        "non_empty_pages": 2,
        "artifact_text_blocks_excluded": 2,
        "untagged_text_blocks": 0,
        "draw_form_count_total": 0,
        "define_form_count_total": 0,
    }

    pdf, glyphs, beside = engine.render_pdf_with_glyph_report_and_render_time_reading_order_trace(html_text, css)
    assert pdf.startswith(b"%PDF-") and glyphs == []
    beside.pop("generated_at_unix_ms")
    trace.pop("generated_at_unix_ms")
    assert beside == trace


def test_reading_order_trace_warns_about_text_in_forms():
    engine = make_engine(header_html_first="<p>Header</p>", header_html_width=300.0, header_html_height=40.0)
    trace = engine.export_render_time_reading_order_trace("<p>body</p>", "")
    assert trace["summary"]["draw_form_count_total"] == 1
    assert [w["code"] for w in trace["warnings"]] == ["RENDER_TIME_TRACE_DRAW_FORM_PRESENT"]
    assert [block["text"] for block in trace["pages"][0]["blocks"]] == ["body"]
