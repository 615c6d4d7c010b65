"""QuillMark: HTML and CSS to paginated, tagged PDF.

A thin facade over the native module ``_quillmark``: it creates the native objects and
passes positional arguments to ``_dispatch``. All logic lives in the native module.
"""

from quillmark import _quillmark

_dispatch = _quillmark._dispatch

__all__ = ["_dispatch"]
