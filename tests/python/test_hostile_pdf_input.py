"""Hostile existing PDF files, small on disk and huge inside: each is read in its own process
under a time and memory limit, and must give its result or a clear Python exception, never a
signal or a hang."""

from __future__ import annotations

import functools
import pathlib
import resource
import subprocess
import sys
import textwrap
import zlib

import pikepdf
import pytest

SECONDS = 120
ADDRESS_SPACE_BYTES = 3 << 30

# Runs one reader of the file and prints what it gave.
RUNNER = textwrap.dedent(
    """
    import sys
    import quillmark
    operation, path = sys.argv[1], sys.argv[2]
    try:
        if operation == "page images":
            from PIL import Image
            import io
            dpi = int(sys.argv[3]) if len(sys.argv) > 3 else 36
            images = quillmark.PdfEngine().render_finalized_pdf_image_pages(path, dpi)
            colours = [Image.open(io.BytesIO(png)).convert("RGB").getpixel((10, 10)) for png in images]
            print(len(images), "images", *colours)
        elif operation == "page texts":
            report = quillmark.extract_pdf_page_texts(path)
            print(report["ok"], [page["text"] for page in report["pages"]])
        elif operation == "stamp":
            # A count stamps the first page onto itself that many times.
            page_map = [(0, 0)] * int(sys.argv[3]) if len(sys.argv) > 3 else None
            print(quillmark.finalize_stamp_pdf(path, path, path + ".stamped.pdf", page_map, 0.0, 0.0))
        elif operation == "inspect":
            print(quillmark.inspect_pdf(path)["page_count"], "pages")
    except Exception as error:
        print(type(error).__name__ + ": " + str(error))
    """
)


def limit_child(cpu_seconds: int) -> None:
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE_BYTES, ADDRESS_SPACE_BYTES))
    resource.setrlimit(resource.RLIMIT_CPU, (cpu_seconds, cpu_seconds))


def read_in_child(operation: str, path: pathlib.Path, *options: str, cpu_seconds: int = SECONDS) -> str:
    done = subprocess.run(
        [sys.executable, "-c", RUNNER, operation, str(path), *options],
        capture_output=True,
        text=True,
        timeout=SECONDS,
        preexec_fn=functools.partial(limit_child, cpu_seconds),
        env={"QUILLMARK_THREADS": "1", "PATH": "/usr/bin:/bin"},
    )
    assert done.returncode == 0, f"ended by signal or failure {done.returncode}: {done.stderr[-2000:]}"
    return done.stdout.strip()


def one_page(path: pathlib.Path, content: bytes) -> pathlib.Path:
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(612, 792)).obj.Contents = pdf.make_stream(content)
    pdf.save(path, compress_streams=True)
    return path


BLUE_PAGE = b"0 0 1 rg 0 0 612 792 re f"

# Clips by the hundred thousand, each its own level of the clip chain, on one level or each in a
# save of its own: the page is drawn through all of them.
CLIPS = [
    ("clips", b"0 0 612 792 re W n\n" * 160_000 + BLUE_PAGE),
    ("clips each saved", b"q 0 0 612 792 re W n\n" * 160_000 + BLUE_PAGE),
    ("shrinking clips", b"".join(b"q 0 0 %d 792 re W n\n" % (612 - i % 500) for i in range(160_000)) + BLUE_PAGE),
]


@pytest.mark.parametrize("content", [case[1] for case in CLIPS], ids=[case[0] for case in CLIPS])
def test_pages_of_clips_draw_through_every_clip(tmp_path, content):
    path = one_page(tmp_path / "clips.pdf", content)
    assert path.stat().st_size < 64_000
    assert read_in_child("page images", path) == "1 images (0, 0, 255)"


