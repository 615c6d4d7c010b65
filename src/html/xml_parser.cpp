#include "html/xml_parser.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "base/keyword_text.h"
#include "base/utf8.h"

namespace qm::html {

namespace {

struct XmlNameRange {
    char32_t first;
    char32_t last;
};

#include "html/xml_name_chars.inc"

template <std::size_t N>
bool in_ranges(const XmlNameRange (&ranges)[N], char32_t cp) {
    const auto* it = std::upper_bound(std::begin(ranges), std::end(ranges), cp,
                                      [](char32_t value, const XmlNameRange& r) { return value < r.first; });
    return it != std::begin(ranges) && cp <= (it - 1)->last;
}

bool is_ascii_letter(char32_t cp) { return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z'); }

bool is_name_start(char32_t cp) {
    if (cp < 0x80) return cp == ':' || cp == '_' || is_ascii_letter(cp);
    return cp >= 0xAA && in_ranges(kXmlAlphabeticRanges, cp);
}

bool is_name_char(char32_t cp) {
    if (cp < 0x80) return cp == ':' || cp == '_' || cp == '-' || cp == '.' || is_ascii_letter(cp) || (cp >= '0' && cp <= '9');
    return cp >= 0xAA && in_ranges(kXmlAlphanumericRanges, cp);
}

bool is_xml_space(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

bool is_allowed_xml_char(std::uint32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           (cp >= 0x10000 && cp <= 0x10FFFF);
}

constexpr std::string_view kUnclosedElement = "unclosed element";
constexpr std::string_view kNoRoot = "document has no root element";
constexpr std::string_view kCdataTerminatorInText = "']]>' is only valid as a CDATA terminator";
constexpr std::string_view kTextOutsideRoot = "text is not allowed outside the root element";
constexpr std::string_view kUnterminatedComment = "unterminated comment";
constexpr std::string_view kDoubleHyphenInComment = "'--' is not valid inside an XML comment";
constexpr std::string_view kCdataOutsideRoot = "CDATA is not allowed outside the root element";
constexpr std::string_view kUnterminatedCdata = "unterminated CDATA section";
constexpr std::string_view kUnterminatedPi = "unterminated processing instruction";
constexpr std::string_view kLateDoctype = "DOCTYPE must precede the root element";
constexpr std::string_view kUnterminatedDoctype = "unterminated DOCTYPE";
constexpr std::string_view kExpectedEndTagClose = "expected '>' after end tag";
constexpr std::string_view kUnmatchedEndTag = "end tag has no matching start tag";
constexpr std::string_view kMismatchedEndTag = "end tag does not match start tag";
constexpr std::string_view kUnsupportedDeclaration = "unsupported declaration";
constexpr std::string_view kSecondRoot = "document has more than one root element";
constexpr std::string_view kUnseparatedAttributes = "attributes must be separated by whitespace";
constexpr std::string_view kDuplicateAttribute = "duplicate attribute";
constexpr std::string_view kExpectedEquals = "expected '=' after attribute name";
constexpr std::string_view kUnquotedValue = "attribute value must be quoted";
constexpr std::string_view kLessThanInValue = "'<' is not valid in an attribute value";
constexpr std::string_view kUnterminatedValue = "unterminated attribute value";
constexpr std::string_view kExpectedName = "expected XML name";
constexpr std::string_view kInvalidNameStart = "invalid first character in XML name";
constexpr std::string_view kUnknownEntity = "unknown entity reference";
constexpr std::string_view kUnterminatedEntity = "unterminated entity reference";
constexpr std::string_view kInvalidDecimal = "invalid decimal character reference";
constexpr std::string_view kInvalidHex = "invalid hexadecimal character reference";
constexpr std::string_view kForbiddenChar = "character reference resolves to a forbidden XML character";
constexpr std::string_view kTooLarge = "XML document exceeds size limit";
constexpr std::string_view kTooDeep = "XML nesting exceeds depth limit";
constexpr std::string_view kTooManyNodes = "XML document has too many nodes";

Err<XmlError> fail(std::string_view message, std::size_t offset) { return make_err(XmlError{message, offset}); }

// The code point of a character reference body ("#65", "#x41"), or the error of its kind.
Result<std::uint32_t, std::string_view> character_reference_value(std::string_view name) {
    const bool hex = name.size() >= 2 && name[1] == 'x';
    const std::string_view error = hex ? kInvalidHex : kInvalidDecimal;
    std::string_view digits = name.substr(hex ? 2 : 1);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return make_err(error);
    std::uint64_t value = 0;
    for (char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return make_err(error);
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFull) return make_err(error);
    }
    if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return make_err(error);
    return static_cast<std::uint32_t>(value);
}

// Reference decoding of one text run or attribute value at `base` in the input (XML 1.0 §4.1).
Result<std::string, XmlError> decode_xml_references(std::string_view run, std::size_t base) {
    std::size_t amp = run.find('&');
    if (amp == std::string_view::npos) return std::string(run);
    std::string out;
    out.reserve(run.size());
    std::size_t copied = 0;
    while (amp != std::string_view::npos) {
        out.append(run.substr(copied, amp - copied));
        const std::size_t semicolon = run.find(';', amp + 1);
        if (semicolon == std::string_view::npos) return fail(kUnterminatedEntity, base + amp);
        const std::string_view name = run.substr(amp + 1, semicolon - amp - 1);
        std::uint32_t cp = 0;
        if (name == "lt") cp = '<';
        else if (name == "gt") cp = '>';
        else if (name == "amp") cp = '&';
        else if (name == "apos") cp = '\'';
        else if (name == "quot") cp = '"';
        else if (name.empty() || name.front() != '#') return fail(kUnknownEntity, base + amp);
        else {
            auto value = character_reference_value(name);
            if (value.is_err()) return fail(value.error(), base + amp);
            cp = value.value();
        }
        if (!is_allowed_xml_char(cp)) return fail(kForbiddenChar, base + amp);
        append_utf8(out, static_cast<char32_t>(cp));
        copied = semicolon + 1;
        amp = run.find('&', copied);
    }
    out.append(run.substr(copied));
    return out;
}

class XmlReader {
public:
    XmlReader(std::string_view text, const XmlLimits& limits) : text_(text), limits_(limits) {}

    Result<XmlDocument, XmlError> run() {
        if (text_.size() > limits_.max_bytes) return fail(kTooLarge, limits_.max_bytes);
        if (text_.size() > 2 && text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
        while (pos_ < text_.size()) {
            if (text_[pos_] != '<') {
                TRY(read_text_run());
                continue;
            }
            const std::string_view rest = text_.substr(pos_);
            if (rest.starts_with("<!--")) TRY(skip_comment());
            else if (rest.starts_with("<![CDATA[")) TRY(read_cdata());
            else if (rest.starts_with("<?")) TRY(skip_processing_instruction());
            else if (rest.starts_with("<!DOCTYPE")) TRY(skip_doctype());
            else if (rest.starts_with("</")) TRY(read_end_tag());
            else if (rest.starts_with("<!")) return fail(kUnsupportedDeclaration, pos_);
            else TRY(read_start_tag());
        }
        if (!open_.empty()) return fail(kUnclosedElement, text_.size());
        if (!root_seen_) return fail(kNoRoot, pos_);
        return std::move(doc_);
    }

private:
    void append_text(std::string chunk) {
        XmlElement& element = doc_.elements[open_.back()];
        if (!element.text) element.text = chunk;
        element.content.emplace_back(std::in_place_index<0>, std::move(chunk));
    }

    Result<Unit, XmlError> read_text_run() {
        const std::size_t start = pos_;
        std::size_t end = text_.find('<', start);
        if (end == std::string_view::npos) end = text_.size();
        pos_ = end;
        const std::string_view run = text_.substr(start, end - start);
        if (run.find("]]>") != std::string_view::npos) return fail(kCdataTerminatorInText, end);
        if (open_.empty()) {
            if (!trim_white_space(run).empty()) return fail(kTextOutsideRoot, end);
            return Unit{};
        }
        append_text(TRY(decode_xml_references(run, start)));
        return Unit{};
    }

    Result<Unit, XmlError> skip_comment() {
        const std::size_t body = pos_ + 4;
        const std::size_t close = text_.find("-->", body);
        if (close == std::string_view::npos) return fail(kUnterminatedComment, body);
        if (text_.substr(body, close - body).find("--") != std::string_view::npos)
            return fail(kDoubleHyphenInComment, body);
        pos_ = close + 3;
        return Unit{};
    }

    Result<Unit, XmlError> read_cdata() {
        if (open_.empty()) return fail(kCdataOutsideRoot, pos_);
        const std::size_t body = pos_ + 9;
        const std::size_t close = text_.find("]]>", body);
        if (close == std::string_view::npos) return fail(kUnterminatedCdata, body);
        append_text(std::string(text_.substr(body, close - body)));
        pos_ = close + 3;
        return Unit{};
    }

    Result<Unit, XmlError> skip_processing_instruction() {
        const std::size_t close = text_.find("?>", pos_ + 2);
        if (close == std::string_view::npos) return fail(kUnterminatedPi, pos_ + 2);
        pos_ = close + 2;
        return Unit{};
    }

    Result<Unit, XmlError> skip_doctype() {
        if (root_seen_ || !open_.empty()) return fail(kLateDoctype, pos_);
        char quote = 0;
        std::size_t depth = 0;
        for (std::size_t i = pos_ + 9; i < text_.size(); ++i) {
            const char c = text_[i];
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++depth;
            } else if (c == ']') {
                if (depth > 0) --depth;
            } else if (c == '>' && depth == 0) {
                pos_ = i + 1;
                return Unit{};
            }
        }
        return fail(kUnterminatedDoctype, text_.size());
    }

    std::size_t skip_space() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && is_xml_space(text_[pos_])) ++pos_;
        return pos_ - start;
    }

