"""QuillMark: HTML and CSS to paginated, tagged PDF.

A thin facade over the native module ``_quillmark``: it creates the native objects and
passes positional arguments to ``_dispatch``. All logic lives in the native module.

A value the engine refuses, a file it cannot read or write and a failed render raise
``ValueError`` with the engine's message; the page-text readers (``extract_pdf_page_texts``,
``export_pdf_reading_order_trace``) and a preview image of the accessibility checks report an
unreadable file in their result instead. An argument of the wrong type raises ``TypeError``,
and a negative integer where a count or a DPI belongs ``OverflowError``. ``fetch_asset`` and
remote assets pass on the ``urllib`` error of a failed fetch. Ctrl-C stops a long call with
``KeyboardInterrupt``.
"""

from __future__ import annotations

# Type checkers take this name as true; at run time the annotations stay strings, so importing
# typing (most of the facade's import time) is left to them.
TYPE_CHECKING = False
if TYPE_CHECKING:
    from collections.abc import Iterable
    from typing import Any, Self

from os import PathLike as _PathLike

from quillmark import _quillmark
from quillmark._version import __version__ as __version__  # "as" marks it exported for type checkers

# The argument types of the signatures, real at run time too, as type checkers read them.
# Every path argument takes a str or an os.PathLike (pathlib.Path).
StrPath = str | _PathLike[str]
# Points as a number, or a text with a CSS unit ("210mm").
Length = float | str

_dispatch = _quillmark._dispatch


def _handle_of(value: object, kind: type[Asset | AssetBundle], operation: str, argument: str) -> object:
    """The native handle of a facade object of the given class, or the TypeError the native
    conversions give for a wrong type."""
    if not isinstance(value, kind):
        raise TypeError(f"{operation}() argument '{argument}' must be {kind.__name__}, not {type(value).__name__}")
    return value._handle


class _ReturnedObject:
    """A native object that only the package's calls make: called directly it would hold no
    native object, and fail later in terms of the module's internals."""

    __slots__ = ("_handle",)
    _handle: object
    _made_by = ""

    def __init__(self, *args: object, **kwargs: object) -> None:
        raise TypeError(f"{type(self).__name__} objects are made by {self._made_by}, not called directly")

    @classmethod
    def _from_handle(cls, handle: object) -> Self:
        made = object.__new__(cls)
        made._handle = handle
        return made


class Asset(_ReturnedObject):
    """One asset (a stylesheet, font, image, PDF, SVG drawing or other file), made by
    ``AssetBundle.add_file`` or ``vendored_asset``."""

    __slots__ = ()
    _made_by = "AssetBundle.add_file() or vendored_asset()"

    def info(self) -> dict[str, Any]:
        """The asset's name, kind, size in bytes, trust flag and source."""
        return _dispatch(self._handle, "Asset.info", ())


class AssetBundle:
    """An ordered collection of assets (stylesheets, fonts, images, ...)."""

    __slots__ = ("_handle",)

    def __init__(self) -> None:
        self._handle = _dispatch(None, "AssetBundle.new", ())

    def add(self, asset: Asset) -> None:
        """Adds a copy of ``asset`` to the bundle."""
        return _dispatch(self._handle, "AssetBundle.add", (_handle_of(asset, Asset, "add", "asset"),))

    def add_file(
        self, path: StrPath, kind: str, name: str | None = None, trusted: bool = False, remote: bool = False
    ) -> Asset:
        """Loads a file (or, with ``remote=True``, an http or https URL) as an asset of ``kind``
        ("css", "font", "image", "pdf", "svg" or "other"), adds it and returns it."""
        return Asset._from_handle(_dispatch(self._handle, "AssetBundle.add_file", (path, kind, name, trusted, remote)))

    def assets_info(self) -> list[dict[str, Any]]:
        """``Asset.info`` of every asset, in the order they were added."""
        return _dispatch(self._handle, "AssetBundle.assets_info", ())

    def css(self) -> str:
        """The bundle's stylesheets joined in order."""
        return _dispatch(self._handle, "AssetBundle.css", ())


