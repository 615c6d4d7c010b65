#include "pdfread/filters.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

#include "base/packed_bits.h"
#include "base/utf8.h"
#include "codec/inflate.h"
#include "codec/png_filters.h"
#include "pdfread/lexer.h"

namespace qm::pdfread {
namespace {

constexpr std::string_view kInflateLimitMessage = "decoded output exceeds configured limit";
constexpr std::string_view kInflateTrailingMessage = "trailing bytes after final DEFLATE block";
// The zlib header before the DEFLATE data and the Adler-32 after it.
constexpr std::size_t kZlibHeaderBytes = 2;
constexpr std::size_t kZlibChecksumBytes = 4;
constexpr std::uint32_t kLzwTableLimit = 4096;

// How much one step may write, and what passing it is called: the step's own limit, or the
// smaller remainder of the caller's decode budget.
struct OutputCap {
    std::uint64_t step = kDecodeStepLimit;
    std::uint64_t max = kDecodeStepLimit;
    bool from_scope = false;

    PdfReadError exceeded(std::string_view step_message) const {
        return PdfReadError::stream(std::string(from_scope ? kDecodedBudgetExceeded : step_message));
    }
};

OutputCap output_cap(const PdfReadScope* scope) {
    OutputCap cap;
    if (scope == nullptr) return cap;
    cap.step = cap.max = std::min(scope->limits->max_decoded_per_step, kDecodeStepLimit);
    if (scope->decoded_left() < cap.step) {
        cap.max = scope->decoded_left();
        cap.from_scope = true;
    }
    return cap;
}

// The text filters skip these; NUL, white space elsewhere in PDF, is no digit to them.
bool is_filter_space(std::uint8_t byte) {
    return byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' || byte == ' ';
}

PdfReadError stream_error(std::string_view message) { return PdfReadError::stream(std::string(message)); }

PdfResult<std::vector<std::uint8_t>> flate_decode(std::span<const std::uint8_t> data, const OutputCap& cap) {
    auto inflated = codec::inflate_zlib(data, static_cast<std::uint32_t>(cap.max));
    if (!inflated.is_ok() && inflated.error().message == kInflateTrailingMessage) {
        // Writers leave bytes after a complete zlib stream (a line end inside the Length), and
        // readers stop at its end: the stream up to its checksum is decoded, the rest ignored.
        const std::size_t complete = kZlibHeaderBytes + inflated.error().position + kZlibChecksumBytes;
        inflated = codec::inflate_zlib(data.first(complete), static_cast<std::uint32_t>(cap.max));
    }
    if (inflated.is_ok()) return std::move(inflated).value();
    // A stream that only decodes to more than may be held is no invalid one.
    if (inflated.error().message == kInflateLimitMessage) return make_err(cap.exceeded("FlateDecode output exceeds safety limit"));
    return make_err(PdfReadError::stream(inflated.error().display()));
}

// An LZW table entry: the entry it extends and its last byte; strings are rebuilt back to front.
struct LzwEntry {
    std::uint16_t prefix = 0;
    std::uint8_t last = 0;
    std::uint8_t first = 0;
    std::uint16_t length = 1;
};

class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> data) : data_(data) {}
    std::optional<std::uint32_t> read(unsigned width) {
        if (data_.size() * 8 - position_ < width) return std::nullopt;
        const std::uint32_t value = read_packed_bits(data_.data(), position_, width);
        position_ += width;
        return value;
    }

private:
    std::span<const std::uint8_t> data_;
    std::uint64_t position_ = 0;
};

