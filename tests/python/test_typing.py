"""The facade is typed: a user script that uses it checks clean under mypy --strict, and a wrong
argument type is caught by the checker before anything runs."""

from __future__ import annotations

import pathlib
import subprocess
import sys
import textwrap

import pytest

USER_SCRIPT = textwrap.dedent(
    """
    import pathlib

    import quillmark

    engine = quillmark.PdfEngine(page_width="210mm", page_height="297mm", font_dirs=[pathlib.Path("/usr/share/fonts")])
    sides: dict[str, str] = {"top": "20mm", "left": "1in"}
    quillmark.PdfEngine(page_width=595, page_height=842.0, page_margin=sides, page_margins={1: 24, "n": {"top": 30}},
                        header_text="x", header_x=36, header_y="0.25in", pdf_version="2.0", pdf_profile="pdfua1",
                        template_binding={"default_template_id": "t"})
    pdf: bytes = engine.render_pdf("<p>Hello</p>", "p { color: navy }")
    batch: bytes = engine.render_pdf_batch(["<p>a</p>", "<p>b</p>"])
    pages: list[bytes] = engine.render_image_pages("<p>x</p>", dpi=72)
    compiled = engine.compile_pdf("<p>{{name}}</p>")
    copies: bytes = compiled.render_pdf_bindings({"name": ["Ada", "Grace"]})
    bundle = quillmark.AssetBundle()
    engine.register_bundle(bundle)
    lang: str | None = engine.get_document_lang()
    written: int = engine.render_pdf_to_file("<p>x</p>", "", pathlib.Path("out.pdf"))
    report = quillmark.inspect_pdf("out.pdf")
    version: str = quillmark.__version__
    print(len(pdf), len(batch), len(pages), len(copies), lang, written, report.get("page_count"), version)
    """
)

CASES = [
    ("clean", USER_SCRIPT, None),
    ("wrong argument type", "import quillmark\nquillmark.PdfEngine().render_pdf(1)\n", '"render_pdf" of "PdfEngine"'),
    ("wrong result type", "import quillmark\nx: str = quillmark.fetch_asset('https://example.com')\n",
     'expression has type "bytes"'),
    ("unknown option", "import quillmark\nquillmark.PdfEngine(page_widht=1)\n", '"page_widht"'),
    ("pdf version as a number", "import quillmark\nquillmark.PdfEngine(pdf_version=1.7)\n",
     'Argument "pdf_version" to "PdfEngine" has incompatible type "float"'),
    ("length as a list", "import quillmark\nquillmark.PdfEngine(header_x=[36])\n",
     'Argument "header_x" to "PdfEngine" has incompatible type "list[int]"'),
    ("parallel batch of a number", "import quillmark\nquillmark.PdfEngine().render_pdf_batch_to_file_parallel(5, '', 'o.pdf')\n",
     '"render_pdf_batch_to_file_parallel" of "PdfEngine"'),
    ("parallel batch with page data of a number",
     "import quillmark\nquillmark.PdfEngine().render_pdf_batch_to_file_parallel_with_page_data(5, '', 'o.pdf')\n",
     '"render_pdf_batch_to_file_parallel_with_page_data" of "PdfEngine"'),
    ("trace keys are str", "import quillmark\nx: int = quillmark.PdfEngine()"
     ".render_pdf_with_glyph_report_and_render_time_reading_order_trace('<p/>')[2]\n", 'expression has type "dict[str, Any]"'),
]


@pytest.mark.parametrize("name, script, error", CASES, ids=[case[0] for case in CASES])
def test_mypy_strict_reads_the_facade_types(tmp_path: pathlib.Path, name: str, script: str, error: str | None) -> None:
    user = tmp_path / "user.py"
    user.write_text(script)
    done = subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-incremental", "--cache-dir", str(tmp_path / "cache"), str(user)],
        capture_output=True,
        text=True,
        cwd=tmp_path,
    )
    if error is None:
        assert done.returncode == 0, done.stdout + done.stderr
    else:
        assert done.returncode == 1, done.stdout + done.stderr
        assert error in done.stdout


def test_stubtest_finds_the_annotations_true_at_run_time(tmp_path: pathlib.Path) -> None:
    # Names the annotations use (StrPath, the native _dispatch) exist at run time too.
    done = subprocess.run([sys.executable, "-m", "mypy.stubtest", "quillmark"], capture_output=True, text=True,
                          cwd=tmp_path)
    assert done.returncode == 0, done.stdout + done.stderr


def public_callables() -> list[tuple[str, object]]:
    import inspect

    import quillmark

    found: list[tuple[str, object]] = []
    for name in quillmark.__all__:
        if name.startswith("_"):
            continue
        value = getattr(quillmark, name)
        found.append((name, value))
        if inspect.isclass(value):
            found += [(f"{name}.{attr}", member) for attr, member in vars(value).items()
                      if callable(member) and not attr.startswith("_")]
    return found


def test_every_public_class_method_and_function_has_a_docstring() -> None:
    assert [name for name, value in public_callables() if not (getattr(value, "__doc__", None) or "").strip()] == []


def test_help_of_the_package_shows_every_public_class() -> None:
    import inspect

    import quillmark

    classes = [name for name, value in vars(quillmark).items() if inspect.isclass(value) and not name.startswith("_")]
    assert "CompiledDocument" in classes
    text = pydoc_text(quillmark)
    assert [name for name in classes if f"class {name}(" not in text] == []


def refused_call_on_a_busy_engine() -> RuntimeError:
    import threading

    import quillmark

    engine = quillmark.PdfEngine()
    worker = threading.Thread(target=engine.render_pdf, args=(("<p>" + "word " * 200 + "</p>") * 20000,))
    worker.start()
    try:
        while worker.is_alive():
            try:
                engine.document_metadata()
            except RuntimeError as error:
                return error
    finally:
        worker.join()
    raise AssertionError("the render ended before a second call reached the engine")


def test_help_names_the_exceptions_that_calls_raise() -> None:
    import quillmark

    failures: list[BaseException] = []
    for call in (lambda: quillmark.PdfEngine(pdf_version="1.5"), lambda: quillmark.PdfEngine().render_pdf(1),
                 lambda: quillmark.PdfEngine().render_image_pages("<p/>", "", -1)):
        try:
            call()
        except Exception as error:
            failures.append(error)
    busy = refused_call_on_a_busy_engine()
    assert [type(error).__name__ for error in failures + [busy]] == ["ValueError", "TypeError", "OverflowError", "RuntimeError"]
    package_help = pydoc_text(quillmark)
    assert [type(error).__name__ for error in failures if type(error).__name__ not in package_help] == []
    # pydoc indents a class's text behind "|" marks and wraps it as the docstring does.
    assert str(busy) in " ".join(word for word in pydoc_text(quillmark.PdfEngine).split() if word != "|")


def test_help_of_the_engine_explains_every_option() -> None:
    import inspect

    import quillmark

    options = [name for name in inspect.signature(quillmark.PdfEngine.__init__).parameters if name != "self"]
    assert len(options) == 68
    text = pydoc_text(quillmark.PdfEngine)
    assert [name for name in options if f" {name} (" not in text and f" {name}," not in text] == []


def pydoc_text(value: object) -> str:
    import pydoc

    return pydoc.plain(pydoc.render_doc(value))
