import inspect
import json
import os
import stat

import pytest

import quillmark
from quillmark import PdfEngine, _dispatch

PROFILE_NAMES = (
    "none, pdfa1a, pdfa1b, pdfa2a, pdfa2b, pdfa2u, pdfa3a, pdfa3b, pdfa3u, pdfa4, pdfa4e, pdfa4f, "
    "pdfx4, pdfua1, pdfua2, pdfvt1, wtpdf1r, wtpdf1a, tagged"
)
LENGTH_TYPE = "page_width/page_height must be a number (points) or a string like '8.5in'/'210mm'"
PAGE_SIDE = "{} must be greater than 0 and at most 14400 points, got {}"
MARGIN_VALUE = (
    "page_margins values must be a number (points) or a dict like "
    "{'top':'20mm','right':'10mm','bottom':'10mm','left':'10mm'}"
)
MARGINS_DICT = "page_margins must be a dict like {1: {'top':'30mm',...}, 2: 24, 'n': {'top':'20mm',...}}"
MARGIN_KEYS = "page_margins keys must be integers (1, 2, ...) or strings ('n'/'each')"
BINDING_DICT = (
    "template_binding must be a dict like {'default_template_id':'tpl-default','by_page_template':"
    "{'Page1':'tpl-a'},'by_feature':{'i9':'tpl-b'},'feature_prefix':'qm.feature.'}"
)
TIMESTAMP_ERROR = "expected current, source-date-epoch, or YYYY-MM-DDTHH:MM:SSZ (UTC)"
SPEC = {"kind": "text", "value": "DRAFT", "layer": "overlay", "opacity": 0.2, "rotation_deg": 45}


def facade_items():
    """The facade's keyword defaults in the order of the native items."""
    return [p.default for p in inspect.signature(PdfEngine.__init__).parameters.values() if p.name != "self"]


ITEM_NAMES = [p for p in inspect.signature(PdfEngine.__init__).parameters if p != "self"]


def raw_items(**overrides):
    items = facade_items()
    for name, value in overrides.items():
        items[ITEM_NAMES.index(name)] = value
    return items


def test_facade_passes_68_items_in_native_order():
    assert len(ITEM_NAMES) == 68
    assert ITEM_NAMES[:4] == ["page_width", "page_height", "page_margin", "page_margins"]
    assert ITEM_NAMES[44] == "watermark" and ITEM_NAMES[55] == "paginated_context"
    assert ITEM_NAMES[66:] == ["document_timestamp", "pdf_vt_job"]
    engine = PdfEngine()
    assert repr(engine._handle).startswith('<capsule object "quillmark.PdfEngine" at ')


@pytest.mark.parametrize("count", [0, 67, 69])
def test_item_count(count):
    with pytest.raises(ValueError) as info:
        _dispatch(None, "PdfEngine.new", raw_items()[:count] + [None] * max(0, count - 68))
    assert str(info.value) == f"expected a 68-item sequence, got {count} items"


