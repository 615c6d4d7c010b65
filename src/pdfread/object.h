#pragma once
// PdfObject: the value of everything that reads, inspects or rewrites an existing PDF file (ISO
// 32000-1 §7.3). Owned by value: a copy is a deep clone, references stay references.

#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pdfread/read_error.h"

namespace qm::pdfread {

// A unique_ptr that copies what it owns, so that a rare large alternative keeps every PdfObject
// small.
template <typename T>
class Box {
public:
    Box() : value_(std::make_unique<T>()) {}
    explicit Box(T value) : value_(std::make_unique<T>(std::move(value))) {}
    Box(const Box& other) : value_(std::make_unique<T>(*other.value_)) {}
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& other) {
        if (this != &other) value_ = std::make_unique<T>(*other.value_);
        return *this;
    }
    Box& operator=(Box&&) noexcept = default;
    ~Box() = default;

    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return value_.get(); }
    const T* operator->() const { return value_.get(); }

    friend bool operator==(const Box& a, const Box& b) { return *a.value_ == *b.value_; }

private:
    std::unique_ptr<T> value_;
};

// Name bytes without the slash, # escapes decoded; may be empty and hold any byte.
struct PdfName {
    std::string bytes;
    friend bool operator==(const PdfName&, const PdfName&) = default;
};

// The decoded bytes of a literal or hexadecimal string; `hex` keeps the form for writing back.
struct PdfString {
    std::string bytes;
    bool hex = false;
    friend bool operator==(const PdfString&, const PdfString&) = default;
};

struct PdfObject;
using PdfArray = std::vector<PdfObject>;
// Keys are name bytes; std::string compares as unsigned bytes, a prefix first, which is the
// order entries are iterated and written in.
using PdfDictionary = std::map<std::string, PdfObject, std::less<>>;

// A stream's dictionary and its data exactly as in the file, still encoded.
struct PdfStream {
    PdfDictionary dict;
    std::vector<std::uint8_t> data;
    // Set, with `data` empty, in a document opened to be inspected in place: the data within the
    // file's bytes, which outlive the document.
    std::span<const std::uint8_t> data_in_file{};

    // The encoded data, held or in the file.
    std::span<const std::uint8_t> encoded() const {
        return data_in_file.empty() ? std::span<const std::uint8_t>(data) : data_in_file;
    }
};

struct PdfObject {
    // Null, Boolean, Integer, Real, Name, String, Array, Dictionary, Stream, Reference.
    using Value = std::variant<std::monostate, bool, std::int64_t, float, PdfName, PdfString, PdfArray, PdfDictionary,
                               Box<PdfStream>, PdfObjectId>;
    Value v;

    PdfObject() = default;
    // Only a real bool: a pointer or a number must not become a Boolean by accident.
    template <typename B>
        requires std::same_as<B, bool>
    PdfObject(B value) : v(value) {}
    PdfObject(std::int64_t value) : v(value) {}
    PdfObject(float value) : v(value) {}
    PdfObject(PdfName value) : v(std::move(value)) {}
    PdfObject(PdfString value) : v(std::move(value)) {}
    PdfObject(PdfArray value) : v(std::move(value)) {}
    PdfObject(PdfDictionary value) : v(std::move(value)) {}
    PdfObject(PdfStream value) : v(Box<PdfStream>(std::move(value))) {}
    PdfObject(PdfObjectId value) : v(value) {}

    bool is_null() const { return std::holds_alternative<std::monostate>(v); }
    const bool* as_bool() const { return std::get_if<bool>(&v); }
    const std::int64_t* as_integer() const { return std::get_if<std::int64_t>(&v); }
    const float* as_real() const { return std::get_if<float>(&v); }
    const PdfName* as_name() const { return std::get_if<PdfName>(&v); }
    const PdfString* as_string() const { return std::get_if<PdfString>(&v); }
    const PdfArray* as_array() const { return std::get_if<PdfArray>(&v); }
    PdfArray* as_array() { return std::get_if<PdfArray>(&v); }
    const PdfDictionary* as_dictionary() const { return std::get_if<PdfDictionary>(&v); }
    PdfDictionary* as_dictionary() { return std::get_if<PdfDictionary>(&v); }
    const PdfStream* as_stream() const {
        const auto* box = std::get_if<Box<PdfStream>>(&v);
        return box ? &**box : nullptr;
    }
    PdfStream* as_stream() {
        auto* box = std::get_if<Box<PdfStream>>(&v);
        return box ? &**box : nullptr;
    }
    const PdfObjectId* as_reference() const { return std::get_if<PdfObjectId>(&v); }

    // The dictionary of a Dictionary, or of a Stream; null for every other kind.
    const PdfDictionary* dictionary_or_stream_dictionary() const {
        if (const auto* dict = as_dictionary()) return dict;
        if (const auto* stream = as_stream()) return &stream->dict;
        return nullptr;
    }

    friend bool operator==(const PdfObject&, const PdfObject&) = default;
};

inline bool operator==(const PdfStream& a, const PdfStream& b) { return a.dict == b.dict && a.data == b.data; }

using PdfObjectTable = std::map<PdfObjectId, PdfObject>;

// Offsets, object numbers and counts of a file are unsigned 32-bit.
inline constexpr std::uint64_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();

// A Reference to (number, 0) and a Name of the given bytes: what finalisation inserts.
[[nodiscard]] inline PdfObject make_reference(std::uint32_t number) { return PdfObject(PdfObjectId{number, 0}); }
[[nodiscard]] inline PdfObject make_name(std::string_view bytes) { return PdfObject(PdfName{std::string(bytes)}); }

// The value under a key, or null.
[[nodiscard]] inline const PdfObject* dictionary_get(const PdfDictionary& dict, std::string_view key) {
    const auto found = dict.find(key);
    return found == dict.end() ? nullptr : &found->second;
}

// Whether the value under the key is the Name of exactly these bytes.
[[nodiscard]] bool dictionary_name_is(const PdfDictionary& dict, std::string_view key, std::string_view name);

// A direct Integer from 0 to 4294967295 under the key.
[[nodiscard]] std::optional<std::uint32_t> dictionary_u32(const PdfDictionary& dict, std::string_view key);
[[nodiscard]] std::optional<std::uint32_t> integer_u32(const PdfObject& object);

// The number of values the object is made of: itself and everything it holds.
[[nodiscard]] std::uint64_t pdf_value_count(const PdfObject& object);

}  // namespace qm::pdfread
