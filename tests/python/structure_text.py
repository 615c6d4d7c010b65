"""The text of a tagged PDF as a screen reader meets it: the structure tree walked in order, each
element's marked content read through the fonts' ToUnicode maps, with no guess from where the
glyphs sit. Block-level elements end a word; inline ones (Span, Link, Code, ...) run on into
their neighbours, so a word break between them must be in the text itself.

    python3 structure_text.py FILE.pdf     # prints the text in structure order
"""

from __future__ import annotations

import io
import re
import sys

import pikepdf

# ISO 32000-1 14.8.4.4: inline-level structure elements; everything else breaks the text.
INLINE_TYPES = {"Span", "Quote", "Note", "Reference", "BibEntry", "Code", "Link", "Annot", "Ruby", "RB",
                "RT", "RP", "Warichu", "WT", "WP", "Em", "Strong", "Sub", "Sup"}
TEXT_SHOWING = {"Tj", "TJ", "'", '"'}


def _hex_units(token: bytes) -> int:
    return int(token, 16)


def _utf16(token: bytes) -> str:
    data = bytes.fromhex(token.decode())
    return data.decode("utf-16-be", errors="replace")


class _Font:
    """Character codes of one font resource to text."""

    def __init__(self, font):
        self.two_byte = str(font.get("/Subtype")) == "/Type0"
        self.map: dict[int, str] = {}
        if "/ToUnicode" in font:
            self._read_cmap(font.ToUnicode.read_bytes())

    def _read_cmap(self, data: bytes) -> None:
        for block in re.findall(rb"beginbfchar(.*?)endbfchar", data, re.S):
            for code, text in re.findall(rb"<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]*)>", block):
                self.map[_hex_units(code)] = _utf16(text)
        for block in re.findall(rb"beginbfrange(.*?)endbfrange", data, re.S):
            for low, high, rest in re.findall(rb"<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*(\[[^\]]*\]|<[0-9A-Fa-f]*>)",
                                              block):
                low, high = _hex_units(low), _hex_units(high)
                if rest.startswith(b"["):
                    for offset, text in enumerate(re.findall(rb"<([0-9A-Fa-f]*)>", rest)):
                        self.map[low + offset] = _utf16(text)
                else:
                    start = bytes.fromhex(rest[1:-1].decode())
                    for offset in range(high - low + 1):
                        last = int.from_bytes(start[-2:], "big") + offset
                        self.map[low + offset] = (start[:-2] + last.to_bytes(2, "big")).decode(
                            "utf-16-be", errors="replace")

    def decode(self, data: bytes) -> str:
        if self.two_byte:
            codes = [int.from_bytes(data[i:i + 2], "big") for i in range(0, len(data) - 1, 2)]
        else:
            codes = list(data)
        return "".join(self.map.get(code, chr(code) if not self.two_byte else "\ufffd") for code in codes)


def _marked_text(stream, resources, found: dict[tuple, str], stream_key) -> None:
    """The text under each MCID of one content stream (and the forms it draws that carry no
    structure of their own), ActualText standing for the content it spans."""
    fonts: dict[str, _Font] = {}
    font = None
    # One entry per open marked-content sequence: (mcid or None, actual text or None, parts).
    open_marks: list[list] = []

    def add(text: str) -> None:
        for mark in reversed(open_marks):
            if mark[1] is not None:
                return  # spanned by an ActualText
            if mark[0] is not None:
                mark[2].append(text)
                return

    for operands, operator in pikepdf.parse_content_stream(stream):
        op = str(operator)
        if op == "Tf":
            name = str(operands[0])
            if name not in fonts:
                fonts[name] = _Font(resources.Font[name])
            font = fonts[name]
        elif op in ("BDC", "BMC"):
            props = operands[1] if op == "BDC" else None
            if isinstance(props, pikepdf.Name):
                props = resources.Properties[props]
            mcid = int(props.MCID) if isinstance(props, pikepdf.Dictionary) and "/MCID" in props else None
            actual = str(props.ActualText) if isinstance(props, pikepdf.Dictionary) and "/ActualText" in props \
                else None
            if actual is not None:
                add(actual)
            open_marks.append([mcid, actual, []])
        elif op == "EMC" and open_marks:
            mcid, _, parts = open_marks.pop()
            if mcid is not None:
                found[(stream_key, mcid)] = found.get((stream_key, mcid), "") + "".join(parts)
        elif op in TEXT_SHOWING and font is not None:
            shown = operands[-1]
            if isinstance(shown, pikepdf.Array):
                add("".join(font.decode(bytes(part)) for part in shown if isinstance(part, pikepdf.String)))
            else:
                add(font.decode(bytes(shown)))
        elif op == "Do":
            drawn = resources.XObject[operands[0]]
            if drawn.get("/Subtype") == "/Form":
                inner = drawn.get("/Resources", resources)
                key = drawn.objgen if "/StructParents" in drawn else stream_key
                _marked_text(drawn, inner, found, key)


def structure_text(pdf_bytes: bytes) -> str:
    """The document's text in structure order; block-level elements on lines of their own."""
    with pikepdf.open(io.BytesIO(pdf_bytes)) as pdf:
        found: dict[tuple, str] = {}
        for page in pdf.pages:
            _marked_text(page.obj, page.Resources, found, page.obj.objgen)
        out: list[str] = []

        def walk(element, depth: int) -> None:
            if depth > 200:
                raise ValueError("structure tree nested too deep")
            role = str(element.get("/S", "/"))[1:]
            block = role not in INLINE_TYPES
            if block:
                out.append("\n")
            if "/ActualText" in element:
                out.append(str(element.ActualText))
            else:
                kids = element.get("/K")
                for kid in kids if isinstance(kids, pikepdf.Array) else [kids]:
                    if isinstance(kid, int):
                        out.append(found.get((element.Pg.objgen, kid), ""))
                    elif isinstance(kid, pikepdf.Dictionary) and kid.get("/Type") == "/MCR":
                        owner = kid.get("/Stm", kid.get("/Pg", element.get("/Pg")))
                        out.append(found.get((owner.objgen, int(kid.MCID)), ""))
                    elif isinstance(kid, pikepdf.Dictionary) and "/S" in kid:
                        walk(kid, depth + 1)
            if block:
                out.append("\n")

        walk(pdf.Root.StructTreeRoot, 0)
    return re.sub(r"\n+", "\n", "".join(out)).strip("\n")


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as handle:
        print(structure_text(handle.read()))