# (keyword overrides, exception type, exact message): each names the option and, for a wrong
# type, the type received.
ITEM_CONVERSION_ERRORS = [
    ({"document_flag_a": 1}, TypeError, "PdfEngine() argument 'document_flag_a' must be bool, not int"),
    ({"font_registry_flag": None}, TypeError, "PdfEngine() argument 'font_registry_flag' must be bool, not NoneType"),
    ({"perf_log": 0}, TypeError, "PdfEngine() argument 'perf_log' must be bool, not int"),
    ({"lazy_max_passes": -1}, OverflowError, "PdfEngine() argument 'lazy_max_passes' must be an int from 0 to 4294967295"),
    ({"lazy_max_passes": 2**32}, ValueError, "PdfEngine() argument 'lazy_max_passes' must be an int from 0 to 4294967295"),
    ({"lazy_max_passes": 2**64}, OverflowError, "PdfEngine() argument 'lazy_max_passes' must be an int from 0 to 4294967295"),
    ({"lazy_max_passes": "4"}, TypeError, "PdfEngine() argument 'lazy_max_passes' must be int, not str"),
    ({"output_intent_components": 256}, ValueError, "PdfEngine() argument 'output_intent_components' must be an int from 0 to 255"),
    ({"paginated_context": [("total", "sum")]}, TypeError, "PdfEngine() argument 'paginated_context' must be dict, not list"),
    ({"paginated_context": {"total": 1}}, TypeError, "PdfEngine() argument 'paginated_context[\"total\"]' must be str, not int"),
    ({"paginated_context": {2: "sum"}}, TypeError, "PdfEngine() argument 'paginated_context' keys must be str, not int"),
    ({"watermark_layer": None}, TypeError, "PdfEngine() argument 'watermark_layer' must be str, not NoneType"),
    ({"header_font_size": "9"}, TypeError, "PdfEngine() argument 'header_font_size' must be a number, not str"),
    ({"lazy_budget_ms": "50"}, TypeError, "PdfEngine() argument 'lazy_budget_ms' must be a number, not str"),
    ({"document_lang": b"en"}, TypeError, "PdfEngine() argument 'document_lang' must be str or None, not bytes"),
    ({"font_dirs": "/usr/share/fonts"}, TypeError,
     "PdfEngine() argument 'font_dirs' must be an iterable of str or os.PathLike, not str"),
    ({"font_files": ["a.ttf", 3]}, TypeError, "PdfEngine() argument 'font_files[1]' must be str or os.PathLike, not int"),
    ({"watermark": []}, ValueError, "PdfEngine() argument 'watermark' must be a WatermarkSpec dict or None, not list"),
    ({"watermark": {"kind": "text", "value": "x"}}, ValueError, "missing required field layer"),
    ({"watermark": dict(SPEC, opacity="0.5")}, TypeError, "PdfEngine() argument 'watermark[\"opacity\"]' must be a number, not str"),
    ({"watermark": dict(SPEC, kind=None)}, TypeError, "PdfEngine() argument 'watermark[\"kind\"]' must be str, not NoneType"),
    # A number that is no number would be drawn as nothing: an invisible band text or watermark.
    ({"header_font_size": float("nan")}, ValueError, "PdfEngine() argument 'header_font_size' must be a finite number"),
    ({"footer_font_size": float("inf")}, ValueError, "PdfEngine() argument 'footer_font_size' must be a finite number"),
    ({"watermark_opacity": float("nan")}, ValueError, "PdfEngine() argument 'watermark_opacity' must be a finite number"),
    ({"watermark_rotation_deg": float("-inf")}, ValueError,
     "PdfEngine() argument 'watermark_rotation_deg' must be a finite number"),
    # beyond the single-precision range
    ({"watermark_font_size": 1e300}, ValueError, "PdfEngine() argument 'watermark_font_size' must be a finite number"),
    ({"watermark": dict(SPEC, opacity=float("nan"))}, ValueError,
     "PdfEngine() argument 'watermark[\"opacity\"]' must be a finite number"),
    ({"watermark": dict(SPEC, font_size=float("inf"))}, ValueError,
     "PdfEngine() argument 'watermark[\"font_size\"]' must be a finite number"),
    # Conversion order decides between conversion errors.
    ({"page_width": [1], "lazy_max_passes": -1}, OverflowError, "PdfEngine() argument 'lazy_max_passes' must be an int from 0 to 4294967295"),
    ({"font_files": 5, "document_flag_a": 1}, TypeError,
     "PdfEngine() argument 'font_files' must be an iterable of str or os.PathLike, not int"),
    ({"watermark": "x", "watermark_layer": 5}, ValueError, "PdfEngine() argument 'watermark' must be a WatermarkSpec dict or None, not str"),
]


@pytest.mark.parametrize("overrides, error, message", ITEM_CONVERSION_ERRORS)
def test_item_conversion_errors(overrides, error, message):
    with pytest.raises(error) as info:
        PdfEngine(**overrides)
    assert type(info.value) is error
    assert str(info.value) == message


