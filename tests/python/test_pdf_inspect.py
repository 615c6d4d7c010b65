"""Inspection of existing PDF files: inspect_pdf, the PDF keys of Asset.info and the template
catalog, checked against QuillMark's own output for each profile and against files written by
pikepdf and qpdf."""

import os
import pathlib
import struct
import subprocess

import pikepdf
import pytest

import quillmark
from quillmark import PdfEngine

DEJAVU_SANS = pathlib.Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")

PROFILE_KEYS = [
    "claims", "metadata_present", "output_intent_present", "struct_tree_root_present", "mark_info_present",
    "lang_present", "embedded_font_count", "embedded_files_present", "pdf_declaration_present",
    "dpart_root_present", "dpart_present", "page_dpart_present", "pdfvt_dpart_root_node_valid",
    "pdfvt_dpart_parent_valid", "pdfvt_dpart_node_name_list_valid", "pdfvt_dpart_leaf_valid",
    "pdfvt_dpart_page_range_valid", "pdfvt_dpart_graph_valid", "pdfvt_mod_date_matches_xmp", "seed_blockers",
    "pdfx_contract_valid", "pdfvt_record_level", "pdfvt_record_count", "pdfvt_document_count",
    "pdfvt_dpm_node_count", "pdfvt_dpm_valid", "pdfvt_reuse_hint_count", "pdfvt_encapsulated_xobject_count",
    "pdfvt_reuse_hints_valid", "pdfvt_parts", "document_timestamp",
]


def icc_profile(space=b"RGB "):
    """A minimal version 4.3 display profile with two tags."""
    data = bytearray(188)
    struct.pack_into(">I", data, 0, 188)
    data[8:10] = b"\x04\x30"
    data[12:16], data[16:20], data[20:24], data[36:40] = b"mntr", space, b"XYZ ", b"acsp"
    struct.pack_into(">I", data, 128, 2)
    struct.pack_into(">4sII4sII", data, 132, b"desc", 156, 12, b"wtpt", 168, 20)
    data[156:160] = data[168:172] = b"desc"
    return bytes(data)


def one_page(path, **save_options):
    with pikepdf.new() as pdf:
        pdf.add_blank_page(page_size=(200, 100))
        pdf.save(path, object_stream_mode=pikepdf.ObjectStreamMode.disable, **save_options)
    return str(path)


def render(tmp_path, name, **options):
    """A one-paragraph document in an embeddable font."""
    fonts = tmp_path / "fonts"
    fonts.mkdir(exist_ok=True)
    (fonts / "DejaVuSans.ttf").write_bytes(DEJAVU_SANS.read_bytes())
    engine = PdfEngine(font_dirs=[str(fonts)], document_title="T", document_lang="en", **options)
    path = tmp_path / f"{name}.pdf"
    path.write_bytes(engine.render_pdf("<p>Hello world</p>", "p { font-family: 'DejaVu Sans' }"))
    return str(path)


def test_inspect_pdf_reports_a_plain_file(tmp_path):
    path = one_page(tmp_path / "one.pdf")
    report = quillmark.inspect_pdf(path)
    assert list(report) == ["path", "pdf_version", "page_count", "encrypted", "file_size_bytes", "warnings",
                            "profile", "composition", "ok"]
    assert report["path"] == path and report["ok"] is True and report["warnings"] == []
    assert report["file_size_bytes"] == (tmp_path / "one.pdf").stat().st_size
    assert list(report["profile"]) == PROFILE_KEYS
    assert report["composition"] == {"supported": True, "issues": []}
    with pikepdf.open(path) as pdf:
        assert report["pdf_version"] == pdf.pdf_version and report["page_count"] == len(pdf.pages)
    profile = report["profile"]
    assert profile["claims"] == [] and profile["seed_blockers"] == [] and profile["pdfvt_parts"] == []
    assert [profile[k] for k in ("pdfx_contract_valid", "pdfvt_mod_date_matches_xmp", "pdfvt_reuse_hints_valid",
                                 "pdfvt_record_level", "document_timestamp")] == [None] * 5


def test_inspect_pdf_keeps_the_path_as_given(tmp_path):
    one_page(tmp_path / "one.pdf")
    path = f" {tmp_path / 'one.pdf'}"
    with pytest.raises(ValueError) as info:
        quillmark.inspect_pdf(path)
    assert str(info.value) == f'PDF_IO_ERROR: "{path}": No such file or directory (os error 2)'


