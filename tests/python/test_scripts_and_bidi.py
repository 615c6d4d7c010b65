"""Right-to-left, Indic and combining-mark text as readers see it: word boxes from poppler's
pdftotext, fonts and sizes from mutool's structured text, the glyphs drawn read back from the
content stream through the embedded font's own glyph names (fontTools), and embedded subsets
checked by the OpenType sanitizer."""

from __future__ import annotations

import io
import pathlib
import re
import shutil
import subprocess
from html import unescape

import pikepdf
import pytest
from fontTools.ttLib import TTFont
from PIL import Image, ImageOps

import quillmark
from quillmark import PdfEngine

FONT_DIRS = ["/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/noto", "/usr/share/fonts/truetype/wqy"]
NOTO = pathlib.Path("/usr/share/fonts/truetype/noto")
# Content box from 20 pt to 300 pt across.
PAGE_CSS = "@page { size: 320pt 200pt; margin: 20pt } body { margin: 0 } p { margin: 0 0 6pt }"
LEFT, RIGHT = 20.0, 300.0

pytestmark = pytest.mark.skipif(
    not (NOTO / "NotoNaskhArabic-Regular.ttf").exists() or shutil.which("pdftotext") is None
    or shutil.which("mutool") is None,
    reason="needs fonts-noto-core, poppler-utils and mupdf-tools")


def render(body: str, css: str = "") -> bytes:
    return PdfEngine(font_dirs=FONT_DIRS).render_pdf(f"<html><body>{body}</body></html>", PAGE_CSS + css)


def save(pdf: bytes, tmp_path: pathlib.Path) -> pathlib.Path:
    path = tmp_path / "out.pdf"
    path.write_bytes(pdf)
    return path


def lines_of_words(pdf: bytes, tmp_path: pathlib.Path) -> list[list[tuple[str, float, float]]]:
    """(word, x_min, x_max) of the words of each line, as pdftotext -bbox-layout groups them."""
    out = subprocess.run(["pdftotext", "-bbox-layout", str(save(pdf, tmp_path)), "-"], check=True,
                         capture_output=True, text=True).stdout
    lines = []
    for line in re.findall(r"<line[^>]*>(.*?)</line>", out, re.S):
        words = re.findall(r'<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)"[^>]*>(.*?)</word>', line)
        lines.append([(unescape(text), float(x0), float(x1)) for x0, x1, text in words])
    return lines


def letters(word: str) -> str:
    """The word's characters in a fixed order: a word read back in visual order (or with a
    ligature's letters kept together) still compares equal."""
    return "".join(sorted(word))


def stext_chars(pdf: bytes, tmp_path: pathlib.Path) -> list[tuple[str, float, str, float, float, float]]:
    """(font, size, character, x, right edge, y) of every character mutool reads."""
    out = subprocess.run(["mutool", "draw", "-F", "stext", "-o", "-", str(save(pdf, tmp_path))], check=True,
                         capture_output=True, text=True).stdout
    chars = []
    for font, size, body in re.findall(r'<font name="([^"]*)" size="([\d.]+)">(.*?)</font>', out, re.S):
        for quad, x, y, c in re.findall(r'<char quad="([^"]*)" x="([\d.]+)" y="([\d.]+)"[^>]*c="([^"]*)"/>', body):
            right = max(float(v) for v in quad.split()[0::2])
            chars.append((font, float(size), unescape(c), float(x), right, float(y)))
    return chars


def drawn_glyphs(pdf: bytes) -> list[tuple[str, str]]:
    """(font, glyph name) of every glyph the first page shows, in content-stream order."""
    doc = pikepdf.open(io.BytesIO(pdf))
    page = doc.pages[0]
    fonts = {}
    for name, font in page.Resources.Font.items():
        if "/DescendantFonts" in font:
            program = font.DescendantFonts[0].FontDescriptor.FontFile2.read_bytes()
            fonts[name] = (str(font.BaseFont).split("+")[-1], TTFont(io.BytesIO(program)).getGlyphOrder())
    glyphs, current = [], None
    for operands, op in pikepdf.parse_content_stream(page):
        if op == pikepdf.Operator("Tf"):
            current = fonts.get(str(operands[0]))
        elif op == pikepdf.Operator("TJ") and current is not None:
            for item in operands[0]:
                if isinstance(item, pikepdf.String):
                    data = bytes(item)
                    glyphs += [(current[0], current[1][int.from_bytes(data[i:i + 2], "big")])
                               for i in range(0, len(data), 2)]
    return glyphs


def overlapping(words: list[tuple[str, float, float]]) -> list[tuple[str, str]]:
    """Neighbouring boxes that overlap; a mark alone (no width) does not count."""
    ordered = sorted((w for w in words if w[2] - w[1] > 0.1), key=lambda w: w[1])
    return [(a[0], b[0]) for a, b in zip(ordered, ordered[1:]) if a[2] > b[1] + 0.1]


RTL_LINES = [
    # Arabic in a paragraph whose face has none: every word comes from a fallback face.
    ("fallback_face", '<p dir="rtl" style="font: 12pt \'DejaVu Serif\'">واحد اثنان ثلاثة</p>',
     ["واحد", "اثنان", "ثلاثة"]),
    ("arabic_face", '<p dir="rtl" style="font: 12pt \'Noto Naskh Arabic\'">واحد اثنان ثلاثة</p>',
     ["واحد", "اثنان", "ثلاثة"]),
    # A Latin word inside Arabic keeps its own order and its place between the Arabic words.
    ("latin_inside", '<p dir="rtl" style="font: 12pt \'Noto Naskh Arabic\'">ملفات بصيغة PDF يمكن تنزيلها</p>',
     ["ملفات", "بصيغة", "PDF", "يمكن", "تنزيلها"]),
    ("hebrew", '<p dir="rtl" style="font: 12pt \'Noto Sans Hebrew\'">שלום עולם</p>', ["שלום", "עולם"]),
    # Inline elements of a right-to-left line follow each other from the right.
    ("inline_items", '<p dir="rtl" style="font: 12pt \'Noto Naskh Arabic\'">واحد <b>اثنان</b> <i>ثلاثة</i></p>',
     ["واحد", "اثنان", "ثلاثة"]),
    # The direction property does what the attribute does.
    ("direction_property", '<p style="direction: rtl; font: 12pt \'Noto Naskh Arabic\'">واحد اثنان</p>',
     ["واحد", "اثنان"]),
]