def deflated_page(path: pathlib.Path, operation: bytes, count: int, in_form: bool = False) -> pathlib.Path:
    """One page whose content (or the content of the one form it draws) is the operation `count`
    times, deflated a million at a time."""
    packer = zlib.compressobj(9)
    million = operation * 1_000_000
    data = b"".join(packer.compress(million) for _ in range(count // 1_000_000)) + packer.flush()
    pdf = pikepdf.new()
    page = pdf.add_blank_page(page_size=(612, 792))
    if in_form:
        form = pdf.make_stream(data, Filter=pikepdf.Name.FlateDecode, Type=pikepdf.Name.XObject,
                               Subtype=pikepdf.Name.Form, BBox=[0, 0, 612, 792])
        page.obj.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(Fm1=form))
        page.obj.Contents = pdf.make_stream(b"/Fm1 Do")
    else:
        page.obj.Contents = pdf.make_stream(data, Filter=pikepdf.Name.FlateDecode)
    pdf.save(path)
    return path


# Operations by the hundred million in a file of a few hundred KB: each reader holds one operation
# at a time, and the page images stop at the command limit, which counts every operation.
@pytest.mark.parametrize(
    "operation, count, in_form, reader, result",
    [
        (b"n\n", 100_000_000, False, "page texts", "True ['']"),
        (b"n\n", 100_000_000, True, "page texts", "True ['']"),
        (b"n\n", 100_000_000, False, "page images",
         "ValueError: invalid configuration: pdf raster error: page content exceeds the command limit"),
        (b"n\n", 100_000_000, False, "stamp", "{'ok': True, 'pages_written': 1}"),
        (b"BT ET\n", 30_000_000, False, "stamp", "{'ok': True, 'pages_written': 1}"),
    ],
    ids=["no-ops, page texts", "no-ops in a form, page texts", "no-ops, page images", "no-ops, stamp",
         "empty text objects, stamp"],
)
def test_operations_by_the_hundred_million_are_read_one_at_a_time(tmp_path, operation, count, in_form, reader,
                                                                 result):
    path = deflated_page(tmp_path / "operations.pdf", operation, count, in_form)
    assert path.stat().st_size < 300_000
    assert read_in_child(reader, path) == result


# Widths and vertical metrics of a CID font as ranges of every CID, by the hundred thousand in an
# object stream of a few tens of KB: each CID takes the last entry that names it, in one pass.
@pytest.mark.parametrize(
    "reader, result",
    [("page texts", "True ['\ufffdA']"), ("page images", "1 images (255, 255, 255)")],
    ids=["page texts", "page images"],
)
def test_cid_metric_ranges_by_the_hundred_thousand_cost_one_pass(tmp_path, reader, result):
    ranges = 800_000
    pdf = pikepdf.new()
    cid_font = pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.CIDFontType2, BaseFont=pikepdf.Name.Face,
        CIDSystemInfo=pikepdf.Dictionary(Registry="Adobe", Ordering="Identity", Supplement=0),
        W=pdf.make_indirect(pikepdf.Array([0, 65535, 500] * ranges)),
        W2=pdf.make_indirect(pikepdf.Array([0, 65535, -1000, 500, 880] * ranges)))
    font = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type0, BaseFont=pikepdf.Name.Face,
                              Encoding=pikepdf.Name("/Identity-V"), DescendantFonts=[cid_font])
    page = pdf.add_blank_page(page_size=(612, 792))
    page.obj.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))
    page.obj.Contents = pdf.make_stream(b"BT /F1 18 Tf 72 700 Td <0041> Tj ET")
    path = tmp_path / "ranges.pdf"
    pdf.save(path, object_stream_mode=pikepdf.ObjectStreamMode.generate)
    assert path.stat().st_size < 100_000
    assert read_in_child(reader, path) == result


# A few hundred bytes whose curve, with a control point tens of millions of units away, would be
# a million dashes long, each with round caps: the page image costs what can reach the page.
@pytest.mark.parametrize(
    "content",
    [
        b"20 w 1 J [30 20] 5 d 10 10 m 27000000 0 20 20 30 30 c S",
        b"20 w 1 J 1 j [30 20] 5 d 10 10 m 11000000 10 l 30 30 l S",
        b"0 w [1 1] 0 d 10 10 m 0 1100000 20 20 30 30 c S",
    ],
    ids=["far control point", "far corner", "hairline"],
)
def test_dashes_far_off_the_page_cost_what_is_on_it(tmp_path, content):
    path = one_page(tmp_path / "dashes.pdf", content)
    assert path.stat().st_size < 1000
    assert read_in_child("page images", path, "300") == "1 images (255, 255, 255)"


