"""QuillMark: HTML and CSS to paginated, tagged PDF.

A thin facade over the native module ``_quillmark``: it creates the native objects and
passes positional arguments to ``_dispatch``. All logic lives in the native module.
"""

from quillmark import _quillmark

_dispatch = _quillmark._dispatch


class AssetBundle:
    """An ordered collection of assets (stylesheets, fonts, images, ...)."""

    __slots__ = ("_handle",)

    def __init__(self):
        self._handle = _dispatch(None, "AssetBundle.new", ())


__all__ = ["AssetBundle", "_dispatch"]
