#include "pdf/document_timestamp.h"

#include <chrono>
#include <cstdlib>

#include "base/utf8.h"

namespace qm::pdf {

class PdfTimestampFactory {
public:
    static PdfTimestamp make(std::string text) { return PdfTimestamp(std::move(text)); }
};

namespace {

constexpr std::string_view kClockBeforeEpoch = "clock precedes the Unix epoch";
constexpr std::string_view kYearRange = "timestamp must be within years 1970 through 9999";
constexpr std::string_view kEpochNotSet = "SOURCE_DATE_EPOCH is not set";
constexpr std::string_view kEpochNotDigits = "SOURCE_DATE_EPOCH must be nonnegative integer seconds";
constexpr std::string_view kEpochRange = "SOURCE_DATE_EPOCH is out of range";
constexpr std::string_view kInvalidCalendar = "invalid Gregorian calendar date or UTC time";
constexpr std::string_view kUnknownForm = "expected current, source-date-epoch, or YYYY-MM-DDTHH:MM:SSZ (UTC)";

constexpr std::size_t kTimestampLength = 20;

bool is_leap_year(std::uint32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

std::uint32_t days_in_month(std::uint32_t year, std::uint32_t month) {
    switch (month) {
        case 4: case 6: case 9: case 11: return 30;
        case 2: return is_leap_year(year) ? 29 : 28;
        default: return 31;
    }
}

// The decimal value of the digits in [begin, begin + count); the shape check made them digits.
std::uint32_t decimal_field(std::string_view text, std::size_t begin, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = begin; i < begin + count; ++i) value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
    return value;
}

bool has_timestamp_shape(std::string_view text) {
    if (text.size() != kTimestampLength) return false;
    for (std::size_t i = 0; i < kTimestampLength; ++i) {
        const char c = text[i];
        switch (i) {
            case 4: case 7: if (c != '-') return false; break;
            case 10: if (c != 'T') return false; break;
            case 13: case 16: if (c != ':') return false; break;
            case 19: if (c != 'Z') return false; break;
            default: if (c < '0' || c > '9') return false;
        }
    }
    return true;
}

void append_padded(std::string& out, std::uint64_t value, std::size_t width) {
    std::string digits = std::to_string(value);
    if (digits.size() < width) out.append(width - digits.size(), '0');
    out += digits;
}

}  // namespace

Result<PdfTimestamp, PdfTimestampError> timestamp_from_unix_seconds(std::uint64_t seconds) {
    if (seconds >= kTimestampSecondsLimit) return make_err(PdfTimestampError{kYearRange});
    const std::uint64_t days = seconds / 86400;
    const std::uint64_t rest = seconds % 86400;
    // Civil date from a day count (proleptic Gregorian, eras of 400 years from 0000-03-01).
    const std::uint64_t z = days + 719468;
    const std::uint64_t era = z / 146097;
    const std::uint64_t doe = z - era * 146097;
    const std::uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::uint64_t mp = (5 * doy + 2) / 153;
    const std::uint64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::uint64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::uint64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);

    std::string text;
    text.reserve(kTimestampLength);
    append_padded(text, year, 4);
    text += '-';
    append_padded(text, month, 2);
    text += '-';
    append_padded(text, day, 2);
    text += 'T';
    append_padded(text, rest / 3600, 2);
    text += ':';
    append_padded(text, rest % 3600 / 60, 2);
    text += ':';
    append_padded(text, rest % 60, 2);
    text += 'Z';
    return PdfTimestampFactory::make(std::move(text));
}

Result<PdfTimestamp, PdfTimestampError> timestamp_from_source_date_epoch_value(std::optional<std::string_view> value) {
    if (!value || !is_valid_utf8(*value)) return make_err(PdfTimestampError{kEpochNotSet});
    if (value->empty()) return make_err(PdfTimestampError{kEpochNotDigits});
    std::uint64_t seconds = 0;
    bool overflow = false;
    for (char c : *value) {
        if (c < '0' || c > '9') return make_err(PdfTimestampError{kEpochNotDigits});
        if (__builtin_mul_overflow(seconds, std::uint64_t{10}, &seconds) ||
            __builtin_add_overflow(seconds, static_cast<std::uint64_t>(c - '0'), &seconds)) {
            overflow = true;
        }
    }
    if (overflow) return make_err(PdfTimestampError{kEpochRange});
    return timestamp_from_unix_seconds(seconds);
}

Result<PdfTimestamp, PdfTimestampError> timestamp_from_source_date_epoch() {
    const char* raw = std::getenv("SOURCE_DATE_EPOCH");
    if (raw == nullptr) return timestamp_from_source_date_epoch_value(std::nullopt);
    return timestamp_from_source_date_epoch_value(std::string_view(raw));
}

Result<PdfTimestamp, PdfTimestampError> parse_document_timestamp(std::string_view text) {
    if (text == "current") {
        const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
        if (since_epoch.count() < 0) return make_err(PdfTimestampError{kClockBeforeEpoch});
        return timestamp_from_unix_seconds(static_cast<std::uint64_t>(seconds));
    }
    if (text == "source-date-epoch") return timestamp_from_source_date_epoch();
    if (!has_timestamp_shape(text)) return make_err(PdfTimestampError{kUnknownForm});

    const std::uint32_t year = decimal_field(text, 0, 4);
    const std::uint32_t month = decimal_field(text, 5, 2);
    const std::uint32_t day = decimal_field(text, 8, 2);
    const std::uint32_t hour = decimal_field(text, 11, 2);
    const std::uint32_t minute = decimal_field(text, 14, 2);
    const std::uint32_t second = decimal_field(text, 17, 2);
    const bool valid = year != 0 && month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month) &&
                       hour <= 23 && minute <= 59 && second <= 59;
    if (!valid) return make_err(PdfTimestampError{kInvalidCalendar});
    return PdfTimestampFactory::make(std::string(text));
}

PdfTimestamp default_document_timestamp() { return PdfTimestampFactory::make("1970-01-01T00:00:00Z"); }

std::string pdf_date_from_timestamp_text(std::string_view text) {
    std::string out = "D:";
    for (char c : text) {
        if (c >= '0' && c <= '9') out += c;
    }
    out += 'Z';
    return out;
}

}  // namespace qm::pdf
