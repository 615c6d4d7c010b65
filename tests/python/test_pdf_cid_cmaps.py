"""Type0 fonts whose Encoding is an embedded CMap: the strings are split by its codespace ranges,
the codes mapped to CIDs, and the CIDs find the widths and glyphs, drawn as the peers draw them;
the text comes from ToUnicode by code."""

from __future__ import annotations

import pathlib
import subprocess

import pikepdf
import pytest
from fontTools.ttLib import TTFont

import quillmark
from quillmark import PdfEngine
from test_pdf_page_images import DEJAVU, NIMBUS_SANS, assert_matches_peers_on_file, font_descriptor, make_pdf
from test_render import make_engine

# CIDs are places in this alphabet (from 1), so that codes, CIDs and glyph ids all differ.
ALPHABET = " HWacdeghlmnoprstwxyz"
TEXT = "Hello world"


@pytest.fixture(scope="module")
def engine() -> PdfEngine:
    return make_engine()


def cid(letter: str) -> int:
    return ALPHABET.index(letter) + 1


def face_glyph(face: TTFont, letter: str) -> int:
    return face.getGlyphOrder().index(face.getBestCmap()[ord(letter)])


def cid_widths(face: TTFont) -> list:
    scale = 1000 / face["head"].unitsPerEm
    order = face.getGlyphOrder()
    widths = []
    for letter in ALPHABET:
        widths += [cid(letter), [round(face["hmtx"][order[face_glyph(face, letter)]][0] * scale)]]
    return widths


def truetype_descendant(pdf) -> pikepdf.Dictionary:
    """DejaVu Sans with a CIDToGIDMap from the alphabet's CIDs to its glyphs."""
    face = TTFont(str(DEJAVU))
    cid_to_gid = bytearray(2 * (len(ALPHABET) + 1))
    for letter in ALPHABET:
        cid_to_gid[2 * cid(letter):2 * cid(letter) + 2] = face_glyph(face, letter).to_bytes(2, "big")
    return pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.CIDFontType2,
                              BaseFont=pikepdf.Name("/ABCDEF+Face"),
                              FontDescriptor=font_descriptor(FontFile2=pdf.make_stream(DEJAVU.read_bytes())),
                              CIDSystemInfo=pikepdf.Dictionary(Registry="Adobe", Ordering="Custom", Supplement=0),
                              W=cid_widths(face), DW=1000, CIDToGIDMap=pdf.make_stream(bytes(cid_to_gid)))


def cff_descendant(pdf) -> pikepdf.Dictionary:
    """Nimbus Sans as a bare CFF program, whose glyphs are found by CID (its glyph ids here)."""
    face = TTFont(str(NIMBUS_SANS))
    program = pdf.make_stream(face.reader["CFF "], Subtype=pikepdf.Name.CIDFontType0C)
    scale = 1000 / face["head"].unitsPerEm
    widths = []
    for letter in set(TEXT):
        gid = face_glyph(face, letter)
        widths += [gid, [round(face["hmtx"][face.getGlyphOrder()[gid]][0] * scale)]]
    return pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.CIDFontType0,
                              BaseFont=pikepdf.Name("/ABCDEF+Face"), FontDescriptor=font_descriptor(FontFile3=program),
                              CIDSystemInfo=pikepdf.Dictionary(Registry="Adobe", Ordering="Identity", Supplement=0),
                              W=widths, DW=1000)


def cmap_text(codespaces: list[str], body: str, wmode: int = 0) -> bytes:
    return (f"/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Custom def /WMode {wmode} def\n"
            f"{len(codespaces)} begincodespacerange {' '.join(codespaces)} endcodespacerange\n{body}\n"
            "endcmap CMapName currentdict /CMap defineresource pop end end").encode()


def to_unicode(entries: dict[str, str]) -> bytes:
    """bfchar entries from hex code to text."""
    pairs = " ".join(f"<{code}> <{''.join(f'{ord(c):04X}' for c in text)}>" for code, text in entries.items())
    return cmap_text(["<00> <FF>"], f"{len(entries)} beginbfchar {pairs} endbfchar")


def type0_font(pdf, descendant, cmap: bytes, unicode: bytes | None) -> pikepdf.Dictionary:
    encoding = pdf.make_stream(cmap, Type=pikepdf.Name.CMap, CMapName=pikepdf.Name("/Custom"),
                               CIDSystemInfo=pikepdf.Dictionary(Registry="Adobe", Ordering="Custom", Supplement=0))
    font = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type0, BaseFont=pikepdf.Name("/ABCDEF+Face"),
                              Encoding=encoding, DescendantFonts=[descendant(pdf)])
    if unicode is not None:
        font.ToUnicode = pdf.make_stream(unicode)
    return font


def one_byte_cids() -> str:
    return f"{len(ALPHABET)} begincidchar " + " ".join(f"<{ord(c):02X}> {cid(c)}" for c in ALPHABET) + " endcidchar"


def hex_string(codes: list[str]) -> bytes:
    return b"<" + "".join(codes).encode() + b">"


