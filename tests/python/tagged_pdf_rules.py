"""The rules of a tagged PDF (ISO 32000-1 §14.7-14.8) and of PDF/UA-1 (ISO 14289-1) that a
validator checks on the file itself, read back with pikepdf alone:

- every marked-content identifier of a page is used once, and the page's ParentTree entry leads
  back to the element that names it with that page as its /Pg; every element's MCID is on its page;
- structure types are standard (ISO 32000-1 Tables 333-340) or role-mapped to one; /P is the parent;
- tables hold rows (in THead/TBody/TFoot or not) and rows hold cells, TH cells say their Scope, a
  cell's Headers name TH cells of its table, the rows of a table cover the same columns, and a
  table's Caption stands inside it;
- lists hold items (and a Caption), items hold Lbl and LBody;
- figures carry a text alternative, notes an ID, and no two elements the same ID; a /Lang is a
  language tag (subtags of letters and digits joined by hyphens, no blanks);
- the catalog is marked and not suspect, names its language and shows its title; every font is
  embedded and maps every code the pages show with it to Unicode; a page with annotations has
  /Tabs /S, and each annotation (a popup aside) names by /StructParent the element whose OBJR
  holds it, a link a Link element, and a link says what it does in /Contents.

    python3 tagged_pdf_rules.py FILE.pdf     # prints the broken rules
"""

from __future__ import annotations

import io
import re
import sys
from collections import Counter

import pikepdf

# ISO 32000-1 §14.8.4: the standard structure types.
STANDARD_TYPES = {
    "Document", "Part", "Art", "Sect", "Div", "BlockQuote", "Caption", "TOC", "TOCI", "Index", "NonStruct",
    "Private", "P", "H", "H1", "H2", "H3", "H4", "H5", "H6", "L", "LI", "Lbl", "LBody", "Table", "TR", "TH", "TD",
    "THead", "TBody", "TFoot", "Span", "Quote", "Note", "Reference", "BibEntry", "Code", "Link", "Annot", "Ruby",
    "RB", "RT", "RP", "Warichu", "WT", "WP", "Figure", "Formula", "Form",
}
# PDF 2.0 adds these (ISO 32000-2 §14.8.4); files that claim it may use them.
PDF2_TYPES = {"DocumentFragment", "Aside", "Title", "FENote", "Sub", "Em", "Strong", "Artifact"}

TABLE_KIDS = {"TR", "THead", "TBody", "TFoot", "Caption"}
ROW_GROUPS = {"THead", "TBody", "TFoot"}
CELLS = {"TH", "TD"}
LIST_KIDS = {"LI", "Caption"}
ITEM_KIDS = {"Lbl", "LBody"}
SCOPES = {"/Row", "/Column", "/Both"}
MAX_DEPTH = 300
LANGUAGE_TAG = re.compile(r"[A-Za-z0-9]+(-[A-Za-z0-9]+)*")


def _kids(element) -> list:
    kids = element.get("/K")
    if kids is None:
        return []
    return list(kids) if isinstance(kids, pikepdf.Array) else [kids]


def _attributes(element) -> list:
    """The attribute dictionaries of /A (an array may hold revision numbers between them)."""
    owned = element.get("/A")
    if owned is None:
        return []
    items = list(owned) if isinstance(owned, pikepdf.Array) else [owned]
    return [item for item in items if isinstance(item, pikepdf.Dictionary)]


def _table_attribute(element, key: str):
    for attributes in _attributes(element):
        if attributes.get("/O") == "/Table" and key in attributes:
            return attributes[key]
    return None


def _content_mcids(stream) -> list[int]:
    """The MCIDs the marked-content sequences of one content stream open, in order."""
    found = []
    for operands, operator in pikepdf.parse_content_stream(stream):
        if str(operator) == "BDC" and len(operands) > 1 and isinstance(operands[1], pikepdf.Dictionary) \
                and "/MCID" in operands[1]:
            found.append(int(operands[1].MCID))
    return found