class CompiledDocument(_ReturnedObject):
    """A document rendered once by ``PdfEngine.compile_pdf`` and written again as it is, as
    copies, or once per record with the record's values bound to its ``{{slot}}`` texts.

    It keeps the engine's settings of the moment it was compiled. Renders of one compiled
    document may run at the same time from several threads.
    """

    __slots__ = ()
    _made_by = "PdfEngine.compile_pdf()"

    def stats(self) -> dict[str, Any]:
        """Page and command counts, compile time, and the slots and states of both binding
        mechanisms (with the reason when reflow bindings are unavailable)."""
        return _dispatch(self._handle, "CompiledDocument.stats", ())

    def render_pdf(self, hash_path: StrPath | None = None) -> bytes:
        """The compiled document as a PDF; with ``hash_path`` its SHA-256 is written there."""
        return _dispatch(self._handle, "CompiledDocument.render_pdf", (hash_path,))

    def render_pdf_batch(self, count: int, hash_path: StrPath | None = None) -> bytes:
        """``count`` copies of the document in one PDF. Untagged output stores each page's
        content once; a count of 0 fails with "no documents provided to merge"."""
        return _dispatch(self._handle, "CompiledDocument.render_pdf_batch", (count, hash_path))

    def render_pdf_to_file(self, output_path: StrPath, hash_path: StrPath | None = None) -> int:
        """Writes the document to ``output_path`` and returns the size; the file replaces the
        path only once the whole PDF was written."""
        return _dispatch(self._handle, "CompiledDocument.render_pdf_to_file", (output_path, hash_path))

    def render_pdf_bindings(self, bindings: dict[str, list[str]], hash_path: StrPath | None = None) -> bytes:
        """One copy of the document per record, in one PDF, with each ``{{slot}}`` text showing
        the record's value. ``bindings`` maps every slot name to its column of values (one per
        record, all columns of one length). The layout is not redone: a value takes the place
        of its placeholder, so a longer value can overflow its box."""
        return _dispatch(self._handle, "CompiledDocument.render_pdf_bindings", (bindings, hash_path))

    def render_pdf_bindings_to_file(self, bindings: dict[str, list[str]], output_path: StrPath, hash_path: StrPath | None = None) -> int:
        """As ``render_pdf_bindings``, written to ``output_path``; a failure leaves an existing
        file there unchanged."""
        return _dispatch(
            self._handle, "CompiledDocument.render_pdf_bindings_to_file", (bindings, output_path, hash_path)
        )

    def render_pdf_reflow_bindings(
        self, bindings: dict[str, list[str]], hash_path: StrPath | None = None, compression: str = "throughput"
    ) -> bytes:
        """One record per row of ``bindings``, each laid out anew on worker threads
        (``QUILLMARK_THREADS``) and written in order into one PDF; a record has as many pages
        as its content needs. Text slots take their values as text; an element marked
        ``data-qm-bind-html="slot"`` takes its value as trusted HTML. ``compression`` is
        "throughput" or "compact". The bytes do not depend on the number of workers."""
        return _dispatch(
            self._handle, "CompiledDocument.render_pdf_reflow_bindings", (bindings, hash_path, compression)
        )

    def render_pdf_reflow_bindings_to_file(
        self, bindings: dict[str, list[str]], output_path: StrPath, hash_path: StrPath | None = None, compression: str = "throughput"
    ) -> int:
        """As ``render_pdf_reflow_bindings``, written to ``output_path``; a failure leaves an
        existing file there unchanged."""
        return _dispatch(
            self._handle,
            "CompiledDocument.render_pdf_reflow_bindings_to_file",
            (bindings, output_path, hash_path, compression),
        )