@pytest.mark.parametrize("make, message", [
    (lambda d: str(d / "missing.pdf"), 'PDF_IO_ERROR: "{path}": No such file or directory (os error 2)'),
    (lambda d: str(d / "fifo"), 'PDF_IO_ERROR: "{path}": not a regular file'),
    (lambda d: str(d / "empty.pdf"), "PDF_PARSE_FAILED: PDF parse error: PDF contains no indirect objects"),
    (lambda d: str(d / "page.html"), "PDF_PARSE_FAILED: PDF parse error: missing PDF header"),
], ids=["missing", "fifo", "empty", "html"])
def test_inspect_pdf_failures(tmp_path, make, message):
    os.mkfifo(tmp_path / "fifo")
    (tmp_path / "empty.pdf").write_bytes(b"%PDF-1.4\n%%EOF\n")
    (tmp_path / "page.html").write_bytes(b"<html>")
    with pytest.raises(ValueError) as info:
        path = make(tmp_path)
        quillmark.inspect_pdf(path)
    assert str(info.value) == message.format(path=path)


def test_encrypted_and_pageless_files_are_reported_not_refused(tmp_path):
    plain = one_page(tmp_path / "plain.pdf")
    secret = tmp_path / "secret.pdf"
    subprocess.run(["qpdf", "--encrypt", "", "o", "256", "--", plain, str(secret)], check=True)
    report = quillmark.inspect_pdf(str(secret))
    assert report["encrypted"] is True
    assert report["composition"] == {"supported": False, "issues": ["PDF_ENCRYPTED_UNSUPPORTED"]}
    with pikepdf.new() as pdf:
        pdf.save(tmp_path / "pageless.pdf")
    subprocess.run(["qpdf", "--encrypt", "", "o", "256", "--", str(tmp_path / "pageless.pdf"),
                    str(tmp_path / "both.pdf")], check=True)
    assert quillmark.inspect_pdf(str(tmp_path / "pageless.pdf"))["composition"]["issues"] == ["PDF_EMPTY_OR_NO_PAGES"]
    assert quillmark.inspect_pdf(str(tmp_path / "both.pdf"))["composition"] == {
        "supported": False, "issues": ["PDF_ENCRYPTED_UNSUPPORTED", "PDF_EMPTY_OR_NO_PAGES"]}


def with_metadata(path, xmp, extra=b""):
    """A one-page file written by pikepdf whose catalog holds `xmp` as its uncompressed metadata."""
    with pikepdf.new() as pdf:
        pdf.add_blank_page()
        pdf.Root.Metadata = pdf.make_stream(xmp, Type=pikepdf.Name.Metadata, Subtype=pikepdf.Name.XML)
        if extra:
            pdf.Root.Extra = pdf.make_stream(extra)
        pdf.save(path, compress_streams=False, object_stream_mode=pikepdf.ObjectStreamMode.disable)
    return str(path)


def packet(descriptions):
    return (b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">'
            + descriptions + b"</rdf:RDF></x:xmpmeta>")


PDFA = b'<rdf:Description rdf:about="" xmlns:pdfaid="http://www.aiim.org/pdfa/ns/id/" '


@pytest.mark.parametrize("descriptions, claims", [
    (PDFA + b'pdfaid:part="1" pdfaid:conformance="B"/>', ["pdfa1b"]),
    (PDFA + b'pdfaid:part="2" pdfaid:conformance="U"/>', ["pdfa2u"]),
    (PDFA + b'pdfaid:part="3" pdfaid:conformance="A"/>', ["pdfa3a"]),
    (PDFA + b'pdfaid:part="4" pdfaid:rev="2020"/>', ["pdfa4"]),
    (PDFA + b'pdfaid:part="4" pdfaid:rev="2020" pdfaid:conformance="F"/>', ["pdfa4f"]),
    (b'<rdf:Description rdf:about="" xmlns:pdfuaid="http://www.aiim.org/pdfua/ns/id/" pdfuaid:part="2"/>',
     ["pdfua2"]),
    (b'<rdf:Description rdf:about="" xmlns:pdfvtid="http://www.npes.org/pdfvt/ns/id/" '
     b'pdfvtid:GTS_PDFVTVersion="PDF/VT-1"/>', ["pdfvt1"]),
], ids=["1b", "2u", "3a", "4", "4f", "ua2", "vt1"])
def test_claims_agree_with_pikepdf(tmp_path, descriptions, claims):
    path = with_metadata(tmp_path / "claim.pdf", packet(descriptions))
    profile = quillmark.inspect_pdf(path)["profile"]
    assert profile["claims"] == claims
    with pikepdf.open(path) as pdf:
        meta = pdf.open_metadata()
        if claims[0].startswith("pdfa"):
            assert (meta.get("pdfaid:part"), meta.get("pdfaid:conformance", "")) == (claims[0][4], claims[0][5:].upper())
        else:
            assert meta.get("pdfaid:part") is None


