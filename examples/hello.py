"""Configures an engine for the example document and shows what the native module offers so far.

Rendering to PDF is not built yet; this prepares the engine that will render
examples/hello.html and writes the artifacts it would render from.
"""

import json
import pathlib
import tempfile

import quillmark

here = pathlib.Path(__file__).resolve().parent
html = (here / "hello.html").read_text(encoding="utf-8")

engine = quillmark.PdfEngine(pdf_profile="pdfua1", document_lang="en", document_title="Hello, QuillMark")
print("document metadata:", json.dumps(engine.document_metadata(), indent=2))
print("profiles:", ", ".join(entry["name"] for entry in quillmark.pdf_profile_catalog()))

out = pathlib.Path(tempfile.mkdtemp(prefix="quillmark-example-"))
result = engine.emit_artifacts(html, "h1 { color: #234; }", str(out / "hello.html"), str(out / "hello.css"))
print("artifacts written:", json.dumps(result, indent=2))
