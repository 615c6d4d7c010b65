"""Stamping and composing existing PDF files: finalize_stamp_pdf and finalize_compose_pdf, checked
with qpdf --check, pikepdf, pdftotext and pdftoppm on files made here by pikepdf, qpdf and
QuillMark itself."""

import re
import subprocess

import pikepdf
import pytest

import quillmark
from test_page_images import png_size
from test_pdf_page_images import OPTIONAL_CONTENT, OPTIONAL_CONTENT_IDS, optional_content_pdf

FONT = dict(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica,
            Encoding=pikepdf.Name.WinAnsiEncoding)


def make_pdf(path, contents, *, size=(612, 792), version=None, **save):
    """One page per content text, each with the font F1; None leaves a page without Contents."""
    pdf = pikepdf.new()
    font = pdf.make_indirect(pikepdf.Dictionary(**FONT))
    for content in contents:
        page = pdf.add_blank_page(page_size=size)
        page.obj.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))
        if content is None:
            del page.obj["/Contents"]
        else:
            page.obj.Contents = pdf.make_stream(content.encode())
    if version:
        save["min_version"] = version
    pdf.save(path, **save)
    return path


def make_inheriting_pdf(path, contents):
    """Pages that take their Resources from the page tree's root, which pikepdf would push down
    to the pages: written by hand, and given a cross-reference table by qpdf."""
    objects = ["<< /Type /Catalog /Pages 2 0 R >>",
               f"<< /Type /Pages /Count {len(contents)} /Kids [{' '.join(f'{4 + 2 * i} 0 R' for i in range(len(contents)))}]"
               " /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> >>",
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]
    for i, content in enumerate(contents):
        number = 5 + 2 * i
        objects.append("<< /Type /Page /Parent 2 0 R" + ("" if content is None else f" /Contents {number} 0 R") + " >>")
        objects.append(f"<< /Length {len(content or '')} >>\nstream\n{content or ''}\nendstream")
    raw = "%PDF-1.4\n" + "".join(f"{n} 0 obj\n{body}\nendobj\n" for n, body in enumerate(objects, 1))
    raw += "trailer\n<< /Root 1 0 R >>\n"
    source = path.with_suffix(".raw")
    source.write_text(raw)
    subprocess.run(["qpdf", str(source), str(path)], capture_output=True)
    return path


def words_page(text, x=72, y=700):
    return f"BT /F1 24 Tf {x} {y} Td ({text}) Tj ET"


@pytest.fixture
def template(tmp_path):
    return make_pdf(tmp_path / "template.pdf", [words_page(f"Template{n}") for n in range(1, 4)], version="1.6")


@pytest.fixture
def overlay(tmp_path):
    return make_pdf(tmp_path / "overlay.pdf", [words_page(f"Overlay{n}", 300, 100) for n in range(1, 4)])


def qpdf_check(path):
    run = subprocess.run(["qpdf", "--check", str(path)], capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr


def page_text(path, page):
    return subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), "-layout", str(path), "-"],
                          capture_output=True, text=True, check=True).stdout.split()


def word_boxes(path):
    """(page, word) -> (xMin, yMin) as pdftotext -bbox places them."""
    html = subprocess.run(["pdftotext", "-bbox", str(path), "-"], capture_output=True, text=True, check=True).stdout
    boxes, page = {}, 0
    for line in html.splitlines():
        if "<page " in line:
            page += 1
        found = re.search(r'xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]+)<', line)
        if found:
            boxes[(page, found[3])] = (round(float(found[1]), 1), round(float(found[2]), 1))
    return boxes


def contents_list(page):
    contents = page.obj.get("/Contents")
    if contents is None:
        return []
    return list(contents) if isinstance(contents, pikepdf.Array) else [contents]


# --- stamping --------------------------------------------------------------------------------