    Result<std::string_view, XmlError> read_name() {
        if (pos_ >= text_.size()) return fail(kExpectedName, pos_);
        const std::size_t start = pos_;
        const auto first = decode_utf8_at(text_, pos_);
        if (!first || !is_name_start(first->code_point)) return fail(kInvalidNameStart, pos_);
        pos_ += first->length;
        while (pos_ < text_.size()) {
            const auto unsigned_byte = static_cast<unsigned char>(text_[pos_]);
            if (unsigned_byte < 0x80) {
                if (!is_name_char(unsigned_byte)) break;
                ++pos_;
                continue;
            }
            const auto next = decode_utf8_at(text_, pos_);
            if (!next || !is_name_char(next->code_point)) break;
            pos_ += next->length;
        }
        return text_.substr(start, pos_ - start);
    }

    Result<Unit, XmlError> read_end_tag() {
        pos_ += 2;
        const std::string_view name = TRY(read_name());
        skip_space();
        if (pos_ >= text_.size() || text_[pos_] != '>') return fail(kExpectedEndTagClose, pos_);
        ++pos_;
        if (open_.empty()) return fail(kUnmatchedEndTag, pos_);
        const std::size_t index = open_.back();
        open_.pop_back();
        if (doc_.elements[index].name != name) return fail(kMismatchedEndTag, pos_);
        return Unit{};
    }