@pytest.mark.parametrize("name,body,logical", RTL_LINES, ids=[case[0] for case in RTL_LINES])
def test_right_to_left_lines_read_from_the_right(tmp_path, name, body, logical):
    lines = lines_of_words(render(body), tmp_path)
    assert len(lines) == 1, lines
    words = lines[0]
    assert [letters(w) for w, _, _ in sorted(words, key=lambda w: -w[2])] == [letters(w) for w in logical]
    # Start-aligned to the right edge, with no word drawn over another.
    assert abs(max(x1 for _, _, x1 in words) - RIGHT) < 1.0, words
    assert not overlapping(words)
    text = "".join(w for w, _, _ in words)
    assert "?" not in text and not re.search("[\u200e\u200f\u202a-\u202e\u2066-\u2069]", text)


# (name, paragraph attributes and font, text with inline markup): inline elements never change
# the order in which the words of a line are seen.
MARKED_UP_LINES = [
    ("latin_run_over_two_items_in_rtl", 'dir="rtl" style="font: 12pt \'Noto Naskh Arabic\'"',
     "واحد PDF <b>file</b> اثنان"),
    ("latin_run_in_one_item_in_rtl", 'dir="rtl" style="font: 12pt \'Noto Naskh Arabic\'"',
     "واحد <b>PDF file</b> اثنان"),
    ("arabic_run_over_two_items_in_ltr", 'style="font: 12pt \'DejaVu Sans\'"', "abc واحد <b>اثنان</b> def"),
    ("arabic_run_over_three_items_in_ltr", 'style="font: 12pt \'DejaVu Sans\'"',
     "abc <i>واحد</i> اثنان <b>ثلاثة</b> def"),
    ("digits_between_arabic_items", 'dir="rtl" style="font: 12pt \'Noto Naskh Arabic\'"',
     "واحد <b>123</b> <i>اثنان</i> ثلاثة"),
    ("nested_markup", 'dir="rtl" style="font: 12pt \'Noto Naskh Arabic\'"',
     "واحد <span>PDF <b>and <i>HTML</i></b></span> اثنان"),
    # Digits after an element's right-to-left text read with it, as without the element.
    ("digits_after_hebrew_item", 'style="font: 12pt \'DejaVu Sans\'"', "abc <b>שלום</b> 12 עולם"),
    ("digits_after_latin_item_in_rtl", 'dir="rtl" style="font: 12pt \'DejaVu Sans\'"', "שלום <b>abc</b> 12 עולם"),
]


@pytest.mark.parametrize("name,attributes,text", MARKED_UP_LINES, ids=[case[0] for case in MARKED_UP_LINES])
def test_inline_markup_keeps_the_visual_order_of_a_line(tmp_path, name, attributes, text):
    def visual(body: str) -> list[str]:
        found = lines_of_words(render(f"<p {attributes}>{body}</p>"), tmp_path)
        assert len(found) == 1, found
        assert not overlapping(found[0])
        return [letters(w) for w, _, _ in sorted(found[0], key=lambda w: w[1])]

    assert visual(text) == visual(re.sub(r"<[^>]+>", "", text))


# (name, paragraph body, its words from left to right): bdi sets its text apart from the digits
# after it; bdo lays its letters in its own direction, whatever their own.
ISOLATED_LINES = [
    ("bdi_keeps_the_digits_after_it", "Customer: <bdi>محمد علي</bdi> - 3 items",
     ["Customer:", "علي", "محمد", "-", "3", "items"]),
    ("digits_after_arabic_without_bdi", "Customer: محمد علي - 3 items",
     ["Customer:", "3", "-", "علي", "محمد", "items"]),
    ("bdo_reverses_latin", "<bdo dir=rtl>abc def</bdo>", ["fed", "cba"]),
    ("bdo_keeps_hebrew_left_to_right", "<bdo dir=ltr>שלום עולם</bdo>", ["שלום", "עולם"]),
]


@pytest.mark.parametrize("name,body,visual", ISOLATED_LINES, ids=[case[0] for case in ISOLATED_LINES])
def test_bdi_and_bdo_set_the_order_of_their_text(tmp_path, name, body, visual):
    [line] = lines_of_words(render(f"<p style=\"font: 12pt 'DejaVu Sans'\">{body}</p>"), tmp_path)
    assert [letters(w) for w, _, _ in sorted(line, key=lambda w: w[1])] == [letters(w) for w in visual]
    if name.startswith("bdo"):
        assert [w for w, _, _ in sorted(line, key=lambda w: w[1])] == visual


# (name, paragraph body, its words from left to right): an inline element with dir, or with
# unicode-bidi other than normal, sets its text in its own direction; without one it sets none.
INLINE_DIRECTION_LINES = [
    ("rtl_span_in_ltr", "1 <span dir=rtl>שלום abc</span> 2", ["1", "abc", "שלום", "2"]),
    ("ltr_span_in_rtl", "<span dir=ltr>abc def</span>", ["abc", "def"]),
    ("rtl_embedding", 'abc <span style="direction: rtl; unicode-bidi: embed">שלום def</span> jkl',
     ["abc", "def", "שלום", "jkl"]),
    ("rtl_isolate_by_style", 'abc <span style="direction: rtl; unicode-bidi: isolate">שלום def</span> jkl',
     ["abc", "def", "שלום", "jkl"]),
    ("plaintext_takes_its_first_strong", '1 <span style="unicode-bidi: plaintext">שלום abc</span> 2',
     ["1", "abc", "שלום", "2"]),
    ("direction_alone_sets_nothing", 'abc <span style="direction: rtl">שלום def</span> jkl',
     ["abc", "שלום", "def", "jkl"]),
    ("rtl_span_keeps_digits_after_it", "Invoice <span dir=rtl>חשבונית</span> 2024", ["Invoice", "חשבונית", "2024"]),
]


@pytest.mark.parametrize("name,body,visual", INLINE_DIRECTION_LINES, ids=[case[0] for case in INLINE_DIRECTION_LINES])
def test_inline_elements_set_their_own_direction(tmp_path, name, body, visual):
    [line] = lines_of_words(render(f"<p style=\"font: 12pt 'DejaVu Sans'\">{body}</p>"), tmp_path)
    assert [letters(w) for w, _, _ in sorted(line, key=lambda w: w[1])] == [letters(w) for w in visual]
    assert not overlapping(line)


def test_inline_override_lays_its_letters_in_its_direction(tmp_path):
    [line] = lines_of_words(render("<p style=\"font: 12pt 'DejaVu Sans'\">x <span style=\"direction: rtl; "
                                   "unicode-bidi: bidi-override\">abc def</span> y</p>"), tmp_path)
    assert [w for w, _, _ in sorted(line, key=lambda w: w[1])] == ["x", "fed", "cba", "y"]