class PdfEngine:
    """An engine configured once from its options; renders read its configuration.

    One engine serves one call at a time: a call from another thread while one runs is refused
    at once with ``RuntimeError`` ("Quillmark native object is already in use by another
    call"). Renders release the GIL, so threads that each have an engine render side by side.
    """

    __slots__ = ("_handle",)

    def __init__(
        self,
        *,
        page_width: Length | None = None,
        page_height: Length | None = None,
        page_margin: Length | dict[str, Any] | None = None,
        page_margins: dict[Any, Any] | None = None,
        font_dirs: Iterable[StrPath] | None = None,
        font_files: Iterable[StrPath] | None = None,
        document_flag_a: bool = True,
        engine_flag_a: bool = False,
        engine_flag_b: bool = True,
        document_flag_b: bool = True,
        document_flag_c: bool = True,
        font_registry_flag: bool = True,
        pdf_version: str | None = None,
        pdf_profile: str | None = None,
        output_intent_icc: StrPath | None = None,
        output_intent_identifier: str | None = None,
        output_intent_info: str | None = None,
        output_intent_components: int | None = None,
        color_space: str | None = None,
        document_lang: str | None = None,
        document_title: str | None = None,
        header_text_first: str | None = None,
        header_text: str | None = None,
        header_text_last: str | None = None,
        header_x: Length | None = None,
        header_y: Length | None = None,
        header_font_name: str | None = None,
        header_font_size: float | None = None,
        header_color: str | None = None,
        header_html_first: str | None = None,
        header_html: str | None = None,
        header_html_last: str | None = None,
        header_html_x: Length | None = None,
        header_html_y: Length | None = None,
        header_html_width: Length | None = None,
        header_html_height: Length | None = None,
        footer_text_first: str | None = None,
        footer_text: str | None = None,
        footer_text_last: str | None = None,
        footer_x: Length | None = None,
        footer_y: Length | None = None,
        footer_font_name: str | None = None,
        footer_font_size: float | None = None,
        footer_color: str | None = None,
        watermark: dict[str, Any] | None = None,
        watermark_text: str | None = None,
        watermark_html: str | None = None,
        watermark_image: StrPath | None = None,
        watermark_layer: str = "overlay",
        watermark_semantics: str = "artifact",
        watermark_opacity: float = 0.15,
        watermark_rotation_deg: float = 0.0,
        watermark_font_name: str | None = None,
        watermark_font_size: float | None = None,
        watermark_color: str | None = None,
        paginated_context: dict[str, str] | None = None,
        template_binding: dict[str, Any] | None = None,
        layout_strategy: str | None = None,
        accept_lazy_layout_cost: bool = False,
        lazy_max_passes: int = 4,
        lazy_budget_ms: float = 50.0,
        jit_mode: str | None = None,
        jit_log: bool = False,
        jit_log_path: StrPath | None = None,
        perf_log: bool = False,
        perf_log_path: StrPath | None = None,
        document_timestamp: str | None = None,
        pdf_vt_job: dict[str, Any] | None = None,
    ) -> None:
        """Builds an engine from keyword options; every option has a default.

        Lengths (page sizes, margins, band positions) are points as numbers, or texts with a
        CSS unit ("210mm", "1in"). Colours are "#RRGGBB" texts. Paths are str or os.PathLike.

        Page
          page_width, page_height (length, 595.28 x 841.89 pt): the default page size; set only
            when both are given; CSS @page size wins.
          page_margin (length or dict of sides, 36 pt): the margins of every page.
          page_margins (dict of page number to margins, none): margins of single pages.

        Fonts
          font_dirs (iterable of paths, none): folders whose .ttf/.otf/.ttc/.otc files are registered.
          font_files (iterable of paths, none): font files to register; one that gives no face is
            told on stderr.
          font_registry_flag (bool, True): text is shaped before its width is measured.

        PDF output
          document_flag_a (bool, True): identical images and forms are written once.
          document_flag_b (bool, True): registered fonts are embedded as composite fonts.
          document_flag_c (bool, True): composite-font text is shaped (page images too).
          pdf_version (str, "1.7"): "1.6", "1.7" or "2.0".
          pdf_profile (str, none): a conformance profile of ``pdf_profile_catalog()``
            ("pdfa2b", "pdfua1", "pdfvt1", ...).
          output_intent_icc (path, none): the ICC profile of the output intent.
          output_intent_identifier, output_intent_info (str, none): its identifier and description.
          output_intent_components (int 0-255, none): its number of colour components.
          color_space (str, "rgb"): "rgb" or "cmyk".
          document_lang, document_title (str, none): the document's language and title.
          document_timestamp (str, none): the creation and modification date
            ("2024-02-29T23:59:59Z").
          pdf_vt_job (dict, none): the PDF/VT job records.

        SVG
          engine_flag_a (bool, False): SVG drawings are drawn as reusable forms.
          engine_flag_b (bool, True): SVG content that needs it is drawn from a raster image.

        Running bands (texts may hold "{page}" and "{pages}")
          header_text_first, header_text, header_text_last (str, none): the header text of the
            first page, of the other pages and of the last page.
          header_x, header_y (length, 36 pt, 18 pt): its position, y from the top of the page.
          header_font_name (str, "Helvetica"), header_font_size (float, 9),
            header_color (str, grey): its font and colour.
          header_html_first, header_html, header_html_last (str, none): an HTML header in place
            of the text one, per page as above.
          header_html_x, header_html_y, header_html_width, header_html_height (length, 36, 18,
            540, 42 pt): its box.
          footer_text_first, footer_text, footer_text_last (str, none): the footer texts.
          footer_x, footer_y (length, 36 pt, 24 pt): its position, y measured up from the bottom.
          footer_font_name (str, "Helvetica"), footer_font_size (float, 9),
            footer_color (str, grey): its font and colour.

        Watermark
          watermark (dict, none): a full watermark: "kind" ("text", "html" or "image"),
            "value" and the fields below.
          watermark_text, watermark_html, watermark_image (str, none): a watermark text, HTML
            fragment or image reference (the first one given).
          watermark_layer (str, "overlay"): "overlay" draws it over the content, "background"
            under it.
          watermark_semantics (str, "artifact"): "visual", "artifact" or "ocg".
          watermark_opacity (float, 0.15), watermark_rotation_deg (float, 0.0): how it is drawn.
          watermark_font_name (str, "Helvetica"), watermark_font_size (float, 48),
            watermark_color (str, grey): the font and colour of a text watermark.

        Page data and templates
          paginated_context (dict of str to str, none): values collected per page for the page
            data of ``render_pdf_with_page_data``.
          template_binding (dict, none): how pages bind to template PDFs.

        Layout
          layout_strategy (str, "eager"): "eager" lays out once; "lazy" repeats the layout until
            it settles.
          accept_lazy_layout_cost (bool, False): consent that "lazy" needs.
          lazy_max_passes (int, 4), lazy_budget_ms (float, 50.0): its pass limit and time budget.

        Logs
          jit_mode (str, "off"): "off", "plan" or "replay".
          jit_log (bool, False), jit_log_path (path, "quillmark_jit.log"): the JIT event log.
          perf_log (bool, False), perf_log_path (path, "quillmark_perf.log"): the performance log.
        """
        self._handle = _dispatch(None, "PdfEngine.new", (
            page_width,
            page_height,
            page_margin,
            page_margins,
            font_dirs,
            font_files,
            document_flag_a,
            engine_flag_a,
            engine_flag_b,
            document_flag_b,
            document_flag_c,
            font_registry_flag,
            pdf_version,
            pdf_profile,
            output_intent_icc,
            output_intent_identifier,
            output_intent_info,
            output_intent_components,
            color_space,
            document_lang,
            document_title,
            header_text_first,
            header_text,
            header_text_last,
            header_x,
            header_y,
            header_font_name,
            header_font_size,
            header_color,
            header_html_first,
            header_html,
            header_html_last,
            header_html_x,
            header_html_y,
            header_html_width,
            header_html_height,
            footer_text_first,
            footer_text,
            footer_text_last,
            footer_x,
            footer_y,
            footer_font_name,
            footer_font_size,
            footer_color,
            watermark,
            watermark_text,
            watermark_html,
            watermark_image,
            watermark_layer,
            watermark_semantics,
            watermark_opacity,
            watermark_rotation_deg,
            watermark_font_name,
            watermark_font_size,
            watermark_color,
            paginated_context,
            template_binding,
            layout_strategy,
            accept_lazy_layout_cost,
            lazy_max_passes,
            lazy_budget_ms,
            jit_mode,
            jit_log,
            jit_log_path,
            perf_log,
            perf_log_path,
            document_timestamp,
            pdf_vt_job,
        ))

    def get_document_lang(self) -> str | None:
        """The engine's document_lang setting, or None."""
        return _dispatch(self._handle, "PdfEngine.get_document_lang", ())

    def set_document_lang(self, value: str | None) -> None:
        """Sets document_lang (None clears it) for the renders that follow."""
        return _dispatch(self._handle, "PdfEngine.set_document_lang", (value,))

    def get_document_title(self) -> str | None:
        """The engine's document_title setting, or None."""
        return _dispatch(self._handle, "PdfEngine.get_document_title", ())

    def set_document_title(self, value: str | None) -> None:
        """Sets document_title (None clears it) for the renders that follow."""
        return _dispatch(self._handle, "PdfEngine.set_document_title", (value,))

    def get_document_css_href(self) -> str | None:
        """The engine's document_css_href setting, or None."""
        return _dispatch(self._handle, "PdfEngine.get_document_css_href", ())

    def set_document_css_href(self, value: str | None) -> None:
        """Sets document_css_href (None clears it) for the renders that follow."""
        return _dispatch(self._handle, "PdfEngine.set_document_css_href", (value,))

    def get_document_css_media(self) -> str | None:
        """The engine's document_css_media setting, or None."""
        return _dispatch(self._handle, "PdfEngine.get_document_css_media", ())

    def set_document_css_media(self, value: str | None) -> None:
        """Sets document_css_media (None clears it) for the renders that follow."""
        return _dispatch(self._handle, "PdfEngine.set_document_css_media", (value,))

    def get_document_css_source_path(self) -> str | None:
        """The engine's document_css_source_path setting, or None."""
        return _dispatch(self._handle, "PdfEngine.get_document_css_source_path", ())

    def set_document_css_source_path(self, value: str | None) -> None:
        """Sets document_css_source_path (None clears it) for the renders that follow."""
        return _dispatch(self._handle, "PdfEngine.set_document_css_source_path", (value,))

    def get_document_css_required(self) -> bool:
        """Whether the engine's document_css_required setting is on."""
        return _dispatch(self._handle, "PdfEngine.get_document_css_required", ())

    def set_document_css_required(self, value: bool) -> None:
        """Sets document_css_required for the renders that follow."""
        return _dispatch(self._handle, "PdfEngine.set_document_css_required", (value,))

    def get_document_timestamp(self) -> str | None:
        """The engine's document_timestamp, or None."""
        return _dispatch(self._handle, "PdfEngine.get_document_timestamp", ())

    def document_metadata(self) -> dict[str, Any]:
        """The engine's document settings as one dict."""
        return _dispatch(self._handle, "PdfEngine.document_metadata", ())

    def register_bundle(self, bundle: AssetBundle) -> None:
        """Makes the bundle's stylesheets, fonts and images available to the renders that follow."""
        return _dispatch(
            self._handle, "PdfEngine.register_bundle", (_handle_of(bundle, AssetBundle, "register_bundle", "bundle"),)
        )

    def emit_css(self, css: str, path: StrPath) -> str:
        """Writes the composed CSS to ``path`` (creating missing folders) and returns it."""
        return _dispatch(self._handle, "PdfEngine.emit_css", (css, path))

    def emit_html(self, html: str, path: StrPath, wrap: bool = False) -> str:
        """Writes the HTML (wrapped into a full document when ``wrap``) to ``path`` and returns
        the text written."""
        return _dispatch(self._handle, "PdfEngine.emit_html", (html, path, wrap))

    def emit_artifacts(self, html: str, css: str, html_path: StrPath, css_path: StrPath, wrap: bool = False) -> dict[str, Any]:
        """Writes the HTML and the CSS files, links the stylesheet into the HTML where the engine
        asks for it, and reports what was written."""
        return _dispatch(self._handle, "PdfEngine.emit_artifacts", (html, css, html_path, css_path, wrap))

    # --- rendering ------------------------------------------------------------------------

    def render_pdf(self, html: str, css: str = "", hash_path: StrPath | None = None) -> bytes:
        """Renders one HTML document with its CSS and returns the PDF as bytes.

        The CSS is the document's stylesheet: ``<style>`` blocks and ``<link rel="stylesheet">``
        in the HTML are not read (they are reported as warnings). With ``hash_path`` the SHA-256
        of the returned bytes is written to that file as 64 lowercase hexadecimal digits; a hash
        path that cannot be written is refused before anything is rendered. A render failure
        raises ``ValueError`` with the engine's message.
        """
        return _dispatch(self._handle, "PdfEngine.render_pdf", (html, css, hash_path))

    def render_pdf_to_file(self, html: str, css: str, output_path: StrPath, hash_path: StrPath | None = None) -> int:
        """Renders one document into the PDF file ``output_path`` and returns its size in bytes.

        The PDF is written to a temporary file beside the target, which replaces the target only
        when the whole PDF was written: a failed render leaves an existing file unchanged. With
        ``hash_path`` the SHA-256 of the file as written is stored there.
        """
        return _dispatch(self._handle, "PdfEngine.render_pdf_to_file", (html, css, output_path, hash_path))

    def compile_pdf(self, html: str, css: str = "") -> CompiledDocument:
        """Renders the document once and keeps it for fast re-rendering (``CompiledDocument``).

        Only a failing render fails the compilation; a binding mechanism the document cannot use
        reports its reason when a render asks for it (see ``CompiledDocument.stats``)."""
        return CompiledDocument._from_handle(_dispatch(self._handle, "PdfEngine.compile_pdf", (html, css)))

    # --- batches: many documents into one PDF, pages in input order --------------------------

    def render_pdf_batch(self, htmls: Iterable[str], css: str = "", hash_path: StrPath | None = None) -> bytes:
        """Renders every HTML text with one CSS text, in order, and returns one PDF.

        The first failing document ends the batch with its ``ValueError``. An empty list fails
        with "no documents provided to merge"; documents of different page sizes with
        "documents have inconsistent page sizes" (unless the profile is pdfvt1).
        """
        return _dispatch(self._handle, "PdfEngine.render_pdf_batch", (htmls, css, hash_path))

    def render_pdf_batch_parallel(self, htmls: Iterable[str], css: str = "", hash_path: StrPath | None = None) -> bytes:
        """As ``render_pdf_batch``, with the documents rendered on worker threads
        (``QUILLMARK_THREADS``); the bytes do not depend on the number of workers."""
        return _dispatch(self._handle, "PdfEngine.render_pdf_batch_parallel", (htmls, css, hash_path))

    def render_pdf_batch_with_css(self, pairs: Iterable[tuple[str, str]], hash_path: StrPath | None = None) -> bytes:
        """Renders ``(html, css)`` pairs, each styled by its own CSS only, into one PDF."""
        return _dispatch(self._handle, "PdfEngine.render_pdf_batch_with_css", (pairs, hash_path))

    def render_pdf_batch_to_file(self, htmls: Iterable[str], css: str, output_path: StrPath, hash_path: StrPath | None = None) -> int:
        """Renders the documents one at a time into the PDF file ``output_path``; returns its size.

        The file replaces ``output_path`` only when the whole PDF was written: a failure leaves
        an existing file unchanged and no partial file behind. The hash path must differ from
        the output path.
        """
        return _dispatch(self._handle, "PdfEngine.render_pdf_batch_to_file", (htmls, css, output_path, hash_path))

    def render_pdf_batch_to_file_parallel(
        self, htmls: Iterable[str], css: str, output_path: StrPath, hash_path: StrPath | None = None
    ) -> int:
        """As ``render_pdf_batch_to_file``, rendered on worker threads while the calling thread
        writes; at most a bounded number of rendered documents wait in memory."""
        return _dispatch(
            self._handle, "PdfEngine.render_pdf_batch_to_file_parallel", (htmls, css, output_path, hash_path)
        )

    def render_pdf_batch_to_file_parallel_with_page_data(
        self, htmls: Iterable[str], css: str, output_path: StrPath, hash_path: StrPath | None = None
    ) -> tuple[int, list[dict[str, Any] | None]]:
        """Renders on worker threads into ``output_path``; returns the size and the page data of
        every document (None where the engine has no ``paginated_context``)."""
        return _dispatch(
            self._handle,
            "PdfEngine.render_pdf_batch_to_file_parallel_with_page_data",
            (htmls, css, output_path, hash_path),
        )

    def render_pdf_batch_with_css_to_file(self, pairs: Iterable[tuple[str, str]], output_path: StrPath, hash_path: StrPath | None = None) -> int:
        """Renders ``(html, css)`` pairs one at a time into the PDF file ``output_path``."""
        return _dispatch(self._handle, "PdfEngine.render_pdf_batch_with_css_to_file", (pairs, output_path, hash_path))

    def render_pdf_with_page_data(self, html: str, css: str = "") -> tuple[bytes, dict[str, Any] | None]:
        """Renders one document; returns the PDF and the page data of the engine's
        ``paginated_context`` (None when the engine has none).

        The page data is ``{"page_count": n, "pages": [{"page": 1, key: value, ...}, ...],
        "totals": {key: value}}``; each value is a dict with ``"op"`` ("every", "count" or
        "sum") and ``"value"`` (sums also give ``"scale"`` and ``"formatted"``).
        """
        return _dispatch(self._handle, "PdfEngine.render_pdf_with_page_data", (html, css))

    def render_pdf_with_glyph_report(self, html: str, css: str = "") -> tuple[bytes, list[dict[str, Any]]]:
        """Renders one document; returns the PDF and the characters no registered font could
        draw, by code point: ``{"codepoint", "char", "fonts_tried", "count"}`` each."""
        return _dispatch(self._handle, "PdfEngine.render_pdf_with_glyph_report", (html, css))

    def render_pdf_with_page_data_and_glyph_report(
        self, html: str, css: str = ""
    ) -> tuple[bytes, dict[str, Any] | None, list[dict[str, Any]]]:
        """Renders one document; returns the PDF, its page data (or None) and its glyph report."""
        return _dispatch(self._handle, "PdfEngine.render_pdf_with_page_data_and_glyph_report", (html, css))

    def render_pdf_with_page_data_and_template_bindings(
        self, html: str, css: str = ""
    ) -> tuple[bytes, dict[str, Any] | None, list[dict[str, Any]] | None]:
        """Renders one document; returns the PDF, its page data (or None) and the template
        binding of every page (None when the engine has no ``template_binding`` option):
        ``{"page_index", "page", "page_template_name", "feature_hits", "template_id", "source"}``.
        """
        return _dispatch(self._handle, "PdfEngine.render_pdf_with_page_data_and_template_bindings", (html, css))

    def render_pdf_with_glyph_report_and_render_time_reading_order_trace(
        self, html: str, css: str = ""
    ) -> tuple[bytes, list[dict[str, Any]], dict[str, Any]]:
        """Renders one document; returns the PDF, its glyph report and the reading-order trace
        of the rendered pages."""
        return _dispatch(
            self._handle, "PdfEngine.render_pdf_with_glyph_report_and_render_time_reading_order_trace", (html, css)
        )

    def render_pdf_with_page_data_and_template_bindings_and_glyph_report(
        self, html: str, css: str = ""
    ) -> tuple[bytes, dict[str, Any] | None, list[dict[str, Any]] | None, list[dict[str, Any]]]:
        """Renders one document; returns the PDF, its page data (or None), its template
        bindings (or None) and its glyph report."""
        return _dispatch(
            self._handle, "PdfEngine.render_pdf_with_page_data_and_template_bindings_and_glyph_report", (html, css)
        )

    def render_image_pages(self, html: str, css: str = "", dpi: int = 0) -> list[bytes]:
        """Renders one document and returns one PNG image per page, in page order, at ``dpi``
        (0 means 150) on an opaque white background."""
        return _dispatch(self._handle, "PdfEngine.render_image_pages", (html, css, dpi))

    def render_image_pages_to_dir(
        self, html: str, css: str, output_dir: StrPath, dpi: int = 0, prefix: str | None = None
    ) -> list[str]:
        """Renders one document into ``{prefix}_page{n}.png`` files inside ``output_dir`` (created
        with its missing parents) and returns their paths in page order. A prefix that is None,
        empty or only white space gives "render". Nothing is written when the render fails."""
        return _dispatch(self._handle, "PdfEngine.render_image_pages_to_dir", (html, css, output_dir, dpi, prefix))

    def render_finalized_pdf_image_pages(self, pdf_path: StrPath, dpi: int = 0) -> list[bytes]:
        """Draws every page of an existing PDF file and returns one PNG image per page, in page
        order, at ``dpi`` (0 means 150) on an opaque white background."""
        return _dispatch(self._handle, "PdfEngine.render_finalized_pdf_image_pages", (pdf_path, dpi))

    def render_finalized_pdf_image_pages_to_dir(
        self, pdf_path: StrPath, output_dir: StrPath, dpi: int = 0, prefix: str | None = None
    ) -> list[str]:
        """Draws every page of an existing PDF file into ``{prefix}_page{n}.png`` files inside
        ``output_dir`` and returns their paths in page order; the prefix rule is that of
        ``render_image_pages_to_dir``. Nothing is written when drawing fails."""
        return _dispatch(
            self._handle, "PdfEngine.render_finalized_pdf_image_pages_to_dir", (pdf_path, output_dir, dpi, prefix)
        )

    def export_render_time_reading_order_trace(self, html: str, css: str = "") -> dict[str, Any]:
        """Renders one document without writing a PDF and returns the text it drew, page by page
        in drawing order, with each block's box, structure tags and producing element
        (schema "quillmark.pdf.reading_order_trace.v1")."""
        return _dispatch(self._handle, "PdfEngine.export_render_time_reading_order_trace", (html, css))

    def export_render_time_pagination_trace(self, html: str, css: str = "") -> dict[str, Any]:
        """How the document was paginated: every placement and page or frame change with the
        flowable and element behind it, boxes, overlaps and coverage per page
        (schema "quillmark.pagination_trace.v1")."""
        return _dispatch(self._handle, "PdfEngine.export_render_time_pagination_trace", (html, css))

    def export_render_time_structure_trace(self, html: str, css: str = "") -> dict[str, Any]:
        """The tagged structure as the render drew it: tags, actual-text tags, artifacts, text
        inside and outside tags, tag balance, roles and table header links per page
        (schema "quillmark.pdf.structure_trace.v1")."""
        return _dispatch(self._handle, "PdfEngine.export_render_time_structure_trace", (html, css))

    def export_render_time_font_resolution_trace(self, html: str, css: str = "") -> dict[str, Any]:
        """Every font the document's text asked for and got, and whether the PDF and a raster
        preview draw it the same on every machine: a registered face, a standard-14 font, the
        viewer's or the host's substitute (schema "quillmark.font_resolution_trace.v1")."""
        return _dispatch(self._handle, "PdfEngine.export_render_time_font_resolution_trace", (html, css))

    def export_render_time_asset_resolution_trace(self, html: str, css: str = "") -> dict[str, Any]:
        """How each distinct image source of the document resolves against the registered
        bundle and how the render draws it; the document is rendered first and a failed render
        raises (schema "quillmark.asset_resolution_trace.v1")."""
        return _dispatch(self._handle, "PdfEngine.export_render_time_asset_resolution_trace", (html, css))

    def export_render_time_typography_drift_trace(self, html: str, css: str = "") -> dict[str, Any]:
        """Text blocks that look fragmented, wrap across most of the page, are short capital
        labels in a substituted font or have implausible character widths
        (schema "quillmark.typography_drift_trace.v1")."""
        return _dispatch(self._handle, "PdfEngine.export_render_time_typography_drift_trace", (html, css))

    def export_render_time_region_text_alignment_trace(self, html: str, css: str = "") -> dict[str, Any]:
        """Table rows rebuilt from the text drawn inside table structure, with rows too dense to
        read, fragmented cells and dense pages without table structure
        (schema "quillmark.region_text_alignment_trace.v1")."""
        return _dispatch(self._handle, "PdfEngine.export_render_time_region_text_alignment_trace", (html, css))

    def plan_template_compose(self, html: str, css: str, template_catalog: Iterable[tuple[str, StrPath]], dx: float = 0.0, dy: float = 0.0) -> dict[str, Any]:
        """Renders one document with its template bindings and plans which page of which
        catalog template goes under each page; ``template_catalog`` is an iterable of
        ``(template_id, pdf_path)``. No PDF is returned."""
        return _dispatch(self._handle, "PdfEngine.plan_template_compose", (html, css, template_catalog, dx, dy))

    def verify_accessibility_html(
        self, html: str, css: str, profile: str = "strict", mode: str = "error",
        render_preview_png_path: StrPath | None = None, pre_render_report: dict[str, Any] | None = None, manual_evidence: dict[str, Any] | None = None,
        pagination_trace_summary: dict[str, Any] | None = None, diagnostic_signals: dict[str, Any] | None = None,
    ) -> dict[str, Any]:
        """Checks an HTML/CSS pair given as text against the accessibility rules and returns the
        report "quillmark.a11y.verify.v1". ``mode`` is "off", "warn" or "error" (blank means
        error); ``manual_evidence`` maps "wcag20", "technology_support" and "section508" to flag
        dicts; ``diagnostic_signals`` and ``pagination_trace_summary`` are dicts of the caller's
        layout signals (a typography drift trace gives the token fragmentation, wrap drift and
        character width counts, a region alignment trace the table counts, the sparse page pair
        audit the header omission, the pagination trace its summary and the collapse flag)."""
        return _dispatch(self._handle, "PdfEngine.verify_accessibility_html", (
            html, css, profile, mode, render_preview_png_path, pre_render_report, manual_evidence,
            pagination_trace_summary, diagnostic_signals))

    def verify_accessibility_artifacts(
        self, html_path: StrPath, css_path: StrPath, profile: str = "strict", mode: str = "error",
        render_preview_png_path: StrPath | None = None, pre_render_report: dict[str, Any] | None = None, manual_evidence: dict[str, Any] | None = None,
        pagination_trace_summary: dict[str, Any] | None = None, diagnostic_signals: dict[str, Any] | None = None,
    ) -> dict[str, Any]:
        """As verify_accessibility_html, over an HTML file and a CSS file already written."""
        return _dispatch(self._handle, "PdfEngine.verify_accessibility_artifacts", (
            html_path, css_path, profile, mode, render_preview_png_path, pre_render_report,
            manual_evidence, pagination_trace_summary, diagnostic_signals))

    def verify_paged_media_rank_html(
        self, html: str, css: str, profile: str = "strict", mode: str = "error",
        component_overflow_count: int | None = None, component_known_loss_count: int | None = None,
        source_page_count: int | None = None, render_page_count: int | None = None,
        review_queue_count: int | None = None, pagination_trace_summary: dict[str, Any] | None = None, diagnostic_signals: dict[str, Any] | None = None,
    ) -> dict[str, Any]:
        """Grades an HTML/CSS pair given as text with the paged-media-rank audits and returns the
        report "quillmark.pmr.v1"."""
        return _dispatch(self._handle, "PdfEngine.verify_paged_media_rank_html", (
            html, css, profile, mode, component_overflow_count, component_known_loss_count,
            source_page_count, render_page_count, review_queue_count, pagination_trace_summary,
            diagnostic_signals))

    def verify_paged_media_rank_artifacts(
        self, html_path: StrPath, css_path: StrPath, profile: str = "strict", mode: str = "error",
        component_overflow_count: int | None = None, component_known_loss_count: int | None = None,
        source_page_count: int | None = None, render_page_count: int | None = None,
        review_queue_count: int | None = None, pagination_trace_summary: dict[str, Any] | None = None, diagnostic_signals: dict[str, Any] | None = None,
    ) -> dict[str, Any]:
        """As verify_paged_media_rank_html, over an HTML file and a CSS file already written."""
        return _dispatch(self._handle, "PdfEngine.verify_paged_media_rank_artifacts", (
            html_path, css_path, profile, mode, component_overflow_count, component_known_loss_count,
            source_page_count, render_page_count, review_queue_count, pagination_trace_summary,
            diagnostic_signals))


