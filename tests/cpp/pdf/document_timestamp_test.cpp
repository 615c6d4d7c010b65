#include "pdf/document_timestamp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace qm::pdf {
namespace {

constexpr std::string_view kUnknownForm = "expected current, source-date-epoch, or YYYY-MM-DDTHH:MM:SSZ (UTC)";
constexpr std::string_view kCalendar = "invalid Gregorian calendar date or UTC time";

TEST(DocumentTimestamp, ExplicitTexts) {
    const struct {
        std::string text;
        std::string_view error;  // empty: accepted unchanged
    } cases[] = {
        {"2024-02-29T00:00:00Z", ""},
        {"2000-02-29T00:00:00Z", ""},
        {"0001-01-01T00:00:00Z", ""},
        {"9999-12-31T23:59:59Z", ""},
        {"2023-02-29T00:00:00Z", kCalendar},
        {"1900-02-29T00:00:00Z", kCalendar},
        {"0000-01-01T00:00:00Z", kCalendar},
        {"2024-12-31T23:59:60Z", kCalendar},
        {"2024-12-31T24:00:00Z", kCalendar},
        {"2024-12-31T23:60:00Z", kCalendar},
        {"2024-13-01T00:00:00Z", kCalendar},
        {"2024-00-01T00:00:00Z", kCalendar},
        {"2024-04-31T00:00:00Z", kCalendar},
        {"2024-04-00T00:00:00Z", kCalendar},
        {"2024-01-01t00:00:00Z", kUnknownForm},
        {"2024-01-01T00:00:00z", kUnknownForm},
        {"2024-01-01T00:00:+0Z", kUnknownForm},
        {"2024-01-01T00:00:00", kUnknownForm},
        {"2024-01-01T00:00:00+00:00", kUnknownForm},
        {"Current", kUnknownForm},
        {" current", kUnknownForm},
        {"current ", kUnknownForm},
        {"", kUnknownForm},
    };
    for (const auto& c : cases) {
        auto parsed = parse_document_timestamp(c.text);
        if (c.error.empty()) {
            ASSERT_TRUE(parsed.is_ok()) << c.text;
            EXPECT_EQ(parsed->text(), c.text);
        } else {
            ASSERT_TRUE(parsed.is_err()) << c.text;
            EXPECT_EQ(parsed.error().message, c.error) << c.text;
        }
    }
}

TEST(DocumentTimestamp, FromSecondsAndSourceDateEpoch) {
    const struct {
        std::optional<std::string_view> value;
        std::string_view expected;  // the timestamp text or the error message
    } cases[] = {
        {"0", "1970-01-01T00:00:00Z"},
        {"951782400", "2000-02-29T00:00:00Z"},
        {"1709211909", "2024-02-29T13:05:09Z"},
        {"4107542399", "2100-02-28T23:59:59Z"},
        {"4107542400", "2100-03-01T00:00:00Z"},
        {"253402300799", "9999-12-31T23:59:59Z"},
        {"253402300800", "timestamp must be within years 1970 through 9999"},
        {"18446744073709551615", "timestamp must be within years 1970 through 9999"},
        {"18446744073709551616", "SOURCE_DATE_EPOCH is out of range"},
        {"-1", "SOURCE_DATE_EPOCH must be nonnegative integer seconds"},
        {"+5", "SOURCE_DATE_EPOCH must be nonnegative integer seconds"},
        {" 5", "SOURCE_DATE_EPOCH must be nonnegative integer seconds"},
        {"", "SOURCE_DATE_EPOCH must be nonnegative integer seconds"},
        {std::nullopt, "SOURCE_DATE_EPOCH is not set"},
        {"\xFF", "SOURCE_DATE_EPOCH is not set"},
    };
    for (const auto& c : cases) {
        auto parsed = timestamp_from_source_date_epoch_value(c.value);
        const std::string got = parsed.is_ok() ? parsed->text() : std::string(parsed.error().message);
        EXPECT_EQ(got, c.expected) << c.value.value_or("<unset>");
    }
}

TEST(DocumentTimestamp, PolicyWordsReadTheirSources) {
    ::setenv("SOURCE_DATE_EPOCH", "86399", 1);
    auto epoch = parse_document_timestamp("source-date-epoch");
    ::unsetenv("SOURCE_DATE_EPOCH");
    ASSERT_TRUE(epoch.is_ok());
    EXPECT_EQ(epoch->text(), "1970-01-01T23:59:59Z");
    EXPECT_EQ(parse_document_timestamp("source-date-epoch").error().message, "SOURCE_DATE_EPOCH is not set");

    auto now = parse_document_timestamp("current");
    ASSERT_TRUE(now.is_ok());
    EXPECT_EQ(now->text().size(), 20u);
    EXPECT_TRUE(parse_document_timestamp(now->text()).is_ok()) << now->text();
    EXPECT_GE(now->text(), "2024");
}

TEST(DocumentTimestamp, PdfDates) {
    EXPECT_EQ(default_document_timestamp().text(), "1970-01-01T00:00:00Z");
    EXPECT_EQ(pdf_date_from_timestamp_text(default_document_timestamp().text()), "D:19700101000000Z");
    EXPECT_EQ(pdf_date_from_timestamp_text("2024-02-29T13:05:09Z"), "D:20240229130509Z");
    EXPECT_EQ(pdf_date_from_timestamp_text("no digits"), "D:Z");
}

}  // namespace
}  // namespace qm::pdf