@pytest.mark.parametrize("properties, claims", [
    ({"pdfaid:part": "2", "pdfaid:conformance": "B"}, ["pdfa2b"]),
    ({"pdfaid:part": "4", "pdfaid:rev": "2020"}, ["pdfa4"]),
    ({"pdfuaid:part": "1"}, ["pdfua1"]),
], ids=["2b", "4", "ua1"])
def test_claims_written_as_elements_agree_with_pikepdf(tmp_path, properties, claims):
    # pikepdf's own metadata writer puts each property in an element, not an attribute.
    path = tmp_path / "elements.pdf"
    with pikepdf.new() as pdf:
        pdf.add_blank_page()
        with pdf.open_metadata(set_pikepdf_as_editor=False) as meta:
            for key, value in properties.items():
                meta[key] = value
        pdf.save(path)
    with pikepdf.open(path) as pdf:
        prefix = next(iter(properties)).split(":")[0]
        assert f"<{prefix}:part".encode() in pdf.Root.Metadata.read_bytes()
        meta = pdf.open_metadata()
        assert {key: meta.get(key) for key in properties} == properties
    assert quillmark.inspect_pdf(str(path))["profile"]["claims"] == claims


def test_tagged_and_ua_claims_and_font_count(tmp_path):
    markers = b"/StructTreeRoot /MarkInfo /FontFile2 /FontFile2 /FontFile"
    tagged = with_metadata(tmp_path / "tagged.pdf", packet(b""), markers)
    profile = quillmark.inspect_pdf(tagged)["profile"]
    assert profile["claims"] == ["tagged"] and profile["embedded_font_count"] == 3
    ua = with_metadata(tmp_path / "ua.pdf", packet(b'<rdf:Description pdfuaid:part="1"/>'), markers)
    profile = quillmark.inspect_pdf(ua)["profile"]
    assert profile["claims"] == ["pdfua1"] and "pdfua_missing_lang" in profile["seed_blockers"]


def engine_options(profile, tmp_path):
    options = {"pdf_profile": profile, "document_timestamp": "2024-01-02T03:04:05Z"}
    if profile.startswith(("pdfa", "pdfx", "pdfvt")):
        icc = tmp_path / "display.icc"
        icc.write_bytes(icc_profile())
        options.update(output_intent_icc=str(icc), output_intent_identifier="sRGB", output_intent_components=3)
    if profile == "pdfvt1":
        options["pdf_vt_job"] = {"id": "job", "records": [
            {"id": "r1", "documents": [{"id": "d1", "metadata": {"name": "Ada", "n": 1}}]}]}
    return options


@pytest.mark.parametrize("profile, claims", [
    ("none", []),
    ("tagged", ["tagged"]),
    ("pdfa1b", ["pdfa1b"]),
    ("pdfa2b", ["pdfa2b"]),
    ("pdfa2u", ["pdfa2u"]),
    ("pdfa3b", ["pdfa3b"]),
    ("pdfa4", ["pdfa4"]),
    ("pdfua1", ["pdfua1"]),
    ("pdfua2", ["pdfua2"]),
    ("pdfx4", ["pdfx4"]),
    ("pdfvt1", ["pdfvt1", "pdfx4"]),
    ("wtpdf1r", ["tagged", "wtpdf1r"]),
    ("wtpdf1a", ["tagged", "wtpdf1a"]),
])
def test_own_output_inspects_as_its_profile(tmp_path, profile, claims):
    path = render(tmp_path, profile, **engine_options(profile, tmp_path))
    report = quillmark.inspect_pdf(path)
    assert report["profile"]["claims"] == claims
    with pikepdf.open(path) as pdf:
        assert report["pdf_version"] == pdf.pdf_version and report["page_count"] == len(pdf.pages)
        if profile.startswith("pdfa"):
            meta = pdf.open_metadata()
            assert (meta.get("pdfaid:part"), meta.get("pdfaid:conformance", "")) == (profile[4], profile[5:].upper())
    if profile in ("pdfx4", "pdfvt1"):
        assert report["profile"]["document_timestamp"] == "2024-01-02T03:04:05Z"
        assert report["profile"]["pdfx_contract_valid"] is not None