def hostile_page(path: pathlib.Path, shape: str) -> pathlib.Path:
    """One page of a few KB whose numbers ask for far more than the page can show."""
    pdf = pikepdf.new()
    page = pdf.add_blank_page(page_size=(612, 792))
    content, resources = b"", pikepdf.Dictionary()
    if shape == "huge image":
        image = pdf.make_stream(zlib.compress(bytes(1000)), Filter=pikepdf.Name.FlateDecode, Type=pikepdf.Name.XObject,
                                Subtype=pikepdf.Name.Image, Width=100_000, Height=100_000,
                                ColorSpace=pikepdf.Name.DeviceRGB, BitsPerComponent=8)
        content, resources.XObject = b"q 612 0 0 792 0 0 cm /Im0 Do Q", pikepdf.Dictionary(Im0=image)
    elif shape in ("forms drawing the next twice", "annotations showing such forms"):
        form = pdf.make_stream(b"0 0 1 1 re f", Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form, BBox=[0, 0, 612, 792])
        for _ in range(40):
            form = pdf.make_stream(b"/F Do /F Do", Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form,
                                   BBox=[0, 0, 612, 792], Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(F=form)))
        if shape == "forms drawing the next twice":
            content, resources.XObject = b"/F Do", pikepdf.Dictionary(F=form)
        else:  # one annotation listed 5,000 times
            annotation = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Square,
                                                              Rect=[0, 0, 612, 792], AP=pikepdf.Dictionary(N=form)))
            page.obj.Annots = pdf.make_indirect(pikepdf.Array([annotation] * 5_000))
    elif shape == "shading of a huge domain":
        function = pdf.make_stream(b"\x00\xff", FunctionType=0, Domain=[0, 1e30], Range=[0, 1], Size=[1_000_000_000],
                                   BitsPerSample=8)
        shading = pikepdf.Dictionary(ShadingType=2, ColorSpace=pikepdf.Name.DeviceGray, Coords=[0, 0, 612, 0],
                                     Domain=[0, 1e30], Function=function, Extend=[True, True])
        content, resources.Shading = b"/Sh0 sh", pikepdf.Dictionary(Sh0=shading)
    elif shape == "Type3 glyphs showing their own font":
        font = pdf.make_indirect(pikepdf.Dictionary(
            Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type3, FontBBox=[0, 0, 1000, 1000], FontMatrix=[0.001, 0, 0, 0.001, 0, 0],
            FirstChar=65, LastChar=65, Widths=[500], Encoding=pikepdf.Dictionary(Differences=[65, pikepdf.Name.A])))
        font.CharProcs = pikepdf.Dictionary(A=pdf.make_stream(b"500 0 d0 BT /T3 1 Tf (AA) Tj ET"))
        font.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(T3=font))
        content, resources.Font = b"BT /T3 12 Tf 10 10 Td (" + b"A" * 200_000 + b") Tj ET", pikepdf.Dictionary(T3=font)
    elif shape.startswith("UserUnit "):
        content, page.obj.UserUnit = BLUE_PAGE, float(shape.removeprefix("UserUnit "))
    else:  # a million glyphs, each with a move
        font = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica)
        content = b"BT /F1 12 Tf 10 10 Td " + b"(a) Tj 0.001 0 Td " * 1_000_000 + b"ET"
        resources.Font = pikepdf.Dictionary(F1=font)
    page.obj.Contents = pdf.make_stream(zlib.compress(content, 9), Filter=pikepdf.Name.FlateDecode)
    page.obj.Resources = resources
    pdf.save(path)
    return path


COMMAND_LIMIT = "ValueError: invalid configuration: pdf raster error: page content exceeds the command limit"