def pdf_profile_catalog() -> list[dict[str, Any]]:
    """The PDF profiles the engine knows, with their aliases and requirements."""
    return _dispatch(None, "pdf_profile_catalog", ())


def build_features() -> dict[str, Any]:
    """What this build of the module supports."""
    return _dispatch(None, "build_features", ())


def concat_css(texts: Iterable[str]) -> str:
    """The texts joined by line feeds."""
    return _dispatch(None, "concat_css", (texts,))


def fetch_asset(url: str) -> bytes:
    """The body of an http or https URL, fetched through the host's urllib within a deadline
    and a size limit."""
    return _dispatch(None, "fetch_asset", (url,))


def vendored_asset(
    path: StrPath, kind: str, name: str | None = None, trusted: bool = False, remote: bool = False
) -> Asset:
    """An asset loaded as ``AssetBundle.add_file`` loads it, in no bundle."""
    return Asset._from_handle(_dispatch(None, "vendored_asset", (path, kind, name, trusted, remote)))


def inspect_pdf(path: StrPath) -> dict[str, Any]:
    """What the PDF file at ``path`` is and claims to be: version, pages, encryption, the
    conformance claims and their blockers, the PDF/VT document parts, and whether it can be
    composed."""
    return _dispatch(None, "inspect_pdf", (path,))