    Result<Unit, XmlError> read_start_tag() {
        const std::size_t tag_start = pos_;
        ++pos_;
        if (open_.size() >= limits_.max_depth) return fail(kTooDeep, tag_start);
        TRY(count_node(tag_start));
        XmlElement element;
        element.name = std::string(TRY(read_name()));
        if (!open_.empty()) element.parent = open_.back();
        else if (root_seen_) return fail(kSecondRoot, pos_);
        bool empty = false;
        bool separated = false;
        seen_names_.clear();
        while (true) {
            separated = skip_space() > 0 || separated;
            if (text_.substr(pos_).starts_with("/>")) {
                pos_ += 2;
                empty = true;
                break;
            }
            if (pos_ < text_.size() && text_[pos_] == '>') {
                ++pos_;
                break;
            }
            if (!separated) return fail(kUnseparatedAttributes, pos_);
            TRY(read_attribute(element));
            separated = false;
        }
        const std::size_t index = doc_.elements.size();
        if (element.parent) {
            XmlElement& parent = doc_.elements[*element.parent];
            parent.children.push_back(index);
            parent.content.emplace_back(std::in_place_index<1>, index);
        } else {
            doc_.root = index;
            root_seen_ = true;
        }
        doc_.elements.push_back(std::move(element));
        if (!empty) open_.push_back(index);
        return Unit{};
    }

