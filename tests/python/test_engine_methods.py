import os

import pytest

import quillmark
from quillmark import AssetBundle, PdfEngine, _dispatch

CSS_REQUIRED = "document_css_required=True but document_css_href is missing"


def bundle_with_css(*texts):
    bundle = AssetBundle()
    for i, text in enumerate(texts):
        bundle.add(quillmark.vendored_asset(write_css(text, i), "css"))
    return bundle


_css_dir = []


def write_css(text, index):
    path = _css_dir[0] / f"bundle{index}_{abs(hash(text))}.css"
    path.write_bytes(text if isinstance(text, bytes) else text.encode())
    return str(path)


@pytest.fixture(autouse=True)
def css_dir(tmp_path):
    _css_dir[:] = [tmp_path]
    yield


# --- getters and setters ---------------------------------------------------------------

SETTINGS = [
    # (setter value, getter result)
    ("lang", " de-CH ", " de-CH "),  # language and title are stored as given
    ("lang", "", ""),
    ("lang", None, None),
    ("title", "  A title  ", "  A title  "),
    ("css_href", "  style.css ", "style.css"),  # stylesheet settings are trimmed
    ("css_href", "   ", None),
    ("css_media", " print ", "print"),
    ("css_media", None, None),
    ("css_source_path", " /a/b.css", "/a/b.css"),
    ("css_source_path", "\t\n", None),
]


@pytest.mark.parametrize("setting, value, expected", SETTINGS)
def test_setters_and_getters(setting, value, expected):
    engine = PdfEngine()
    assert getattr(engine, f"set_document_{setting}")(value) is None
    assert getattr(engine, f"get_document_{setting}")() == expected


def test_new_engine_settings_and_metadata():
    engine = PdfEngine()
    assert engine.get_document_css_media() == "all"
    assert engine.get_document_css_required() is False
    metadata = engine.document_metadata()
    assert list(metadata.items()) == [
        ("document_lang", None),
        ("document_title", None),
        ("document_css_href", None),
        ("document_css_source_path", None),
        ("document_css_media", "all"),
        ("document_css_required", False),
    ]


def test_document_metadata_reflects_settings():
    engine = PdfEngine(document_lang="fr")
    engine.set_document_title(" T ")
    engine.set_document_css_href(" s.css ")
    engine.set_document_css_source_path(" src/s.css ")
    engine.set_document_css_media("   ")
    engine.set_document_css_required(True)
    assert engine.document_metadata() == {
        "document_lang": "fr",
        "document_title": " T ",
        "document_css_href": "s.css",
        "document_css_source_path": "src/s.css",
        "document_css_media": None,
        "document_css_required": True,
    }


def test_css_required_is_a_strict_bool():
    engine = PdfEngine()
    with pytest.raises(TypeError) as info:
        engine.set_document_css_required(1)
    assert str(info.value) == "set_document_css_required() argument 'value' must be bool, not int"
    assert engine.get_document_css_required() is False


@pytest.mark.parametrize(
    "name, items, error, message",
    [
        ("PdfEngine.document_metadata", (1,), ValueError, "expected a 0-item sequence, got 1 items"),
        ("PdfEngine.set_document_lang", (), ValueError, "expected a 1-item sequence, got 0 items"),
        ("PdfEngine.set_document_lang", (5,), TypeError, "set_document_lang() argument 'value' must be str or None, not int"),
        ("PdfEngine.emit_html", ("<p/>", "x.html", 1), TypeError, "emit_html() argument 'wrap' must be bool, not int"),
        ("PdfEngine.set_document_timestamp", ("2024-01-01T00:00:00Z",), ValueError,
         "unknown PdfEngine operation: PdfEngine.set_document_timestamp"),
        ("PdfEngine.Get_document_lang", (), ValueError, "unknown PdfEngine operation: PdfEngine.Get_document_lang"),
        ("PdfEngine.compile_pdf", ("<p/>",), ValueError, "expected a 2-item sequence, got 1 items"),
        ("PdfEngine.", (), ValueError, "unknown PdfEngine operation: PdfEngine."),
    ],
)
def test_method_errors(name, items, error, message):
    engine = PdfEngine()
    with pytest.raises(error) as info:
        _dispatch(engine._handle, name, items)
    if message is not None:
        assert str(info.value) == message
    # The engine stays usable.
    assert engine.get_document_css_media() == "all"


