"""Traces of existing PDF files, checked against pikepdf's reading of the same files and against
pdftotext and the files' raw bytes."""

import json
import os
import re
import subprocess
import sys
import time

import pikepdf
import pytest

import quillmark
from quillmark import PdfEngine
from test_hostile_input import SECONDS, limit_child

DEJAVU = "/usr/share/fonts/truetype/dejavu"

STRUCTURE_KEYS = [
    "schema", "schema_version", "seed_only", "pdf_path", "extractor", "generated_at_unix_ms", "ok", "summary",
    "token_counts", "warnings",
]
TOKENS = ["StructTreeRoot", "StructElem", "MarkInfo", "Marked", "MCID", "Alt", "ActualText", "Figure", "Table",
          "TH", "TD", "TR"]
FLAGS = ["struct_tree_root_present", "mark_info_present", "marked_true_present", "lang_token_present",
         "title_token_present"]


def rendered(tmp_path, html, name="doc.pdf", **options):
    engine = PdfEngine(font_dirs=[DEJAVU], **options)
    path = tmp_path / name
    path.write_bytes(engine.render_pdf(f"<div style=\"font-family: 'DejaVu Sans'\">{html}</div>"))
    return str(path)


def tagged(tmp_path, html, name="tagged.pdf"):
    return rendered(tmp_path, html, name, pdf_profile="pdfua1", document_title="Traced", document_lang="en")


def hand_made(tmp_path, name, texts=("Hello",), catalog=None, info=None):
    """A small PDF with one page per text drawn in Helvetica, uncompressed."""
    pdf = pikepdf.new()
    font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                                BaseFont=pikepdf.Name.Helvetica,
                                                Encoding=pikepdf.Name.WinAnsiEncoding))
    for text in texts:
        page = pdf.add_blank_page(page_size=(200, 200))
        page.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))
        content = f"BT /F1 12 Tf 20 100 Td ({text}) Tj ET".encode() if text else b""
        page.Contents = pdf.make_stream(content)
    for key, value in (catalog or {}).items():
        pdf.Root[key] = value
    if info is not None:
        pdf.trailer.Info = pdf.make_indirect(pikepdf.Dictionary(info))
    path = tmp_path / name
    pdf.save(path, compress_streams=False, object_stream_mode=pikepdf.ObjectStreamMode.disable)
    return str(path)


def structure_tags(path):
    """The structure types of the file's structure tree, depth first, in document order."""
    tags = []
    with pikepdf.open(path) as pdf:
        def walk(node, depth=0):
            if depth > 64:
                return
            if isinstance(node, pikepdf.Array):
                for kid in node:
                    walk(kid, depth + 1)
            elif isinstance(node, pikepdf.Dictionary):
                if "/S" in node:
                    tags.append(str(node.S)[1:])
                if "/K" in node:
                    walk(node.K, depth + 1)
        walk(pdf.Root.StructTreeRoot.get("/K"))
    return tags


def pdftotext_page(path, page):
    return subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), "-layout", path, "-"],
                          check=True, capture_output=True, text=True).stdout


def test_structure_trace_of_a_rendered_tagged_file_agrees_with_pikepdf(tmp_path):
    path = tagged(tmp_path, "<h1>Title</h1><p>One</p><p>Two</p>")
    before = int(time.time() * 1000)
    report = quillmark.export_pdf_structure_trace(path)
    assert list(report) == STRUCTURE_KEYS
    assert before - 1000 <= report["generated_at_unix_ms"] <= int(time.time() * 1000) + 1000
    assert report["schema"] == "quillmark.pdf.structure_trace.v1"
    assert report["pdf_path"] == path and report["ok"] is True and report["warnings"] == []
    data = open(path, "rb").read()
    assert report["summary"]["bytes_len"] == len(data)
    with pikepdf.open(path) as pdf:
        assert report["summary"] == {
            "bytes_len": len(data),
            "struct_tree_root_present": "/StructTreeRoot" in pdf.Root,
            "mark_info_present": "/MarkInfo" in pdf.Root,
            "marked_true_present": bool(pdf.Root.MarkInfo.get("/Marked", False)) is True,
            "lang_token_present": "/Lang" in pdf.Root,
            "title_token_present": "/Title" in pdf.docinfo,
        }
    assert all(report["summary"][flag] is True for flag in FLAGS)
    assert list(report["token_counts"]) == TOKENS
    # A name starts with "/", so matches of one token never overlap and bytes.count finds them all.
    assert report["token_counts"] == {token: data.count(b"/" + token.encode()) for token in TOKENS}


