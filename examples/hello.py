"""Renders examples/hello.html to examples/out/hello.pdf: the smallest complete use of QuillMark.

    python3 examples/hello.py
"""

import pathlib

import quillmark

here = pathlib.Path(__file__).resolve().parent
html = (here / "hello.html").read_text(encoding="utf-8")

# Tagged PDF/UA embeds its fonts: Debian's DejaVu faces (fonts-dejavu-core).
engine = quillmark.PdfEngine(
    pdf_profile="pdfua1",
    document_lang="en",
    document_title="Hello, QuillMark",
    font_dirs=["/usr/share/fonts/truetype/dejavu"],
)
target = here / "out" / "hello.pdf"
target.parent.mkdir(exist_ok=True)
engine.render_pdf_to_file(html, "body { font-family: 'DejaVu Sans'; } h1 { color: #234; }", str(target))
print(f"written: {target} ({target.stat().st_size} bytes)")