def _unicode_codes(to_unicode) -> set[int]:
    """The codes a ToUnicode CMap maps, from its bfchar and bfrange sections."""
    text = to_unicode.read_bytes().decode("latin-1")
    codes = set()
    for section in re.findall(r"beginbfchar(.*?)endbfchar", text, re.S):
        codes.update(int(code, 16) for code in re.findall(r"<([0-9A-Fa-f]+)>\s*<[0-9A-Fa-f]*>", section))
    for section in re.findall(r"beginbfrange(.*?)endbfrange", text, re.S):
        for first, last in re.findall(r"<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*[<\[]", section):
            codes.update(range(int(first, 16), int(last, 16) + 1))
    return codes


def _shown_codes(stream, fonts, width_of, found: dict) -> None:
    """The codes each font of `fonts` shows in one content stream, added to found[font objgen]."""
    font = None
    for operands, operator in pikepdf.parse_content_stream(stream):
        op = str(operator)
        if op == "Tf":
            font = fonts.get(str(operands[0]))
        elif op in ("Tj", "TJ", "'", '"') and font is not None:
            shown = operands[-1] if op != "TJ" else operands[0]
            strings = [shown] if isinstance(shown, pikepdf.String) else [
                item for item in shown if isinstance(item, pikepdf.String)]
            width = width_of(font)
            codes = found.setdefault(font.objgen, set())
            for string in strings:
                data = bytes(string)
                codes.update(int.from_bytes(data[at:at + width], "big") for at in range(0, len(data), width))


def _forms_with_structure(resources, found: dict, depth: int = 0, seen: set | None = None) -> None:
    """Forms that carry /StructParents, reached through the XObjects of the resources."""
    seen = set() if seen is None else seen
    if resources is None or "/XObject" not in resources or depth > 32:
        return
    for _, xobject in resources.XObject.items():
        # Forms that share one resource dictionary reach each other: each is walked once.
        if xobject.get("/Subtype") != "/Form" or xobject.objgen in seen:
            continue
        seen.add(xobject.objgen)
        if "/StructParents" in xobject:
            found[xobject.objgen] = xobject
        _forms_with_structure(xobject.get("/Resources"), found, depth + 1, seen)