    Result<Unit, XmlError> count_node(std::size_t offset) {
        if (nodes_ >= limits_.max_nodes) return fail(kTooManyNodes, offset);
        ++nodes_;
        return Unit{};
    }

    Result<Unit, XmlError> read_attribute(XmlElement& element) {
        TRY(count_node(pos_));
        const std::string_view name = TRY(read_name());
        // A set keeps the duplicate test linear however many attributes an element has.
        if (!seen_names_.insert(name).second) return fail(kDuplicateAttribute, pos_);
        skip_space();
        if (pos_ >= text_.size() || text_[pos_] != '=') return fail(kExpectedEquals, pos_);
        ++pos_;
        skip_space();
        if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\'')) return fail(kUnquotedValue, pos_);
        const char quote = text_[pos_];
        const std::size_t start = pos_ + 1;
        const std::size_t close = text_.find(quote, start);
        // The search for '<' stops at the closing quote, so that each value is scanned once.
        const std::size_t less = text_.substr(0, close).find('<', start);
        if (less != std::string_view::npos) return fail(kLessThanInValue, less);
        if (close == std::string_view::npos) return fail(kUnterminatedValue, text_.size());
        std::string value = TRY(decode_xml_references(text_.substr(start, close - start), start));
        element.attributes.emplace_back(std::string(name), std::move(value));
        pos_ = close + 1;
        return Unit{};
    }

    std::string_view text_;
    const XmlLimits& limits_;
    std::size_t pos_ = 0;
    std::size_t nodes_ = 0;
    std::vector<std::size_t> open_;
    std::unordered_set<std::string_view> seen_names_;  // of the current start tag, views of the input
    bool root_seen_ = false;
    XmlDocument doc_;
};


}  // namespace

Result<XmlDocument, XmlError> parse_xml_document(std::string_view utf8, const XmlLimits& limits) {
    return XmlReader(utf8, limits).run();
}

std::string_view xml_local_name(std::string_view qualified_name) {
    const std::size_t colon = qualified_name.rfind(':');
    return colon == std::string_view::npos ? qualified_name : qualified_name.substr(colon + 1);
}

std::string_view xml_local_name(const XmlDocument& doc, std::size_t element) {
    return xml_local_name(doc.elements[element].name);
}

std::optional<std::string_view> xml_attribute(const XmlDocument& doc, std::size_t element, std::string_view name) {
    const auto& attributes = doc.elements[element].attributes;
    for (const auto& attribute : attributes)
        if (attribute.first == name) return std::string_view(attribute.second);
    if (name.find(':') != std::string_view::npos) return std::nullopt;
    for (const auto& attribute : attributes)
        if (xml_local_name(attribute.first) == name) return std::string_view(attribute.second);
    return std::nullopt;
}

std::optional<std::string_view> xml_attribute_either(const XmlDocument& doc, std::size_t element,
                                                     std::string_view name, std::string_view alternative) {
    if (auto value = xml_attribute(doc, element, name)) return value;
    return xml_attribute(doc, element, alternative);
}

std::string xml_text_content(const XmlDocument& doc, std::size_t element) {
    std::string out;
    for (const auto& item : doc.elements[element].content)
        if (const auto* chunk = std::get_if<std::string>(&item)) out += *chunk;
    return out;
}

bool is_xml_name(std::string_view text) {
    if (text.empty()) return false;
    std::size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        const auto decoded = decode_utf8_at(text, pos);
        if (!decoded || !(first ? is_name_start(decoded->code_point) : is_name_char(decoded->code_point)))
            return false;
        pos += decoded->length;
        first = false;
    }
    return true;
}

}  // namespace qm::html