@pytest.mark.parametrize(
    "shape, reader, result",
    [
        ("huge image", "page images", "1 images (255, 255, 255)"),
        ("huge image", "page texts", "True ['']"),
        ("huge image", "inspect", "1 pages"),
        ("forms drawing the next twice", "page images", COMMAND_LIMIT),
        ("forms drawing the next twice", "page texts", "True ['']"),
        ("forms drawing the next twice", "inspect", "1 pages"),
        ("annotations showing such forms", "page images", COMMAND_LIMIT),
        ("annotations showing such forms", "page texts", "True ['']"),
        ("annotations showing such forms", "inspect", "1 pages"),
        ("shading of a huge domain", "page images", "1 images (255, 255, 255)"),
        ("shading of a huge domain", "page texts", "True ['']"),
        ("shading of a huge domain", "inspect", "1 pages"),
        ("Type3 glyphs showing their own font", "page images", "1 images (255, 255, 255)"),
        ("Type3 glyphs showing their own font", "page texts", "True ['AAAA"),
        ("a million glyph moves", "page images", "1 images (255, 255, 255)"),
        ("a million glyph moves", "page texts", "True ['a a a a "),
        ("a million glyph moves", "inspect", "1 pages"),
        # Pages of units so large that their size passes the page limits, or the float range.
        ("UserUnit 1e30", "page images", "ValueError: invalid configuration: invalid raster size"),
        ("UserUnit 3e38", "page images", "ValueError: invalid configuration: invalid raster size"),
        ("UserUnit 60", "page images", "ValueError: asset error: png encode failed: PNG dimensions exceed the image limit"),
    ],
)
def test_pages_whose_numbers_ask_for_more_than_the_page_give_their_result(tmp_path, shape, reader, result):
    path = hostile_page(tmp_path / "hostile.pdf", shape)
    assert path.stat().st_size < 64_000
    assert read_in_child(reader, path).startswith(result)


# One page stamped onto the same page tens of thousands of times: each stamp adds its form to the
# page's resources and contents where they are, within a CPU limit that copying the page's growing
# resources or contents for every stamp exceeds.
STAMP_REPEATS = 40_000
STAMP_SECONDS = 15


def test_stamping_one_page_many_times_keeps_every_stamp(tmp_path):
    path = one_page(tmp_path / "page.pdf", BLUE_PAGE)
    result = read_in_child("stamp", path, str(STAMP_REPEATS), cpu_seconds=STAMP_SECONDS)
    assert result == str({"ok": True, "pages_written": STAMP_REPEATS})
    with pikepdf.open(str(path) + ".stamped.pdf") as pdf:
        (page,) = pdf.pages
        names = set(page.obj.Resources.XObject.keys())
        assert names == {f"/QM_OVL_{n}" for n in range(1, STAMP_REPEATS + 1)}
        assert len(page.obj.Contents) == STAMP_REPEATS + 1
        assert page.obj.Contents[-1].read_bytes() == f"q 1 0 0 1 0 0 cm /QM_OVL_{STAMP_REPEATS} Do Q\n".encode()


# --- Objects that lead back to themselves ---------------------------------------------------------
# Each page draws a shape through a loop and then the text "After": every reader ends, and the
# text after the loop is still read.

AFTER = b" BT /F1 14 Tf 20 260 Td (After) Tj ET"


