"""A caller's argument of the wrong type or shape is refused before any work, with a message that
names the operation, the argument (and the element inside it) and the type received."""

import os
import pathlib

import pytest

import quillmark
from quillmark import AssetBundle, PdfEngine

ENGINE = PdfEngine()
COMPILED = ENGINE.compile_pdf("<p>{{a}}</p>")


class BytesPath:
    """An os.PathLike that names its path in bytes."""

    def __fspath__(self):
        return b"a.pdf"


# (call, exception class, exact message)
WRONG_ARGUMENTS = [
    (lambda: ENGINE.render_pdf(1, ""), TypeError, "render_pdf() argument 'html' must be str, not int"),
    (lambda: ENGINE.render_pdf("<p/>", None), TypeError, "render_pdf() argument 'css' must be str, not NoneType"),
    (lambda: ENGINE.render_pdf("<p/>", "", b"h"), TypeError,
     "render_pdf() argument 'hash_path' must be str, os.PathLike or None, not bytes"),
    # A str where a list of documents belongs is never read as its characters.
    (lambda: ENGINE.render_pdf_batch("<p>x</p>", ""), TypeError,
     "render_pdf_batch() argument 'htmls' must be an iterable of str, not str"),
    (lambda: ENGINE.render_pdf_batch_parallel(["<p/>", 3], ""), TypeError,
     "render_pdf_batch_parallel() argument 'htmls[1]' must be str, not int"),
    (lambda: ENGINE.render_pdf_batch_to_file(7, "", "out.pdf"), TypeError,
     "render_pdf_batch_to_file() argument 'htmls' must be an iterable of str, not int"),
    (lambda: ENGINE.render_pdf_batch_with_css("ab"), TypeError,
     "render_pdf_batch_with_css() argument 'pairs' must be an iterable of pairs of str, not str"),
    (lambda: ENGINE.render_pdf_batch_with_css(["ab"]), TypeError,
     "render_pdf_batch_with_css() argument 'pairs[0]' must be a pair of str, not str"),
    (lambda: ENGINE.render_pdf_batch_with_css([("<p/>", "")], 5), TypeError,
     "render_pdf_batch_with_css() argument 'hash_path' must be str, os.PathLike or None, not int"),
    (lambda: ENGINE.render_pdf_batch_with_css_to_file([("<p/>", 1)], "out.pdf"), TypeError,
     "render_pdf_batch_with_css_to_file() argument 'pairs[0][1]' must be str, not int"),
    (lambda: ENGINE.render_pdf_batch_with_css([("<p/>", "", "")]), ValueError,
     "render_pdf_batch_with_css() argument 'pairs[0]': expected a 2-item sequence, got 3 items"),
    (lambda: ENGINE.render_image_pages("<p/>", "", -1), OverflowError,
     "render_image_pages() argument 'dpi' must be an int from 0 to 4294967295"),
    (lambda: ENGINE.render_image_pages("<p/>", "", 2**32), ValueError,
     "render_image_pages() argument 'dpi' must be an int from 0 to 4294967295"),
    (lambda: ENGINE.render_image_pages("<p/>", "", "150"), TypeError,
     "render_image_pages() argument 'dpi' must be int, not str"),
    (lambda: ENGINE.render_image_pages_to_dir("<p/>", "", "out", 72, 3), TypeError,
     "render_image_pages_to_dir() argument 'prefix' must be str or None, not int"),
    (lambda: ENGINE.plan_template_compose("<p/>", "", [], "0"), TypeError,
     "plan_template_compose() argument 'dx' must be a number, not str"),
    # A plan shifted by no number could never be composed.
    (lambda: ENGINE.plan_template_compose("<p/>", "", [], float("nan")), ValueError,
     "plan_template_compose() argument 'dx' must be a finite number"),
    (lambda: ENGINE.plan_template_compose("<p/>", "", [], 0, 1e300), ValueError,
     "plan_template_compose() argument 'dy' must be a finite number"),
    (lambda: ENGINE.emit_html("<p/>", "x.html", 1), TypeError, "emit_html() argument 'wrap' must be bool, not int"),
    (lambda: ENGINE.register_bundle(1), TypeError, "register_bundle() argument 'bundle' must be AssetBundle, not int"),
    (lambda: AssetBundle().add("a.css"), TypeError, "add() argument 'asset' must be Asset, not str"),
    (lambda: AssetBundle().add_file("a.css", "css", None, 1), TypeError,
     "add_file() argument 'trusted' must be bool, not int"),
    (lambda: COMPILED.render_pdf_bindings({"a": "12"}), TypeError,
     "render_pdf_bindings() argument 'bindings[\"a\"]' must be an iterable of str, not str"),
    (lambda: COMPILED.render_pdf_bindings({"a": ["1", 2]}), TypeError,
     "render_pdf_bindings() argument 'bindings[\"a\"][1]' must be str, not int"),
    (lambda: COMPILED.render_pdf_bindings({1: ["x"]}), TypeError,
     "render_pdf_bindings() argument 'bindings' keys must be str, not int"),
    (lambda: COMPILED.render_pdf_batch(-2), OverflowError,
     "render_pdf_batch() argument 'count' must be an int from 0 to 4294967295"),
    (lambda: quillmark.concat_css("a{}"), TypeError,
     "concat_css() argument 'texts' must be an iterable of str, not str"),
    (lambda: quillmark.fetch_asset(5), TypeError, "fetch_asset() argument 'url' must be str, not int"),
    (lambda: quillmark.inspect_pdf(None), TypeError,
     "inspect_pdf() argument 'path' must be str or os.PathLike, not NoneType"),
    (lambda: quillmark.finalize_stamp_pdf("a.pdf", "b.pdf", "c.pdf", [(0, -1)], 0, 0), OverflowError,
     "finalize_stamp_pdf() argument 'page_map[0][1]' must be an int from 0 to 4294967295"),
    (lambda: quillmark.finalize_compose_pdf([("t", "a.pdf")], [("t", 0, 0, 0.0)], "b.pdf", "c.pdf"), ValueError,
     "finalize_compose_pdf() argument 'plan[0]': expected a 5-item sequence, got 4 items"),
    (lambda: quillmark.inspect_template_catalog([("t", b"a.pdf")]), TypeError,
     "inspect_template_catalog() argument 'template_catalog[0][1]' must be str or os.PathLike, not bytes"),
    (lambda: quillmark.inspect_pdf(BytesPath()), TypeError,
     "inspect_pdf() argument 'path' must be str or os.PathLike, not BytesPath: its __fspath__() gives bytes"),
    (lambda: ENGINE.render_pdf("<p/>", "", BytesPath()), TypeError,
     "render_pdf() argument 'hash_path' must be str, os.PathLike or None, not BytesPath: its __fspath__() gives bytes"),
    # The system would cut such a path short at the null byte, and write or read another file.
    (lambda: ENGINE.render_pdf_to_file("<p/>", "", "a\0b.pdf"), ValueError,
     "render_pdf_to_file() argument 'output_path' must not hold a null byte"),
    (lambda: ENGINE.render_pdf_to_file("<p/>", "", "a.pdf", pathlib.Path("a\0.sha")), ValueError,
     "render_pdf_to_file() argument 'hash_path' must not hold a null byte"),
    (lambda: quillmark.inspect_pdf("a\0.pdf"), ValueError, "inspect_pdf() argument 'path' must not hold a null byte"),
    (lambda: PdfEngine(font_files=["a\0.ttf"]), ValueError,
     "PdfEngine() argument 'font_files[0]' must not hold a null byte"),
]


