// The accessibility seed rules and the paged-media-rank audits over arbitrary HTML: findings
// always, never a crash.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "audit/html_seed_rules.h"
#include "audit/pmr_audits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    (void)qm::audit::run_html_a11y_seed_rules("en", "T", html, "cav");
    (void)qm::audit::evaluate_pmr_audits(std::nullopt, std::nullopt, html, "transactional", "error", {});
    return 0;
}
