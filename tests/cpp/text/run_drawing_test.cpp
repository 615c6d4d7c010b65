#include "text/run_drawing.h"

#include "text/bidi_reorder.h"
#include "text/text_constraint.h"
#include "text/text_measure.h"
#include "css/value_length.h"
#include "text/text_shadows.h"
#include "text_fixtures.h"

namespace qm::text {
namespace {

using namespace test;
using canvas::Pt;

canvas::Canvas page() { return canvas::canvas_new(pt(595000), pt(842000)); }

TEST(DrawRuns, WithoutRegistryOneStringInTheStandardVariant) {
    struct Case {
        const char* family;
        std::uint16_t weight;
        const char* font;
    };
    for (const Case& c : {Case{"Helvetica", 400, nullptr}, Case{"Helvetica", 700, "Helvetica-Bold"},
                          Case{"Times", 700, "Times-Bold"}}) {
        canvas::Canvas canvas = page();
        Paragraph p = paragraph_at("");
        p.style.mut().font_name = SharedString(std::string(c.family));
        p.style.mut().font_weight = c.weight;
        draw_runs_with_font_fallback(canvas, p, pt(10000), pt(20000), "a\xC2\xAD" "b", DrawDirection::None);
        const auto names = commands_of<canvas::SetFontName>(canvas);
        if (c.font == nullptr) EXPECT_TRUE(names.empty());  // the canvas already has Helvetica
        else EXPECT_EQ(names, (std::vector<canvas::SetFontName>{{c.font}}));
        EXPECT_EQ(commands_of<canvas::DrawString>(canvas), (std::vector<canvas::DrawString>{{pt(10000), pt(20000), "ab"}}));
    }
}

TEST(DrawRuns, DirectionMarksTabsAndSmallCaps) {
    EXPECT_EQ(mark_run_direction("ab", DrawDirection::RightToLeft), "\xE2\x80\xAE" "ab\xE2\x80\xAC");
    EXPECT_EQ(mark_run_direction("", DrawDirection::LeftToRight), "\xE2\x80\xAD\xE2\x80\xAC");

    canvas::Canvas tabs = page();
    Paragraph tabbed = paragraph_at("");
    tabbed.style.mut().tab_size = CssLength::absolute(pt(48000));
    draw_runs_with_font_fallback(tabs, tabbed, pt(0), pt(0), "a\tb\t\tc", DrawDirection::None);
    EXPECT_EQ(commands_of<canvas::DrawString>(tabs),
              (std::vector<canvas::DrawString>{{pt(0), pt(0), "a"}, {pt(48000), pt(0), "b"}, {pt(144000), pt(0), "c"}}));

    canvas::Canvas caps = page();
    canvas::canvas_set_font_size(caps, pt(20000));
    Paragraph small = paragraph_at("", 12000);
    small.style.mut().small_caps = 1;
    draw_runs_with_font_fallback(caps, small, pt(0), pt(100000), "Hello", DrawDirection::None);
    EXPECT_EQ(commands_of<canvas::SetFontSize>(caps),
              (std::vector<canvas::SetFontSize>{{pt(20000)}, {pt(12000)}, {pt(8250)}}));
    EXPECT_EQ(commands_of<canvas::DrawString>(caps),
              (std::vector<canvas::DrawString>{{pt(0), pt(100000), "H"}, {pt(7200), pt(103750), "ELLO"}}));
    EXPECT_EQ(caps.font_size(), pt(8250));  // the reduced size stays behind
}

canvas::Canvas drawn_in_small_caps(std::string_view text, Pt letter_spacing = Pt{}) {
    canvas::Canvas canvas = page();
    Paragraph small = paragraph_at("", 12000);
    small.style.mut().small_caps = 1;
    small.style.mut().letter_spacing = letter_spacing;
    draw_runs_with_font_fallback(canvas, small, pt(0), pt(0), text, DrawDirection::None);
    return canvas;
}

// "[word" where marked content reading as the word opens, "]" where it closes, and the strings.
std::vector<std::string> small_caps_drawing(std::string_view text) {
    const canvas::Canvas canvas = drawn_in_small_caps(text);
    std::vector<std::string> out;
    for (const canvas::CanvasCommand& command : canvas.commands()) {
        if (const auto* actual = command.get_if<canvas::BeginActualText>()) out.push_back("[" + actual->text);
        if (const auto* string = command.get_if<canvas::DrawString>()) out.push_back(string->text);
        if (command.is<canvas::EndMarkedContent>()) out.push_back("]");
    }
    return out;
}

TEST(DrawRuns, SmallCapsWordsReadBackAsWritten) {
    const struct {
        const char* text;
        std::vector<std::string> drawn;
    } cases[] = {
        {"Small Caps", {"[Small", "S", "MALL", "]", " ", "[Caps", "C", "APS", "]"}},
        {" ab  CD e", {" ", "[ab", "AB", "]", "  ", "CD", " ", "[e", "E", "]"}},
        {"caf\xC3\xA9!", {"[caf\xC3\xA9!", "CAF\xC3\x89", "!", "]"}},
        {"stra\xC3\x9F" "e", {"[stra\xC3\x9F" "e", "STRASSE", "]"}},
    };
    for (const auto& c : cases) EXPECT_EQ(small_caps_drawing(c.text), c.drawn) << c.text;
}

TEST(DrawRuns, SmallCapsPartsAfterASpaceKeepTheirRunsPlace) {
    const auto strings = commands_of<canvas::DrawString>(drawn_in_small_caps("aB Cd", pt(1000)));
    ASSERT_EQ(strings.size(), 5u);
    // "B C" at full size is one run: "C" stands where the run's width less its own puts it, the
    // letter spacing before it included.
    Paragraph full = paragraph_at("", 12000);
    full.style.mut().letter_spacing = pt(1000);
    EXPECT_EQ(strings[3].text, "C");
    EXPECT_EQ(strings[3].x, canvas::pt_sub(canvas::pt_add(strings[1].x, measure_text_segment(full, "B C")),
                                           measure_text_segment(full, "C")));
    EXPECT_EQ(strings[4].x, canvas::pt_add(strings[1].x, measure_text_segment(full, "B C")));
}

TEST(DrawRuns, RegistryRunsCarryFallbackTraceAndPerCharacterSpacing) {
    QM_REQUIRE_FONT(kDejaVuSans);
    canvas::Canvas canvas = page();
    ParagraphStyle s = style_at(12000);
    s.font_name = SharedString(std::string("Foo"));
    const Paragraph unregistered = Paragraph::from_text("", s).with_font_registry(real_fonts());
    draw_runs_with_font_fallback(canvas, unregistered, pt(0), pt(0), "Hi", DrawDirection::None);
    const auto metas = commands_of<canvas::Meta>(canvas);
    ASSERT_GE(metas.size(), 2u);
    EXPECT_EQ(metas[0], (canvas::Meta{"font.requested_name", "Foo"}));
    EXPECT_EQ(metas[1], (canvas::Meta{"font.fallback_reason", "unregistered_primary_fallback"}));

    canvas::Canvas spaced = page();
    ParagraphStyle d = style_at(12000);
    d.font_name = SharedString(std::string("DejaVu Sans"));
    d.letter_spacing = pt(1000);
    const Paragraph p = Paragraph::from_text("", d).with_font_registry(real_fonts());
    draw_runs_with_font_fallback(spaced, p, pt(0), pt(0), "abc", DrawDirection::RightToLeft);
    const auto strings = commands_of<canvas::DrawString>(spaced);
    ASSERT_EQ(strings.size(), 3u);
    EXPECT_EQ(strings[0].text, "\xE2\x80\xAE" "c\xE2\x80\xAC");
    EXPECT_EQ(strings[2].text, "\xE2\x80\xAE" "a\xE2\x80\xAC");
    EXPECT_EQ(strings[0].x, pt(0));
    EXPECT_LT(strings[0].x, strings[1].x);
    EXPECT_LT(strings[1].x, strings[2].x);
    EXPECT_TRUE(commands_of<canvas::Meta>(spaced).empty());  // the registered primary records nothing
}

// A right-to-left run whose letters come from another face than its spaces is still drawn from
// the right: its font runs go down in reverse order, each shaped right to left.
TEST(DrawRuns, RightToLeftFontRunsGoDownInVisualOrder) {
    QM_REQUIRE_FONT(kDejaVuSans);
    const auto faces = dejavu_faces({"DejaVuSans-Bold.ttf", "DejaVuSans.ttf", "DejaVuSerif.ttf"});
    ParagraphStyle s = style_at(12000);
    s.font_name = SharedString(std::string("DejaVu Serif"));
    const Paragraph p = Paragraph::from_text("", s).with_font_registry(faces);
    const std::string beh = "\xD8\xA8", teh = "\xD8\xAA", rlo = "\xE2\x80\xAE", pop = "\xE2\x80\xAC";
    canvas::Canvas canvas = page();
    draw_runs_with_font_fallback(canvas, p, pt(0), pt(0), beh + " " + teh, DrawDirection::RightToLeft);
    const auto strings = commands_of<canvas::DrawString>(canvas);
    ASSERT_EQ(strings.size(), 3u);
    EXPECT_EQ(strings[0].text, rlo + teh + pop);
    EXPECT_EQ(strings[1].text, rlo + " " + pop);
    EXPECT_EQ(strings[2].text, rlo + beh + pop);
    EXPECT_EQ(strings[0].x, pt(0));
    EXPECT_LT(strings[1].x, strings[2].x);
    // The Arabic letters come from the regular face of the fallback family, not its bold one.
    const auto names = commands_of<canvas::SetFontName>(canvas);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front().name, "DejaVuSans");
}

// A face the registry does not hold is spaced as it is measured (justified lines widen their
// spaces through word spacing): Helvetica a 556, space 278, b 556 at 10 pt, 2 pt per space.
TEST(DrawRuns, UnregisteredFacesAreSpacedAsMeasured) {
    QM_REQUIRE_FONT(kDejaVuSans);
    canvas::Canvas canvas = page();
    ParagraphStyle s = style_at(10000);
    s.font_name = SharedString(std::string("Helvetica"));
    s.word_spacing = pt(2000);
    const Paragraph p = Paragraph::from_text("", s).with_font_registry(real_fonts());
    draw_runs_with_font_fallback(canvas, p, pt(0), pt(0), "a b", DrawDirection::None);
    EXPECT_EQ(commands_of<canvas::DrawString>(canvas),
              (std::vector<canvas::DrawString>{{pt(0), pt(0), "a"}, {pt(5560), pt(0), " "}, {pt(10340), pt(0), "b"}}));
    EXPECT_EQ(milli(measure_text_segment(p, "a b")), 10340 + 5560);
}

TEST(DrawTextRunStyled, SynthesisedBoldAndSlantWhenTheFaceLacksThem) {
    QM_REQUIRE_FONT(kDejaVuSans);
    struct Case {
        std::uint16_t weight;
        css::FontStyle::Kind slant;
        std::int64_t size;
        std::optional<std::int64_t> stroke;  // milli-points of the bold stroke
        bool transformed;
    };
    const Case cases[] = {
        {700, css::FontStyle::Kind::Normal, 12000, 375, false},
        {700, css::FontStyle::Kind::Normal, 4000, 250, false},
        {400, css::FontStyle::Kind::Italic, 12000, std::nullopt, true},
        {400, css::FontStyle::Kind::Normal, 12000, std::nullopt, false},
    };
    for (const Case& c : cases) {
        canvas::Canvas canvas = page();
        ParagraphStyle s = style_at(c.size);
        s.font_weight = c.weight;
        s.font_style.kind = c.slant;
        draw_text_run_styled(*real_fonts(), canvas, s, "DejaVu Sans", pt(0), pt(0), "x");
        const auto widths = commands_of<canvas::SetLineWidth>(canvas);
        if (c.stroke) {
            ASSERT_EQ(widths.size(), 1u);
            EXPECT_EQ(milli(widths[0].width), *c.stroke);
        } else {
            EXPECT_TRUE(widths.empty());
        }
        EXPECT_EQ(commands_of<canvas::DrawStringTransformed>(canvas).size(), c.transformed ? 1u : 0u);
    }
    canvas::Canvas markers = page();
    ParagraphStyle off = style_at(12000);
    off.kerning = 0;
    off.ligatures = 0;
    draw_text_run_styled(*real_fonts(), markers, off, "DejaVu Sans", pt(0), pt(0), "x");
    EXPECT_EQ(commands_of<canvas::DrawString>(markers)[0].text, "\xF3\xB0\x80\x80\xF3\xB0\x80\x81x");
}

// Bold and slanted text is drawn with the family's own faces; only a family without such a face
// has it synthesised.
TEST(DrawRuns, FamilyFacesComeBeforeSynthesis) {
    QM_REQUIRE_FONT(kDejaVuSans);
    const auto four = dejavu_faces(
        {"DejaVuSans-BoldOblique.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans.ttf"});
    ASSERT_EQ(four->faces.size(), 4u);
    const auto regular = dejavu_faces({"DejaVuSans.ttf"});
    using Kind = css::FontStyle::Kind;
    struct Case {
        std::shared_ptr<const fonts::FontRegistry> registry;
        std::uint16_t weight;
        Kind slant;
        const char* font;
        bool stroked;
        bool slanted;
    };
    const Case cases[] = {
        {four, 400, Kind::Normal, "DejaVu Sans", false, false},
        {four, 700, Kind::Normal, "DejaVuSans-Bold", false, false},
        {four, 400, Kind::Italic, "DejaVuSans-Oblique", false, false},
        {four, 700, Kind::Italic, "DejaVuSans-BoldOblique", false, false},
        {four, 700, Kind::Oblique, "DejaVuSans-BoldOblique", false, false},
        {regular, 700, Kind::Normal, "DejaVu Sans", true, false},
        {regular, 400, Kind::Italic, "DejaVu Sans", false, true},
    };
    for (const Case& c : cases) {
        canvas::Canvas canvas = page();
        ParagraphStyle s = style_at(12000);
        s.font_name = SharedString(std::string("DejaVu Sans"));
        s.font_weight = c.weight;
        s.font_style.kind = c.slant;
        draw_runs_with_font_fallback(canvas, Paragraph::from_text("", s).with_font_registry(c.registry), pt(0), pt(0),
                                     "x", DrawDirection::None);
        const auto names = commands_of<canvas::SetFontName>(canvas);
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.back().name, c.font) << c.weight;
        EXPECT_EQ(commands_of<canvas::SetLineWidth>(canvas).empty(), !c.stroked) << c.font << " " << c.weight;
        EXPECT_EQ(commands_of<canvas::DrawStringTransformed>(canvas).empty(), !c.slanted) << c.font << " " << c.weight;
    }
}