def test_structure_trace_edge_files(tmp_path):
    empty = tmp_path / "empty.pdf"
    empty.write_bytes(b"")
    report = quillmark.export_pdf_structure_trace(str(empty))
    assert list(report) == STRUCTURE_KEYS
    assert report["ok"] is False and report["summary"]["bytes_len"] == 0
    assert set(report["token_counts"].values()) == {0}
    assert [w["code"] for w in report["warnings"]] == ["PDF_PARSE_ERROR"]

    raw = tmp_path / "raw.pdf"
    raw.write_bytes(b"/TH /THead /Alternate")
    counts = quillmark.export_pdf_structure_trace(str(raw))["token_counts"]
    assert {k: v for k, v in counts.items() if v} == {"TH": 2, "Alt": 1}

    marked_false = hand_made(tmp_path, "mf.pdf", catalog={"/MarkInfo": pikepdf.Dictionary(Marked=False)})
    summary = quillmark.export_pdf_structure_trace(marked_false)["summary"]
    assert summary["mark_info_present"] is True and summary["marked_true_present"] is False

    with pytest.raises(ValueError) as raised:
        quillmark.export_pdf_structure_trace(str(tmp_path / "missing.pdf"))
    assert str(raised.value).startswith("failed to read pdf: ") and str(raised.value).endswith("(os error 2)")
    with pytest.raises(ValueError, match="^failed to read pdf: "):
        quillmark.export_pdf_structure_trace(str(tmp_path))
    fifo = tmp_path / "fifo.pdf"
    os.mkfifo(fifo)
    with pytest.raises(ValueError, match="^failed to read pdf: "):
        quillmark.export_pdf_structure_trace(str(fifo))


def test_reference_cycle_in_the_catalog_is_a_parse_warning(tmp_path):
    body = b"%PDF-1.7\n5 0 obj\n5 0 R\nendobj\n"
    xref = len(body)
    body += b"xref\n0 6\n0000000000 65535 f \n" + b"0000000000 65535 f \n" * 4 + b"0000000009 00000 n \n"
    body += b"trailer\n<< /Size 6 /Root 5 0 R >>\nstartxref\n" + str(xref).encode() + b"\n%%EOF\n"
    path = tmp_path / "cycle.pdf"
    path.write_bytes(body)
    report = quillmark.export_pdf_structure_trace(str(path))
    assert report["ok"] is False
    assert [w["code"] for w in report["warnings"]] == ["PDF_PARSE_ERROR"]
    assert not any(report["summary"][flag] for flag in FLAGS)