def test_own_pdfvt_job_reads_back_as_document_parts(tmp_path):
    path = render(tmp_path, "vt", **engine_options("pdfvt1", tmp_path))
    profile = quillmark.inspect_pdf(path)["profile"]
    assert profile["dpart_root_present"] and profile["dpart_present"] and profile["page_dpart_present"]
    assert profile["pdfvt_dpart_graph_valid"] is True
    leaves = [part for part in profile["pdfvt_parts"] if part["first_page"] is not None]
    assert [(part["id"], part["first_page"], part["last_page"]) for part in leaves] == [("d1", 1, 1)]
    assert list(leaves[0]) == ["object_id", "depth", "name", "id", "first_page", "last_page", "metadata"]
    assert leaves[0]["metadata"]["Quillmark"]["Metadata"] == {"n": 1, "name": "Ada"}


def test_asset_info_of_a_pdf(tmp_path):
    path = one_page(tmp_path / "one.pdf")
    info = quillmark.vendored_asset(path, "pdf", None, False, False).info()
    assert list(info) == ["name", "kind", "bytes", "trusted", "source", "pdf_version", "page_count", "encrypted",
                          "profile", "composition_supported", "composition_issues"]
    assert (info["pdf_version"], info["page_count"], info["encrypted"]) == ("1.3", 1, False)
    assert list(info["profile"]) == [
        "claims", "metadata_present", "output_intent_present", "embedded_files_present", "pdf_declaration_present",
        "dpart_root_present", "dpart_present", "page_dpart_present", "pdfvt_dpart_root_node_valid",
        "pdfvt_dpart_parent_valid", "pdfvt_dpart_node_name_list_valid", "pdfvt_dpart_leaf_valid",
        "pdfvt_dpart_page_range_valid", "pdfvt_dpart_graph_valid", "seed_blockers"]
    assert info["profile"]["claims"] == [] and info["composition_supported"] is True
    assert info["composition_issues"] == []


def test_template_catalog(tmp_path):
    one = one_page(tmp_path / "one.pdf")
    with pikepdf.new() as pdf:
        pdf.save(tmp_path / "pageless.pdf")
    catalog = quillmark.inspect_template_catalog([(" a ", f" {one} "), ("b", str(tmp_path / "pageless.pdf"))])
    assert list(catalog) == ["ok", "templates", "metrics"]
    first, second = catalog["templates"]
    assert list(first) == ["template_id", "path", "pdf_version", "page_count", "encrypted", "file_size_bytes",
                           "warnings", "composition"]
    assert (first["template_id"], first["path"], first["page_count"]) == ("a", one, 1)
    assert second["composition"] == {"supported": False, "issues": ["PDF_EMPTY_OR_NO_PAGES"]}
    assert catalog["metrics"] == {"templates": 2, "compatible_templates": 1, "incompatible_templates": 1,
                                  "total_template_pages": 1}


@pytest.mark.parametrize("items, message", [
    ([], "template catalog cannot be empty"),
    ([(" ", "x.pdf")], "template catalog item 0 has empty template_id"),
    ([("a", "ONE"), (" a", "ONE")], "duplicate template_id in template catalog: a"),
    ([("a", " ")], "template catalog item 0 has empty pdf_path"),
    ([("a", "missing.pdf")], 'PDF_IO_ERROR: "missing.pdf": No such file or directory (os error 2)'),
], ids=["empty", "blank id", "duplicate", "blank path", "missing"])
def test_template_catalog_failures(tmp_path, items, message):
    one = one_page(tmp_path / "one.pdf")
    items = [(i, p.replace("ONE", one)) for i, p in items]
    with pytest.raises(ValueError) as info:
        quillmark.inspect_template_catalog(items)
    assert str(info.value) == message


BINDING = {"default_template_id": "base"}


def test_plan_template_compose(tmp_path):
    template = tmp_path / "three.pdf"
    with pikepdf.new() as pdf:
        for _ in range(3):
            pdf.add_blank_page()
        pdf.save(template)
    engine = PdfEngine(template_binding=BINDING)
    html = "".join(f"<p style='break-after: page'>page {i}</p>" for i in range(5))
    plan = engine.plan_template_compose(html, "", [("base", str(template))], 0.1, -2.0)
    assert list(plan) == ["ok", "dx", "dy", "page_data", "bindings", "plan", "template_catalog", "metrics"]
    assert [entry["template_page"] for entry in plan["plan"]] == [0, 1, 2, 0, 1][:len(plan["plan"])]
    assert list(plan["plan"][0]) == ["page_index", "page", "template_id", "template_page", "overlay_page", "dx", "dy"]
    assert plan["dx"] == struct.unpack("f", struct.pack("f", 0.1))[0]
    assert plan["metrics"]["templates"] == 1 and plan["metrics"]["pages"] == len(plan["plan"])