TEST(BidiReorderRuns, LeftToRightNormalTextIsOneUnmarkedRun) {
    EXPECT_TRUE(bidi_quick_path(ParagraphStyle{}, "plain ascii"));
    EXPECT_TRUE(bidi_quick_path(ParagraphStyle{}, "\xD9\xA1\xD9\xA2"));  // Arabic-Indic digits
    EXPECT_FALSE(bidi_quick_path(ParagraphStyle{}, "a \xD7\xA9 b"));     // Hebrew
    ParagraphStyle rtl;
    rtl.direction = style::Direction::Rtl;
    EXPECT_FALSE(bidi_quick_path(rtl, "latin"));
    EXPECT_TRUE(bidi_quick_path(rtl, ""));
    canvas::Canvas canvas = page();
    bidi_reorder_runs(canvas, paragraph_at(""), pt(5000), pt(6000), "plain");
    EXPECT_EQ(commands_of<canvas::DrawString>(canvas), (std::vector<canvas::DrawString>{{pt(5000), pt(6000), "plain"}}));
}

TEST(BidiReorderRuns, LevelRunsInVisualOrderEachWithItsDirection) {
    const std::string lro = "\xE2\x80\xAD", rlo = "\xE2\x80\xAE", pdf = "\xE2\x80\xAC";
    const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";  // four letters
    struct Case {
        const char* name;
        std::string text;
        style::Direction direction;
        std::uint8_t bidi_mode;
        std::vector<canvas::DrawString> strings;  // at 10 pt, 6 pt per character, pen from 0
    };
    const Case cases[] = {
        {"hebrew_in_english", "ab " + hebrew + " cd", style::Direction::Ltr, 0,
         {{pt(0), pt(0), lro + "ab " + pdf}, {pt(18000), pt(0), rlo + hebrew + pdf}, {pt(42000), pt(0), lro + " cd" + pdf}}},
        {"latin_in_rtl_paragraph", "abc def", style::Direction::Rtl, 0, {{pt(0), pt(0), lro + "abc def" + pdf}}},
        {"embed_ltr_has_marks", "abc", style::Direction::Ltr, 1, {{pt(0), pt(0), lro + "abc" + pdf}}},
        {"override_ltr_on_hebrew", hebrew, style::Direction::Ltr, 3, {{pt(0), pt(0), lro + hebrew + pdf}}},
        {"override_rtl_on_latin", "abc", style::Direction::Rtl, 3, {{pt(0), pt(0), rlo + "abc" + pdf}}},
        {"plaintext_hebrew_first", hebrew + " abc", style::Direction::Ltr, 5,
         {{pt(0), pt(0), lro + "abc" + pdf}, {pt(18000), pt(0), rlo + hebrew + " " + pdf}}},
    };
    for (const Case& c : cases) {
        Paragraph p = paragraph_at("");
        p.style.mut().direction = c.direction;
        p.style.mut().bidi_mode = c.bidi_mode;
        canvas::Canvas canvas = page();
        bidi_reorder_runs(canvas, p, pt(0), pt(0), c.text);
        EXPECT_EQ(commands_of<canvas::DrawString>(canvas), c.strings) << c.name;
    }
}