# (name, paragraph attributes, text with inline markup): the neutral characters after an element
# resolve as they would without it, across its edge; each character shows where the text
# without the markup puts it.
NEUTRALS_AFTER_ELEMENTS = [
    ("colon_and_amount_after_hebrew", "", 'Total <b>סה"כ</b>: 120 ILS'),
    ("signs_and_digits_after_hebrew", "", "<b>שלום</b> - 12 + abc"),
    ("currency_and_minus_after_hebrew", "", "Price <b>מחיר</b>: -5 ₪ now"),
    ("percent_after_hebrew", "", "abc <b>הנחה</b> 15% off"),
    ("digits_after_arabic", "", "abc <b>خصم</b> 15 off"),
    ("grouped_digits_after_hebrew", "", "Sum <b>סכום</b> 1,234.50 total"),
    ("digits_after_a_latin_element_in_rtl", 'dir="rtl"', "<b>abc</b> 12 - שלום"),
    # Right-to-left text deep in nested elements reaches the neutrals after them.
    ("after_nested_elements", "", "abc <span><b>שלום</b></span> - 12 def"),
]


def visual_characters(pdf: bytes, tmp_path: pathlib.Path) -> str:
    """The characters of a one-line page from left to right, spaces left out."""
    chars = stext_chars(pdf, tmp_path)
    assert len({round(y) for *_, y in chars}) == 1, chars
    return "".join(c for _, _, c, *_ in sorted(chars, key=lambda ch: ch[3]) if c.strip())


def visual_with_and_without_markup(tmp_path: pathlib.Path, attributes: str, text: str) -> tuple[str, str]:
    def visual(body: str) -> str:
        return visual_characters(render(f"<p {attributes} style=\"font: 12pt 'DejaVu Sans'\">{body}</p>"), tmp_path)

    return visual(text), visual(re.sub(r"<[^>]+>", "", text))


@pytest.mark.parametrize("name,attributes,text", NEUTRALS_AFTER_ELEMENTS,
                         ids=[case[0] for case in NEUTRALS_AFTER_ELEMENTS])
def test_neutrals_after_an_element_read_as_without_it(tmp_path, name, attributes, text):
    marked_up, plain = visual_with_and_without_markup(tmp_path, attributes, text)
    assert marked_up == plain


# (name, paragraph attributes, text with inline markup): a number alone in an element of a line
# that holds right-to-left text keeps its digits in their order.
NUMBERS_IN_ELEMENTS = [
    ("arabic_indic_amount", 'dir="rtl"', "المجموع: <b>١٢٠٫٥٠</b> ر.س"),
    ("extended_arabic_indic_digits", 'dir="rtl"', "جمع: <b>۱۲۳۴</b> تومان"),
    ("arabic_indic_digits_in_a_left_to_right_line", "", "Total الإجمالي <i>١٢٠</i> SAR"),
    ("european_digits", 'dir="rtl"', "المجموع: <b>120.50</b> ر.س"),
]


@pytest.mark.parametrize("name,attributes,text", NUMBERS_IN_ELEMENTS, ids=[case[0] for case in NUMBERS_IN_ELEMENTS])
def test_numbers_in_an_element_keep_their_digit_order(tmp_path, name, attributes, text):
    marked_up, plain = visual_with_and_without_markup(tmp_path, attributes, text)
    assert marked_up == plain


def test_amount_after_a_hebrew_element_stands_left_of_it(tmp_path):
    pdf = render("<p style=\"font: 12pt 'DejaVu Sans'\">Total <b>סה\"כ</b>: 120 ILS</p>")
    assert visual_characters(pdf, tmp_path) == 'Total120:כ"הסILS'


# (name, paragraph attributes, text with inline markup, its characters from left to right): digits
# after Arabic are an Arabic number, while a sign after them reads with the text beyond, so one
# word takes two levels and its pieces stand apart, on either side of the Arabic word.
WORDS_OF_TWO_LEVELS = [
    ("percent_after_arabic", "", "abc <b>خصم</b> 15% off", "abc15مصخ%off"),
    ("percent_ending_the_line", "", "abc <b>خصم</b> 15%", "abc15مصخ%"),
    ("grouped_amount_and_percent", "", "abc <b>خصم</b> 1,234.50% def", "abc1,234.50مصخ%def"),
    ("percent_after_arabic_in_rtl", 'dir="rtl"', "<b>خصم</b> 15% abc", "abc%15مصخ"),
    ("percent_and_comma_in_rtl", 'dir="rtl"', "<b>خصم</b> 10%, abc", "abc,%10مصخ"),
]


@pytest.mark.parametrize("name,attributes,text,visual", WORDS_OF_TWO_LEVELS,
                         ids=[case[0] for case in WORDS_OF_TWO_LEVELS])
def test_a_word_of_two_levels_is_set_in_pieces(tmp_path, name, attributes, text, visual):
    marked_up, plain = visual_with_and_without_markup(tmp_path, attributes, text)
    assert (marked_up, plain) == (visual, visual)


def test_words_in_pieces_keep_their_place_across_pages_beside_a_float(tmp_path):
    # Beside a float, the lines above a page cut are laid out again from the pieces they hold:
    # a line whose words were cut by level gives its text there once.
    amounts = " ".join(f"خصم {n}%" for n in range(40))
    body = f'<p><span style="float: left; width: 30pt; height: 20pt"></span>abc {amounts} off</p>'
    pdf = render(body, "@page { size: 200pt 120pt; margin: 10pt } p { font: 12pt 'DejaVu Sans' }")
    text = subprocess.run(["pdftotext", str(save(pdf, tmp_path)), "-"], check=True, capture_output=True,
                          text=True).stdout
    assert text.count("\f") > 1
    assert sorted(int(n) for n in re.findall(r"\d+", text)) == list(range(40))


# (name, paragraph body, its words from left to right): an override sets every letter inside it
# in its direction, those of nested elements too, until a nested element sets its own.
NESTED_OVERRIDES = [
    ("bdo_over_a_nested_element", "<bdo dir=rtl>abc <b>def</b></bdo>", ["fed", "cba"]),
    ("left_to_right_bdo_over_hebrew", "<bdo dir=ltr>שלום <b>עולם</b></bdo>", ["שלום", "עולם"]),
    ("bidi_override_span", 'x <span style="direction: rtl; unicode-bidi: bidi-override">abc <b>def</b> ghi</span> y',
     ["x", "ihg", "fed", "cba", "y"]),
    ("isolate_override_span", '<span style="direction: rtl; unicode-bidi: isolate-override">abc <i>def</i></span> 12',
     ["fed", "cba", "12"]),
    ("nested_twice", "<bdo dir=rtl>abc <b>d<i>ef</i></b></bdo>", ["fe", "d", "cba"]),
    ("isolate_inside_ends_it", "<bdo dir=rtl>abc <span dir=ltr>def</span></bdo>", ["def", "cba"]),
]


