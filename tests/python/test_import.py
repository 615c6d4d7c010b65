import quillmark
from quillmark import _quillmark


def test_module_exposes_only_dispatch():
    public = [name for name in dir(_quillmark) if not name.startswith("__")]
    assert public == ["_dispatch"]
    assert quillmark._dispatch is _quillmark._dispatch


def test_the_package_version_is_its_distribution_version_and_the_one_reports_name():
    import importlib.metadata

    report = quillmark.PdfEngine().verify_accessibility_html("<p>x</p>", "", "strict", "warn")
    assert quillmark.__version__ == importlib.metadata.version("quillmark")
    assert quillmark.__version__ == report["tooling"]["quillmark_version"]