def test_getters_ignore_their_items():
    engine = PdfEngine(document_lang="en")
    assert _dispatch(engine._handle, "PdfEngine.get_document_lang", (1, 2, 3)) == "en"
    assert _dispatch(engine._handle, "PdfEngine.get_document_css_required", "xyz") is False


def test_engine_methods_need_an_engine_capsule():
    bundle = AssetBundle()
    with pytest.raises(ValueError) as info:
        _dispatch(bundle._handle, "PdfEngine.get_document_lang", ())
    assert str(info.value) == "PyCapsule_GetPointer called with incorrect name"


# --- rebuilds and logs --------------------------------------------------------------------


def test_rebuild_keeps_open_logs(tmp_path):
    perf, jit = tmp_path / "perf.log", tmp_path / "jit.log"
    engine = PdfEngine(perf_log_path=str(perf), jit_log=True, jit_log_path=str(jit))
    with open(perf, "a") as f:
        f.write("earlier line\n")
    engine.set_document_title("New title")
    engine.set_document_lang("de")
    engine.register_bundle(AssetBundle())
    assert perf.read_text() == "earlier line\n"
    assert engine.get_document_title() == "New title"
    # A second engine on the same path shares the live log instead of truncating it under the first.
    PdfEngine(perf_log_path=str(perf))
    assert perf.read_text() == "earlier line\n"
    # Once no engine holds it, a new engine starts the file afresh.
    del engine
    PdfEngine(perf_log_path=str(perf))
    assert perf.read_text() == ""


# --- emit operations ----------------------------------------------------------------------


def test_emit_css_writes_the_composed_css(tmp_path):
    engine = PdfEngine()
    out = tmp_path / "new" / "deeper" / "doc.css"
    assert engine.emit_css("", str(out)) == ""
    assert out.read_bytes() == b""
    engine.register_bundle(bundle_with_css("a{}", "b{}"))
    cases = [("p{}", "a{}\n\nb{}\n\np{}"), ("  \n", "a{}\n\nb{}"), ("", "a{}\n\nb{}")]
    for css, expected in cases:
        assert engine.emit_css(css, str(out)) == expected
        assert out.read_text() == expected


def test_emit_css_io_error(tmp_path):
    blocker = tmp_path / "file"
    blocker.write_text("x")
    with pytest.raises(ValueError) as info:
        PdfEngine().emit_css("p{}", str(blocker / "doc.css"))
    assert str(info.value) == f'io error: "{blocker}": Not a directory (os error 20)'


@pytest.mark.parametrize("make, message", [
    (lambda d: str(d), "Is a directory (os error 21)"),
    # A FIFO without a reader would keep the call waiting forever.
    (lambda d: (os.mkfifo(d / "pipe"), str(d / "pipe"))[1], "not a regular file"),
    (lambda d: "/dev/null", "not a regular file"),
], ids=["directory", "fifo", "device"])
def test_emitted_files_must_be_regular_files(tmp_path, make, message):
    path = make(tmp_path)
    engine = PdfEngine()
    for emit in (lambda: engine.emit_css("p{}", path), lambda: engine.emit_html("<p>x</p>", path)):
        with pytest.raises(ValueError) as info:
            emit()
        assert str(info.value) == f'io error: "{path}": {message}'


HEAD2 = "<html><head><title>t</title></head><body></body></html></head>"

LINK_CASES = [
    # (href, media, html, expected html)
    ("s.css", None, HEAD2,
     '<html><head><title>t</title><link rel="stylesheet" href="s.css" media="all" /></head><body></body></html></head>'),
    (" a&b\".css ", " print ", "<head></head>",
     '<head><link rel="stylesheet" href="a&amp;b&quot;.css" media="print" /></head>'),
    ("x<'>.css", "   ", "<head></head>", '<head><link rel="stylesheet" href="x&lt;&#x27;&gt;.css" /></head>'),
    ("s.css", None, "<head><link rel='stylesheet' href='o.css'></head>", "<head><link rel='stylesheet' href='o.css'></head>"),
    ("s.css", None, "<HEAD></HEAD>", "<HEAD></HEAD>"),  # only the exact "</head>"
    (None, None, "<head></head>", "<head></head>"),
]