@pytest.mark.parametrize("name,body,visual", NESTED_OVERRIDES, ids=[case[0] for case in NESTED_OVERRIDES])
def test_an_override_reaches_nested_elements(tmp_path, name, body, visual):
    [line] = lines_of_words(render(f"<p style=\"font: 12pt 'DejaVu Sans'\">{body}</p>"), tmp_path)
    assert [w for w, _, _ in sorted(line, key=lambda w: w[1])] == visual
    assert not overlapping(line)


# dir="auto" resolves before the style: the logical sides, start alignment and list markers of
# the element follow the direction its text gives.
def test_auto_direction_reaches_logical_sides_and_markers(tmp_path):
    body = ('<div dir="auto" style="margin-inline-start: 40pt; font: 12pt \'DejaVu Sans\'">שלום עולם</div>'
            '<div dir="auto" style="padding-inline-end: 50pt; font: 12pt \'DejaVu Sans\'">\n  abc def</div>'
            '<ul dir="auto" style="font: 12pt \'DejaVu Sans\'; margin: 0; padding-inline-start: 30pt; '
            'list-style-type: decimal"><li>שלום</li></ul>')
    hebrew, latin, item = lines_of_words(render(body), tmp_path)
    # Right to left: the margin is on the right, the text starts there.
    assert abs(max(x1 for _, _, x1 in hebrew) - (RIGHT - 40)) < 1.0, hebrew
    # Left to right after a line feed: the padding on the right, the text from the left.
    assert abs(min(x0 for _, x0, _ in latin) - LEFT) < 1.0, latin
    # The marker stands right of the item's text, which starts 30 pt in from the right.
    marker, word = sorted(item, key=lambda w: -w[2])
    assert letters(marker[0]) == letters("1.") and letters(word[0]) == letters("שלום")
    assert word[2] == pytest.approx(RIGHT - 30, abs=1.0)
    assert marker[1] > word[2], item


@pytest.mark.parametrize("body,right_to_left", [
    ("<bdi>abc</bdi> שלום", True),
    ("<span dir=ltr>abc</span> שלום", True),
    ("<script>var abc</script>שלום", True),
    ("123 <b>abc</b> שלום", False),
], ids=["bdi", "dir", "script", "nested"])
def test_auto_direction_passes_over_text_with_its_own_direction(tmp_path, body, right_to_left):
    lines = lines_of_words(render(f"<p dir=auto style=\"font: 12pt 'DejaVu Sans'\">{body}</p>"), tmp_path)
    right_edge = max(x1 for _, _, x1 in lines[0])
    assert (abs(right_edge - RIGHT) < 1.0) == right_to_left, lines


# (name, markup, words read back): upper- and lower-casing follow the language the element has or
# inherits.
CASED_TEXTS = [
    ("turkish_upper", '<p lang=tr style="text-transform: uppercase">istanbul ılık</p>', ["İSTANBUL", "ILIK"]),
    ("turkish_inherited", '<div lang=tr-TR><h2 style="text-transform: uppercase">Şirin köy</h2></div>',
     ["ŞİRİN", "KÖY"]),
    ("azeri_lower", '<p lang=az style="text-transform: lowercase">İLKİN IŞIQ</p>', ["ilkin", "ışıq"]),
    ("english_upper", '<p lang=en style="text-transform: uppercase">istanbul</p>', ["ISTANBUL"]),
    ("greek_upper", '<p lang=el style="text-transform: uppercase">Μάιος άλφα</p>', ["ΜΑΪΟΣ", "ΑΛΦΑ"]),
    ("greek_in_a_span", '<p lang=el>Η <span style="text-transform: uppercase">Αθήνα</span></p>', ["Η", "ΑΘΗΝΑ"]),
    ("turkish_table_cell", '<table lang=tr><tr><td style="text-transform: uppercase">fiyat</td></tr></table>',
     ["FİYAT"]),
]


@pytest.mark.parametrize("name,body,words", CASED_TEXTS, ids=[case[0] for case in CASED_TEXTS])
def test_text_transform_follows_the_language(tmp_path, name, body, words):
    pdf = render(body, "body { font: 12pt 'DejaVu Sans' }")
    assert [word for line in lines_of_words(pdf, tmp_path) for word, _, _ in line] == words


# (name, Arabic word with inline markup): the letters on both sides of an element's edge keep the
# forms they take in the word without it.
WORDS_ACROSS_ELEMENTS = [
    ("bold_letter_inside", "كت<b>ا</b>ب"),
    ("coloured_letter_between_joining_ones", 'ك<span style="color: #c00">ت</span>ب'),
    ("element_around_the_start", "<u>مك</u>تب"),
    ("mark_before_the_edge", "بَ<b>ي</b>ت"),
    ("nested_elements", "م<span><b>ك</b></span>تب"),
    # Dal and alef join nothing after them: no form changes at the edge.
    ("right_joining_letters", "دا<b>ر</b>"),
]


@pytest.mark.parametrize("name,word", WORDS_ACROSS_ELEMENTS, ids=[case[0] for case in WORDS_ACROSS_ELEMENTS])
@pytest.mark.parametrize("family", ["Noto Naskh Arabic", "DejaVu Sans"])
def test_arabic_letters_join_across_inline_elements(name, word, family):
    def forms(body: str) -> list[str]:
        pdf = render(f"<p dir=rtl style=\"font: 16pt '{family}'\">{body}</p>")
        return sorted(glyph for _, glyph in drawn_glyphs(pdf))

    assert forms(word) == forms(re.sub(r"<[^>]+>", "", word))


def test_justified_arabic_fills_its_lines_inside_the_box(tmp_path):
    body = ('<p dir="rtl" style="font: 12pt \'Noto Naskh Arabic\'; text-align: justify">'
            "تعد الطباعة الرقمية من أهم التقنيات الحديثة في مجال النشر، إذ تتيح إنتاج الكتب والتقارير بسرعة "
            "وبتكلفة أقل من الطرق التقليدية التي كانت سائدة في الماضي.</p>")
    lines = lines_of_words(render(body), tmp_path)
    assert len(lines) >= 2
    for line in lines:
        assert min(x0 for _, x0, _ in line) >= LEFT - 0.5 and max(x1 for _, _, x1 in line) <= RIGHT + 0.5, line
        assert not overlapping(line)
    for line in lines[:-1]:
        assert min(x0 for _, x0, _ in line) < LEFT + 1.0 and max(x1 for _, _, x1 in line) > RIGHT - 1.0, line