def inspect_template_catalog(template_catalog: Iterable[tuple[str, StrPath]]) -> dict[str, Any]:
    """Inspects every template PDF of an iterable of ``(template_id, pdf_path)`` pairs."""
    return _dispatch(None, "inspect_template_catalog", (template_catalog,))


def finalize_stamp_pdf(
    template_pdf: StrPath,
    overlay_pdf: StrPath,
    output_pdf: StrPath,
    page_map: Iterable[tuple[int, int]] | None,
    dx: float,
    dy: float,
) -> dict[str, Any]:
    """Draws pages of ``overlay_pdf`` over pages of ``template_pdf``, shifted by ``(dx, dy)``
    points, and writes the result to ``output_pdf``. ``page_map`` is None (page i on page i)
    or ``(template_page, overlay_page)`` pairs, 0-based."""
    return _dispatch(None, "finalize_stamp_pdf", (template_pdf, overlay_pdf, output_pdf, page_map, dx, dy))


def finalize_compose_pdf(
    template_catalog: Iterable[tuple[str, StrPath]],
    plan: Iterable[tuple[str, int, int, float, float]],
    overlay_pdf: StrPath,
    output_pdf: StrPath,
    annotation_mode: str | None = None,
) -> dict[str, Any]:
    """Writes one page per plan item ``(template_id, template_page, overlay_page, dx, dy)``:
    the template page with the overlay page drawn over it. ``annotation_mode`` ("none",
    "link_only", the default, or "carry_widgets") says which template annotations are kept."""
    return _dispatch(None, "finalize_compose_pdf", (template_catalog, plan, overlay_pdf, output_pdf, annotation_mode))