@pytest.mark.parametrize("href, media, html, expected", LINK_CASES)
def test_emit_html_injects_the_stylesheet_link(tmp_path, href, media, html, expected):
    engine = PdfEngine()
    engine.set_document_css_href(href)
    if media is not None:
        engine.set_document_css_media(media)
    out = tmp_path / "doc.html"
    assert engine.emit_html(html, str(out), False) == expected
    assert out.read_text() == expected


def test_emit_html_wraps_a_fragment(tmp_path):
    engine = PdfEngine(document_lang="de", document_title="A & B")
    out = tmp_path / "doc.html"
    html = engine.emit_html("<p>x</p>", str(out), True)
    assert out.read_text() == html
    assert 'lang="de"' in html and "A &amp; B" in html and "<p>x</p>" in html
    assert html.count("</head>") == 1


def test_emit_html_css_required_fails_after_writing(tmp_path):
    engine = PdfEngine()
    engine.set_document_css_required(True)
    out = tmp_path / "doc.html"
    with pytest.raises(ValueError) as info:
        engine.emit_html("<head></head>", str(out), False)
    assert str(info.value) == CSS_REQUIRED
    assert out.read_text() == "<head></head>"


def test_emit_artifacts_links_the_css_file(tmp_path):
    engine = PdfEngine()
    html_path, css_path = tmp_path / "out" / "doc.html", tmp_path / "out" / "css" / "site.css"
    result = engine.emit_artifacts("<head></head>", "p{}", str(html_path), str(css_path), False)
    expected_html = '<head><link rel="stylesheet" href="site.css" media="all" /></head>'
    assert list(result.items()) == [
        ("html_path", str(html_path)),
        ("css_path", str(css_path)),
        ("html", expected_html),
        ("css", "p{}"),
        ("css_link_href", "site.css"),
        ("css_link_media", "all"),
        ("css_link_injected", True),
        ("css_link_preexisting", False),
    ]
    assert html_path.read_text() == expected_html
    assert css_path.read_text() == "p{}"


def test_emit_artifacts_engine_href_and_preexisting_link(tmp_path):
    engine = PdfEngine()
    engine.set_document_css_href("https://cdn/x.css")
    engine.set_document_css_media(None)
    html = "<head><link rel='stylesheet' href='y.css'></head>"
    result = engine.emit_artifacts(html, "", str(tmp_path / "a.html"), str(tmp_path / "a.css"), False)
    assert result["css_link_href"] == "https://cdn/x.css"
    assert result["css_link_media"] is None
    assert (result["css_link_injected"], result["css_link_preexisting"]) == (False, True)
    assert result["html"] == html


def test_emit_artifacts_css_required_needs_the_engine_href(tmp_path):
    engine = PdfEngine()
    engine.set_document_css_required(True)
    html_path, css_path = tmp_path / "a.html", tmp_path / "a.css"
    with pytest.raises(ValueError) as info:
        engine.emit_artifacts("<head></head>", "p{}", str(html_path), str(css_path), False)
    assert str(info.value) == CSS_REQUIRED
    assert html_path.exists() and css_path.read_text() == "p{}"


# --- bundles -------------------------------------------------------------------------------


def test_register_bundle_replaces_and_copies(tmp_path):
    engine = PdfEngine()
    out = str(tmp_path / "o.css")
    first, second = bundle_with_css("a{}"), bundle_with_css("b{}")
    engine.register_bundle(first)
    engine.register_bundle(second)
    assert engine.emit_css("", out) == "b{}"
    second.add(quillmark.vendored_asset(write_css("c{}", 9), "css"))
    assert engine.emit_css("", out) == "b{}"
    engine.register_bundle(second)
    assert engine.emit_css("", out) == "b{}\n\nc{}"


def test_register_bundle_needs_a_bundle():
    engine = PdfEngine()
    with pytest.raises(ValueError) as info:
        _dispatch(engine._handle, "PdfEngine.register_bundle", (engine._handle,))
    assert str(info.value) == "PyCapsule_GetPointer called with incorrect name"
    assert engine.get_document_css_media() == "all"