@pytest.mark.parametrize("css,text", [
    ("font: 12pt 'WenQuanYi Micro Hei'",
     "数字印刷是现代出版领域最重要的技术之一，它能够以更快的速度和更低的成本制作书籍与报告，并且适合小批量生产。"),
    ("font: 12pt 'WenQuanYi Micro Hei'", "日本語の文章は単語の間に空白を置かないので、行の両端を揃えるには文字の間を広げます。"),
], ids=["chinese", "japanese"])
def test_justified_lines_without_spaces_fill_the_box(tmp_path, css, text):
    # Lines of CJK text, which have no spaces to widen, are justified between their characters.
    lines = lines_of_words(render(f'<p style="width: 200pt; text-align: justify; {css}">{text}</p>'), tmp_path)
    assert len(lines) >= 3
    for line in lines[:-1]:
        assert max(x1 for _, _, x1 in line) == pytest.approx(LEFT + 200, abs=0.6), line
        assert min(x0 for _, x0, _ in line) == pytest.approx(LEFT, abs=0.6), line
    assert max(x1 for _, _, x1 in lines[-1]) < LEFT + 190
    assert "".join(w for line in lines for w, _, _ in line) == text.replace(" ", "")


def test_inter_character_justification_widens_the_words_too(tmp_path):
    text = "Justified between the letters of each word as well as at the spaces between words."

    def first_line(justify: str) -> list[tuple[str, float, float]]:
        body = (f'<p style="width: 200pt; text-align: justify; text-justify: {justify}; '
                f'font: 12pt \'DejaVu Sans\'">{text}</p>')
        return lines_of_words(render(body), tmp_path)[0]

    by_words, by_characters = first_line("inter-word"), first_line("inter-character")
    assert [w for w, _, _ in by_words] == [w for w, _, _ in by_characters]
    assert by_characters[-1][2] == pytest.approx(LEFT + 200, abs=0.6)
    # The same first word, wider by the room its eight letter gaps took.
    assert by_characters[0][2] - by_characters[0][1] > by_words[0][2] - by_words[0][1] + 1.0


def test_pointed_hebrew_is_as_wide_as_its_letters(tmp_path):
    # Points sit on their letters and add no width of their own (a point given the width of a
    # space would add 3 pt).
    def extent(body: str) -> float:
        chars = stext_chars(render(f'<p style="font: 12pt \'Noto Sans Hebrew\'">{body}</p>'), tmp_path)
        return max(right for *_, right, _ in chars) - min(x for _, _, _, x, _, _ in chars)

    assert abs(extent("רֵאשִׁית") - extent("ראשית")) < 1.0


FALLBACK_FACES = [
    # Characters the family lacks come from a face of the weight and slant asked for.
    ("regular", '<p style="font-family: \'DejaVu Serif\'">واحد</p>', "DejaVuSans"),
    ("bold", '<p style="font-family: \'DejaVu Serif\'"><b>واحد</b></p>', "DejaVuSans-Bold"),
]


@pytest.mark.parametrize("name,body,face", FALLBACK_FACES, ids=[case[0] for case in FALLBACK_FACES])
def test_fallback_face_fits_the_requested_weight(tmp_path, name, body, face):
    fonts = {font for font, _, c, *_ in stext_chars(render(body), tmp_path) if "\u0600" <= c <= "\u06ff"}
    assert fonts == {face}


def test_latin_in_a_cjk_face_stays_in_that_face(tmp_path):
    pdf = render('<p style="font-family: \'WenQuanYi Micro Hei\'">中文“PDF 文档”</p>')
    fonts = {font for font, _, c, *_ in stext_chars(pdf, tmp_path) if c.strip()}
    assert fonts == {"WenQuanYiMicroHei"}


@pytest.mark.parametrize("text, latin", [
    ("中文使用Python编程的文档", "Python"),
    ("日本語のhttps://example.com/pathを見る", "https://example.com/path"),
    ("한국어Unicode텍스트입니다", "Unicode"),
])
def test_latin_runs_in_cjk_text_break_only_beside_cjk(tmp_path, text, latin):
    # Ideographs, kana and Hangul break before and after them; a Latin run between them holds
    # together, overflowing a narrow line rather than being cut between its letters.
    pdf = render(f'<p style="width: 40pt; font-family: \'WenQuanYi Micro Hei\'">{text}</p>')
    lines = ["".join(word for word, *_ in line) for line in lines_of_words(pdf, tmp_path)]
    assert latin in lines
    assert len(lines) >= 4


def test_hangul_words_fill_each_line_before_breaking(tmp_path):
    # Hangul breaks between its syllables: a word longer than the rest of a line starts on it and
    # goes on in the next, instead of leaving the line a long word short.
    text = "한국어는 대한민국과 조선민주주의인민공화국의 공용어이다. 한글은 세종대왕이 창제하였다."
    pdf = render(f'<p style="width: 150pt; font: 12pt \'WenQuanYi Micro Hei\'">{text}</p>')
    lines = lines_of_words(pdf, tmp_path)
    assert "".join(word for line in lines for word, *_ in line) == text.replace(" ", "")
    assert len(lines) > 2
    for line in lines[:-1]:
        assert max(x1 for *_, x1 in line) > LEFT + 150 - 12.5, line


def text_lines(pdf: bytes, tmp_path: pathlib.Path) -> list[str]:
    out = subprocess.run(["pdftotext", "-layout", str(save(pdf, tmp_path)), "-"], check=True, capture_output=True,
                         text=True).stdout
    return [line.replace(" ", "") for line in out.splitlines() if line.strip()]


# Eleven ideographs and ABCD fill most of a 150 pt line, so the element wraps before EFGH.
WRAPPING_LINE = "<p style=\"width: 150pt; font: 10pt 'WenQuanYi Micro Hei'{style}\">中文使用编程的文档中文{element}{after}</p>"