def audit_contract_metadata() -> dict[str, Any]:
    """The audit contract's identity: its id, version and fingerprint, and the id and SHA-256
    of each compiled-in registry."""
    return _dispatch(None, "audit_contract_metadata", ())


def audit_contract_registry(registry_id: str) -> str:
    """The JSON text of the compiled-in registry with exactly this id."""
    return _dispatch(None, "audit_contract_registry", (registry_id,))


def audit_contract_wcag20aa_coverage(findings: Iterable[dict[str, Any]]) -> dict[str, Any]:
    """How far ``findings``, an iterable of dicts with "rule_id" and "verdict", cover the
    WCAG 2.0 AA registry."""
    return _dispatch(None, "audit_contract_wcag20aa_coverage", (findings,))


def audit_contract_section508_html_coverage(findings: Iterable[dict[str, Any]]) -> dict[str, Any]:
    """How far ``findings`` cover the Section 508 HTML registry and the WCAG 2.0 AA registry it
    incorporates."""
    return _dispatch(None, "audit_contract_section508_html_coverage", (findings,))


def audit_contrast_render_png(path: StrPath) -> dict[str, Any]:
    """An estimate of text contrast from a rendered page image (PNG or JPEG): the luminance of the
    paper and of the palest text-shaped ink, and their contrast ratio against the 4.5:1 minimum."""
    return _dispatch(None, "audit_contrast_render_png", (path,))