def test_stamping_places_each_overlay_page_over_its_template_page(template, overlay, tmp_path):
    out = tmp_path / "out.pdf"
    assert quillmark.finalize_stamp_pdf(str(template), str(overlay), str(out), None, 10.0, -20.5) == {
        "ok": True, "pages_written": 3}
    qpdf_check(out)
    assert out.read_bytes().startswith(b"%PDF-1.6\n")
    with pikepdf.open(out) as pdf:
        assert set(pdf.trailer.keys()).isdisjoint({"/Prev", "/XRefStm", "/Type", "/W"})
        numbers = [int(n) for n in re.findall(rb"\n(\d+) 0 obj\n", out.read_bytes())]
        assert numbers == list(range(1, int(pdf.trailer.Size)))
        for n, page in enumerate(pdf.pages, 1):
            assert list(page.Resources.XObject.keys()) == [f"/QM_OVL_{n}"]
            form = page.Resources.XObject[f"/QM_OVL_{n}"]
            assert form.Subtype == "/Form" and list(form.BBox) == [0, 0, 612, 792]
            assert contents_list(page)[-1].read_bytes() == f"q 1 0 0 1 10 -20.5 cm /QM_OVL_{n} Do Q\n".encode()
    for n in range(1, 4):
        assert page_text(out, n) == [f"Template{n}", f"Overlay{n}"]
    # The overlay word is drawn where the overlay page has it, moved by (10, -20.5).
    placed, alone = word_boxes(out), word_boxes(overlay)
    x, y = alone[(1, "Overlay1")]
    assert placed[(1, "Overlay1")] == (x + 10, y + 20.5)


