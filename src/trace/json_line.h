#pragma once
// One JSON object, written member by member in the order given: the lines of the event logs
// and trace reports and the objects nested in them. Texts are escaped (escape_json_string),
// milliseconds have three decimals (format_milliseconds), so every line is valid JSON.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace qm::trace {

class JsonLine {
public:
    // An object without members yet.
    JsonLine();
    // An object whose first member is "type": type.
    explicit JsonLine(std::string_view type);

    JsonLine& text(std::string_view key, std::string_view value);
    JsonLine& boolean(std::string_view key, bool value);
    JsonLine& null(std::string_view key);
    JsonLine& milliseconds(std::string_view key, double ms);
    JsonLine& milliseconds_or_null(std::string_view key, std::optional<double> ms);
    template <typename Integer>
        requires std::is_integral_v<Integer> && (!std::is_same_v<Integer, bool>)
    JsonLine& number(std::string_view key, Integer value) {
        return raw(key, std::to_string(value));
    }
    // An integer, or null when absent.
    JsonLine& number_or_null(std::string_view key, std::optional<std::uint64_t> value);
    // An integer; no member at all when absent.
    JsonLine& number_if_present(std::string_view key, std::optional<std::uint64_t> value);
    // A value already written as JSON: a number text, a nested object or an array.
    JsonLine& raw(std::string_view key, std::string_view json);

    // The object, closed.
    [[nodiscard]] std::string finish() const;

private:
    void key(std::string_view name);

    std::string text_;
};

// A JSON array of values already written as JSON, separated by "," with no space.
[[nodiscard]] std::string json_array(std::span<const std::string> values);

}  // namespace qm::trace
