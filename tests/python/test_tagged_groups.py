"""Structure tags of content drawn inside transparency groups, blend groups and masks: the
tagged PDF must hold the same elements, in the same order, as without the group, and every
marked-content identifier must resolve through the parent tree to its element."""

from __future__ import annotations

import io
import re
import subprocess

import pytest
from PIL import Image

from quillmark import PdfEngine

pikepdf = pytest.importorskip("pikepdf")

DEJAVU = "/usr/share/fonts/truetype/dejavu"
CSS = "body { font: 12pt 'DejaVu Sans'; margin: 0 } h1 { font-size: 16pt }"


def render(body: str) -> bytes:
    engine = PdfEngine(pdf_profile="pdfua1", document_title="T", document_lang="en", font_dirs=[DEJAVU])
    return engine.render_pdf(body, CSS)


def marked_ids(stream) -> set[int]:
    """The MCIDs of the marked-content sequences a content stream opens."""
    found = set()
    for operands, operator in pikepdf.parse_content_stream(stream):
        if str(operator) == "BDC" and isinstance(operands[1], pikepdf.Dictionary) and "/MCID" in operands[1]:
            found.add(int(operands[1].MCID))
    return found


PAINTING = {"f", "f*", "F", "S", "s", "B", "B*", "b", "b*", "sh", "Do", "Tj", "TJ", "'", '"'}


def untagged_painting(stream, resources) -> list[str]:
    """Painting operators outside any marked content, other than drawing a tagged form, which
    marks its own content; tagged forms drawn are checked the same way."""
    found, depth = [], 0
    for operands, operator in pikepdf.parse_content_stream(stream):
        op = str(operator)
        if op in ("BDC", "BMC"):
            depth += 1
        elif op == "EMC":
            depth -= 1
        elif op in PAINTING and depth == 0:
            drawn = resources.XObject[operands[0]] if op == "Do" else None
            if drawn is not None and "/StructParents" in drawn:
                found += untagged_painting(drawn, resources)
            else:
                found.append(op)
    return found


def structure(pdf_bytes: bytes) -> list[tuple[int, str]]:
    """(depth, role) per element in tree order; asserts that each content item's MCID sits in
    the stream it names, that the parent tree leads back to the element and that nothing is
    painted outside both tags and artifacts."""
    out = []
    with pikepdf.open(io.BytesIO(pdf_bytes)) as pdf:
        nums = pdf.Root.StructTreeRoot.ParentTree.Nums
        parent_tree = {int(nums[i]): nums[i + 1] for i in range(0, len(nums), 2)}

        def resolve(element, page, stream, mcid):
            key = int(stream.StructParents if "/StructParents" in stream else page.StructParents)
            assert mcid in marked_ids(stream), (str(element.S), mcid)
            assert parent_tree[key][mcid].objgen == element.objgen

        def walk(element, depth):
            out.append((depth, str(element.S)[1:]))
            kids = element.get("/K")
            for kid in kids if isinstance(kids, pikepdf.Array) else [kids]:
                if isinstance(kid, int):
                    resolve(element, element.Pg, element.Pg, kid)
                elif "/Type" in kid and kid.Type == "/MCR":
                    resolve(element, kid.Pg, kid.get("/Stm", kid.Pg), int(kid.MCID))
                elif "/S" in kid:
                    walk(kid, depth + 1)

        for page in pdf.pages:
            assert untagged_painting(page.obj, page.Resources) == []
        for top in pdf.Root.StructTreeRoot.K if isinstance(pdf.Root.StructTreeRoot.K, pikepdf.Array) \
                else [pdf.Root.StructTreeRoot.K]:
            walk(top, 0)
    return out


def text(pdf_bytes: bytes) -> str:
    return subprocess.run(["pdftotext", "-", "-"], input=pdf_bytes, capture_output=True, check=True).stdout.decode()


def check(pdf_bytes: bytes, tmp_path) -> None:
    path = tmp_path / "out.pdf"
    path.write_bytes(pdf_bytes)
    result = subprocess.run(["qpdf", "--check", str(path)], capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr


GROUPED = {
    "opacity on each element": '<h1 style="opacity:.5">Title</h1><p style="opacity:.5">Body text</p><p>After</p>',
    "opacity on a wrapper": '<div style="opacity:.5"><h1>Title</h1><p>Body text</p></div><p>After</p>',
    "nested groups": '<div style="opacity:.5"><h1 style="opacity:.5">Title</h1>'
                     '<p style="mix-blend-mode:multiply">Body text</p></div><p>After</p>',
    "blend mode": '<h1 style="mix-blend-mode:multiply">Title</h1><p style="isolation:isolate">Body text</p><p>After</p>',
    "mask": '<h1 style="mask-image:linear-gradient(black, transparent)">Title</h1><p>Body text</p><p>After</p>',
    "filter drawn as an image": '<p>Before</p><div style="filter:blur(1px)"><h1>Title</h1>'
                                '<p style="opacity:.5">Body text</p></div>',
    "filter under a mask": '<p>Before</p><div style="filter:blur(1px); mask-image:linear-gradient(black, transparent)">'
                           '<h1>Title</h1><p>Body text</p></div>',
}


def same_as_without_styles(body: str, tmp_path) -> list[tuple[int, str]]:
    """The structure of the styled body, checked against the same body without its style
    attributes: the same tree and the same text."""
    styled = render(body)
    plain = render(re.sub(r' style="[^"]*"', "", body))
    check(styled, tmp_path)
    assert structure(styled) == structure(plain)
    assert text(styled).split() == text(plain).split()
    return structure(styled)


@pytest.mark.parametrize("body", GROUPED.values(), ids=GROUPED.keys())
def test_groups_keep_the_tags_of_their_content(body, tmp_path):
    assert {"H1", "P"} <= {role for _, role in same_as_without_styles(body, tmp_path)}


def test_text_over_a_filtered_group_is_invisible(tmp_path):
    # The filter is painted as an image; the text beside it must not paint its own colour.
    pdf_bytes = render('<div style="filter:grayscale(1)"><h1 style="color:red">Title</h1>'
                       '<p style="color:#00f">Body text</p></div>')
    assert text(pdf_bytes).split() == ["Title", "Body", "text"]
    (tmp_path / "g.pdf").write_bytes(pdf_bytes)
    subprocess.run(["pdftoppm", "-r", "50", "-png", "-singlefile", str(tmp_path / "g.pdf"), str(tmp_path / "g")],
                   check=True)
    pixels = Image.open(tmp_path / "g.png").convert("RGB")
    colours = pixels.getcolors(1 << 20)
    assert any(max(rgb) < 128 for _, rgb in colours)
    assert not any(max(rgb) - min(rgb) > 60 for _, rgb in colours)


def test_a_group_on_the_second_page_refers_to_that_page(tmp_path):
    pdf_bytes = render('<p>First</p><h1 style="break-before:page; opacity:.5">Second</h1>')
    check(pdf_bytes, tmp_path)
    with pikepdf.open(io.BytesIO(pdf_bytes)) as pdf:
        heading = next(e for e in pdf.Root.StructTreeRoot.K if str(e.S) == "/H1")
        assert heading.K.Pg.objgen == pdf.pages[1].obj.objgen
        assert heading.K.Stm.Subtype == "/Form"
    assert structure(pdf_bytes)[-1] == (0, "H1")