def test_stamping_leaves_untouched_areas_of_the_page_alone(template, overlay, tmp_path):
    out = tmp_path / "out.pdf"
    quillmark.finalize_stamp_pdf(str(template), str(overlay), str(out), None, 0.0, 0.0)
    from PIL import Image

    def render(path):
        subprocess.run(["pdftoppm", "-r", "36", "-f", "1", "-l", "1", "-png", str(path), str(tmp_path / path.stem)],
                       check=True)
        return Image.open(next(tmp_path.glob(f"{path.stem}-*1.png"))).convert("RGB")

    stamped, source = render(out), render(template)
    # The top half holds the template's word; the overlay word sits in the bottom half.
    top = (0, 0, stamped.width, stamped.height // 2)
    assert stamped.crop(top).tobytes() == source.crop(top).tobytes()
    assert stamped.tobytes() != source.tobytes()


def test_stamping_page_maps_and_contents_shapes(tmp_path, overlay):
    # Page 1 has one stream, page 2 none, page 3 inherits its resources from the page tree.
    template = make_inheriting_pdf(tmp_path / "t.pdf", [words_page("One"), None, words_page("Three")])
    out = tmp_path / "out.pdf"
    result = quillmark.finalize_stamp_pdf(str(template), str(overlay), str(out), [(0, 0), (0, 1), (1, 2), (2, 0)],
                                          0.0, 0.0)
    assert result == {"ok": True, "pages_written": 4}
    qpdf_check(out)
    # The parent keeps its own resources (read with qpdf: pikepdf pushes them down to the pages).
    parent = subprocess.run(["qpdf", "--show-object=2", str(out)], capture_output=True, text=True).stdout
    assert "/Type /Pages" in parent and "/Font" in parent and "/XObject" not in parent
    with pikepdf.open(out) as pdf:
        first, second, third = pdf.pages
        parts = contents_list(first)
        assert len(parts) == 3 and parts[0].read_bytes() == words_page("One").encode()
        assert [p.read_bytes() for p in parts[1:]] == [b"q 1 0 0 1 0 0 cm /QM_OVL_1 Do Q\n",
                                                       b"q 1 0 0 1 0 0 cm /QM_OVL_2 Do Q\n"]
        assert isinstance(second.obj.Contents, pikepdf.Stream)
        assert second.obj.Contents.read_bytes() == b"q 1 0 0 1 0 0 cm /QM_OVL_3 Do Q\n"
        # The inherited resources became the page's own, font included.
        assert set(third.obj.Resources.keys()) == {"/Font", "/XObject"}
    assert sorted(page_text(out, 1)) == ["One", "Overlay1", "Overlay2"]  # the two stamps overlap
    assert page_text(out, 2) == ["Overlay3"]


def test_stamping_onto_the_template_s_own_path_replaces_it_whole(template, overlay):
    assert quillmark.finalize_stamp_pdf(str(template), str(overlay), str(template), None, 0.0, 0.0)["ok"]
    qpdf_check(template)
    assert page_text(template, 2) == ["Template2", "Overlay2"]
    assert [p.name for p in template.parent.iterdir() if ".tmp" in p.name] == []


def test_an_empty_page_map_rewrites_the_template(template, overlay, tmp_path):
    out = tmp_path / "out.pdf"
    assert quillmark.finalize_stamp_pdf(str(template), str(overlay), str(out), [], 0.0, 0.0)["pages_written"] == 0
    qpdf_check(out)
    with pikepdf.open(out) as pdf, pikepdf.open(template) as source:
        assert len(pdf.pages) == 3
        # Nothing of the overlay stays.
        assert len(pdf.objects) <= len(source.objects)


def test_stamping_keeps_the_stamp_out_of_state_the_page_leaves_behind(tmp_path, overlay):
    # Content that ends with a scaling and a clip in force, and content that ends inside q.
    leaky = [words_page("Leaky") + "\n2 0 0 2 0 0 cm 0 0 100 100 re W n",
             "q " + words_page("Open"),
             "q " + words_page("Clean") + " Q"]
    template = make_pdf(tmp_path / "leaky.pdf", leaky)
    out = tmp_path / "out.pdf"
    quillmark.finalize_stamp_pdf(str(template), str(overlay), str(out), [(0, 0), (0, 1), (1, 1), (2, 2)], 0.0, 0.0)
    qpdf_check(out)
    placed, alone = word_boxes(out), word_boxes(overlay)
    assert placed[(1, "Overlay1")] == alone[(1, "Overlay1")]
    assert placed[(1, "Overlay2")] == alone[(2, "Overlay2")]
    assert placed[(2, "Overlay2")] == alone[(2, "Overlay2")]
    with pikepdf.open(out) as pdf:
        wrapped = [p.read_bytes() for p in contents_list(pdf.pages[0])]
        assert wrapped[0] == b"q\n" and wrapped[2] == b"Q\n" and len(wrapped) == 5
        # A page whose content restores what it changes keeps the plain layout.
        assert len(contents_list(pdf.pages[2])) == 2


@pytest.mark.parametrize(
    "case",
    [
        ("counts", None, "invalid configuration: template/overlay page count mismatch without explicit page map "
                         "(template=2, overlay=3)"),
        ("map", [(0, 0), (5, 9)], "invalid configuration: page_map item 1 template index out of range: 5 "
                                  "(allowed 0..1)"),
        ("map", [(1, 3)], "invalid configuration: page_map item 0 overlay index out of range: 3 (allowed 0..2)"),
        ("nan", None, "invalid configuration: dx and dy must be finite numbers"),
        ("missing", None, 'invalid configuration: pdf compose error: "{template}": No such file or directory (os error 2)'),
        ("no pages", None, "invalid configuration: pdf compose error: template PDF has no pages"),
        ("encrypted", None, "invalid configuration: template PDF is encrypted"),
        ("not a pdf", None, "invalid configuration: pdf compose error: PDF parse error: missing PDF header"),
    ],
    ids=lambda case: case[0] if isinstance(case, tuple) else None,
)
def test_stamping_errors_write_nothing(case, overlay, tmp_path):
    kind, page_map, message = case
    template = make_pdf(tmp_path / "two.pdf", [words_page("A"), words_page("B")])
    dx = 0.0
    if kind == "nan":
        dx = float("nan")
    elif kind == "missing":
        template = tmp_path / "absent.pdf"
    elif kind == "no pages":
        template = make_pdf(tmp_path / "empty.pdf", [])
    elif kind == "encrypted":
        template = make_pdf(tmp_path / "enc.pdf", [words_page("A")],
                            encryption=pikepdf.Encryption(owner="o", user="", R=6))
    elif kind == "not a pdf":
        template = tmp_path / "page.html"
        template.write_text("<html></html>")
    out = tmp_path / "out.pdf"
    out.write_bytes(b"keep")
    with pytest.raises(ValueError) as raised:
        quillmark.finalize_stamp_pdf(str(template), str(overlay), str(out), page_map, dx, 0.0)
    assert str(raised.value) == message.format(template=template)
    assert out.read_bytes() == b"keep"


def test_a_template_cut_short_is_refused_or_stamped_into_a_whole_file(tmp_path):
    # QuillMark's own file, cut at every 1/60 of its length: where the cut takes the trailer
    # (or the catalog) with it, the pages found by the scan have no catalog to be written under.
    engine = quillmark.PdfEngine()
    whole = engine.render_pdf("<p>template</p>", "@page { size: 300pt 200pt }")
    overlay = tmp_path / "overlay.pdf"
    overlay.write_bytes(engine.render_pdf("<p>overlay</p>", "@page { size: 300pt 200pt }"))
    cut, out = tmp_path / "cut.pdf", tmp_path / "out.pdf"
    outcomes = set()
    for length in range(len(whole) // 60, len(whole), len(whole) // 60):
        cut.write_bytes(whole[:length])
        out.unlink(missing_ok=True)
        try:
            assert quillmark.finalize_stamp_pdf(str(cut), str(overlay), str(out), None, 0.0, 0.0) == {
                "ok": True, "pages_written": 1}
        except ValueError as error:
            outcomes.add(str(error).split(": ")[-1])
            assert not out.exists()
            continue
        outcomes.add("stamped")
        qpdf_check(out)
        with pikepdf.open(out) as pdf:
            assert len(pdf.pages) == 1 and "/Root" in pdf.trailer
    assert "template PDF has no document catalog" in outcomes
    assert outcomes <= {"stamped", "template PDF has no document catalog", "template PDF has no pages",
                        "PDF contains no indirect objects"}


def test_stamping_the_project_s_own_output(tmp_path):
    engine = quillmark.PdfEngine(font_dirs=["/usr/share/fonts/truetype/dejavu"])
    css = "body { font-family: 'DejaVu Sans' }"
    base = tmp_path / "base.pdf"
    base.write_bytes(engine.render_pdf("<p>Invoice body</p><p style='break-before: page'>Second</p>", css))
    stamp = tmp_path / "stamp.pdf"
    stamp.write_bytes(engine.render_pdf("<p style='margin-top: 600px'>PAID</p>" * 1
                                        + "<p style='break-before: page; margin-top: 600px'>PAID</p>", css))
    out = tmp_path / "out.pdf"
    assert quillmark.finalize_stamp_pdf(str(base), str(stamp), str(out), None, 0.0, 0.0)["pages_written"] == 2
    qpdf_check(out)
    assert page_text(out, 1) == ["Invoice", "body", "PAID"]
    assert page_text(out, 2) == ["Second", "PAID"]


# --- composing -------------------------------------------------------------------------------


def annotated_template(path):
    pdf = pikepdf.new()
    page = pdf.add_blank_page(page_size=(500, 400))
    page.obj.Contents = pdf.make_stream(b"0 0 1 rg 10 10 50 50 re f")
    link = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Link,
                                                Rect=[10, 10, 60, 60], Border=[0, 0, 0]))
    widget = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Widget,
                                                  Rect=[100, 10, 160, 60]))
    text = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Text,
                                                Rect=[200, 10, 220, 30]))
    page.obj.Annots = pdf.make_indirect(pikepdf.Array([link, widget, text]))
    pdf.Root.AcroForm = pikepdf.Dictionary(Fields=[widget])
    pdf.save(path)
    return path