def looping_page(path: pathlib.Path, shape: str) -> pathlib.Path:
    pdf = pikepdf.new()
    page = pdf.add_blank_page(page_size=(400, 300))
    resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica)))
    if shape == "pattern filling with itself":
        pattern = pdf.make_stream(b"1 0 0 rg 0 0 10 10 re f /Pattern cs /P scn 10 10 10 10 re f", PatternType=1, PaintType=1,
                                  TilingType=1, BBox=[0, 0, 20, 20], XStep=20, YStep=20)
        pattern.Resources = pikepdf.Dictionary(Pattern=pikepdf.Dictionary(P=pattern))
        content, resources.Pattern = b"/Pattern cs /P scn 20 20 300 200 re f", pikepdf.Dictionary(P=pattern)
    elif shape == "soft mask whose group sets it":
        state = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.ExtGState))
        group = pdf.make_stream(b"/G gs 1 g 0 0 400 300 re f", Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form,
                                BBox=[0, 0, 400, 300], Group=pikepdf.Dictionary(S=pikepdf.Name.Transparency),
                                Resources=pikepdf.Dictionary(ExtGState=pikepdf.Dictionary(G=state)))
        state.SMask = pikepdf.Dictionary(S=pikepdf.Name.Luminosity, G=group)
        content, resources.ExtGState = b"/G gs 0 0 1 rg 20 20 300 200 re f", pikepdf.Dictionary(G=state)
    elif shape == "stitching function listing itself":
        function = pdf.make_indirect(pikepdf.Dictionary(FunctionType=3, Domain=[0, 1], Bounds=[], Encode=[0, 1]))
        function.Functions = pikepdf.Array([function])
        shading = pikepdf.Dictionary(ShadingType=2, ColorSpace=pikepdf.Name.DeviceRGB, Coords=[0, 0, 400, 0], Function=function)
        content, resources.Shading = b"/Sh sh", pikepdf.Dictionary(Sh=shading)
    elif shape == "calculator function nested 5,000 deep":
        program = b"{ dup dup " + b"true { " * 5000 + b" } if" * 5000 + b" }"
        function = pdf.make_stream(program, FunctionType=4, Domain=[0, 1], Range=[0, 1, 0, 1, 0, 1])
        separation = pikepdf.Array([pikepdf.Name.Separation, pikepdf.Name("/Ink"), pikepdf.Name.DeviceRGB, function])
        content, resources.ColorSpace = b"/CS cs 0.5 scn 20 20 200 200 re f", pikepdf.Dictionary(CS=separation)
    elif shape == "outline items in a ring":
        first, second = (pdf.make_indirect(pikepdf.Dictionary(Title=pikepdf.String(title), Dest=[page.obj, pikepdf.Name.Fit]))
                         for title in ("One", "Two"))
        first.Next = first.Prev = second
        second.Next = second.Prev = first
        pdf.Root.Outlines = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Outlines, First=first, Last=second, Count=2))
        first.Parent = second.Parent = pdf.Root.Outlines
        content = b"0 0 1 rg 20 20 300 200 re f"
    page.obj.Resources = resources
    page.obj.Contents = pdf.make_stream(content + AFTER)
    pdf.save(path)
    return path


def looping_tree(path: pathlib.Path, shape: str) -> pathlib.Path:
    """A page tree written by hand, since a writer would not keep the loop."""
    pages = {"Kids listing their own node": b"<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 2 >>",
             "Parent of the root naming itself": b"<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 2 0 R "
                                                 b"/Resources << /Font << /F1 4 0 R >> >> /MediaBox [0 0 400 300] >>"}[shape]
    content = AFTER.strip()
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", pages, b"<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
               b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content)]
    data = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(data))
        data += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    table = len(data)
    data += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1) + b"".join(b"%010d 00000 n \n" % o for o in offsets)
    data += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, table)
    path.write_bytes(bytes(data))
    return path


LOOPS = [(looping_page, shape) for shape in ("pattern filling with itself", "soft mask whose group sets it",
                                             "stitching function listing itself", "calculator function nested 5,000 deep",
                                             "outline items in a ring")]
LOOPS += [(looping_tree, shape) for shape in ("Kids listing their own node", "Parent of the root naming itself")]


@pytest.mark.parametrize("make, shape", LOOPS, ids=[shape for _, shape in LOOPS])
@pytest.mark.parametrize("reader, result", [("page images", "1 images"), ("page texts", "True ['After']"),
                                            ("stamp", "{'ok': True, 'pages_written': 1}"), ("inspect", "1 pages")])
def test_objects_leading_back_to_themselves_end_and_keep_the_rest_of_the_page(tmp_path, make, shape, reader, result):
    path = make(tmp_path / "loop.pdf", shape)
    assert read_in_child(reader, path, cpu_seconds=20).startswith(result)