@pytest.mark.parametrize("element", ["<i>ABCD EFGH</i>", "<u>ABCD EFGH</u>", "<span style='color: #a00'>ABCD EFGH</span>"])
@pytest.mark.parametrize("after", ["までお電話いただくか受付でお尋ねください", "或咨询前台请携带您的登记卡", "한국어텍스트입니다한글은세종대왕이"])
def test_cjk_text_goes_on_in_the_line_where_a_wrapped_inline_element_ends(tmp_path, element, after):
    # Ideographs, kana and Hangul break between their characters, so those after the element fill
    # the rest of the line that EFGH starts instead of leaving it for the next.
    lines = text_lines(render(WRAPPING_LINE.format(style="", element=element, after=after)), tmp_path)
    assert "".join(lines) == f"中文使用编程的文档中文ABCDEFGH{after}"
    assert lines[0].endswith("ABCD")
    assert lines[1].startswith("EFGH") and len(lines[1]) > len("EFGH") + 4, lines


def test_cjk_text_that_keep_all_holds_together_starts_the_next_line_after_a_wrapped_element(tmp_path):
    after = "までお電話いただくか受付でお尋ねください"
    html = WRAPPING_LINE.format(style="; word-break: keep-all", element="<i>ABCD EFGH</i>", after=after)
    assert text_lines(render(html), tmp_path)[1:] == ["EFGH", after]


@pytest.mark.parametrize("body", [
    "<p>\ufeffLeft to right</p>",
    "<p>Left\ufeff to right</p>",
    "<p>Left to <b>\ufeffright</b></p>",
])
def test_a_byte_order_mark_leaves_the_text_left_to_right(tmp_path, body):
    # U+FEFF shares a Unicode block with Arabic forms but is none: text around it stays as written.
    [line] = lines_of_words(render(body), tmp_path)
    assert [word.replace("\ufeff", "") for word, *_ in line] == ["Left", "to", "right"]
    assert [x0 for _, x0, _ in line] == sorted(x0 for _, x0, _ in line)


@pytest.mark.parametrize("body, words", [
    ("<p>abc \u0661\u0662\u0660 def</p>", ["abc", "\u0661\u0662\u0660", "def"]),
    ("<p>abc \u06f1\u06f2\u06f0 def</p>", ["abc", "\u06f1\u06f2\u06f0", "def"]),
    ("<p>total \u0663\u066b\u0665 units</p>", ["total", "\u0663\u066b\u0665", "units"]),
    ("<p>\u0661\u0662\u0660</p>", ["\u0661\u0662\u0660"]),
])
def test_arabic_indic_digits_leave_the_text_left_to_right(tmp_path, body, words):
    # The digits share the Arabic block but are numbers: a line of them and Latin words reads as
    # written, each number's digits from the left.
    [line] = lines_of_words(render(body), tmp_path)
    assert [word for word, *_ in line] == words
    assert [x0 for _, x0, _ in line] == sorted(x0 for _, x0, _ in line)
    assert abs(line[0][1] - LEFT) < 1.0, line


@pytest.mark.parametrize("body", [
    "aaaaaaa\u2014bbbbbbbb",
    "aaaaaaa\u2013bbbbbbbb",
    "aaaaaaa\u200bbbbbbbbb",
    "aaaaaaa<wbr>bbbbbbbb",
    "x <b>y</b> aaaaaaa\u200bbbbbbbbb",
])
@pytest.mark.parametrize("font_dirs", [[], FONT_DIRS], ids=["standard", "embedded"])
def test_lines_break_after_dashes_zero_width_spaces_and_wbr(tmp_path, body, font_dirs):
    pdf = PdfEngine(font_dirs=font_dirs).render_pdf(f"<p style='width: 60pt'>{body}</p>", PAGE_CSS)
    last_two = [[word.replace("\u200b", "") for word, *_ in line] for line in lines_of_words(pdf, tmp_path)][-2:]
    assert last_two[0][-1].startswith("aaaaaaa") and last_two[1] == ["bbbbbbbb"]


@pytest.mark.parametrize("mark", ["\u200b", "\u200c", "\u200d", "\u2060", "\ufeff"],
                         ids=["zero width space", "non-joiner", "joiner", "word joiner", "byte order mark"])
@pytest.mark.parametrize("font_dirs", [[], FONT_DIRS], ids=["standard", "embedded"])
def test_invisible_format_characters_show_nothing_and_take_no_room(tmp_path, mark, font_dirs):
    engine = PdfEngine(font_dirs=font_dirs)
    widths = []
    for text in ("ab", f"a{mark}b"):
        [[(word, x0, x1)]] = lines_of_words(engine.render_pdf(f"<p>{text}</p>", PAGE_CSS), tmp_path)
        assert "?" not in word
        widths.append(x1 - x0)
    assert widths[1] == pytest.approx(widths[0], abs=0.05)


def drawn_outlines(pdf: bytes) -> list[tuple[str, int, int]]:
    """(glyph name, contours in the embedded subset, contours in the installed face) of every glyph
    the first page shows: a glyph left out of the subset has no contours there."""
    doc = pikepdf.open(io.BytesIO(pdf))
    faces, outlines = {}, []
    for font in doc.pages[0].Resources.Font.values():
        if "/DescendantFonts" not in font:
            continue
        name = str(font.BaseFont).split("+")[-1]
        program = TTFont(io.BytesIO(font.DescendantFonts[0].FontDescriptor.FontFile2.read_bytes()))
        faces[name] = (program, TTFont(str(NOTO / f"{name}.ttf")) if (NOTO / f"{name}.ttf").exists() else None)
    for face, glyph in drawn_glyphs(pdf):
        subset, installed = faces[face]
        if installed is not None:
            outlines.append((glyph, subset["glyf"][glyph].numberOfContours,
                             installed["glyf"][glyph].numberOfContours))
    return outlines


def page_text(pdf: bytes, tmp_path: pathlib.Path) -> str:
    """The first page's text as pdftotext reads it (replacement texts honoured), lines joined."""
    out = subprocess.run(["pdftotext", str(save(pdf, tmp_path)), "-"], check=True, capture_output=True,
                         text=True).stdout
    return " ".join(out.split())


def our_page_text(pdf: bytes, tmp_path: pathlib.Path) -> str:
    """The first page's text as QuillMark's own reader of existing PDFs reads it, lines joined."""
    report = quillmark.extract_pdf_page_texts(str(save(pdf, tmp_path)))
    assert report["ok"], report
    return " ".join(report["pages"][0]["text"].split())