def test_composing_draws_template_and_source_pages(template, overlay, tmp_path):
    out = tmp_path / "out.pdf"
    plan = [("t", i, i, 0.0, 0.0) for i in range(3)]
    result = quillmark.finalize_compose_pdf([("t", str(template))], plan, str(overlay), str(out), None)
    assert result == {"ok": True, "pages_written": 3, "annotation_mode": "link_only"}
    qpdf_check(out)
    assert out.read_bytes().startswith(b"%PDF-1.7\n")
    with pikepdf.open(out) as pdf:
        assert pdf.Root.Pages.Count == 3
        assert pdf.pages[0].obj.Contents.read_bytes() == (
            b"q 1 0 0 1 0 0 cm /QM_TPL_1 Do Q\nq 1 0 0 1 0 0 cm /QM_OVL_1 Do Q\n")
        assert sorted(pdf.pages[2].Resources.XObject.keys()) == ["/QM_OVL_3", "/QM_TPL_3"]
    for n in range(1, 4):
        assert page_text(out, n) == [f"Template{n}", f"Overlay{n}"]


def test_composing_reuses_pages_and_shifts_the_source(template, overlay, tmp_path):
    second = make_pdf(tmp_path / "second.pdf", [words_page("Second", 20, 200)], size=(300, 300))
    out = tmp_path / "out.pdf"
    plan = [("b", 0, 2, 5.0, -7.25), ("a", 2, 2, 0.0, 0.0), ("b", 0, 0, 0.0, 0.0)]
    result = quillmark.finalize_compose_pdf([("b", str(second)), ("a", str(template))], plan, str(overlay), str(out),
                                            " Carry-Widgets ")
    assert result["annotation_mode"] == "carry_widgets" and result["pages_written"] == 3
    qpdf_check(out)
    with pikepdf.open(out) as pdf:
        assert [list(page.MediaBox) for page in pdf.pages] == [[0, 0, 300, 300], [0, 0, 612, 792], [0, 0, 300, 300]]
        assert pdf.pages[0].obj.Contents.read_bytes().endswith(b"q 1 0 0 1 5 -7.25 cm /QM_OVL_1 Do Q\n")
    # The source word lies right of the 300-point media box.
    assert page_text(out, 1) == ["Second"]
    assert page_text(out, 2) == ["Template3", "Overlay3"]