def test_reading_order_follows_the_structure_tree_and_pdftotext(tmp_path):
    paragraphs = ["Alpha first", "Bravo second", "Charlie third"]
    html = "<h1>Heading here</h1>" + "".join(f"<p>{p}</p>" for p in paragraphs) + \
        "<p style='break-before: page'>Delta on two</p>"
    path = tagged(tmp_path, html)
    tags = [t for t in structure_tags(path) if t in ("H1", "P")]
    assert tags == ["H1", "P", "P", "P", "P"]
    report = quillmark.export_pdf_reading_order_trace(path)
    assert list(report) == ["schema", "schema_version", "seed_only", "pdf_path", "generated_at_unix_ms",
                            "extractor", "ok", "pages", "summary", "warnings"]
    assert report["schema"] == "quillmark.pdf.reading_order_trace.v1" and report["ok"] is True
    assert report["extractor"] == quillmark.export_pdf_structure_trace(path)["extractor"]
    assert [p["page"] for p in report["pages"]] == [1, 2]
    assert [p["page_index"] for p in report["pages"]] == [0, 1]
    for page in report["pages"]:
        assert page["width"] is None and page["height"] is None
        assert page["block_count"] == len(page["blocks"])
        page_text = " ".join(pdftotext_page(path, page["page"]).split())
        for block in page["blocks"]:
            assert " ".join(block["text"].split()) in page_text
        indices = [b["index"] for b in page["blocks"]]
        assert indices == sorted(set(indices))
    # The text comes out in the order the structure tree gives its elements.
    joined = " ".join(" ".join(b["text"] for b in p["blocks"]) for p in report["pages"])
    positions = [joined.find(text) for text in ["Heading here", *paragraphs, "Delta on two"]]
    assert -1 not in positions and positions == sorted(positions)
    assert report["summary"] == {"page_count": 2,
                                 "total_blocks": sum(p["block_count"] for p in report["pages"]),
                                 "non_empty_pages": 2}


def test_page_texts_match_the_reading_order_blocks(tmp_path):
    path = hand_made(tmp_path, "pages.pdf", texts=("Hello there", "", "Caf\\351"))
    report = quillmark.extract_pdf_page_texts(path)
    assert list(report) == ["schema", "schema_version", "pdf_path", "extractor", "generated_at_unix_ms", "ok",
                            "pages", "summary", "warnings"]
    assert report["schema"] == "quillmark.pdf.page_text_extract.v1" and report["ok"] is True
    pages = report["pages"]
    assert [p["text"] for p in pages] == ["Hello there", "", "Café"]
    assert [p["char_count"] for p in pages] == [11, 0, 5]
    assert pages[1]["non_empty_chunk_count"] == 0
    assert report["summary"] == {"page_count": 3, "non_empty_pages": 2, "total_chars": 16}
    reading = quillmark.export_pdf_reading_order_trace(path)
    assert reading["summary"]["non_empty_pages"] == 2
    assert ["\n".join(b["text"] for b in p["blocks"]) for p in reading["pages"]] == [p["text"] for p in pages]


@pytest.mark.parametrize("content", [b"", b"not a pdf", None, "fifo"])
def test_text_traces_of_files_that_do_not_open(tmp_path, content):
    path = tmp_path / "bad.pdf"
    if content == "fifo":
        os.mkfifo(path)  # never waited on: no writer will come
    elif content is not None:
        path.write_bytes(content)
    for report in (quillmark.export_pdf_reading_order_trace(str(path)), quillmark.extract_pdf_page_texts(str(path))):
        assert report["ok"] is False and report["pages"] == []
        assert set(report["summary"].values()) == {0}
        assert [w["code"] for w in report["warnings"]] == ["PDF_PARSE_ERROR"]
        assert list(report["warnings"][0]) == ["code", "message"]
    if content is None:
        assert report["warnings"][0]["message"].startswith("I/O error: ")


# qpdf's encryptions with an empty user password, of a file without and with object streams (the
# second keeps even its catalog and pages encrypted).
ENCRYPTIONS = {"rc4-40": ["40"], "rc4-128": ["128", "--use-aes=n"], "aes-128": ["128", "--use-aes=y"],
               "aes-256": ["256"]}


def encrypted_copy(plain, out, kind, object_streams):
    streams = "--object-streams=" + ("generate" if object_streams else "disable")
    subprocess.run(["qpdf", "--allow-weak-crypto", streams, "--encrypt", "", "owner", *ENCRYPTIONS[kind], "--",
                    plain, str(out)], check=True)
    return str(out)