class _Reader:
    def __init__(self, pdf: pikepdf.Pdf):
        self.pdf = pdf
        self.faults: list[str] = []
        root = pdf.Root.StructTreeRoot
        role_map = root.get("/RoleMap", {})
        self.role_map = {str(key)[1:]: str(value)[1:] for key, value in role_map.items()}
        self.types = STANDARD_TYPES | (PDF2_TYPES if pdf.pdf_version >= "2.0" else set())
        self.pages = {page.obj.objgen: number for number, page in enumerate(pdf.pages, 1)}
        nums = root.ParentTree.get("/Nums", [])
        self.parent_tree = {int(nums[i]): nums[i + 1] for i in range(0, len(nums), 2)}
        # (content stream, MCID) -> the element that names it.
        self.owners: dict[tuple, object] = {}
        self.ids: set[str] = set()
        self.elements: list = []
        self.stream_cache: dict[tuple, list[int]] = {}

    def fault(self, text: str) -> None:
        self.faults.append(text)

    def standard(self, element) -> str:
        role = str(element.get("/S", "/"))[1:]
        for _ in range(16):
            if role in self.types or role not in self.role_map:
                break
            role = self.role_map[role]
        return role

    def walk(self) -> None:
        root = self.pdf.Root.StructTreeRoot
        pending = [(kid, root, 0) for kid in reversed(_kids(root))]
        while pending:
            element, parent, depth = pending.pop()
            if depth > MAX_DEPTH:
                self.fault("structure tree nested too deep")
                return
            if not isinstance(element, pikepdf.Dictionary) or "/S" not in element:
                continue
            self.elements.append(element)
            role = str(element.S)[1:]
            if self.standard(element) not in self.types:
                self.fault(f"structure type {role} is neither standard nor role-mapped to a standard one")
            if element.get("/P") is None or element.P.objgen != parent.objgen:
                self.fault(f"{role}: /P is not its parent")
            if "/ID" in element:
                if str(element.ID) in self.ids:
                    self.fault(f"ID {element.ID} names two structure elements")
                self.ids.add(str(element.ID))
            if "/Lang" in element and not LANGUAGE_TAG.fullmatch(str(element.Lang)):
                self.fault(f"{role}: /Lang {str(element.Lang)!r} is no language tag")
            page = element.get("/Pg")
            if page is not None and page.objgen not in self.pages:
                self.fault(f"{role}: /Pg is no page of the document")
            for kid in _kids(element):
                if isinstance(kid, int):
                    self.own(element, page, page, kid)
                elif isinstance(kid, pikepdf.Dictionary) and kid.get("/Type") == "/MCR":
                    kid_page = kid.get("/Pg", page)
                    self.own(element, kid_page, kid.get("/Stm", kid_page), int(kid.MCID))
            pending.extend((kid, element, depth + 1) for kid in reversed(_kids(element))
                           if isinstance(kid, pikepdf.Dictionary) and "/S" in kid)

    def own(self, element, page, stream, mcid: int) -> None:
        role = str(element.S)[1:]
        if stream is None:
            self.fault(f"{role}: MCID {mcid} without a page")
            return
        key = (stream.objgen, mcid)
        if key in self.owners:
            self.fault(f"{role}: MCID {mcid} of one stream named by two elements")
        self.owners[key] = element
        if mcid not in self.stream_mcids(stream):
            self.fault(f"{role}: MCID {mcid} is not in the content stream of its /Pg or /Stm")
            return
        holder = stream if "/StructParents" in stream else page
        entry = self.parent_tree.get(int(holder.get("/StructParents", -1)))
        target = entry[mcid] if isinstance(entry, pikepdf.Array) and mcid < len(entry) else None
        if not isinstance(target, pikepdf.Dictionary) or target.objgen != element.objgen:
            self.fault(f"{role}: the ParentTree does not lead MCID {mcid} back to its element")

    def stream_mcids(self, stream) -> list[int]:
        if stream.objgen not in self.stream_cache:
            self.stream_cache[stream.objgen] = _content_mcids(stream)
        return self.stream_cache[stream.objgen]

    def check_content(self) -> None:
        """Every MCID a stream opens is opened once and owned by an element."""
        streams = {}
        for page in self.pdf.pages:
            if "/StructParents" not in page.obj and _content_mcids(page.obj):
                self.fault(f"page {self.pages[page.obj.objgen]} has marked content but no /StructParents")
            streams[page.obj.objgen] = page.obj
            _forms_with_structure(page.obj.get("/Resources"), streams)
        for objgen, stream in streams.items():
            used = Counter(self.stream_mcids(stream))
            for mcid, count in sorted(used.items()):
                if count > 1:
                    self.fault(f"MCID {mcid} opened {count} times in one content stream")
                if (objgen, mcid) not in self.owners:
                    self.fault(f"MCID {mcid} of a content stream belongs to no structure element")

    def check_captions(self, parent) -> None:
        """A table's caption is its first or last child, never a sibling beside it."""
        kids = [self.standard(kid) for kid in _kids(parent) if isinstance(kid, pikepdf.Dictionary) and "/S" in kid]
        for at, role in enumerate(kids):
            if role == "Caption" and "Table" in kids[max(at - 1, 0):at] + kids[at + 1:at + 2]:
                self.fault("Caption beside its Table")

    def check_elements(self) -> None:
        self.check_captions(self.pdf.Root.StructTreeRoot)
        for element in self.elements:
            self.check_captions(element)
            role = self.standard(element)
            kids = [self.standard(kid) for kid in _kids(element)
                    if isinstance(kid, pikepdf.Dictionary) and "/S" in kid]
            if role == "Table":
                self.check_kids(role, kids, TABLE_KIDS)
                self.check_table(element)
            elif role in ROW_GROUPS:
                self.check_kids(role, kids, {"TR"})
            elif role == "TR":
                self.check_kids(role, kids, CELLS)
            elif role == "L":
                self.check_kids(role, kids, LIST_KIDS)
            elif role == "LI":
                self.check_kids(role, kids, ITEM_KIDS)
            elif role == "Figure":
                if not str(element.get("/Alt", "")).strip() and not str(element.get("/ActualText", "")).strip():
                    self.fault("Figure without /Alt or /ActualText")
            elif role == "Note" and "/ID" not in element:
                self.fault("Note without /ID")
            parent_role = self.standard(element.P) if "/S" in element.P else None
            expected_parent = {"TR": {"Table"} | ROW_GROUPS, "TH": {"TR"}, "TD": {"TR"}, "LI": {"L"},
                               "Lbl": {"LI", "TOCI", "BibEntry", "Note"}, "LBody": {"LI"},
                               "THead": {"Table"}, "TBody": {"Table"}, "TFoot": {"Table"}}.get(role)
            if expected_parent is not None and parent_role not in expected_parent:
                self.fault(f"{role} inside {parent_role}")

    def check_kids(self, role: str, kids: list[str], allowed: set[str]) -> None:
        for kid in kids:
            if kid not in allowed:
                self.fault(f"{kid} inside {role}")

    def check_table(self, table) -> None:
        rows = []
        for kid in _kids(table):
            if not isinstance(kid, pikepdf.Dictionary) or "/S" not in kid:
                continue
            if self.standard(kid) == "TR":
                rows.append(kid)
            elif self.standard(kid) in ROW_GROUPS:
                rows.extend(row for row in _kids(kid) if isinstance(row, pikepdf.Dictionary)
                            and self.standard(row) == "TR")
        header_ids = set()
        cells = []
        # Columns each row covers, rows spanned from above included.
        covered = [0] * (len(rows) + 1)
        widths = []
        for number, row in enumerate(rows):
            width = covered[number]
            for cell in _kids(row):
                if not isinstance(cell, pikepdf.Dictionary) or self.standard(cell) not in CELLS:
                    continue
                cells.append(cell)
                columns = int(_table_attribute(cell, "/ColSpan") or 1)
                rows_down = int(_table_attribute(cell, "/RowSpan") or 1)
                width += columns
                for below in range(number + 1, min(number + rows_down, len(rows))):
                    covered[below] += columns
                if self.standard(cell) == "TH":
                    if "/ID" in cell:
                        header_ids.add(str(cell.ID))
            widths.append(width)
        if len(set(widths)) > 1:
            self.fault(f"Table rows cover different numbers of columns: {widths}")
        uses_headers = any(_table_attribute(cell, "/Headers") is not None for cell in cells)
        for cell in cells:
            if self.standard(cell) == "TH" and not uses_headers:
                scope = _table_attribute(cell, "/Scope")
                if scope is None or str(scope) not in SCOPES:
                    self.fault("TH without a Scope in a table without Headers")
            for header in _table_attribute(cell, "/Headers") or []:
                if str(header) not in header_ids:
                    self.fault(f"{self.standard(cell)} Headers name {header}, no TH of its table")

    def check_catalog(self, accessible: bool, claims_ua: bool) -> None:
        root = self.pdf.Root
        mark_info = root.get("/MarkInfo", {})
        if mark_info.get("/Marked") is not True:
            self.fault("MarkInfo /Marked is not true")
        if mark_info.get("/Suspects") is True:
            self.fault("MarkInfo /Suspects is true")
        if not accessible:
            return
        if not str(root.get("/Lang", "")).strip():
            self.fault("catalog without /Lang")
        elif not LANGUAGE_TAG.fullmatch(str(root.Lang)):
            self.fault(f"catalog /Lang {str(root.Lang)!r} is no language tag")
        if root.get("/ViewerPreferences", {}).get("/DisplayDocTitle") is not True:
            self.fault("DisplayDocTitle is not true")
        with self.pdf.open_metadata() as meta:
            if not str(meta.get("dc:title", "")).strip():
                self.fault("metadata without dc:title")
            if claims_ua and not str(meta.get("pdfuaid:part", "")).strip():
                self.fault("metadata without pdfuaid:part")

    def check_pages(self) -> None:
        for page in self.pdf.pages:
            number = self.pages[page.obj.objgen]
            if page.obj.get("/Annots") and page.obj.get("/Tabs") != "/S":
                self.fault(f"page {number} has annotations but no /Tabs /S")
            for annotation in page.obj.get("/Annots", []):
                self.check_annotation(number, annotation)

    def check_annotation(self, number: int, annotation) -> None:
        subtype = str(annotation.get("/Subtype", "/?"))[1:]
        if subtype == "Popup":
            return
        if subtype == "Link" and not str(annotation.get("/Contents", "")).strip():
            self.fault(f"page {number}: Link annotation without /Contents")
        if "/StructParent" not in annotation:
            self.fault(f"page {number}: {subtype} annotation without /StructParent")
            return
        element = self.parent_tree.get(int(annotation.StructParent))
        holds = isinstance(element, pikepdf.Dictionary) and any(
            isinstance(kid, pikepdf.Dictionary) and kid.get("/Type") == "/OBJR" and kid.get("/Obj") is not None
            and kid.Obj.objgen == annotation.objgen for kid in _kids(element))
        if not holds:
            self.fault(f"page {number}: the ParentTree leads a {subtype} annotation to no element that holds it")
        elif subtype == "Link" and self.standard(element) != "Link":
            self.fault(f"page {number}: Link annotation held by {self.standard(element)}, not by Link")

    def check_fonts(self) -> None:
        seen = set()
        for page in self.pdf.pages:
            self.fonts_of(page.obj.get("/Resources"), seen, 0)
        shown: dict = {}
        for page in self.pdf.pages:
            self.codes_shown(page.obj, page.obj.get("/Resources"), shown, set(), 0)
        for objgen, codes in shown.items():
            font = self.pdf.get_object(objgen)
            if "/ToUnicode" not in font:
                continue
            unmapped = sorted(codes - _unicode_codes(font.ToUnicode))
            if unmapped:
                name = str(font.get("/BaseFont", "?"))
                self.fault(f"font {name} maps no Unicode for codes {unmapped[:8]}")

    def codes_shown(self, stream, resources, shown: dict, seen: set, depth: int) -> None:
        """The codes shown with each font in a content stream and in the forms it draws."""
        if resources is None or depth > 32:
            return
        fonts = {str(name): font for name, font in resources.get("/Font", {}).items()}
        _shown_codes(stream, fonts, lambda font: 2 if font.get("/Subtype") == "/Type0" else 1, shown)
        for _, xobject in resources.get("/XObject", {}).items():
            if xobject.get("/Subtype") == "/Form" and xobject.objgen not in seen:
                seen.add(xobject.objgen)
                self.codes_shown(xobject, xobject.get("/Resources"), shown, seen, depth + 1)

    def fonts_of(self, resources, seen: set, depth: int) -> None:
        if resources is None or depth > 32:
            return
        for _, font in resources.get("/Font", {}).items():
            if font.objgen in seen:
                continue
            seen.add(font.objgen)
            name = str(font.get("/BaseFont", font.get("/Name", "?")))
            subtype = font.get("/Subtype")
            descriptor = font.DescendantFonts[0].get("/FontDescriptor") if subtype == "/Type0" \
                else font.get("/FontDescriptor")
            if subtype != "/Type3" and (descriptor is None or not any(
                    key in descriptor for key in ("/FontFile", "/FontFile2", "/FontFile3"))):
                self.fault(f"font {name} is not embedded")
            if "/ToUnicode" not in font:
                self.fault(f"font {name} has no ToUnicode map")
            if subtype == "/Type3":
                self.fonts_of(font.get("/Resources"), seen, depth + 1)
        for _, xobject in resources.get("/XObject", {}).items():
            if xobject.get("/Subtype") == "/Form" and xobject.objgen not in seen:
                seen.add(xobject.objgen)
                self.fonts_of(xobject.get("/Resources"), seen, depth + 1)


def structure_elements(pdf: pikepdf.Pdf) -> list:
    """The structure elements of an open file in tree order."""
    reader = _Reader(pdf)
    reader.walk()
    return reader.elements


def broken_rules(pdf_bytes: bytes, accessible: bool = True, claims_ua: bool = True) -> list[str]:
    """The rules above that the file breaks, each once, in the order they were met; the language
    and the title are asked of `accessible` files, the PDF/UA identification of `claims_ua` ones."""
    with pikepdf.open(io.BytesIO(pdf_bytes)) as pdf:
        if "/StructTreeRoot" not in pdf.Root:
            return ["no StructTreeRoot"]
        reader = _Reader(pdf)
        reader.walk()
        reader.check_content()
        reader.check_elements()
        reader.check_catalog(accessible, claims_ua)
        reader.check_pages()
        reader.check_fonts()
        return list(dict.fromkeys(reader.faults))


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as handle:
        print("\n".join(broken_rules(handle.read())) or "no rule broken")