TEST(TextShadows, CopiesCarryTheDecorationsAroundTheirText) {
    Paragraph p = paragraph_at("", 12000);
    p.style.mut().underline = true;
    p.style.mut().line_through = true;
    style::CssShadow shadow;
    shadow.offset_x = CssLength::absolute(pt(1000));
    p.style.mut().text_shadows = {shadow};
    canvas::Canvas canvas = page();
    draw_text_shadows(canvas, p, pt(0), pt(0), "Hi", pt(14400));
    std::vector<canvas::CommandKind> kinds;
    for (const canvas::CanvasCommand& c : canvas.commands())
        if (c.kind() == canvas::CommandKind::Stroke || c.kind() == canvas::CommandKind::DrawString ||
            c.kind() == canvas::CommandKind::DrawRect || c.kind() == canvas::CommandKind::Fill)
            kinds.push_back(c.kind());
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_NE(kinds.front(), canvas::CommandKind::DrawString);  // the underline comes first
    EXPECT_NE(kinds.back(), canvas::CommandKind::DrawString);   // the line-through last
    EXPECT_EQ(commands_of<canvas::DrawString>(canvas).size(), 1u);
}

TEST(TextShadows, BlurredShadowBecomesAFilteredFormAtThePaddedPosition) {
    Paragraph p = paragraph_at("", 12000);
    style::CssShadow shadow;
    shadow.offset_x = CssLength::absolute(pt(2000));
    shadow.offset_y = CssLength::absolute(pt(3000));
    shadow.blur = CssLength::absolute(pt(4000));
    shadow.alpha = 0.5f;
    p.style.mut().text_shadows = {shadow};
    canvas::Canvas canvas = page();
    draw_text_shadows(canvas, p, pt(100000), pt(200000), "Hi", pt(50000));
    const auto forms = commands_of<canvas::DefineForm>(canvas);
    const auto draws = commands_of<canvas::DrawFilteredForm>(canvas);
    ASSERT_EQ(forms.size(), 1u);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(milli(forms[0].width), 66500);
    EXPECT_EQ(milli(forms[0].height), 25500);
    EXPECT_EQ(forms[0].resource_id.rfind("text-shadow:0:102000:203000:", 0), 0u) << forms[0].resource_id;
    EXPECT_EQ(draws[0].resource_id, forms[0].resource_id);
    EXPECT_EQ(milli(draws[0].x), 95250);
    EXPECT_EQ(milli(draws[0].y), 196250);
    EXPECT_FLOAT_EQ(draws[0].filter.opacity, 0.5f);
    EXPECT_EQ(milli(draws[0].filter.blur_radius), 2000);
    EXPECT_TRUE(draws[0].css_shadow);
    // The copy is drawn inside the form, pad in from its origin; 12 pt needs no SetFontSize.
    const auto inner = std::find_if(forms[0].commands.begin(), forms[0].commands.end(),
                                    [](const canvas::CanvasCommand& c) { return c.get_if<canvas::DrawString>() != nullptr; });
    ASSERT_NE(inner, forms[0].commands.end());
    EXPECT_EQ(milli(inner->get_if<canvas::DrawString>()->x), 6750);
}