@pytest.mark.parametrize("mode, carried", [("none", []), (None, ["/Link"]), ("carry_widgets", ["/Link", "/Widget"])])
def test_composing_carries_template_annotations(mode, carried, overlay, tmp_path):
    template = annotated_template(tmp_path / "annotated.pdf")
    out = tmp_path / "out.pdf"
    quillmark.finalize_compose_pdf([("t", str(template))], [("t", 0, 0, 0.0, 0.0)], str(overlay), str(out), mode)
    qpdf_check(out)
    with pikepdf.open(out) as pdf:
        page = pdf.pages[0]
        annots = list(page.obj.get("/Annots", []))
        assert [a.Subtype for a in annots] == carried
        assert all(a.P.objgen == page.obj.objgen for a in annots)


def linked_template(path, destination, action):
    """Three pages Page1..Page3; the first links to the third through `destination` (made from
    the pdf and the third page's object), as Dest or in a GoTo action, beside a URI link."""
    pdf = pikepdf.new()
    for n in range(1, 4):
        page = pdf.add_blank_page(page_size=(300, 200))
        page.obj.Contents = pdf.make_stream(f"0 0 1 rg {n * 20} 20 50 50 re f".encode())
    target = destination(pdf, pdf.pages[2].obj)
    link = pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Link, Rect=[10, 10, 60, 60])
    if action:
        link.A = pikepdf.Dictionary(S=pikepdf.Name.GoTo, D=target)
    else:
        link.Dest = target
    uri = pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Link, Rect=[100, 10, 160, 60],
                             A=pikepdf.Dictionary(S=pikepdf.Name.URI, URI=pikepdf.String("https://example.org/")))
    pdf.pages[0].obj.Annots = pdf.make_indirect(pikepdf.Array([pdf.make_indirect(link), pdf.make_indirect(uri)]))
    pdf.save(path)
    return path


def named_in_dests(pdf, page):
    pdf.Root.Dests = pikepdf.Dictionary(Third=pikepdf.Array([page, pikepdf.Name.XYZ, 0, 150, 0]))
    return pikepdf.Name.Third


def named_in_tree(pdf, page):
    """A name tree of two levels whose leaf gives the place as a dictionary with D."""
    leaf = pdf.make_indirect(pikepdf.Dictionary(
        Limits=[pikepdf.String("a"), pikepdf.String("z")],
        Names=[pikepdf.String("other"), pikepdf.Array([page, pikepdf.Name.Fit]),
               pikepdf.String("third"), pikepdf.Dictionary(D=pikepdf.Array([page, pikepdf.Name.XYZ, 0, 150, 0]))]))
    pdf.Root.Names = pikepdf.Dictionary(Dests=pikepdf.Dictionary(Kids=[leaf]))
    return pikepdf.String("third")