# Nothing is decrypted, so every reader of content refuses an encrypted file with the inspection's
# own words, and never reads its encrypted bytes as content.
@pytest.mark.parametrize("object_streams", [False, True], ids=["objects", "object-streams"])
@pytest.mark.parametrize("kind", list(ENCRYPTIONS))
def test_encrypted_files_are_refused_by_every_reader_of_content(tmp_path, kind, object_streams):
    plain = hand_made(tmp_path, "plain.pdf", texts=("Secret", "Hidden"))
    path = encrypted_copy(plain, tmp_path / "secret.pdf", kind, object_streams)
    assert quillmark.inspect_pdf(path)["encrypted"] is True
    assert "PDF_ENCRYPTED_UNSUPPORTED" in quillmark.inspect_pdf(path)["composition"]["issues"]
    refusal = {"code": "PDF_ENCRYPTED_UNSUPPORTED", "message": "encrypted pdf assets are not supported"}
    for trace in (quillmark.extract_pdf_page_texts, quillmark.export_pdf_reading_order_trace,
                  quillmark.export_pdf_structure_trace):
        report = trace(path)
        assert report["ok"] is False
        assert report["warnings"] == [refusal]
    with pytest.raises(ValueError) as raised:
        PdfEngine().render_finalized_pdf_image_pages(path, 50)
    assert str(raised.value) == "invalid configuration: pdf raster error: encrypted pdf assets are not supported"
    seed = quillmark.verify_pdf_ua_seed(path, "warn")
    assert seed["warnings"] == [refusal, refusal]
    assert seed["checks"][5]["verdict"] == "manual_needed"
    out = tmp_path / "out.pdf"
    for template, overlay, label in ((path, plain, "template"), (plain, path, "overlay")):
        with pytest.raises(ValueError) as raised:
            quillmark.finalize_stamp_pdf(template, overlay, str(out), None, 0.0, 0.0)
        assert str(raised.value) == f"invalid configuration: {label} PDF is encrypted"
    assert not out.exists()


CHECK_IDS = ["pdf.mark_info.present", "pdf.mark_info.marked_true", "pdf.structure_root.present",
             "pdf.catalog.lang.present_seed", "pdf.metadata.title.present_seed", "pdf.trace.reading_order.emitted",
             "pdf.trace.structure.emitted", "pdf.content.tagged_or_artifact", "pdf.structure.figure_alt.present",
             "pdf.structure.table_caption.inside_table"]


def seed_fixture(tmp_path, kind):
    if kind == "tagged":
        return tagged(tmp_path, "<p>Readable text</p>", "seed.pdf")
    lang_title = dict(catalog={"/Lang": pikepdf.String("en")}, info={"/Title": pikepdf.String("T")})
    if kind == "marked_false":
        catalog = {"/Lang": pikepdf.String("en"), "/MarkInfo": pikepdf.Dictionary(Marked=False),
                   "/StructTreeRoot": pikepdf.Dictionary(Type=pikepdf.Name.StructTreeRoot)}
        return hand_made(tmp_path, "seed.pdf", catalog=catalog, info={"/Title": pikepdf.String("T")})
    if kind == "untagged":
        return hand_made(tmp_path, "seed.pdf", **lang_title)
    path = tmp_path / "seed.pdf"
    path.write_bytes(b"garbage")
    return str(path)