# Options that parse and build, each with the rule it shows.
ACCEPTED = [
    {},
    {"font_dirs": ("a", "b")},  # two missing directories, ignored
    {"font_dirs": ["/nonexistent"], "font_files": ("/nonexistent/a.ttf",)},
    {"page_width": True, "page_height": 2},
    {"page_width": " 12 MM ", "page_height": "+.5in"},
    {"page_margin": {"top": "20mm"}},
    {"page_margins": {0: 5, 1: 6, "n": {"top": 3}, " Each ": 4, "+7": 1}},
    {"page_margins": {}},
    {"header_html": "<b>x</b>", "header_x": "abc"},  # text band items are not read
    {"header_color": "red", "header_text": "t"},  # an unreadable band colour is grey
    {"watermark_color": "red"},  # read only with a loose watermark
    {"watermark": dict(SPEC, semantics=None, font_name=None, font_size=None, color=None, extra=1)},
    {"watermark_text": "DRAFT", "watermark_layer": " BG ", "watermark_opacity": 3.0, "watermark_color": "#ff8000"},
    {"pdf_profile": " PDF/UA-1 "},
    {"pdf_profile": "   "},
    {"pdf_version": " PDF1.6 "},
    {"pdf_version": ""},
    {"color_space": " sRGB "},
    {"color_space": "CMYK"},
    {"paginated_context": {"total": " SUM:4 ", "n": "every", "c": "Count", "s": "sum: 4"}},
    {"template_binding": {}},
    {"template_binding": {"default_template_id": " tpl ", "by_feature": {"i9": "tpl-b"}, "extra": 1}},
    {"layout_strategy": " LAZY ", "accept_lazy_layout_cost": True, "lazy_max_passes": 2, "lazy_budget_ms": 5e-324},
    {"layout_strategy": "eager", "lazy_max_passes": 0, "lazy_budget_ms": float("nan")},
    {"jit_mode": " Plan-Only "},
    {"jit_mode": "plan_and_replay"},
    {"jit_log": False, "jit_log_path": "/nonexistent/dir/jit.log"},  # no JIT log
    {"document_timestamp": "2024-02-29T23:59:59Z"},
    {"document_timestamp": "current"},
    {"output_intent_icc": "data:application/vnd.iccprofile;base64,AAAA", "output_intent_identifier": " FOGRA39 "},
    {"output_intent_icc": "data:,abc", "output_intent_components": 1, "output_intent_info": "info"},
]


@pytest.mark.parametrize("overrides", ACCEPTED)
def test_accepted_options(overrides):
    engine = PdfEngine(**overrides)
    assert engine.get_document_css_media() == "all"


def quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