@pytest.mark.parametrize("destination", [
    pytest.param(lambda pdf, page: pikepdf.Array([page, pikepdf.Name.XYZ, 0, 150, 0]), id="explicit"),
    pytest.param(named_in_dests, id="named"),
    pytest.param(named_in_tree, id="name-tree"),
])
@pytest.mark.parametrize("action", [False, True], ids=["dest", "goto"])
def test_composed_links_lead_to_the_output_pages_that_draw_their_targets(destination, action, overlay, tmp_path):
    """A link to a template page goes to the first output page drawing it, at the same place; a
    link to a template page no output page draws is left out, and the page with it."""
    template = linked_template(tmp_path / "linked.pdf", destination, action)
    out = tmp_path / "out.pdf"
    plan = [("t", 0, 0, 0.0, 0.0), ("t", 2, 0, 0.0, 0.0), ("t", 2, 0, 0.0, 0.0)]
    quillmark.finalize_compose_pdf([("t", str(template))], plan, str(overlay), str(out), None)
    qpdf_check(out)
    with pikepdf.open(out) as pdf:
        link, uri = pdf.pages[0].obj.Annots
        place = link.A.D if action else link.Dest
        assert place[0].objgen == pdf.pages[1].obj.objgen
        assert list(place)[1:] == [pikepdf.Name.XYZ, 0, 150, 0]
        assert uri.A.URI == "https://example.org/"
    quillmark.finalize_compose_pdf([("t", str(template))], [("t", 0, 0, 0.0, 0.0), ("t", 1, 0, 0.0, 0.0)],
                                   str(overlay), str(out), None)
    with pikepdf.open(out) as pdf:
        assert [a.A.S for a in pdf.pages[0].obj.Annots] == [pikepdf.Name.URI]
        assert sum(1 for o in pdf.objects if isinstance(o, pikepdf.Dictionary) and o.get("/Type") == "/Page") == 2


@pytest.mark.parametrize("crop, shown", [
    ([-50, -50, 500, 400], [0, 0, 400, 300]),
    ([200, 100, 600, 500], [200, 100, 400, 300]),
    ([500, 500, 600, 600], [0, 0, 400, 300]),
    ([20, 10, 300, 250], [20, 10, 300, 250]),
], ids=["beyond", "partly-outside", "outside", "inside"])
def test_composed_pages_show_what_the_template_page_shows(crop, shown, tmp_path):
    """The crop box counts within the media box, as viewers cut it."""
    template = make_pdf(tmp_path / "cropped.pdf", ["0 0 1 rg 0 0 400 300 re f 1 0 0 rg 150 100 100 100 re f"],
                        size=(400, 300))
    with pikepdf.open(template, allow_overwriting_input=True) as pdf:
        pdf.pages[0].obj.CropBox = crop
        pdf.save(template)
    blank = make_pdf(tmp_path / "blank.pdf", [None], size=(400, 300))
    out = tmp_path / "out.pdf"
    quillmark.finalize_compose_pdf([("t", str(template))], [("t", 0, 0, 0.0, 0.0)], str(blank), str(out), None)
    qpdf_check(out)
    with pikepdf.open(out) as pdf:
        assert [float(v) for v in pdf.pages[0].obj.MediaBox] == shown
    engine = quillmark.PdfEngine()
    assert engine.render_finalized_pdf_image_pages(str(out), 72) == engine.render_finalized_pdf_image_pages(str(template), 72)


def compose_edited_template(overlay, tmp_path, edit):
    """Each of three template pages composed with the overlay's first page, the template's file
    changed by `edit` first; gives the template and the checked output."""
    template = make_pdf(tmp_path / "edited.pdf", [words_page(f"Page{n}") for n in range(1, 4)])
    with pikepdf.open(template, allow_overwriting_input=True) as pdf:
        edit(pdf)
        pdf.save(template)
    out = tmp_path / "out.pdf"
    quillmark.finalize_compose_pdf([("t", str(template))], [("t", i, 0, 0.0, 0.0) for i in range(3)], str(overlay),
                                   str(out), None)
    qpdf_check(out)
    return template, out