@pytest.mark.parametrize("call, error, message", WRONG_ARGUMENTS)
def test_wrong_arguments_name_the_argument_and_the_type(tmp_path, call, error, message):
    os.chdir(tmp_path)
    with pytest.raises(error) as info:
        call()
    assert type(info.value) is error
    assert str(info.value) == message
    # Nothing was written: the arguments are converted before any work.
    assert os.listdir(tmp_path) == []


@pytest.mark.parametrize("make, message", [
    (lambda: quillmark.Asset("chart.png"),
     "Asset objects are made by AssetBundle.add_file() or vendored_asset(), not called directly"),
    (lambda: quillmark.CompiledDocument("<p>{{a}}</p>"),
     "CompiledDocument objects are made by PdfEngine.compile_pdf(), not called directly"),
])
def test_objects_that_calls_return_are_not_made_directly(make, message):
    with pytest.raises(TypeError) as info:
        make()
    assert str(info.value) == message


def test_an_argument_that_no_longer_converts_leaves_the_target_file_as_it_was(tmp_path):
    target = tmp_path / "out.pdf"
    target.write_bytes(b"old")
    with pytest.raises(TypeError):
        ENGINE.render_pdf_batch_to_file(["<p>a</p>", None], "", str(target))
    assert target.read_bytes() == b"old"


class FolderPath:
    """A path object of the caller's own, as os.PathLike asks: only __fspath__."""

    def __init__(self, path):
        self._path = str(path)

    def __fspath__(self):
        return self._path


@pytest.mark.parametrize("as_path", [pathlib.Path, FolderPath], ids=["pathlib", "fspath"])
def test_paths_may_be_path_objects_and_give_what_their_str_gives(tmp_path, as_path):
    html = "<p>Paths</p>"
    engine = PdfEngine(font_dirs=[as_path("/usr/share/fonts/truetype/dejavu")])
    by_text = tmp_path / "text.pdf"
    engine.render_pdf_to_file(html, "", str(by_text), str(tmp_path / "text.sha"))
    by_path = tmp_path / "path.pdf"
    engine.render_pdf_to_file(html, "", as_path(by_path), as_path(tmp_path / "path.sha"))
    assert by_path.read_bytes() == by_text.read_bytes()
    assert (tmp_path / "path.sha").read_text() == (tmp_path / "text.sha").read_text()
    assert quillmark.inspect_pdf(as_path(by_path)) == quillmark.inspect_pdf(str(by_path))
    assert engine.render_finalized_pdf_image_pages(as_path(by_path), 20) == engine.render_finalized_pdf_image_pages(
        str(by_path), 20)
    written = engine.render_image_pages_to_dir(html, "", as_path(tmp_path / "pages"), 20, None)
    assert [pathlib.Path(p).parent for p in written] == [tmp_path / "pages"]
    stamped = tmp_path / "stamped.pdf"
    assert quillmark.finalize_stamp_pdf(as_path(by_path), as_path(by_text), as_path(stamped), None, 0, 0)["ok"]
    catalog = quillmark.inspect_template_catalog([("t", as_path(stamped))])
    assert catalog["ok"] is True and catalog["templates"][0]["path"] == str(stamped)
