import quillmark
from quillmark import _quillmark


def test_module_exposes_only_dispatch():
    public = [name for name in dir(_quillmark) if not name.startswith("__")]
    assert public == ["_dispatch"]
    assert quillmark._dispatch is _quillmark._dispatch