def test_composed_pages_are_turned_as_their_template_pages(overlay, tmp_path):
    """Rotate, on the page or inherited from the page tree, comes along with the template page."""
    def turn(pdf):
        pdf.Root.Pages.Rotate = 90
        pdf.Root.Pages.Kids[1].Rotate = 270
        pdf.Root.Pages.Kids[2].Rotate = 0

    _, out = compose_edited_template(overlay, tmp_path, turn)
    with pikepdf.open(out) as pdf:
        assert [page.obj.get("/Rotate") for page in pdf.pages] == [90, 270, None]
    sizes = subprocess.run(["pdfinfo", "-f", "1", "-l", "3", str(out)], capture_output=True, text=True, check=True).stdout
    assert re.findall(r"Page +\d rot: +(\d+)", sizes) == ["90", "270", "0"]


def test_composed_pages_keep_the_size_of_their_template_pages_unit(overlay, tmp_path):
    """A template page's UserUnit comes along: the composed page is as large as the template's."""
    def set_units(pdf):
        pdf.pages[0].obj.UserUnit = 2
        pdf.pages[1].obj.UserUnit = 0.5
        pdf.pages[2].obj.UserUnit = -3  # not a usable unit: none

    template, out = compose_edited_template(overlay, tmp_path, set_units)
    with pikepdf.open(out) as pdf:
        assert [page.obj.get("/UserUnit") for page in pdf.pages] == [2, 0.5, None]
    engine = quillmark.PdfEngine()
    assert ([png_size(png) for png in engine.render_finalized_pdf_image_pages(str(out), 72)]
            == [png_size(png) for png in engine.render_finalized_pdf_image_pages(str(template), 72)])


@pytest.mark.parametrize("content, base_off", [OPTIONAL_CONTENT[i] for i in (0, 2, 3, 5)],
                         ids=[OPTIONAL_CONTENT_IDS[i] for i in (0, 2, 3, 5)])
def test_composed_pages_keep_what_the_template_hides(content, base_off, tmp_path):
    """The optional content the template's default configuration hides stays hidden, beside a
    template without optional content."""
    template = optional_content_pdf(tmp_path / "oc.pdf", content, base_off)
    plain = make_pdf(tmp_path / "plain.pdf", [words_page("Plain", 10, 40)], size=(200, 100))
    blank = make_pdf(tmp_path / "blank.pdf", [None], size=(200, 100))
    out = tmp_path / "out.pdf"
    quillmark.finalize_compose_pdf([("oc", str(template)), ("plain", str(plain))],
                                   [("oc", 0, 0, 0.0, 0.0), ("plain", 0, 0, 0.0, 0.0)], str(blank), str(out), None)
    qpdf_check(out)
    engine = quillmark.PdfEngine()
    for page, source in ((1, template), (2, plain)):
        assert pdftoppm_pixels(out, page) == pdftoppm_pixels(source, 1)
        assert (engine.render_finalized_pdf_image_pages(str(out), 72)[page - 1]
                == engine.render_finalized_pdf_image_pages(str(source), 72)[0])


def pdftoppm_pixels(path, page):
    root = path.with_name(f"{path.stem}-{page}")
    subprocess.run(["pdftoppm", "-r", "72", "-f", str(page), "-l", str(page), "-singlefile", str(path), str(root)],
                   check=True)
    return root.with_suffix(".ppm").read_bytes()


