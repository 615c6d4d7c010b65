#pragma once
// The document timestamp: the one instant a PDF records as its creation, modification and
// metadata date, always a UTC text of the form YYYY-MM-DDTHH:MM:SSZ.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace qm::pdf {

// 253402300800: the first second of the year 10000.
inline constexpr std::uint64_t kTimestampSecondsLimit = 253402300800ULL;

// Exactly 20 ASCII characters naming a valid Gregorian date and time of day (no leap second).
class PdfTimestamp {
public:
    [[nodiscard]] const std::string& text() const noexcept { return text_; }
    friend bool operator==(const PdfTimestamp&, const PdfTimestamp&) = default;

private:
    friend class PdfTimestampFactory;
    explicit PdfTimestamp(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

// One fixed message text.
struct PdfTimestampError {
    std::string_view message;
    friend bool operator==(const PdfTimestampError&, const PdfTimestampError&) = default;
};

// "current" (the system clock), "source-date-epoch" (the environment variable
// SOURCE_DATE_EPOCH) or an explicit "YYYY-MM-DDTHH:MM:SSZ"; matched exactly, no trimming.
[[nodiscard]] Result<PdfTimestamp, PdfTimestampError> parse_document_timestamp(std::string_view text);

// Seconds since 1970-01-01T00:00:00Z; fails from kTimestampSecondsLimit on.
[[nodiscard]] Result<PdfTimestamp, PdfTimestampError> timestamp_from_unix_seconds(std::uint64_t seconds);

// Reads SOURCE_DATE_EPOCH from the environment.
[[nodiscard]] Result<PdfTimestamp, PdfTimestampError> timestamp_from_source_date_epoch();
// The same rules for a given value; absent means the variable is not set.
[[nodiscard]] Result<PdfTimestamp, PdfTimestampError> timestamp_from_source_date_epoch_value(
    std::optional<std::string_view> value);

// The timestamp used when the options set none: 1970-01-01T00:00:00Z.
[[nodiscard]] PdfTimestamp default_document_timestamp();

// "D:" followed by every ASCII digit of the text, then "Z" (D:YYYYMMDDHHMMSSZ for a timestamp).
[[nodiscard]] std::string pdf_date_from_timestamp_text(std::string_view text);

}  // namespace qm::pdf