REJECTED = [
    # page size and margins
    ({"page_width": " 5 km", "page_height": 1}, 'Invalid length: " 5 km"'),
    ({"page_width": "12,5mm"}, 'Invalid length: "12,5mm"'),
    ({"page_width": "8.5in"}, "page_width was given without page_height; give both or neither"),
    ({"page_height": 400}, "page_height was given without page_width; give both or neither"),
    ({"page_width": 0, "page_height": 400}, PAGE_SIDE.format("page_width", "0.000")),
    ({"page_width": -300, "page_height": 400}, PAGE_SIDE.format("page_width", "-300.000")),
    ({"page_width": float("nan"), "page_height": 400}, PAGE_SIDE.format("page_width", "nan")),
    ({"page_width": 300, "page_height": float("-inf")}, PAGE_SIDE.format("page_height", "-inf")),
    ({"page_width": 1e9, "page_height": 400}, PAGE_SIDE.format("page_width", "1000000000.000")),
    ({"page_width": 300, "page_height": "201in"}, PAGE_SIDE.format("page_height", "14472.000")),
    ({"page_height": "1e3"}, 'Invalid length: "1e3"'),
    ({"page_width": "10000000000000000in"}, 'Invalid length: "10000000000000000in"'),
    ({"page_width": [1]}, LENGTH_TYPE),
    ({"page_margin": {"top": None}}, LENGTH_TYPE),
    ({"page_margin": [1]}, MARGIN_VALUE),
    ({"page_margin": "wide"}, 'Invalid length: "wide"'),
    ({"page_margins": [1]}, MARGINS_DICT),
    # A length that is no number would be laid out as 0.
    ({"page_margin": float("nan")}, "page_margin must be a finite length, got nan"),
    ({"page_margin": {"top": 10, "left": float("-inf")}}, 'page_margin["left"] must be a finite length, got -inf'),
    ({"page_margins": {2: {"bottom": 1e39}}}, 'page_margins["bottom"] must be a finite length, got inf'),
    ({"header_x": float("nan")}, "header_x must be a finite length, got nan"),
    ({"footer_y": float("inf")}, "footer_y must be a finite length, got inf"),
    ({"header_html": "<b/>", "header_html_height": float("nan")}, "header_html_height must be a finite length, got nan"),
    ({"header_html": "<b/>", "header_html_x": float("-inf")}, "header_html_x must be a finite length, got -inf"),
    ({"page_margins": {-1: 5}}, MARGIN_KEYS),
    ({"page_margins": {1.5: 5}}, MARGIN_KEYS),
    ({"page_margins": {"X ": 5}}, "page_margins key must be an int page number or 'n'/'each', got \"x\""),
    ({"page_margins": {" ": 5}}, "page_margins key must be an int page number or 'n'/'each', got \"\""),
    ({"page_margins": {1: None}}, MARGIN_VALUE),
    ({"page_margins": {"n": 20}, "pdf_version": "3"}, 'Invalid pdf_version: "3". Expected one of: 1.6, 1.7, 2.0'),
    ({"header_x": "abc"}, 'Invalid length: "abc"'),  # read although no band is stored
    ({"header_html": "<b/>", "header_html_width": "x"}, 'Invalid length: "x"'),
    # profile, version, colour space, output intent
    ({"pdf_profile": 5}, "pdf_profile must be a string like 'pdfua1', 'pdfua2', 'pdfa2a', 'pdfa2u', 'pdfa4', "
     "'pdfa4e', 'pdfa4f', 'pdfvt1', 'wtpdf1r', 'wtpdf1a', 'tagged', or 'pdfx4'"),
    ({"pdf_profile": " x "}, 'Invalid pdf_profile: " x ". Expected one of: ' + PROFILE_NAMES),
    # a combining mark is escaped only in first place, where it would merge with the quote
    ({"pdf_profile": "\u0301a\u0301"}, 'Invalid pdf_profile: "\\u{301}a\u0301". Expected one of: ' + PROFILE_NAMES),
    ({"pdf_version": 1.7}, "pdf_version must be a string like '1.6', '1.7' or '2.0'"),
    ({"pdf_version": "1.70"}, 'Invalid pdf_version: "1.70". Expected one of: 1.6, 1.7, 2.0'),
    ({"color_space": "gray"}, "unsupported color_space: gray (expected 'rgb' or 'cmyk')"),
    ({"color_space": ""}, "unsupported color_space:  (expected 'rgb' or 'cmyk')"),
    ({"output_intent_components": 4}, "output intent parameters require output_intent_icc (path or data URI)"),
    ({"output_intent_icc": "data:abc", "output_intent_components": 2}, "output_intent_icc data URI is missing payload"),
    ({"output_intent_icc": "data:;base64,"}, "output_intent_icc resolved to empty bytes"),
    ({"output_intent_icc": "data:,abc", "output_intent_components": 2},
     "output_intent_components must be one of 1, 3, or 4 (got 2)"),
    ({"output_intent_icc": "data:,abc", "output_intent_identifier": "   "}, "output_intent_identifier cannot be empty"),
    ({"output_intent_icc": "/nonexistent/profile.icc"},
     'failed to read output_intent_icc: "/nonexistent/profile.icc": No such file or directory (os error 2)'),
    # template binding
    ({"template_binding": []}, BINDING_DICT),
    ({"template_binding": {"default_template_id": "  "}}, "template_binding.default_template_id cannot be empty"),
    ({"template_binding": {"feature_prefix": None}}, "template_binding.feature_prefix must be a string"),
    ({"template_binding": {"by_page_template": []}}, "template_binding.by_page_template must be a dict[str, str]"),
    ({"template_binding": {"by_page_template": {"Page1": "tpl-a", 1: "x"}}},
     "template_binding.by_page_template keys must be strings"),
    ({"template_binding": {"by_feature": {"i9": ""}}}, "template_binding.by_feature entries cannot be empty"),
    ({"template_binding": {"default_template_id": 1, "by_feature": []}},
     "template_binding.default_template_id must be a string"),
    # watermark
    ({"watermark_semantics": "x"}, "Invalid watermark semantics: \"x\". Expected 'visual', 'artifact', or 'ocg'."),
    ({"watermark_text": "t", "watermark_layer": "middle"},
     "Invalid watermark layer: \"middle\". Expected 'background' or 'overlay'."),
    ({"watermark_text": "t", "watermark_color": "red"}, "Invalid watermark_color: \"red\". Expected '#RRGGBB'."),
    ({"watermark": dict(SPEC, layer="middle", kind="svg")},
     "Invalid watermark layer: \"middle\". Expected 'background' or 'overlay'."),
    ({"watermark": dict(SPEC, kind="svg", semantics="x")},
     "Invalid watermark kind: \"svg\". Expected 'text', 'html', or 'image'."),
    ({"watermark": dict(SPEC, color="#FF80")}, "Invalid watermark color: \"#FF80\". Expected '#RRGGBB'."),
    # other option steps
    ({"paginated_context": {"total": "sum:"}},
     "Invalid paginated_context op for key \"total\": \"sum:\". Expected one of: 'every', 'count', 'sum', 'sum:<scale>'"),
    ({"paginated_context": {"total": "sum:-1"}},
     "Invalid paginated_context op for key \"total\": \"sum:-1\". Expected one of: 'every', 'count', 'sum', "
     "'sum:<scale>'"),
    # A sum is a 64-bit value times 10^scale: 18 decimals at most.
    ({"paginated_context": {"total": "sum:19"}},
     "Invalid paginated_context op for key \"total\": \"sum:19\". Expected one of: 'every', 'count', 'sum', "
     "'sum:<scale>'"),
    ({"jit_mode": ""}, "invalid jit_mode '' (expected off, plan, replay)"),
    ({"jit_mode": " FAST "}, "invalid jit_mode 'fast' (expected off, plan, replay)"),
    ({"layout_strategy": "fast"}, "invalid layout_strategy 'fast' (expected 'eager' or 'lazy')"),
    # engine build
    ({"layout_strategy": " LAZY ", "lazy_max_passes": 0, "lazy_budget_ms": 0.0},
     "invalid configuration: layout_strategy=lazy requires accept_lazy_layout_cost(true)"),
    ({"layout_strategy": "lazy", "accept_lazy_layout_cost": True, "lazy_max_passes": 1},
     "invalid configuration: layout_strategy=lazy requires lazy_max_passes >= 2"),
    ({"layout_strategy": "lazy", "accept_lazy_layout_cost": True, "lazy_max_passes": 2, "lazy_budget_ms": float("nan")},
     "invalid configuration: layout_strategy=lazy requires lazy_budget_ms > 0"),
    ({"pdf_profile": "pdfa"}, "invalid configuration: pdfa2b requires output_intent"),
    # PDF/VT job
    ({"pdf_vt_job": {"title": "x"}}, 'PDF_VT_JOB_INVALID: unknown field "title"'),
    ({"pdf_vt_job": {"id": "j", "metadata": []}}, "PDF_VT_JOB_INVALID: metadata must be a dictionary"),
    ({"pdf_vt_job": {"id": "j", "metadata": {"k": (1,)}}},
     "PDF_VT_JOB_INVALID: DPM values must be strings, booleans, numbers, lists or dictionaries"),
    ({"pdf_vt_job": {"id": "j", "metadata": {"k": 2**63}}},
     "PDF_VT_JOB_INVALID: DPM integers must fit signed 64-bit values"),
    ({"pdf_vt_job": {"id": "j", "records": [{"id": "r"}]}}, "PDF_VT_JOB_INVALID: record documents are required"),
    ({"pdf_vt_job": {"id": "j", "metadata": {"": 1}}},
     "PDF_VT_JOB_INVALID: DPM keys must contain 1 through 127 UTF-8 bytes"),
    ({"pdf_vt_job": {"id": "j"}}, "invalid configuration: PDF_VT_JOB_INVALID: pdf_vt_job requires the pdfvt1 profile"),
    # The job is read at its step: after the page size, before the bands.
    ({"pdf_vt_job": {}, "page_width": [1]}, LENGTH_TYPE),
    ({"pdf_vt_job": {}, "document_timestamp": "yesterday"}, "PDF_TIMESTAMP_INVALID: " + TIMESTAMP_ERROR),
    ({"pdf_vt_job": {}, "header_x": "abc"}, "PDF_VT_JOB_INVALID: id is required"),
]