def audit_sparse_page_visual_pair(source_preview_png_path: StrPath, render_preview_png_path: StrPath) -> dict[str, Any]:
    """Whether the header cluster of a sparse source page survives in the rendered page, from a
    PNG or JPEG image of each."""
    return _dispatch(None, "audit_sparse_page_visual_pair", (source_preview_png_path, render_preview_png_path))


def export_pdf_structure_trace(path: StrPath) -> dict[str, Any]:
    """Which tagged-PDF markers the PDF file at ``path`` carries: raw byte counts of twelve
    structure names and whether its catalog has StructTreeRoot, MarkInfo with Marked true and
    Lang, and its Info a Title. Seed evidence, not a conformance verdict."""
    return _dispatch(None, "export_pdf_structure_trace", (path,))


def export_pdf_reading_order_trace(path: StrPath) -> dict[str, Any]:
    """The non-empty text chunks of each page of the PDF file at ``path``, numbered, in the order
    the reader yields them. A file that does not parse gives a report with "ok" false."""
    return _dispatch(None, "export_pdf_reading_order_trace", (path,))


def extract_pdf_page_texts(path: StrPath) -> dict[str, Any]:
    """Each page's text of the PDF file at ``path``, its chunks trimmed and joined by line
    feeds, with character and chunk counts. A file that cannot be opened or parsed gives a
    report with "ok" false and the reason in "warnings"."""
    return _dispatch(None, "extract_pdf_page_texts", (path,))


def verify_pdf_ua_seed(path: StrPath, mode: str) -> dict[str, Any]:
    """Ten PDF/UA readiness seed checks of the PDF file at ``path``. ``mode`` is "off",
    "warn" or "error" (blank means "error"); only "error" fails the gate, and only when a
    critical check fails."""
    return _dispatch(None, "verify_pdf_ua_seed", (path, mode))


__all__ = [
    "Asset",
    "AssetBundle",
    "CompiledDocument",
    "PdfEngine",
    "audit_contract_metadata",
    "audit_contract_registry",
    "audit_contract_section508_html_coverage",
    "audit_contract_wcag20aa_coverage",
    "audit_contrast_render_png",
    "audit_sparse_page_visual_pair",
    "build_features",
    "concat_css",
    "export_pdf_reading_order_trace",
    "export_pdf_structure_trace",
    "extract_pdf_page_texts",
    "fetch_asset",
    "finalize_compose_pdf",
    "finalize_stamp_pdf",
    "inspect_pdf",
    "inspect_template_catalog",
    "pdf_profile_catalog",
    "vendored_asset",
    "verify_pdf_ua_seed",
    "_dispatch",
]
