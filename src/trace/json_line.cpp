#include "trace/json_line.h"

#include "trace/event_log.h"

namespace qm::trace {

JsonLine::JsonLine() : text_("{") {}

JsonLine::JsonLine(std::string_view type) : JsonLine() { text("type", type); }

void JsonLine::key(std::string_view name) {
    if (text_.size() > 1) text_.push_back(',');
    text_.push_back('"');
    text_ += escape_json_string(name);
    text_ += "\":";
}

JsonLine& JsonLine::text(std::string_view key_name, std::string_view value) {
    key(key_name);
    text_.push_back('"');
    text_ += escape_json_string(value);
    text_.push_back('"');
    return *this;
}

JsonLine& JsonLine::boolean(std::string_view key_name, bool value) { return raw(key_name, value ? "true" : "false"); }

JsonLine& JsonLine::null(std::string_view key_name) { return raw(key_name, "null"); }

JsonLine& JsonLine::milliseconds(std::string_view key_name, double ms) {
    return raw(key_name, format_milliseconds(ms));
}

JsonLine& JsonLine::milliseconds_or_null(std::string_view key_name, std::optional<double> ms) {
    return ms ? milliseconds(key_name, *ms) : null(key_name);
}

JsonLine& JsonLine::number_or_null(std::string_view key_name, std::optional<std::uint64_t> value) {
    return value ? number(key_name, *value) : null(key_name);
}

JsonLine& JsonLine::number_if_present(std::string_view key_name, std::optional<std::uint64_t> value) {
    return value ? number(key_name, *value) : *this;
}

JsonLine& JsonLine::raw(std::string_view key_name, std::string_view json) {
    key(key_name);
    text_ += json;
    return *this;
}

std::string JsonLine::finish() const { return text_ + "}"; }

std::string json_array(std::span<const std::string> values) {
    std::string out = "[";
    for (const std::string& value : values) {
        if (out.size() > 1) out.push_back(',');
        out += value;
    }
    out.push_back(']');
    return out;
}

}  // namespace qm::trace