# Glyph names of Noto Sans Devanagari; each sequence is what the face's own GSUB gives for the
# syllables reordered as the OpenType Devanagari model says (a pre-base matra in front of its
# syllable's consonants, half forms included; a reph after its base and matras).
DEVANAGARI = [
    # The i-matra goes before the consonant of its own syllable, not before the word.
    ("दुनिया", ["daudeva", "ivowelsign03deva", "nadeva", "yadeva", "aavowelsigndeva"]),
    ("हिन्दी", ["ivowelsign03deva", "hadeva", "naprehalfdeva", "dadeva", "iivowelsign1deva"]),
    # Conjuncts become one glyph, with no virama left between their consonants.
    ("अनुच्छेद", ["adeva", "nadeva", "uvowelsigndeva", "cachadeva", "evowelsigndeva", "dadeva"]),
    ("श्रृंखला", ["sharadeva", "rvocalicvowelsigndeva", "anusvaradeva", "khadeva", "ladeva", "aavowelsigndeva"]),
    # A RA after a virama joins the consonant before it; an i-matra goes before the conjunct.
    ("क्षत्रिय", ["kassadeva", "ivowelsign03deva", "taradeva", "yadeva"]),
    ("त्रि", ["ivowelsign03deva", "taradeva"]),
    ("प्रिय", ["ivowelsign03deva", "paradeva", "yadeva"]),
    ("श्रीमान", ["sharadeva", "iivowelsigndeva", "madeva", "aavowelsigndeva", "nadeva"]),
    # Half forms: the matra goes before them too, in the variant that spans the cluster.
    ("स्थिति", ["ivowelsign00deva", "sathadeva", "ivowelsign03deva", "tadeva"]),
    ("स्त्रि", ["ivowelsign10deva", "saprehalfdeva", "taradeva"]),
    ("शक्ति", ["shadeva", "ivowelsign00deva", "kaprehalfdeva", "tadeva"]),
    ("प्यार", ["paprehalfdeva", "yadeva", "aavowelsigndeva", "radeva"]),
    # Reph: after the base, and joined with a matra that has a reph form.
    ("वर्ष", ["vadeva", "ssadeva", "rephdeva"]),
    ("र्कि", ["ivowelsignreph03deva", "kadeva", "dummymarkdeva"]),
    ("धर्मों", ["dhadeva", "madeva", "ovowelsignrephanusvaradeva"]),
    # Nukta forms.
    ("फ़िल्म", ["ivowelsign03deva", "fadeva", "laprehalfdeva", "madeva"]),
    ("ड़", ["dddhadeva"]),
]


@pytest.mark.parametrize("word,glyphs", DEVANAGARI, ids=[case[0] for case in DEVANAGARI])
def test_devanagari_syllables_are_shaped_in_order(tmp_path, word, glyphs):
    pdf = render(f'<p style="font: 16pt \'Noto Sans Devanagari\'">{word}</p>')
    assert [glyph for _, glyph in drawn_glyphs(pdf)] == glyphs
    # Every glyph shown is embedded with its outline.
    assert all(subset == installed for _, subset, installed in drawn_outlines(pdf)), drawn_outlines(pdf)
    # One word, read back as written.
    lines = lines_of_words(pdf, tmp_path)
    assert len(lines) == 1 and len(lines[0]) == 1
    assert page_text(pdf, tmp_path) == word


def test_devanagari_words_of_one_line_read_back_as_written(tmp_path):
    line = "क्षत्रिय त्रि प्रिय श्रीमान हिन्दी स्थिति र्कि"
    pdf = render(f'<p style="font: 16pt \'Noto Sans Devanagari\'">{line}</p>')
    assert page_text(pdf, tmp_path) == line
    assert our_page_text(pdf, tmp_path) == line
    assert [len(words) for words in lines_of_words(pdf, tmp_path)] == [7]
    assert all(subset == installed for _, subset, installed in drawn_outlines(pdf))
    # A reader that takes each glyph's own text (mutool reads no replacement text) finds every
    # character once, in the order the glyphs are drawn: one matra glyph serves many syllables.
    glyph_text = subprocess.run(["mutool", "draw", "-F", "text", "-o", "-", str(save(pdf, tmp_path))], check=True,
                                capture_output=True, text=True).stdout.split()
    assert [letters(word) for word in glyph_text] == [letters(word) for word in line.split()]


# Scripts the shaper sets without a syllable model of their own (only Devanagari has one): their
# conjunct, reph and matra sequences still keep every glyph and read back as written.
OTHER_INDIC = [
    ("bengali", "Noto Sans Bengali", "কর্ম ক্ষমা কি"),
    ("gurmukhi", "Noto Sans Gurmukhi", "ਪ੍ਰਿਯ ਕਿਤਾਬ"),
    ("gujarati", "Noto Sans Gujarati", "ક્ષત્રિય પ્રિય"),
]


@pytest.mark.parametrize("name,family,text", OTHER_INDIC, ids=[case[0] for case in OTHER_INDIC])
def test_other_indic_scripts_keep_every_glyph(tmp_path, name, family, text):
    pdf = render(f"<p style=\"font: 16pt '{family}'\">{text}</p>")
    assert page_text(pdf, tmp_path) == text
    assert our_page_text(pdf, tmp_path) == text
    outlines = drawn_outlines(pdf)
    assert outlines and all(subset == installed for _, subset, installed in outlines), outlines


def ink_width(pdf: bytes, tmp_path: pathlib.Path) -> float:
    """The width in points of everything drawn on the first page, from its pixels at 288 dpi."""
    subprocess.run(["pdftoppm", "-r", "288", "-png", "-f", "1", "-l", "1", str(save(pdf, tmp_path)),
                    str(tmp_path / "page")], check=True)
    image = Image.open(next(tmp_path.glob("page*.png"))).convert("L")
    box = ImageOps.invert(image).point(lambda v: 255 if v > 64 else 0).getbbox()
    return (box[2] - box[0]) / 4


STACKED_MARKS = [("q&#x323;&#x307;", "q"), ("x&#x304;&#x301;", "x"), ("n&#x303;&#x330;", "n")]


@pytest.mark.parametrize("marked,base", STACKED_MARKS, ids=[case[1] for case in STACKED_MARKS])
def test_stacked_marks_stay_over_their_base(tmp_path, marked, base):
    def width(text: str) -> float:
        return ink_width(render(f'<p style="font: 36pt \'Noto Serif\'">{text}</p>'), tmp_path / text[:1])

    (tmp_path / marked[:1]).mkdir(exist_ok=True)
    # The marks fit over and under the letter: the cluster is hardly wider than the letter.
    assert width(marked) < width(base) + 3.0