# --- module-level operations ---------------------------------------------------------------

CATALOG_KEYS = [
    "name", "aliases", "emits_tagged_structure", "requires_output_intent", "requires_embedded_fonts",
    "uses_pdfx_page_boxes", "default_pdf_version", "requires_document_title", "requires_document_timestamp",
    "fixed_bindings_supported",
]
PROFILE_ORDER = [
    "none", "pdfa1a", "pdfa1b", "pdfa2a", "pdfa2b", "pdfa2u", "pdfa3a", "pdfa3b", "pdfa3u", "pdfa4", "pdfa4e",
    "pdfa4f", "pdfx4", "pdfua1", "pdfua2", "pdfvt1", "wtpdf1r", "wtpdf1a", "tagged",
]


def test_pdf_profile_catalog_shape():
    catalog = quillmark.pdf_profile_catalog()
    assert [entry["name"] for entry in catalog] == PROFILE_ORDER
    for entry in catalog:
        assert list(entry) == CATALOG_KEYS
        assert entry["aliases"][0] == entry["name"]
        assert entry["fixed_bindings_supported"] is (not entry["emits_tagged_structure"])
        assert entry["requires_document_title"] is entry["uses_pdfx_page_boxes"]
        assert entry["requires_document_timestamp"] is entry["uses_pdfx_page_boxes"]
    by_name = {entry["name"]: entry for entry in catalog}
    assert by_name["pdfa2b"]["aliases"] == ["pdfa2b", "pdfa-2b", "pdfa_2b", "pdf/a-2b", "pdf/a2b", "a", "pdfa", "pdf/a"]
    assert by_name["none"]["aliases"] == ["none"] and by_name["tagged"]["aliases"] == ["tagged"]
    assert by_name["pdfx4"] == {
        "name": "pdfx4", "aliases": ["pdfx4", "pdfx-4", "pdfx_4", "pdf/x-4", "pdf/x4"],
        "emits_tagged_structure": False, "requires_output_intent": True, "requires_embedded_fonts": True,
        "uses_pdfx_page_boxes": True, "default_pdf_version": "1.6", "requires_document_title": True,
        "requires_document_timestamp": True, "fixed_bindings_supported": True,
    }
    assert [e["default_pdf_version"] for e in catalog].count("2.0") == 6
    with pytest.raises(ValueError) as info:
        _dispatch(None, "pdf_profile_catalog", (1,))
    assert str(info.value) == "expected a 0-item sequence, got 1 items"


def test_build_features():
    expected = {
        "schema": "quillmark.build_features.v1",
        "python": True,
        "svg_raster": True,
        "compiled_reflow": True,
        "explicit_table_headers": True,
        "logical_table_pagination": True,
        "compiled_flow_compression_modes": ["throughput", "compact"],
    }
    first = quillmark.build_features()
    assert list(first.items()) == list(expected.items())
    assert quillmark.build_features() == first and quillmark.build_features() is not first


@pytest.mark.parametrize(
    "texts, expected",
    [([], ""), (["a{}"], "a{}"), (["a", "", "b"], "a\n\nb"), (["a\n", "b"], "a\n\nb"), (("a", "b"), "a\nb"),
     ((t for t in ["x", "y"]), "x\ny")],
    ids=["empty", "one", "empty-middle", "trailing-newline", "tuple", "generator"],
)
def test_concat_css(texts, expected):
    assert quillmark.concat_css(texts) == expected


def test_concat_css_errors():
    with pytest.raises(ValueError) as info:
        _dispatch(None, "concat_css", (["a"], ["b"]))
    assert str(info.value) == "expected a 1-item sequence, got 2 items"
    with pytest.raises(TypeError) as info:
        quillmark.concat_css(["a", 1])
    assert str(info.value) == "concat_css() argument 'texts[1]' must be str, not int"
    # A str is refused whole: its characters are never meant as the stylesheets.
    with pytest.raises(TypeError) as info:
        quillmark.concat_css("a{}")
    assert str(info.value) == "concat_css() argument 'texts' must be an iterable of str, not str"
    assert _dispatch(None, "concat_css", [["only"]]) == "only"