PdfResult<std::vector<std::uint8_t>> lzw_decode(std::span<const std::uint8_t> data, const PdfDictionary* params,
                                                const OutputCap& cap) {
    // Its bit count would not fit 32 bits; an empty result would pass for success.
    if (data.size() >= cap.step) return make_err(stream_error("LZW input exceeds safety limit"));
    bool early_change = true;
    if (params != nullptr) {
        const PdfObject* value = dictionary_get(*params, "EarlyChange");
        if (value != nullptr && value->as_integer() != nullptr && *value->as_integer() == 0) early_change = false;
    }
    std::vector<LzwEntry> table(kLzwTableLimit);
    for (std::uint32_t i = 0; i < 256; ++i) table[i] = {0, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 1};
    std::uint32_t table_size = 258;
    unsigned width = 9;
    std::optional<std::uint32_t> previous;
    std::vector<std::uint8_t> out;
    BitReader bits(data);
    const auto append_entry = [&](std::uint32_t code) {
        const std::size_t length = table[code].length;
        out.resize(out.size() + length);
        std::size_t at = out.size();
        for (std::uint32_t walk = code;;) {
            out[--at] = table[walk].last;
            if (table[walk].length == 1) break;
            walk = table[walk].prefix;
        }
    };
    while (const auto read = bits.read(width)) {
        const std::uint32_t code = *read;
        if (code == 256) {
            table_size = 258;
            width = 9;
            previous.reset();
            continue;
        }
        if (code == 257) break;
        std::uint8_t first = 0;
        if (code < table_size) {
            append_entry(code);
            first = table[code].first;
        } else if (code == table_size) {
            if (!previous) return make_err(stream_error("invalid initial LZW code"));
            append_entry(*previous);
            first = table[*previous].first;
            out.push_back(first);
        } else {
            return make_err(stream_error("invalid LZW code"));
        }
        if (out.size() > cap.max) return make_err(cap.exceeded("LZW output exceeds safety limit"));
        if (previous && table_size < kLzwTableLimit) {
            const LzwEntry& prefix = table[*previous];
            table[table_size] = {static_cast<std::uint16_t>(*previous), first, prefix.first,
                                 static_cast<std::uint16_t>(prefix.length + 1)};
            ++table_size;
            if (width < 12 && table_size == (1u << width) - (early_change ? 1u : 0u)) ++width;
        }
        previous = code;
    }
    return out;
}

PdfResult<std::vector<std::uint8_t>> ascii85_decode(std::span<const std::uint8_t> data, const OutputCap& cap) {
    std::vector<std::uint8_t> out;
    std::uint32_t group[5] = {};
    std::size_t count = 0;
    const auto append_value = [&](std::uint64_t value, std::size_t bytes) -> PdfResult<Unit> {
        if (value > std::numeric_limits<std::uint32_t>::max()) return make_err(stream_error("ASCII85 group overflow"));
        for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (24 - 8 * i)));
        return Unit{};
    };
    const auto group_value = [&] {
        std::uint64_t value = 0;
        for (const std::uint32_t digit : group) value = value * 85 + digit;
        return value;
    };
    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::uint8_t byte = data[i];
        if (is_filter_space(byte)) continue;
        if (byte == '<' && i + 1 < data.size() && data[i + 1] == '~') {
            ++i;
            continue;
        }
        if (byte == '~') {
            if (i + 1 < data.size() && data[i + 1] == '>') break;
            return make_err(stream_error("invalid ASCII85 digit"));
        }
        if (byte == 'z') {
            if (count != 0) return make_err(stream_error("ASCII85 z inside a group"));
            if (out.size() + 4 > cap.max) return make_err(cap.exceeded("ASCII85 output exceeds safety limit"));
            out.insert(out.end(), 4, 0);
            continue;
        }
        if (byte < '!' || byte > 'u') return make_err(stream_error("invalid ASCII85 digit"));
        group[count++] = byte - '!';
        if (count == 5) {
            if (out.size() + 4 > cap.max) return make_err(cap.exceeded("ASCII85 output exceeds safety limit"));
            TRY(append_value(group_value(), 4));
            count = 0;
        }
    }
    if (count == 1) return make_err(stream_error("invalid one-digit ASCII85 tail"));
    if (count > 1) {
        for (std::size_t i = count; i < 5; ++i) group[i] = 84;
        TRY(append_value(group_value(), count - 1));
    }
    return out;
}

PdfResult<std::vector<std::uint8_t>> ascii_hex_decode(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> out;
    out.reserve(data.size() / 2 + 1);
    int pending = -1;
    for (const std::uint8_t byte : data) {
        if (is_filter_space(byte)) continue;
        if (byte == '>') break;
        const int nibble = pdf_hex_digit_value(byte);
        if (nibble < 0) return make_err(stream_error("invalid ASCIIHex digit"));
        if (pending < 0) {
            pending = nibble;
        } else {
            out.push_back(static_cast<std::uint8_t>(pending << 4 | nibble));
            pending = -1;
        }
    }
    if (pending >= 0) out.push_back(static_cast<std::uint8_t>(pending << 4));
    return out;
}