def test_marks_below_are_lowered_from_the_baseline(tmp_path):
    chars = stext_chars(render('<p style="font: 18pt \'Noto Serif\'">q&#x323;&#x307;</p>'), tmp_path)
    y = {c: y for _, _, c, _, _, y in chars}
    # mutool's y grows downwards: the dot below is drawn lowered, the dot above on the baseline
    # (its outline lies above).
    assert y["\u0323"] > y["q"] + 2.0
    assert abs(y["\u0307"] - y["q"]) < 0.01


def test_letter_spacing_leaves_cursive_words_joined(tmp_path):
    def heading(spacing: str) -> bytes:
        return render(f'<h2 style="font: bold 13pt \'Noto Serif\'; letter-spacing: {spacing}; margin: 0">'
                      "العربية (Arabic)</h2>")

    def arabic_glyphs(pdf: bytes) -> list[tuple[str, str]]:
        return [g for g in drawn_glyphs(pdf) if "Latin" not in g[0] and "NotoSerif" not in g[0]]

    spaced, plain = heading("1.5pt"), heading("0")
    # The Arabic word keeps its joining forms (the same glyphs as without spacing).
    assert arabic_glyphs(spaced) and arabic_glyphs(spaced) == arabic_glyphs(plain)
    chars = stext_chars(spaced, tmp_path)
    arabic_right = max(right for _, _, c, _, right, _ in chars if "\u0600" <= c <= "\u06ff")
    latin = [(c, x) for _, _, c, x, _, _ in chars if c in "(Arabic)"]
    plain_latin = [(c, x) for _, _, c, x, _, _ in stext_chars(plain, tmp_path) if c in "(Arabic)"]
    # The Latin word follows the Arabic one without overlapping it, each of its letters 1.5 pt
    # further from the previous one.
    assert latin[0][1] > arabic_right
    gaps = [b[1] - a[1] - (pb[1] - pa[1]) for a, b, pa, pb in zip(latin, latin[1:], plain_latin, plain_latin[1:])]
    assert len(gaps) == 7 and all(gap > 1.2 for gap in gaps), gaps
    assert abs(sum(gaps) - 7 * 1.5) < 0.5


def test_small_caps_apply_in_table_cells(tmp_path):
    pdf = render("<table><tr><td>Small Caps</td></tr></table>",
                 "td { font: 12pt 'Noto Serif'; font-variant: small-caps }")
    sizes = [(c, round(size, 2)) for _, size, c, *_ in stext_chars(pdf, tmp_path) if c.strip()]
    assert sizes == [("S", 12.0), ("M", 8.25), ("A", 8.25), ("L", 8.25), ("L", 8.25),
                     ("C", 12.0), ("A", 8.25), ("P", 8.25), ("S", 8.25)]


# Small capitals are capitals drawn smaller; the text still reads back as written, one word per
# word, untagged and tagged alike.
SMALL_CAPS_TEXTS = [
    ("words", "<p>Small Caps</p>", ["Small", "Caps"]),
    ("accented", "<p>\u00c9l\u00e9phant d\u00e9j\u00e0 vu</p>", ["\u00c9l\u00e9phant", "d\u00e9j\u00e0", "vu"]),
    ("capitals and digits", "<p>NASA and 2026 crews</p>", ["NASA", "and", "2026", "crews"]),
    ("styled part of a word", "<p>Sm<b>all</b> caps</p>", ["Small", "caps"]),
    ("table cell", "<table><tr><td>Small Caps</td></tr></table>", ["Small", "Caps"]),
]
SMALL_CAPS_CSS = "p, td { font: 12pt 'Noto Serif'; font-variant: small-caps }"


@pytest.mark.parametrize("tagged", [False, True], ids=["untagged", "tagged"])
@pytest.mark.parametrize("name,body,words", SMALL_CAPS_TEXTS, ids=[case[0] for case in SMALL_CAPS_TEXTS])
def test_small_caps_read_back_as_written(tmp_path, tagged, name, body, words):
    options = {"pdf_profile": "pdfua1", "document_lang": "en", "document_title": "T"} if tagged else {}
    pdf = PdfEngine(font_dirs=FONT_DIRS, **options).render_pdf(f"<html><body>{body}</body></html>",
                                                               PAGE_CSS + SMALL_CAPS_CSS)
    assert [word for line in lines_of_words(pdf, tmp_path) for word, _, _ in line] == words
    # mutool reads the glyphs drawn, capitals, but keeps the words whole too.
    out = subprocess.run(["mutool", "draw", "-F", "text", "-o", "-", str(save(pdf, tmp_path))], check=True,
                         capture_output=True, text=True).stdout
    assert out.split() == [word.upper() for word in words]
    # The engine's own reader follows the marked content as well.
    report = quillmark.extract_pdf_page_texts(str(save(pdf, tmp_path)))
    assert report["ok"] and report["pages"][0]["text"].split() == words


NO_BREAK_SPACES = [
    ("paragraph", "<p>A&nbsp;&nbsp;&nbsp;&nbsp;B</p>"),
    ("table_cell", "<table><tr><td>A&nbsp;&nbsp;&nbsp;&nbsp;B</td></tr></table>"),
]


@pytest.mark.parametrize("name,body", NO_BREAK_SPACES, ids=[case[0] for case in NO_BREAK_SPACES])
def test_no_break_spaces_keep_their_width(tmp_path, name, body):
    pdf = render(body, "body, td { font: 12pt 'DejaVu Sans Mono' }")
    position = {c: x for _, _, c, x, *_ in stext_chars(pdf, tmp_path) if c in "AB"}
    cell = 12 * 0.602  # the face's advance, in points at 12 pt
    assert abs(position["B"] - position["A"] - 5 * cell) < 0.1


def test_subset_of_only_empty_glyphs_passes_the_sanitizer(tmp_path):
    if shutil.which("ots-sanitize") is None or not (NOTO / "NotoSansYi-Regular.ttf").exists():
        pytest.skip("needs ots-sanitize and Noto Sans Yi")
    # The Yi face draws only the space here: every glyph kept in its subset is empty.
    pdf = render("<p style=\"font-family: 'Noto Sans Yi'\">ab cd</p>")
    doc = pikepdf.open(io.BytesIO(pdf))
    checked = 0
    for font in doc.pages[0].Resources.Font.values():
        if "/DescendantFonts" not in font or "NotoSansYi" not in str(font.BaseFont):
            continue
        program = tmp_path / "subset.ttf"
        program.write_bytes(font.DescendantFonts[0].FontDescriptor.FontFile2.read_bytes())
        result = subprocess.run(["ots-sanitize", str(program)], capture_output=True, text=True)
        assert result.returncode == 0, result.stdout + result.stderr
        assert "glyf" in TTFont(str(program))
        checked += 1
    assert checked == 1