TEST(TextShadows, FormIdsDifferWhenTheirDrawingsDiffer) {
    Paragraph p = paragraph_at("", 12000);
    style::CssShadow shadow;
    shadow.blur = CssLength::absolute(pt(4000));
    p.style.mut().text_shadows = {shadow};
    canvas::Canvas one = page();
    canvas::Canvas two = page();
    draw_text_shadows(one, p, pt(0), pt(0), "first page", pt(60000));
    draw_text_shadows(two, p, pt(0), pt(0), "other page", pt(60000));
    EXPECT_NE(commands_of<canvas::DefineForm>(one)[0].resource_id, commands_of<canvas::DefineForm>(two)[0].resource_id);
}

TEST(TextShadows, AlphaOrderAndUnblurredCopies) {
    Paragraph p = paragraph_at("", 12000);
    style::CssShadow invisible;
    invisible.alpha = 0.001f;
    style::CssShadow plain;
    plain.alpha = 2.0f;
    plain.color = canvas::Color{1, 0, 0};
    plain.blur = CssLength::absolute(pt(10));
    style::CssShadow blurred;
    blurred.blur = CssLength::absolute(pt(11));
    p.style.mut().text_shadows = {invisible, plain, blurred};
    canvas::Canvas canvas = page();
    draw_text_shadows(canvas, p, pt(0), pt(0), "x", pt(6000));
    const auto& commands = canvas.commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_NE(commands[0].get_if<canvas::DefineForm>(), nullptr);  // the last shadow comes first
    const auto forms = commands_of<canvas::DefineForm>(canvas);
    EXPECT_EQ(milli(forms[0].width), 6000 + 3000 + 4000);  // pad 2 pt for sigma 0.006 pt
    const auto opacities = commands_of<canvas::SetOpacity>(canvas);
    ASSERT_EQ(opacities.size(), 1u);
    EXPECT_FLOAT_EQ(opacities[0].fill, 1.0f);
    EXPECT_EQ(commands_of<canvas::SetFillColor>(canvas).size(), 1u);
    EXPECT_EQ(commands_of<canvas::DrawString>(canvas).size(), 1u);
}

