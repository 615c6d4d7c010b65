#include "engine/option_parsing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine_test_util.h"

namespace qm::engine {
namespace {

using Items = EngineOptionItems;
using test::pt_milli;
using test::text;

EngineOptions parse_ok(Items items) {
    auto parsed = parse_engine_options(std::move(items));
    EXPECT_TRUE(parsed.is_ok()) << parsed.error().message;
    return parsed.is_ok() ? std::move(parsed).value() : EngineOptions{};
}

std::string parse_error(Items items) {
    auto parsed = parse_engine_options(std::move(items));
    return parsed.is_ok() ? std::string("<accepted>") : parsed.error().message;
}

TEST(OptionParsing, DefaultItemsGiveTheDefaultRecord) {
    const EngineOptions options = parse_ok(Items{});
    EXPECT_EQ(options, EngineOptions{});
    EXPECT_EQ(options.page_size, (PageSize{pt_milli(595280), pt_milli(841890)}));
    EXPECT_EQ(options.page_margin, uniform_margins(pt_milli(36000)));
    EXPECT_EQ(options.document_options.pdf_version, pdf::PdfVersion::V1_7);
    EXPECT_EQ(options.document_options.pdf_profile, pdf::PdfProfile::None);
    EXPECT_EQ(options.document_options.color_space, pdf::DocumentColorSpace::Rgb);
    EXPECT_FALSE(options.header || options.footer || options.header_html || options.watermark);
    EXPECT_FALSE(options.jit_log_path || options.perf_log_path || options.perf_log);
}

// Each case fails at one step while every later item is also invalid: the earliest step wins.
TEST(OptionParsing, FirstFailingStepDecides) {
    const struct {
        const char* label;
        std::function<void(Items&)> change;
        std::string message;
    } cases[] = {
        {"margins read before the version",
         [](Items& i) {
             i.page_margins = OptionValue::dictionary({{text("n"), OptionValue::integer(20)}});
             i.pdf_version = text("9");
         },
         "Invalid pdf_version: \"9\". Expected one of: 1.6, 1.7, 2.0"},
        {"version before profile", [](Items& i) { i.pdf_version = text("3"); i.pdf_profile = text("x"); },
         "Invalid pdf_version: \"3\". Expected one of: 1.6, 1.7, 2.0"},
        {"profile before intent", [](Items& i) { i.pdf_profile = OptionValue::integer(1); i.output_intent_components = 4; },
         "pdf_profile must be a string like 'pdfua1', 'pdfua2', 'pdfa2a', 'pdfa2u', 'pdfa4', 'pdfa4e', 'pdfa4f', "
         "'pdfvt1', 'wtpdf1r', 'wtpdf1a', 'tagged', or 'pdfx4'"},
        {"intent before color space", [](Items& i) { i.output_intent_components = 4; i.color_space = "gray"; },
         "output intent parameters require output_intent_icc (path or data URI)"},
        {"color space before timestamp", [](Items& i) { i.color_space = "gray"; i.document_timestamp = "yesterday"; },
         "unsupported color_space: gray (expected 'rgb' or 'cmyk')"},
        {"timestamp", [](Items& i) { i.document_timestamp = "yesterday"; i.header_x = text("abc"); },
         "PDF_TIMESTAMP_INVALID: expected current, source-date-epoch, or YYYY-MM-DDTHH:MM:SSZ (UTC)"},
        {"timestamp is not trimmed", [](Items& i) { i.document_timestamp = " current"; },
         "PDF_TIMESTAMP_INVALID: expected current, source-date-epoch, or YYYY-MM-DDTHH:MM:SSZ (UTC)"},
        {"timestamp calendar", [](Items& i) { i.document_timestamp = "2023-02-29T00:00:00Z"; },
         "PDF_TIMESTAMP_INVALID: invalid Gregorian calendar date or UTC time"},
        {"header length checked without header text", [](Items& i) { i.header_x = text("abc"); i.footer_y = text("x"); },
         "Invalid length: \"abc\""},
        {"footer length", [](Items& i) { i.footer_y = OptionValue::opaque(); i.watermark_semantics = "x"; },
         "page_width/page_height must be a number (points) or a string like '8.5in'/'210mm'"},
        {"html band lengths", [](Items& i) { i.header_html = "<b>h</b>"; i.header_html_height = text("tall"); },
         "Invalid length: \"tall\""},
        {"band length that is no number", [](Items& i) { i.footer_x = OptionValue::real(std::nan("")); },
         "footer_x must be a finite length, got nan"},
        {"html band length that is no number",
         [](Items& i) { i.header_html = "<b>h</b>"; i.header_html_width = OptionValue::real(HUGE_VAL); },
         "header_html_width must be a finite length, got inf"},
        {"semantics read even without a watermark", [](Items& i) { i.watermark_semantics = "x"; },
         "Invalid watermark semantics: \"x\". Expected 'visual', 'artifact', or 'ocg'."},
        {"layer read for loose items", [](Items& i) { i.watermark_image = "a.png"; i.watermark_layer = "middle"; },
         "Invalid watermark layer: \"middle\". Expected 'background' or 'overlay'."},
        {"loose color", [](Items& i) { i.watermark_text = "DRAFT"; i.watermark_color = "red"; },
         "Invalid watermark_color: \"red\". Expected '#RRGGBB'."},
        {"spec resolution", [](Items& i) { i.watermark = WatermarkSpec{"svg", "v", "fg", {}, 1, 0, {}, {}, {}}; },
         "Invalid watermark kind: \"svg\". Expected 'text', 'html', or 'image'."},
        {"paginated context", [](Items& i) { i.paginated_context = {{{"total", "sum:"}}}; i.jit_mode = "x"; },
         "Invalid paginated_context op for key \"total\": \"sum:\". Expected one of: 'every', 'count', 'sum', "
         "'sum:<scale>'"},
        {"template binding", [](Items& i) { i.template_binding = text("x"); i.layout_strategy = "fast"; },
         "template_binding must be a dict like {'default_template_id':'tpl-default','by_page_template':{'Page1':'tpl-a'},"
         "'by_feature':{'i9':'tpl-b'},'feature_prefix':'qm.feature.'}"},
        {"layout strategy", [](Items& i) { i.layout_strategy = " Fast "; i.jit_mode = "x"; },
         "invalid layout_strategy ' Fast ' (expected 'eager' or 'lazy')"},
        {"jit mode shows the trimmed lowered text", [](Items& i) { i.jit_mode = " Turbo "; },
         "invalid jit_mode 'turbo' (expected off, plan, replay)"},
        {"empty jit mode", [](Items& i) { i.jit_mode = ""; }, "invalid jit_mode '' (expected off, plan, replay)"},
    };
    for (const auto& c : cases) {
        Items items;
        c.change(items);
        EXPECT_EQ(parse_error(std::move(items)), c.message) << c.label;
    }
}

TEST(OptionParsing, TextBands) {
    Items items;
    items.header_text = "Page {page} of {pages}";
    items.header_color = "red";  // not a colour: the band stays grey without a message
    items.footer_text_first = "first";
    items.footer_text_last = "last";
    items.footer_x = OptionValue::integer(50);
    items.footer_y = text("1in");
    items.footer_font_name = "Times";
    items.footer_font_size = 11.5f;
    items.footer_color = " #FF0000 ";
    const EngineOptions options = parse_ok(std::move(items));

    TextBand header;
    header.text = "Page {page} of {pages}";
    header.font_size = pt_milli(9000);
    header.x = pt_milli(36000);
    header.y = pt_milli(18000);
    ASSERT_TRUE(options.header);
    EXPECT_EQ(*options.header, header);
    EXPECT_EQ(options.header->color[0], 0.333f);

    TextBand footer;
    footer.font_name = "Times";
    footer.text_first = "first";
    footer.text_last = "last";
    footer.font_size = pt_milli(11500);
    footer.color = {1.0f, 0.0f, 0.0f};
    footer.x = pt_milli(50000);
    footer.y = pt_milli(72000);
    ASSERT_TRUE(options.footer);
    EXPECT_EQ(*options.footer, footer);
    EXPECT_FALSE(options.header_html);
}

TEST(OptionParsing, HtmlBandReplacesTheHeader) {
    Items items;
    items.header_html_last = "<i>end</i>";
    items.header_html_width = text("100mm");
    items.header_text = "ignored";
    items.header_x = text("abc");  // the text band's items are not examined
    const EngineOptions options = parse_ok(std::move(items));
    EXPECT_FALSE(options.header);
    ASSERT_TRUE(options.header_html);
    HtmlBand expected;
    expected.html_last = "<i>end</i>";
    expected.x = pt_milli(36000);
    expected.y = pt_milli(18000);
    expected.width = pt_milli(283465);
    expected.height = pt_milli(42000);
    EXPECT_EQ(*options.header_html, expected);
}

TEST(OptionParsing, LooseWatermarkItems) {
    const struct {
        const char* label;
        std::function<void(Items&)> change;
        std::function<void(ResolvedWatermark&)> expect;
    } cases[] = {
        {"text wins over html and image, opacity clamped up",
         [](Items& i) { i.watermark_text = "T"; i.watermark_html = "H"; i.watermark_image = "I"; i.watermark_opacity = 3.0f; },
         [](ResolvedWatermark& w) { w = resolved_watermark_text("T"); w.opacity = 1.0f; }},
        {"html, clamped down, every field",
         [](Items& i) {
             i.watermark_html = "H";
             i.watermark_image = "I";
             i.watermark_opacity = -1.0f;
             i.watermark_layer = " Back ";
             i.watermark_semantics = "visual";
             i.watermark_rotation_deg = 45.0f;
             i.watermark_font_name = "Courier";
             i.watermark_font_size = 20.0f;
             i.watermark_color = "#0000ff";
         },
         [](ResolvedWatermark& w) {
             w = resolved_watermark_html("H");
             w.opacity = 0.0f;
             w.overlay = false;
             w.semantics = kWatermarkSemanticsVisual;
             w.rotation_deg = 45.0f;
             w.font_name = "Courier";
             w.font_size = canvas::pt_from_milli(20000);
             w.color = {0.0f, 0.0f, 1.0f};
         }},
        {"spec wins over loose items",
         [](Items& i) {
             i.watermark = WatermarkSpec{"image", "logo.png", "bg", {}, 0.5f, 0, {}, {}, {}};
             i.watermark_text = "T";
             i.watermark_layer = "middle";  // not read: the spec decides
         },
         [](ResolvedWatermark& w) { w = resolved_watermark_image("logo.png"); w.overlay = false; w.opacity = 0.5f; }},
    };
    for (const auto& c : cases) {
        Items items;
        c.change(items);
        const EngineOptions options = parse_ok(std::move(items));
        ResolvedWatermark expected;
        c.expect(expected);
        ASSERT_TRUE(options.watermark) << c.label;
        EXPECT_EQ(*options.watermark, expected) << c.label;
    }
    Items no_loose;
    no_loose.watermark_color = "red";  // not read without text, HTML or image
    no_loose.watermark_layer = "middle";
    EXPECT_FALSE(parse_ok(std::move(no_loose)).watermark);
}

TEST(OptionParsing, PaginatedContextOps) {
    using Kind = PaginatedContextOp::Kind;
    const struct {
        std::string value;
        std::optional<PaginatedContextOp> op;
    } cases[] = {
        {"every", PaginatedContextOp{Kind::Every, 0}},
        {" COUNT ", PaginatedContextOp{Kind::Count, 0}},
        {"sum", PaginatedContextOp{Kind::Sum, 2}},
        {" SUM:4 ", PaginatedContextOp{Kind::Sum, 4}},
        {"sum: 4", PaginatedContextOp{Kind::Sum, 4}},
        {"sum:+0", PaginatedContextOp{Kind::Sum, 0}},
        {"sum:18", PaginatedContextOp{Kind::Sum, 18}},
        // 10^19 does not fit the signed 64-bit sums.
        {"sum:19", std::nullopt},
        {"sum:4294967295", std::nullopt},
        {"sum:", std::nullopt},
        {"sum:-1", std::nullopt},
        {"sum:4294967296", std::nullopt},
        {"sum :4", std::nullopt},
        {"avg", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        Items items;
        items.paginated_context = {{{"total", c.value}}};
        auto parsed = parse_engine_options(std::move(items));
        if (c.op) {
            ASSERT_TRUE(parsed.is_ok()) << c.value;
            EXPECT_EQ(parsed->paginated_context, (std::map<std::string, PaginatedContextOp>{{"total", *c.op}})) << c.value;
        } else {
            ASSERT_TRUE(parsed.is_err()) << c.value;
            EXPECT_EQ(parsed.error().message, "Invalid paginated_context op for key \"total\": \"" + c.value +
                                                  "\". Expected one of: 'every', 'count', 'sum', 'sum:<scale>'");
        }
    }
    Items empty;
    empty.paginated_context.emplace();
    EXPECT_TRUE(parse_ok(std::move(empty)).paginated_context.empty());
}

TEST(OptionParsing, ModesLogsFontsAndCopiedItems) {
    const struct {
        const char* mode;
        JitMode expected;
    } modes[] = {{" Plan-Only ", JitMode::Plan}, {"plan", JitMode::Plan},     {"plan_only", JitMode::Plan},
                 {"OFF", JitMode::Off},          {"replay", JitMode::Replay}, {"plan-and-replay", JitMode::Replay},
                 {"plan_and_replay", JitMode::Replay}};
    for (const auto& m : modes) {
        Items items;
        items.jit_mode = m.mode;
        EXPECT_EQ(parse_ok(std::move(items)).jit_mode, m.expected) << m.mode;
    }

    const struct {
        bool jit_log;
        OptionalText jit_path;
        bool perf_log;
        OptionalText perf_path;
        OptionalText expected_jit;
        OptionalText expected_perf;
    } logs[] = {
        {false, "j.log", false, std::nullopt, std::nullopt, std::nullopt},
        {true, std::nullopt, false, std::nullopt, "quillmark_jit.log", std::nullopt},
        {true, "j.log", true, std::nullopt, "j.log", "quillmark_perf.log"},
        {false, std::nullopt, false, "p.log", std::nullopt, "p.log"},
    };
    for (const auto& l : logs) {
        Items items;
        items.jit_log = l.jit_log;
        items.jit_log_path = l.jit_path;
        items.perf_log = l.perf_log;
        items.perf_log_path = l.perf_path;
        const EngineOptions options = parse_ok(std::move(items));
        EXPECT_EQ(options.jit_log_path, l.expected_jit);
        EXPECT_EQ(options.perf_log_path, l.expected_perf);
        EXPECT_EQ(options.perf_log, l.expected_perf.has_value());
    }

    Items items;
    items.font_dirs = std::vector<std::string>{"/fonts/b", "/fonts/a"};
    items.font_files = std::vector<std::string>{"x.ttf"};
    items.document_flag_a = false;
    items.engine_flag_a = true;
    items.engine_flag_b = false;
    items.document_flag_b = false;
    items.document_flag_c = false;
    items.font_registry_flag = false;
    items.document_lang = " en ";
    items.document_title = " Title ";
    items.document_timestamp = "2024-02-29T13:05:09Z";
    items.pdf_profile = text("pdfua2");
    items.pdf_version = text("2.0");
    items.color_space = "cmyk";
    items.layout_strategy = " LAZY ";
    items.accept_lazy_layout_cost = true;
    items.lazy_max_passes = 1;  // checked by the build, not here
    items.lazy_budget_ms = std::nan("");
    items.pdf_vt_job = pdf::PdfVtJob{"job", {}, {}};
    items.template_binding = OptionValue::dictionary({});
    const EngineOptions options = parse_ok(std::move(items));
    EXPECT_EQ(options.font_dirs, (std::vector<std::string>{"/fonts/b", "/fonts/a"}));
    EXPECT_EQ(options.font_files, (std::vector<std::string>{"x.ttf"}));
    const pdf::PdfDocumentOptions& d = options.document_options;
    EXPECT_FALSE(d.document_flag_a || d.document_flag_b || d.document_flag_c);
    EXPECT_TRUE(options.engine_flag_a);
    EXPECT_FALSE(options.engine_flag_b || options.font_registry_flag);
    EXPECT_EQ(d.document_lang, " en ");
    EXPECT_EQ(d.document_title, " Title ");
    EXPECT_EQ(d.document_timestamp->text(), "2024-02-29T13:05:09Z");
    EXPECT_EQ(d.pdf_profile, pdf::PdfProfile::PdfUa2);
    EXPECT_EQ(d.pdf_version, pdf::PdfVersion::V2_0);
    EXPECT_EQ(d.color_space, pdf::DocumentColorSpace::Cmyk);
    EXPECT_EQ(d.pdf_vt_job, (pdf::PdfVtJob{"job", {}, {}}));
    EXPECT_TRUE(options.layout_lazy);
    EXPECT_TRUE(options.accept_lazy_layout_cost);
    EXPECT_EQ(options.lazy_max_passes, 1u);
    EXPECT_TRUE(std::isnan(options.lazy_budget_ms));
    EXPECT_EQ(options.template_binding, TemplateBindingConfig{});
}

}  // namespace
}  // namespace qm::engine

namespace qm::engine {
namespace {

// The job reader runs at its own step: after the timestamp, before the bands.
TEST(OptionParsing, VtJobReaderRunsAtItsStep) {
    int calls = 0;
    auto failing_reader = [&calls]() -> Result<std::optional<pdf::PdfVtJob>, OptionError> {
        ++calls;
        return make_err(OptionError{"job fault"});
    };
    struct Case {
        std::function<void(Items&)> setup;
        std::string expected;
        int reader_calls;
    };
    const Case cases[] = {
        {[](Items& items) { items.document_timestamp = "yesterday"; }, "PDF_TIMESTAMP_INVALID: ", 0},
        {[](Items& items) { items.header_x = OptionValue::text("abc"); }, "job fault", 1},
        {[](Items&) {}, "job fault", 1},
    };
    for (const Case& c : cases) {
        calls = 0;
        Items items;
        items.pdf_vt_job_reader = failing_reader;
        c.setup(items);
        EXPECT_TRUE(parse_error(std::move(items)).starts_with(c.expected)) << c.expected;
        EXPECT_EQ(calls, c.reader_calls);
    }

    Items items;
    items.pdf_vt_job_reader = []() -> Result<std::optional<pdf::PdfVtJob>, OptionError> {
        return std::optional<pdf::PdfVtJob>(pdf::PdfVtJob{"job", {}, {}});
    };
    EXPECT_EQ(parse_ok(std::move(items)).document_options.pdf_vt_job->id, "job");
}

}  // namespace
}  // namespace qm::engine