def test_plan_template_compose_failures(tmp_path):
    with pikepdf.new() as pdf:
        pdf.save(tmp_path / "pageless.pdf")
    one = one_page(tmp_path / "one.pdf")
    with pytest.raises(ValueError) as info:
        PdfEngine(template_binding=BINDING).plan_template_compose("<p>x</p>", "", [("base", str(tmp_path / "pageless.pdf"))])
    assert str(info.value) == (f"template catalog item is not composition-compatible for template_id=base: "
                               f"{tmp_path / 'pageless.pdf'} (issues=[\"PDF_EMPTY_OR_NO_PAGES\"])")
    with pytest.raises(ValueError) as info:
        PdfEngine().plan_template_compose("<p>x</p>", "", [("base", one)])
    assert str(info.value) == "template compose planning requires template_binding on PdfEngine and non-empty bindings"
    with pytest.raises(ValueError) as info:
        PdfEngine(template_binding=BINDING).plan_template_compose("<p>x</p>", "", [("other", one)])
    assert str(info.value) == "binding references unknown template_id at page 1: base"


# --- files from Ghostscript ----------------------------------------------------------------------

GHOSTSCRIPT_PAGES = ("%!PS\n<< /PageSize [300 200] >> setpagedevice /Helvetica findfont 14 scalefont setfont\n"
                     "20 150 moveto (First page words) show showpage\n"
                     "20 150 moveto (Second page words) show showpage\n")


def ghostscript_banner_ahead(folder: pathlib.Path) -> bytes:
    # Written to standard output without -q, the file follows the banner, its offsets counted
    # from its header.
    (folder / "pages.ps").write_text(GHOSTSCRIPT_PAGES)
    written = subprocess.run(["gs", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite", "-sOutputFile=-", str(folder / "pages.ps")],
                             check=True, capture_output=True).stdout
    assert not written.startswith(b"%PDF-") and b"%PDF-" in written
    return written


def ghostscript_broken_startxref(folder: pathlib.Path) -> bytes:
    # Its streams have indirect lengths and data that runs straight into endstream; with the
    # cross-reference data lost the file is read by a scan.
    (folder / "pages.ps").write_text(GHOSTSCRIPT_PAGES)
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite", f"-sOutputFile={folder / 'gs.pdf'}",
                    str(folder / "pages.ps")], check=True, capture_output=True)
    written = (folder / "gs.pdf").read_bytes()
    at = written.rindex(b"startxref") + len(b"startxref\n")
    return written[:at] + b"0" + written[written.index(b"\n", at):]


def qpdf_page_count(path: pathlib.Path) -> int:
    # qpdf exits with 3 when it had to repair the file.
    shown = subprocess.run(["qpdf", "--show-npages", str(path)], capture_output=True, text=True)
    assert shown.returncode in (0, 3), shown.stderr
    return int(shown.stdout)


def pdftotext_words(path: pathlib.Path) -> list[str]:
    return subprocess.run(["pdftotext", str(path), "-"], check=True, capture_output=True).stdout.decode().split()


@pytest.mark.parametrize("make", [ghostscript_banner_ahead, ghostscript_broken_startxref], ids=["banner", "scan"])
def test_ghostscript_files_read_as_their_pages(tmp_path, make):
    path = tmp_path / "in.pdf"
    path.write_bytes(make(tmp_path))
    assert quillmark.inspect_pdf(str(path))["page_count"] == qpdf_page_count(path) == 2
    texts = quillmark.extract_pdf_page_texts(str(path))
    assert [word for page in texts["pages"] for word in page["text"].split()] == pdftotext_words(path)
    assert texts["warnings"] == []
    stamped = tmp_path / "stamped.pdf"
    assert quillmark.finalize_stamp_pdf(str(path), str(path), str(stamped), None, 0.0, -60.0) == {
        "ok": True, "pages_written": 2}
    subprocess.run(["qpdf", "--check", str(stamped)], check=True, capture_output=True)
    # Each page shows its words twice: the template's and, lower down, the overlay's.
    assert sorted(pdftotext_words(stamped)) == sorted(pdftotext_words(path) * 2)