PdfResult<std::vector<std::uint8_t>> run_length_decode(std::span<const std::uint8_t> data, const OutputCap& cap) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < data.size();) {
        const std::uint8_t length = data[i++];
        if (length == 128) break;
        if (length < 128) {
            const std::size_t count = length + 1u;
            if (data.size() - i < count) return make_err(stream_error("truncated RunLength literal"));
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                       data.begin() + static_cast<std::ptrdiff_t>(i + count));
            i += count;
        } else {
            if (i >= data.size()) return make_err(stream_error("truncated RunLength repeat"));
            out.insert(out.end(), 257u - length, data[i++]);
        }
        if (out.size() > cap.max) return make_err(cap.exceeded("RunLength output exceeds safety limit"));
    }
    return out;
}

// Colors, BitsPerComponent and Columns: an Integer from 0 to 4294967295 (0 read as 1), else the
// default.
std::uint32_t predictor_parameter(const PdfDictionary& params, std::string_view key, std::uint32_t fallback) {
    const std::optional<std::uint32_t> value = dictionary_u32(params, key);
    if (!value) return fallback;
    return *value == 0 ? 1 : *value;
}

struct PredictorShape {
    std::uint32_t colors = 1;
    std::uint32_t bits_per_component = 8;
    std::uint32_t samples_per_row = 0;
    std::uint32_t bytes_per_row = 0;
    std::uint32_t bytes_per_pixel = 0;
};

PdfResult<std::vector<std::uint8_t>> undo_tiff_predictor(std::vector<std::uint8_t> data, const PredictorShape& shape) {
    if (data.size() % shape.bytes_per_row != 0) return make_err(stream_error("invalid TIFF predictor rows"));
    const std::uint32_t bits = shape.bits_per_component;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) {
        return make_err(stream_error("unsupported TIFF predictor bit depth " + std::to_string(bits)));
    }
    for (std::size_t row = 0; row < data.size(); row += shape.bytes_per_row) {
        std::uint8_t* bytes = data.data() + row;
        for (std::uint64_t s = shape.colors; s < shape.samples_per_row; ++s) {
            const std::uint32_t sum = read_packed_bits(bytes, s * bits, bits) + read_packed_bits(bytes, (s - shape.colors) * bits, bits);
            write_packed_bits(bytes, s * bits, bits, sum);
        }
    }
    return data;
}

PdfResult<std::vector<std::uint8_t>> undo_png_predictor(const std::vector<std::uint8_t>& data,
                                                        const PredictorShape& shape) {
    const std::size_t stride = static_cast<std::size_t>(shape.bytes_per_row) + 1;
    if (data.size() % stride != 0) return make_err(stream_error("invalid PNG predictor rows"));
    const std::size_t rows = data.size() / stride;
    std::size_t out_size = 0;
    if (__builtin_mul_overflow(rows, static_cast<std::size_t>(shape.bytes_per_row), &out_size)) {
        return make_err(stream_error("PNG predictor output overflow"));
    }
    std::vector<std::uint8_t> out(out_size);
    const std::size_t bpr = shape.bytes_per_row;
    // Sized by the data, not by /Columns alone: an empty stream may claim a huge row.
    const std::vector<std::uint8_t> zero_row(rows > 0 ? bpr : 0, 0);
    for (std::size_t row = 0; row < rows; ++row) {
        std::uint8_t* line = out.data() + row * bpr;
        const std::uint8_t* above = row > 0 ? line - bpr : zero_row.data();
        if (!codec::png_unfilter_row(data[row * stride], data.data() + row * stride + 1, line, above, bpr,
                                     shape.bytes_per_pixel)) {
            return make_err(stream_error("invalid PNG predictor filter"));
        }
    }
    return out;
}

}  // namespace

PdfResult<std::vector<std::string>> pdf_array_names(const PdfArray& array) {
    std::vector<std::string> names;
    names.reserve(array.size());
    for (const PdfObject& element : array) {
        const PdfName* name = element.as_name();
        if (name == nullptr) return make_err(PdfReadError::unexpected_type(kExpectName));
        names.push_back(name->bytes);
    }
    return names;
}