@pytest.mark.parametrize("overrides, message", REJECTED)
def test_rejected_options(overrides, message):
    with pytest.raises(ValueError) as info:
        PdfEngine(**overrides)
    assert str(info.value) == message


@pytest.mark.parametrize(
    "timestamp, error",
    [("yesterday", TIMESTAMP_ERROR), (" current", TIMESTAMP_ERROR),
     ("2024-02-30T00:00:00Z", "invalid Gregorian calendar date or UTC time")],
)
def test_invalid_timestamp_messages(timestamp, error):
    with pytest.raises(ValueError) as info:
        PdfEngine(document_timestamp=timestamp)
    assert str(info.value) == "PDF_TIMESTAMP_INVALID: " + error


def test_vt_job_records_must_be_a_list():
    with pytest.raises(TypeError) as info:
        PdfEngine(pdf_vt_job={"id": "j", "records": None})
    assert str(info.value) == "PdfEngine() argument 'pdf_vt_job[\"records\"]' must be list, not NoneType"
    with pytest.raises(TypeError) as info:
        PdfEngine(pdf_vt_job={"id": "j", "records": [{"id": "r", "documents": [{"id": 5}]}]})
    assert str(info.value) == (
        "PdfEngine() argument 'pdf_vt_job[\"records\"][0][\"documents\"][0][\"id\"]' must be str, not int")