@pytest.mark.parametrize("kind, mode, verdicts, counts, ok", [
    ("tagged", "error", ["pass"] * 10, (0, 0), True),
    # A structure root over content drawn outside any tag.
    ("marked_false", "error", ["pass", "fail", "pass", "pass", "pass", "pass", "pass", "fail", "pass", "pass"],
     (2, 2), False),
    ("marked_false", " ErRoR ", ["pass", "fail", "pass", "pass", "pass", "pass", "pass", "fail", "pass", "pass"],
     (2, 2), False),
    ("marked_false", "", ["pass", "fail", "pass", "pass", "pass", "pass", "pass", "fail", "pass", "pass"],
     (2, 2), False),
    ("marked_false", "warn", ["pass", "fail", "pass", "pass", "pass", "pass", "pass", "fail", "pass", "pass"],
     (2, 2), True),
    ("untagged", "off", ["fail", "fail", "fail", "pass", "pass", "pass", "manual_needed", "fail", "pass", "pass"],
     (4, 5), True),
    ("unparsable", "Error", ["fail"] * 5 + ["manual_needed"] * 2 + ["fail"] * 3, (8, 10), False),
])
def test_pdf_ua_seed_verification(tmp_path, kind, mode, verdicts, counts, ok):
    path = seed_fixture(tmp_path, kind)
    report = quillmark.verify_pdf_ua_seed(path, mode)
    assert list(report) == ["schema", "schema_version", "seed_only", "pdf_path", "mode", "ok", "gate", "checks",
                            "warnings", "generated_at_unix_ms", "tooling"]
    assert report["schema"] == "quillmark.pdf.ua_seed_verify.v1" and report["mode"] == mode
    assert [c["id"] for c in report["checks"]] == CHECK_IDS
    assert [c["verdict"] for c in report["checks"]] == verdicts
    assert report["ok"] is ok
    assert report["gate"] == {"ok": ok, "critical_fail_count": counts[0], "nonpass_count": counts[1],
                              "mode": mode.strip().lower() or "error"}
    assert [list(c) for c in report["checks"]] == [["id", "verdict", "severity", "critical", "message"]] * 5 + \
        [["id", "verdict", "severity", "critical", "message", "evidence"]] * 5
    assert [c["critical"] for c in report["checks"]] == [True] * 5 + [False] * 2 + [True] * 3
    extractor = quillmark.export_pdf_structure_trace(path)["extractor"]
    reading = quillmark.export_pdf_reading_order_trace(path)
    assert report["checks"][5]["evidence"] == {"extractor": extractor,
                                               "total_blocks": reading["summary"]["total_blocks"]}
    assert report["checks"][6]["evidence"]["extractor"] == extractor
    expected_warnings = 2 if kind == "unparsable" else 0
    assert [w["code"] for w in report["warnings"]] == ["PDF_PARSE_ERROR"] * expected_warnings
    metadata = quillmark.audit_contract_metadata()
    assert report["tooling"]["audit_contract_id"] == metadata["contract_id"]
    assert "sha256:" + report["tooling"]["audit_contract_fingerprint"] == metadata["contract_fingerprint"]
    assert re.fullmatch("[0-9a-f]{64}", report["tooling"]["audit_contract_fingerprint"])


def test_pdf_ua_seed_refuses_unknown_modes_before_reading(tmp_path):
    for mode in ("erorr", "strict"):
        with pytest.raises(ValueError) as raised:
            quillmark.verify_pdf_ua_seed(str(tmp_path / "missing.pdf"), mode)
        assert str(raised.value) == f"invalid mode {mode} (expected off|warn|error)"
    with pytest.raises(ValueError, match="^failed to read pdf: .*\\(os error 2\\)$"):
        quillmark.verify_pdf_ua_seed(str(tmp_path / "missing.pdf"), "warn")