PdfResult<std::vector<std::uint8_t>> pdf_apply_predictor(std::vector<std::uint8_t> data, const PdfDictionary* params) {
    if (params == nullptr) return data;
    const PdfObject* predictor_value = dictionary_get(*params, "Predictor");
    const std::int64_t* predictor = predictor_value ? predictor_value->as_integer() : nullptr;
    if (predictor == nullptr || *predictor < 2) return data;

    PredictorShape shape;
    shape.colors = predictor_parameter(*params, "Colors", 1);
    shape.bits_per_component = predictor_parameter(*params, "BitsPerComponent", 8);
    const std::uint32_t columns = predictor_parameter(*params, "Columns", 1);
    std::uint32_t bits_per_row = 0;
    if (__builtin_mul_overflow(shape.colors, columns, &shape.samples_per_row) ||
        __builtin_mul_overflow(shape.samples_per_row, shape.bits_per_component, &bits_per_row) ||
        bits_per_row > 4294967288u) {
        return make_err(stream_error("predictor row overflow"));
    }
    std::uint32_t bits_per_pixel = 0;
    if (__builtin_mul_overflow(shape.colors, shape.bits_per_component, &bits_per_pixel)) {
        return make_err(stream_error("predictor pixel overflow"));
    }
    shape.bytes_per_row = (bits_per_row + 7) / 8;
    shape.bytes_per_pixel = std::max<std::uint32_t>(1, static_cast<std::uint32_t>((std::uint64_t{bits_per_pixel} + 7) / 8));
    if (*predictor == 2) return undo_tiff_predictor(std::move(data), shape);
    if (*predictor >= 10 && *predictor <= 15) return undo_png_predictor(data, shape);
    return make_err(stream_error("unsupported predictor " + std::to_string(*predictor)));
}

PdfResult<std::vector<std::uint8_t>> pdf_decode_stream(const PdfStream& stream, PdfReadScope* scope) {
    std::vector<std::string> filters;
    if (const PdfObject* filter = dictionary_get(stream.dict, "Filter")) {
        if (const PdfName* name = filter->as_name()) {
            filters.push_back(name->bytes);
        } else if (const PdfArray* array = filter->as_array()) {
            filters = TRY(pdf_array_names(*array));
        } else {
            return make_err(stream_error("invalid Filter entry"));
        }
    }
    const PdfObject* parms = dictionary_get(stream.dict, "DecodeParms");
    const auto params_for = [parms](std::size_t index) -> const PdfDictionary* {
        if (parms == nullptr) return nullptr;
        if (const PdfArray* array = parms->as_array()) {
            return index < array->size() ? (*array)[index].as_dictionary() : nullptr;
        }
        return index == 0 ? parms->as_dictionary() : nullptr;
    };

    const std::span<const std::uint8_t> encoded = stream.encoded();
    std::vector<std::uint8_t> data(encoded.begin(), encoded.end());
    if (scope != nullptr) TRY(scope->add_decoded(data.size()));
    for (std::size_t i = 0; i < filters.size(); ++i) {
        const std::string_view name = filters[i];
        const OutputCap cap = output_cap(scope);
        if (name == "FlateDecode" || name == "Fl") {
            // Writers store an empty compressed stream as no bytes at all.
            if (data.empty()) continue;
            data = TRY(pdf_apply_predictor(TRY(flate_decode(data, cap)), params_for(i)));
        } else if (name == "LZWDecode" || name == "LZW") {
            data = TRY(pdf_apply_predictor(TRY(lzw_decode(data, params_for(i), cap)), params_for(i)));
        } else if (name == "ASCII85Decode" || name == "A85") {
            data = TRY(ascii85_decode(data, cap));
        } else if (name == "ASCIIHexDecode" || name == "AHx") {
            data = TRY(ascii_hex_decode(data));
        } else if (name == "RunLengthDecode" || name == "RL") {
            data = TRY(run_length_decode(data, cap));
        } else if (name != "Crypt") {
            return make_err(PdfReadError::unsupported_filter(lossy_utf8(name)));
        }
        if (data.size() > cap.step) return make_err(stream_error("decoded stream exceeds safety limit"));
        if (scope != nullptr && name != "Crypt") TRY(scope->add_decoded(data.size()));
    }
    return data;
}

}  // namespace qm::pdfread
