#pragma once
// The known-loss audit: declarations that the engine takes but cannot honour (a display value
// mapped onto another layout mode, an effect that is ignored, a conic gradient that falls back)
// or that set nothing at all are reported to the render's event log as "jit.known_loss" records,
// each with a counter. The audit applies every declaration to a scratch block and leaves the
// caller's style records alone.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "css/declarations.h"

namespace qm::trace {
class EventLog;
}

namespace qm::style {

enum class KnownLossCode : std::uint8_t {
    LayoutModeNormalized,
    FiltersEffectsFallback,
    ConicGradientFallback,
    DeclarationParsedNoEffect,
};

struct KnownLoss {
    KnownLossCode code = KnownLossCode::DeclarationParsedNoEffect;
    std::string property;   // lower-cased
    std::string requested;  // LayoutModeNormalized: the trimmed, lower-cased display value
    std::string applied;    // LayoutModeNormalized: the display keyword used instead
    std::string reason;     // LayoutModeNormalized: why the value was mapped
    std::string selector;   // trimmed
    friend bool operator==(const KnownLoss&, const KnownLoss&) = default;
};

// "LAYOUT_MODE_NORMALIZED", "FILTERS_EFFECTS_FALLBACK", ...
[[nodiscard]] std::string_view known_loss_code_name(KnownLossCode code);
// The counter each record adds 1 to: "jit.known_loss.layout_mode_normalized", ...
[[nodiscard]] std::string_view known_loss_counter(KnownLossCode code);
// The record as one JSON object without white space, its fields in their fixed order.
[[nodiscard]] std::string known_loss_json(const KnownLoss& loss);

// Where the audit reports: the render's event log, or a test's recorder.
class KnownLossSink {
public:
    virtual ~KnownLossSink() = default;
    // Adds `amount` to the named counter.
    virtual void add_count(std::string_view key, std::uint64_t amount) = 0;
    virtual void known_loss(const KnownLoss& loss) = 0;
};

// Writes each record as a JSON line of the log and counts it in the log's counters.
class EventLogKnownLossSink final : public KnownLossSink {
public:
    explicit EventLogKnownLossSink(trace::EventLog& log) : log_(log) {}
    void add_count(std::string_view key, std::uint64_t amount) override;
    void known_loss(const KnownLoss& loss) override;

private:
    trace::EventLog& log_;
};

// The properties whose loss is an effect falling back rather than a declaration without effect.
[[nodiscard]] bool is_effects_property(std::string_view lowered_name);

// Audits the declarations in order; `selector` is the rule's selector text, or "@inline" (and a
// description of the element) for a style attribute. Each record goes to the sink with its count.
void audit_declarations(std::span<const css::Declaration> declarations, std::string_view selector,
                        KnownLossSink& sink);

}  // namespace qm::style