# Mixed: ASCII letters as one-byte codes, "world" as two-byte codes 81xx whose low byte is the
# letter's place; ToUnicode by code of either length.
MIXED_CMAP = cmap_text(["<00> <7F>", "<8100> <81FF>"],
                       one_byte_cids() + f" 1 begincidrange <8100> <8114> 1 endcidrange")
MIXED_CODES = [f"{ord(c):02X}" for c in "Hello "] + [f"81{ALPHABET.index(c):02X}" for c in "world"]
MIXED_UNICODE = to_unicode({**{f"{ord(c):02X}": c for c in "Helo "},
                            **{f"81{ALPHABET.index(c):02X}": c for c in "world"}})

CASES = {
    # One-byte codes to CIDs by cidchar, spaces widened by Tw.
    "one-byte": (truetype_descendant, cmap_text(["<00> <FF>"], one_byte_cids()),
                 to_unicode({f"{ord(c):02X}": c for c in "Helo wrd"}), hex_string([f"{ord(c):02X}" for c in TEXT])),
    # Two-byte codes by a cidrange, without ToUnicode: the code of the space is two bytes, so Tw
    # leaves it alone.
    "two-byte": (truetype_descendant, cmap_text(["<0000> <FFFF>"], "1 begincidrange <4100> <41FF> 1 endcidrange"),
                 None, hex_string([f"41{ALPHABET.index(c):02X}" for c in TEXT])),
    "mixed": (truetype_descendant, MIXED_CMAP, MIXED_UNICODE, hex_string(MIXED_CODES)),
    # Identity-H used, one code of it overridden (the peers differ on what a CMap uses, so only
    # the text is checked).
    "usecmap": (truetype_descendant,
                b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap /Identity-H usecmap "
                + f"1 begincidchar <FFFF> {cid('d')} endcidchar endcmap end end".encode(),
                None, hex_string([f"{cid(c):04X}" for c in TEXT[:-1]] + ["FFFF"])),
    # A CFF program's glyphs found by the CIDs of one-byte codes.
    "cff": (cff_descendant,
            cmap_text(["<00> <FF>"], f"{len(set(TEXT))} begincidchar "
                      + " ".join(f"<{ord(c):02X}> {face_glyph(TTFont(str(NIMBUS_SANS)), c)}" for c in sorted(set(TEXT)))
                      + " endcidchar"),
            None, hex_string([f"{ord(c):02X}" for c in TEXT])),
}


def cmap_page(path: pathlib.Path, case: str, layout: str, wmode: int = 0) -> pathlib.Path:
    """A page the text fills much of, so that a wrong glyph or advance shows."""
    descendant, cmap, unicode, shown = CASES[case]
    if wmode:
        cmap = cmap.replace(b"/WMode 0 def", b"/WMode 1 def")

    def resources(pdf):
        return pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=type0_font(pdf, descendant, cmap, unicode)))

    content = layout.replace("{s}", "%s").encode() % ((shown,) * layout.count("{s}"))
    return make_pdf(path, [(content, (0, 0, 50, 260) if wmode else (0, 0, 330, 110))], resources=resources)


@pytest.mark.parametrize("case", [case for case in CASES if case != "usecmap"])
@pytest.mark.parametrize(
    "layout",
    [
        "BT /F1 24 Tf 10 70 Td {s} Tj 0 -40 Td 2 Tc [{s} -400 {s}] TJ ET",
        "BT /F1 24 Tf 10 50 Td 20 Tw {s} Tj ET",
    ],
    ids=["plain", "word-spacing"],
)
def test_embedded_cmap_text_agrees_with_the_peers(engine, tmp_path, case, layout):
    pdf = cmap_page(tmp_path / "cmap.pdf", case, layout)
    assert_matches_peers_on_file(engine, pdf, tmp_path)


@pytest.mark.parametrize("case", ["one-byte", "mixed"])
def test_a_cmap_of_writing_mode_one_runs_down_the_column(engine, tmp_path, case):
    pdf = cmap_page(tmp_path / "vertical.pdf", case, "BT /F1 20 Tf 25 250 Td {s} Tj ET", wmode=1)
    assert_matches_peers_on_file(engine, pdf, tmp_path)


@pytest.mark.parametrize(
    "case, text",
    [
        # ToUnicode by code of the CMap's lengths, as pdftotext reads it.
        ("one-byte", None),
        ("mixed", None),
        # Without ToUnicode, the character of each CID's glyph in the program.
        ("two-byte", TEXT),
        ("usecmap", TEXT),
    ],
)
def test_text_of_embedded_cmap_strings(tmp_path, case, text):
    pdf = cmap_page(tmp_path / "text.pdf", case, "BT /F1 24 Tf 10 50 Td {s} Tj ET")
    if text is None:
        text = subprocess.run(["pdftotext", str(pdf), "-"], capture_output=True, text=True, check=True).stdout.strip()
        assert text == TEXT
    assert quillmark.extract_pdf_page_texts(str(pdf))["pages"][0]["text"] == text
