#pragma once
// The error of the PDF writer and of the checks it runs before writing: a kind and a message.

#include <string>

namespace qm::pdf {

enum class WriterIoErrorKind {
    InvalidInput,  // the caller's options or data do not fit
    InvalidData,   // the rendering produced something unusable
    Other,         // a failure of the byte sink
};

struct WriterIoError {
    WriterIoErrorKind kind = WriterIoErrorKind::InvalidInput;
    std::string message;

    static WriterIoError invalid_input(std::string message) {
        return {WriterIoErrorKind::InvalidInput, std::move(message)};
    }
    friend bool operator==(const WriterIoError&, const WriterIoError&) = default;
};

}  // namespace qm::pdf
