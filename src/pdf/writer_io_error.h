#pragma once
// The error of the PDF writer and of the checks it runs before writing: a kind and a message.

#include <string>

#include "base/result.h"

namespace qm::pdf {

enum class WriterIoErrorKind {
    InvalidInput,  // the caller's options or data do not fit
    InvalidData,   // the rendering produced something unusable
    NotFound,      // a font the document names is missing from the registry
    WriteZero,     // the output accepted no bytes
    Other,         // any other failure of the byte sink (the operating system's message)
};

struct WriterIoError {
    WriterIoErrorKind kind = WriterIoErrorKind::InvalidInput;
    std::string message;

    static WriterIoError invalid_input(std::string message) {
        return {WriterIoErrorKind::InvalidInput, std::move(message)};
    }
    static WriterIoError invalid_data(std::string message) {
        return {WriterIoErrorKind::InvalidData, std::move(message)};
    }
    friend bool operator==(const WriterIoError&, const WriterIoError&) = default;
};

template <typename T>
using WriterResult = Result<T, WriterIoError>;

}  // namespace qm::pdf