def test_vt_job_metadata_depth_limit():
    nested = 1
    for _ in range(16):
        nested = [nested]
    with pytest.raises(ValueError) as info:
        PdfEngine(pdf_vt_job={"id": "j", "metadata": {"k": nested}})
    assert str(info.value) == "PDF_VT_JOB_INVALID: DPM exceeds depth 16 or 10000 values per node"


def test_unwritable_log_paths_fail_with_io_error(tmp_path):
    with pytest.raises(ValueError) as info:
        PdfEngine(jit_log=True, jit_log_path=str(tmp_path))
    assert str(info.value) == f'io error: "{tmp_path}": Is a directory (os error 21)'
    with pytest.raises(ValueError) as info:
        PdfEngine(perf_log_path=str(tmp_path / "missing" / "perf.log"))
    assert str(info.value) == f'io error: "{tmp_path / "missing" / "perf.log"}": No such file or directory (os error 2)'


def test_logs_are_created_where_configured(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    PdfEngine(perf_log=True, jit_log=True)
    assert (tmp_path / "quillmark_perf.log").exists()
    assert (tmp_path / "quillmark_jit.log").exists()
    PdfEngine(perf_log_path=str(tmp_path / "p.log"), jit_log_path=str(tmp_path / "j.log"))
    assert (tmp_path / "p.log").exists()  # a path alone turns the performance log on
    assert not (tmp_path / "j.log").exists()  # but not the JIT log


def test_document_settings_from_options():
    engine = PdfEngine(document_lang=" de ", document_title="T", document_timestamp="2024-02-29T23:59:59Z")
    assert engine.get_document_lang() == " de "
    assert engine.get_document_title() == "T"
    assert engine.get_document_timestamp() == "2024-02-29T23:59:59Z"
    assert PdfEngine().get_document_timestamp() is None


def test_font_directories_register_fonts_by_sorted_name(tmp_path):
    # Directories and files that are not fonts are skipped without a message.
    (tmp_path / "b.ttf").write_bytes(b"not a font")
    (tmp_path / "sub").mkdir()
    PdfEngine(font_dirs=[str(tmp_path), str(tmp_path / "missing")], font_files=[str(tmp_path / "b.ttf")])


def test_font_directory_files_that_are_no_fonts_stay_silent(tmp_path, capfd):
    (tmp_path / "b.ttf").write_bytes(b"not a font")
    (tmp_path / "notes.txt").write_text("x")
    PdfEngine(font_dirs=[str(tmp_path)])
    assert capfd.readouterr().err == ""


@pytest.mark.parametrize(
    "name, data, reason",
    [
        ("passwd", b"root:x:0:0", "not a font file (expected .ttf, .otf, .ttc or .otc)"),
        ("broken.ttf", b"not a font", None),
        ("missing.otf", None, None),
    ],
    ids=["no-font-extension", "no-font-data", "missing"],
)
def test_named_font_files_that_give_no_face_are_warned_about_once(tmp_path, capfd, name, data, reason):
    path = tmp_path / name
    if data is not None:
        path.write_bytes(data)
    engine = PdfEngine(font_files=[str(path), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"])
    engine.set_document_title("rebuilt")
    lines = capfd.readouterr().err.splitlines()
    assert len(lines) == 1
    assert lines[0].startswith(f'[quillmark][fonts] font_files entry "{path}" is not used: ')
    if reason is not None:
        assert lines[0].endswith(reason)


def test_module_exports():
    for name in ["PdfEngine", "AssetBundle", "Asset", "pdf_profile_catalog", "build_features", "concat_css",
                 "fetch_asset", "vendored_asset"]:
        assert hasattr(quillmark, name)


def test_log_files_are_private_and_never_redirected(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    old_umask = os.umask(0)
    try:
        PdfEngine(perf_log=True, jit_log=True).render_pdf("<p>x</p>", "")
    finally:
        os.umask(old_umask)
    for name in ["quillmark_perf.log", "quillmark_jit.log", "quillmark_perf_hot.log"]:
        assert stat.S_IMODE((tmp_path / name).stat().st_mode) == 0o600, name

    # A link planted at a default name is refused and its target left as it was.
    for name in ["quillmark_perf.log", "quillmark_jit.log"]:
        (tmp_path / name).unlink()
    (tmp_path / "precious").write_text("keep")
    (tmp_path / "quillmark_perf.log").symlink_to(tmp_path / "precious")
    with pytest.raises(ValueError, match="^io error: "):
        PdfEngine(perf_log=True)
    assert (tmp_path / "precious").read_text() == "keep"

    # A FIFO at the log path is refused at once instead of waiting for a reader.
    os.mkfifo(tmp_path / "fifo.log")
    with pytest.raises(ValueError) as info:
        PdfEngine(perf_log_path=str(tmp_path / "fifo.log"))
    assert str(info.value) == f'io error: "{tmp_path / "fifo.log"}": not a regular file'


def test_rebuilt_and_second_engines_share_a_live_log(tmp_path):
    path = tmp_path / "perf.log"
    engine = PdfEngine(perf_log_path=str(path))
    engine.render_pdf("<p>one</p>", "")
    engine.set_document_title("New title")  # rebuilds the engine
    second = PdfEngine(perf_log_path=str(path))
    second.render_pdf("<p>two</p>", "")
    engine.render_pdf("<p>three</p>", "")
    del engine, second
    records = [json.loads(line) for line in path.read_text().splitlines()]  # whole lines, none torn
    # Three renders went into the one file: none was truncated away.
    assert [r["name"] for r in records].count("story.parse_html") == 3


def test_every_layout_pass_logs_the_parse_of_its_source(tmp_path):
    path = tmp_path / "perf.log"
    engine = PdfEngine(perf_log_path=str(path))
    # target-counter() lays the story out again until the targets' pages settle.
    html = ("<p><a href='#end'>to the end</a></p>" + "<p>filler</p>" * 120 +
            "<h2 id='end'>End</h2><script src=x.js></script>")
    engine.render_pdf(html, "a::after { content: ' p. ' target-counter(attr(href), page) }")
    del engine
    records = [json.loads(line) for line in path.read_text().splitlines()]
    strategy = next(r for r in records if r["type"] == "perf.counts" and r["name"] == "layout.strategy")
    passes = strategy["counts"]["passes"]
    assert passes > 1
    story = [r["name"] for r in records if r["name"] in ("story.parse_html", "story.nodes", "story.collect")]
    assert story == ["story.parse_html", "story.nodes", "story.collect"] * passes
    nodes = [r["counts"] for r in records if r["name"] == "story.nodes"]
    assert nodes == [nodes[0]] * passes and nodes[0]["elements"] > 120