@pytest.mark.parametrize(
    "catalog, plan, mode, message",
    [
        ([("t", "T")], [("t", 0, 0, 0.0, 0.0)], "links", "annotation_mode must be one of: link_only, none, carry_widgets"),
        ([("t", "T")], [("t", 0, 0, 0.0, 0.0)], "  ", "annotation_mode must be one of: link_only, none, carry_widgets"),
        ([("  ", "T")], [("t", 0, 0, 0.0, 0.0)], "links", "annotation_mode must be one of: link_only, none, carry_widgets"),
        ([("  ", "T")], [("t", 0, 0, 0.0, 0.0)], None, "invalid configuration: template_id cannot be empty"),
        ([("t", "T"), ("t", "T")], [], None, "invalid configuration: duplicate template_id in catalog: t"),
        ([], [], None, "invalid configuration: compose plan cannot be empty"),
        ([], [("t", 0, 0, 0.0, 0.0)], None, "invalid configuration: template catalog cannot be empty"),
        ([("t", "T")], [("t", 0, 0, 0.0, 0.0), ("x", 0, 0, 0.0, 0.0)], None,
         "invalid configuration: plan item 1 references unknown template_id: x"),
        ([("t", "T")], [("t", 3, 0, 0.0, 0.0)], None,
         "invalid configuration: plan item 0 template_page out of range: 3 (allowed 0..2)"),
        ([("t", "T")], [("t", 0, 7, 0.0, 0.0)], None,
         "invalid configuration: plan item 0 overlay_page out of range: 7 (allowed 0..2)"),
        ([("t", "T")], [("t", 0, 0, 0.0, 0.0), ("t", 0, 0, float("inf"), 0.0)], None,
         "invalid configuration: plan item 1 dx and dy must be finite numbers"),
    ],
)
def test_composing_errors_write_nothing(catalog, plan, mode, message, template, overlay, tmp_path):
    catalog = [(name, str(template) if path == "T" else path) for name, path in catalog]
    out = tmp_path / "out.pdf"
    with pytest.raises(ValueError) as raised:
        quillmark.finalize_compose_pdf(catalog, plan, str(overlay), str(out), mode)
    assert str(raised.value) == message
    assert not out.exists()


@pytest.mark.parametrize("text, name", [(" Link-Only ", "link_only"), ("LINK_AND_WIDGETS", "carry_widgets"),
                                        ("off", "none"), ("default", "link_only"), ("widgets", "carry_widgets")])
def test_annotation_mode_words(text, name, template, overlay, tmp_path):
    result = quillmark.finalize_compose_pdf([("t", str(template))], [("t", 0, 0, 0.0, 0.0)], str(overlay),
                                            str(tmp_path / "out.pdf"), text)
    assert result["annotation_mode"] == name


def other_writer_file(kind, tmp_path):
    """A three-page file laid out by another writer."""
    base = make_pdf(tmp_path / "base.pdf", [words_page(f"Base{n}") for n in range(1, 4)])
    out = tmp_path / f"{kind}.pdf"
    if kind in ("packed", "linear", "qdf", "linear-packed"):
        options = {"packed": ["--object-streams=generate"], "linear": ["--linearize"], "qdf": ["--qdf"],
                   "linear-packed": ["--linearize", "--object-streams=generate"]}[kind]
        subprocess.run(["qpdf", *options, str(base), str(out)], check=True)
    elif kind == "incremental":
        pypdf = pytest.importorskip("pypdf")
        import io
        writer = pypdf.PdfWriter(io.BytesIO(base.read_bytes()), incremental=True)
        writer.add_metadata({"/Title": "updated"})
        with out.open("wb") as f:
            writer.write(f)
    elif kind == "united":
        subprocess.run(["pdfunite", str(base), str(out)], check=True)
    return out


@pytest.mark.parametrize("kind", ["packed", "linear", "qdf", "linear-packed", "incremental", "united"])
def test_finalizing_files_of_other_writers(kind, tmp_path, overlay):
    """Files with object streams, cross-reference streams, hints and incremental sections come out as
    one classic section with dense numbers, stamped or only rewritten."""
    source = other_writer_file(kind, tmp_path)
    version = source.read_bytes()[:8]
    for page_map, stamped in ((None, 3), ([], 0)):
        out = tmp_path / f"out-{stamped}.pdf"
        result = quillmark.finalize_stamp_pdf(str(source), str(overlay), str(out), page_map, 0.0, 0.0)
        assert result == {"ok": True, "pages_written": stamped}
        qpdf_check(out)
        data = out.read_bytes()
        assert data[:8] == version and data.count(b"startxref") == 1
        expected = ["Base3", "Overlay3"] if stamped else ["Base3"]
        assert page_text(out, 3) == expected, kind
        with pikepdf.open(out) as pdf:
            assert "/Prev" not in pdf.trailer and "/XRefStm" not in pdf.trailer
            numbers = [int(n) for n in re.findall(rb"\n(\d+) 0 obj\n", data)]
            assert numbers == list(range(1, int(pdf.trailer.Size)))
