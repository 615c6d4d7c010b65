#include "audit/focus_contrast_rules.h"

#include <array>
#include <cstdint>

#include "audit/render_contrast.h"
#include "base/keyword_text.h"
#include "base/numeric.h"

namespace qm::audit {
namespace {

constexpr std::array<std::string_view, 6> kOutlineSuppressions{
    "outline:none", "outline: none", "outline:0", "outline: 0", "outline-width:0", "outline-width: 0"};

// Occurrences left to right, without overlap.
std::uint32_t occurrences(std::string_view text, std::string_view pattern) {
    std::uint32_t count = 0;
    for (std::size_t at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern, at + pattern.size()))
        ++count;
    return count;
}

constexpr std::string_view kContrastRule = "qm.a11y.contrast.minimum_render_seed";

}  // namespace

void evaluate_focus_visible_seed(std::string_view css_text, std::size_t link_count, std::size_t form_control_count,
                                 std::vector<AuditFinding>& findings) {
    const std::string lowered = ascii_lowercase(css_text);
    const std::uint32_t focus = occurrences(lowered, ":focus");
    std::uint32_t suppressions = 0;
    for (std::string_view pattern : kOutlineSuppressions) suppressions += occurrences(lowered, pattern);
    const std::uint32_t links = saturating_u32(link_count);
    const std::uint32_t controls = saturating_u32(form_control_count);
    const std::uint32_t targets = links + controls;
    std::string_view verdict = "manual_needed";
    std::string_view confidence = "low";
    std::string_view message =
        "Interactive content detected but no explicit focus-style CSS signals found; manual review required.";
    if (targets == 0) {
        verdict = "not_applicable";
        confidence = "high";
        message = "No interactive links or form controls detected; focus-visible seed not applicable.";
    } else if (focus > 0) {
        verdict = "pass";
        confidence = "medium";
        message = "Focus-style selector signals detected in CSS for interactive content.";
    } else if (suppressions > 0) {
        verdict = "warn";
        confidence = "medium";
        message = "Outline suppression signals detected without focus-style selector signals; focus visibility may "
                  "be reduced.";
    }
    AuditEvidence item{{{"interactive_focus_target_count", count_text(targets)},
                        {"link_count", count_text(links)},
                        {"form_control_count", count_text(controls)},
                        {"focus_selector_signal_count", count_text(focus)},
                        {"outline_suppression_signal_count", count_text(suppressions)}},
                       std::nullopt};
    findings.push_back(AuditFinding{"qm.a11y.focus.visible_seed", targets > 0 ? "applicable" : "not_applicable",
                                    "hybrid", std::string(verdict), "medium", std::string(confidence), "adapter",
                                    "adapter", std::string(message), {std::move(item)}});
}

void evaluate_contrast_render_seed(const std::optional<std::string>& preview_path,
                                   std::vector<AuditFinding>& findings) {
    if (!preview_path) return;
    auto estimate = estimate_render_preview_contrast(*preview_path);
    if (!estimate.is_ok()) {
        findings.push_back(AuditFinding{std::string(kContrastRule), "unknown", "hybrid", "manual_needed", "medium",
                                        "low", "post-render", "adapter",
                                        "Render-based contrast seed could not run: " + estimate.error(),
                                        {AuditEvidence{{{"render_preview_png_path", *preview_path}}, std::nullopt}}});
        return;
    }
    const RenderContrastEstimate& e = *estimate;
    const auto optional_text = [](const std::optional<double>& value, int decimals) {
        return value ? fixed_decimal_text(*value, decimals) : std::string{};
    };
    AuditEvidence item{{{"render_preview_png_path", *preview_path},
                        {"width", count_text(e.width)},
                        {"height", count_text(e.height)},
                        {"opaque_pixel_count", count_text(e.opaque_pixel_count)},
                        {"ink_pixel_count", count_text(e.ink_pixel_count)},
                        {"background_luminance", fixed_decimal_text(e.background_luminance, 6)},
                        {"foreground_luminance", optional_text(e.foreground_luminance, 6)},
                        {"estimated_contrast_ratio", optional_text(e.estimated_contrast_ratio, 4)}},
                       std::nullopt};
    findings.push_back(AuditFinding{std::string(kContrastRule), "applicable", "hybrid", e.verdict, "medium",
                                    e.confidence, "post-render", "adapter", e.message, {std::move(item)}});
}

}  // namespace qm::audit