def crafted_tagged(tmp_path, fault=None):
    """A one-page tagged file written with pikepdf: a P with text, a Figure with Alt, a Table with
    its Caption inside, Lang and a title; `fault` takes one of them away or breaks it."""
    pdf = pikepdf.new()
    font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                                BaseFont=pikepdf.Name.Helvetica))
    page = pdf.add_blank_page(page_size=(200, 200))
    form = pdf.make_stream(b"BT /F1 9 Tf 10 10 Td (in a form) Tj ET" if fault == "form_text" else b"0 0 5 5 re f")
    form.Type, form.Subtype, form.BBox = pikepdf.Name.XObject, pikepdf.Name.Form, [0, 0, 50, 50]
    form.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))
    page.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font), XObject=pikepdf.Dictionary(Fm1=form))
    body = [b"/P <</MCID 0>> BDC BT /F1 12 Tf 20 150 Td (Readable) Tj ET EMC",
            b"/Figure <</MCID 1>> BDC 20 100 30 30 re f EMC",
            b"/Caption <</MCID 2>> BDC BT /F1 9 Tf 20 80 Td (Sales) Tj ET EMC",
            b"/TD <</MCID 3>> BDC BT /F1 9 Tf 20 60 Td (12) Tj ET EMC",
            b"/Artifact BMC /Fm1 Do EMC" if fault != "form_text" else b"/Fm1 Do",
            b"/Artifact <</Type /Pagination /Subtype /Footer>> BDC BT /F1 8 Tf 90 10 Td (1) Tj ET EMC"]
    if fault == "text":
        body.append(b"BT /F1 8 Tf 20 20 Td (loose) Tj ET")
    if fault == "paint":
        body.append(b"0 0 200 1 re f")
    if fault == "orphan_mcid":
        # Marked content that no structure element names is no element's content.
        body.append(b"/Span <</MCID 7>> BDC BT /F1 8 Tf 20 30 Td (orphan) Tj ET EMC")
    page.Contents = pdf.make_stream(b"\n".join(body))
    root = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.StructTreeRoot))
    doc = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.StructElem, S=pikepdf.Name.Document, P=root))

    def element(role, parent, mcid=None, **extra):
        node = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.StructElem, S=pikepdf.Name("/" + role), P=parent,
                                                    Pg=page.obj, **extra))
        if mcid is not None:
            node.K = mcid
        return node

    paragraph = element("P", doc, 0)
    figure_role = "Image" if fault == "mapped_figure" else "Figure"
    figure_extra = {} if fault in ("figure", "mapped_figure") else {"Alt": pikepdf.String("A square")}
    figure = element(figure_role, doc, 1, **figure_extra)
    table = element("Table", doc)
    caption = element("Caption", table if fault != "caption" else doc, 2)
    if fault != "caption":
        del caption.Pg  # its MCID is on the page of its parent, the table
    row = element("TR", table)
    # Named by a marked-content reference.
    cell = element("TD", row, pikepdf.Dictionary(Type=pikepdf.Name.MCR, MCID=3, Pg=page.obj))
    del cell.Pg
    row.K = pikepdf.Array([cell])
    table.K = pikepdf.Array([row] if fault == "caption" else [caption, row])
    kids = [paragraph, figure] + ([caption] if fault == "caption" else []) + [table]
    doc.K = pikepdf.Array(kids)
    root.K = pikepdf.Array([doc])
    if fault == "mapped_figure":
        root.RoleMap = pikepdf.Dictionary(Image=pikepdf.Name.Figure)
    page.StructParents = 0
    pdf.Root.StructTreeRoot = root
    pdf.Root.MarkInfo = pikepdf.Dictionary(Marked=True)
    if fault != "lang":
        pdf.Root.Lang = pikepdf.String("en")
    if fault == "blank_lang":
        pdf.Root.Lang = pikepdf.String("  ")
    if fault not in ("title", "dc_title_only"):
        pdf.trailer.Info = pdf.make_indirect(pikepdf.Dictionary(Title=pikepdf.String("Crafted")))
    if fault == "dc_title_only":
        with pdf.open_metadata() as meta:
            meta["dc:title"] = "Crafted"
    path = tmp_path / f"crafted-{fault}.pdf"
    pdf.save(path)
    return str(path)


SEED_FAULTS = {
    "pdf.catalog.lang.present_seed": ("lang", "blank_lang"),
    "pdf.metadata.title.present_seed": ("title",),
    "pdf.content.tagged_or_artifact": ("text", "paint", "form_text", "orphan_mcid"),
    "pdf.structure.figure_alt.present": ("figure", "mapped_figure"),
    "pdf.structure.table_caption.inside_table": ("caption",),
}


@pytest.mark.parametrize("fault, failing", [(None, None), ("dc_title_only", None)] + [
    (fault, check) for check, faults in SEED_FAULTS.items() for fault in faults])
def test_pdf_ua_seed_gate_fails_on_each_fault_of_a_file_it_did_not_write(tmp_path, fault, failing):
    report = quillmark.verify_pdf_ua_seed(crafted_tagged(tmp_path, fault), "error")
    failed = [check["id"] for check in report["checks"] if check["verdict"] != "pass"]
    assert failed == ([failing] if failing else [])
    assert report["ok"] is (failing is None)
    assert report["gate"]["critical_fail_count"] == (1 if failing else 0)
    assert quillmark.verify_pdf_ua_seed(crafted_tagged(tmp_path, fault), "warn")["ok"] is True