TEST(ResolveShadowLength, KindsOfLength) {
    const Pt ten = pt(10000);
    const Pt sixteen = pt(16000);
    EXPECT_EQ(milli(resolve_shadow_length(CssLength::percent(0.5f), ten, sixteen)), 0);
    EXPECT_EQ(milli(resolve_shadow_length(CssLength::calc(css::CalcLength{Pt{}, 0.5f, 0, 0}), ten, sixteen)), 5000);
    EXPECT_EQ(milli(resolve_shadow_length(CssLength::em(2.0f), ten, sixteen)), 20000);
    EXPECT_EQ(milli(resolve_shadow_length(CssLength::rem(1.0f), ten, sixteen)), 16000);
    EXPECT_EQ(milli(resolve_shadow_length(CssLength(), ten, sixteen)), 0);
    // Crossed bounds: the lower wins.
    const css::MathLength crossed =
        css::math_of_clamped(pt(7000), pt(3000), css::MathLength{css::FontRelativeLength{css::CalcLength{pt(5000), 0, 0, 0}}, {}});
    EXPECT_EQ(milli(resolve_shadow_length(CssLength::math(crossed), ten, sixteen)), 7000);
}

TEST(TextConstraint, RecordedOnlyWhileRecordingWithTheScopedConstraint) {
    canvas::Canvas quiet = page();
    emit_text_constraint_meta(quiet, pt(0), pt(100000), pt(0), pt(60000), Pt{}, Pt{}, false, 0);
    EXPECT_TRUE(quiet.commands().empty());

    canvas::Canvas canvas = page();
    const TextConstraintRecording recording;
    emit_text_constraint_meta(canvas, pt(-1500), pt(100000), pt(-5000), pt(60000), pt(500), pt(-250), true, 1);
    {
        const TextConstraintScope outer(pt(80000));
        {
            const TextConstraintScope inner(pt(-3000));
            EXPECT_EQ(current_text_constraint(), pt(0));
        }
        EXPECT_EQ(current_text_constraint(), pt(80000));
        emit_text_constraint_meta(canvas, pt(0), pt(100000), pt(0), pt(60000), Pt{}, Pt{}, false, 3);
    }
    EXPECT_FALSE(current_text_constraint().has_value());
    const auto metas = commands_of<canvas::Meta>(canvas);
    ASSERT_EQ(metas.size(), 2u);
    EXPECT_EQ(metas[0], (canvas::Meta{"qm.compile.text.constraint", "-1500:100000:0:100000:60000:500:-250:1:c"}));
    EXPECT_EQ(metas[1], (canvas::Meta{"qm.compile.text.constraint", "0:100000:0:80000:60000:0:0:0:j"}));
}

}  // namespace
}  // namespace qm::text