def test_pdf_ua_seed_evidence_counts_what_it_found(tmp_path):
    checks = {c["id"]: c for c in quillmark.verify_pdf_ua_seed(crafted_tagged(tmp_path, "text"), "error")["checks"]}
    assert checks["pdf.content.tagged_or_artifact"]["evidence"] == {
        "extractor": "quillmark_pdf_reader", "untagged_text_operator_count": 1, "untagged_paint_operator_count": 0,
        "first_untagged_page": 1}
    assert checks["pdf.structure.figure_alt.present"]["evidence"] == {
        "extractor": "quillmark_pdf_reader", "figure_count": 1, "figure_without_alternative_count": 0}
    assert checks["pdf.structure.table_caption.inside_table"]["evidence"] == {
        "extractor": "quillmark_pdf_reader", "table_count": 1, "caption_beside_table_count": 0}


def test_pdf_ua_seed_passes_what_the_engine_writes_for_an_accessibility_profile(tmp_path):
    html = ("<html lang='en'><head><title>Report</title></head><body><h1>Report</h1>"
            "<table><caption>Sales</caption><tr><th>Item</th></tr><tr><td>Tea</td></tr></table>"
            "<svg width='9' height='9'><title>A box</title><rect width='9' height='9'/></svg></body></html>")
    engine = PdfEngine(font_dirs=[DEJAVU], pdf_profile="pdfua1")
    path = tmp_path / "engine.pdf"
    engine.render_pdf_to_file(html, "body { font-family: 'DejaVu Sans' } @page { font-family: 'DejaVu Sans'; "
                              "@bottom-center { content: counter(page) } }", str(path))
    report = quillmark.verify_pdf_ua_seed(str(path), "error")
    assert [c["verdict"] for c in report["checks"]] == ["pass"] * 10 and report["ok"] is True


def test_pdf_ua_seed_walks_each_form_once_however_forms_draw_each_other(tmp_path):
    """A form that draws itself and a chain of forms, each drawing the next twice: the walk ends,
    and what lies outside marked content is counted where it is drawn."""
    pdf = pikepdf.new()
    page = pdf.add_blank_page(page_size=(100, 100))
    looping = pdf.make_stream(b"0 0 1 1 re f /Self Do")
    looping.Type, looping.Subtype, looping.BBox = pikepdf.Name.XObject, pikepdf.Name.Form, [0, 0, 10, 10]
    looping.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(Self=looping))
    chain = None
    for _ in range(40):
        form = pdf.make_stream(b"/Next Do /Next Do 0 0 1 1 re f" if chain is not None else b"0 0 1 1 re f")
        form.Type, form.Subtype, form.BBox = pikepdf.Name.XObject, pikepdf.Name.Form, [0, 0, 10, 10]
        if chain is not None:
            form.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(Next=chain))
        chain = form
    page.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(Loop=looping, Chain=chain))
    page.Contents = pdf.make_stream(b"/Loop Do /Chain Do")
    path = tmp_path / "forms.pdf"
    pdf.save(path)
    # Walked in a child under a time limit: a walk that followed every placement would not end.
    script = "import json, sys, quillmark; print(json.dumps(quillmark.verify_pdf_ua_seed(sys.argv[1], 'error')))"
    done = subprocess.run([sys.executable, "-c", script, str(path)], capture_output=True, text=True,
                          timeout=SECONDS, preexec_fn=limit_child)
    assert done.returncode == 0, done.stderr[-2000:]
    checks = {c["id"]: c for c in json.loads(done.stdout)["checks"]}
    evidence = checks["pdf.content.tagged_or_artifact"]["evidence"]
    assert checks["pdf.content.tagged_or_artifact"]["verdict"] == "fail"
    # The loop's fill once; the chain's fills up to the nesting bound, each form counted once
    # and its count reused for its second placement.
    assert evidence["untagged_paint_operator_count"] > 1 and evidence["first_untagged_page"] == 1
