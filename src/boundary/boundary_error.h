#pragma once
// The failure record of the boundary. Boundary code never raises a Python exception itself: it
// returns a BoundaryError, and _dispatch raises it.

#include <string>
#include <string_view>

#include "base/result.h"
#include "boundary/py_ref.h"
#include "engine/engine_error.h"

namespace qm::boundary {

class BoundaryError {
public:
    enum class Kind { Fetched, ValueError, TypeError, RuntimeError, TimeoutError, OverflowError };

    static BoundaryError value_error(std::string message) { return {Kind::ValueError, std::move(message)}; }
    static BoundaryError type_error(std::string message) { return {Kind::TypeError, std::move(message)}; }
    static BoundaryError runtime_error(std::string message) { return {Kind::RuntimeError, std::move(message)}; }
    static BoundaryError timeout_error(std::string message) { return {Kind::TimeoutError, std::move(message)}; }
    // A caller's argument that does not convert; the message starts with the argument's place
    // ("argument 'html' must be str, not int") and _dispatch puts the operation in front of it.
    static BoundaryError argument_error(Kind kind, std::string message) {
        BoundaryError error(kind, std::move(message));
        error.about_argument_ = true;
        return error;
    }
    // Takes over the three references of a fetched exception; value and traceback may be null.
    static BoundaryError fetched(PyRef type, PyRef value, PyRef traceback);

    BoundaryError(BoundaryError&&) noexcept = default;
    BoundaryError& operator=(BoundaryError&&) noexcept = default;

    Kind kind() const noexcept { return kind_; }
    // The message of the message kinds; empty for Fetched.
    const std::string& message() const noexcept { return message_; }
    PyObject* fetched_type() const noexcept { return type_.get(); }
    PyObject* fetched_value() const noexcept { return value_.get(); }

    // Puts "{operation}() " in front of the message of an argument error; other errors stay.
    void name_operation(std::string_view operation);

    // A short description for diagnostics (panic texts): the message, or the str() of a
    // fetched exception value.
    std::string describe() const;

private:
    friend void raise_boundary_error(BoundaryError error) noexcept;
    BoundaryError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

    Kind kind_;
    std::string message_;
    bool about_argument_ = false;
    PyRef type_;
    PyRef value_;
    PyRef traceback_;
};

template <typename T>
using BResult = Result<T, BoundaryError>;

inline constexpr std::string_view kNoExceptionSet = "CPython operation failed without setting an exception";

// Takes the pending exception (clearing it). With none pending: RuntimeError kNoExceptionSet.
[[nodiscard]] BoundaryError fetch_boundary_error();

// Makes the record the pending exception, consuming it. Cannot fail.
void raise_boundary_error(BoundaryError error) noexcept;

// The record as one exception object that carries its traceback, for keeping it past the call
// that failed (on another thread, say); null only if CPython cannot make one.
[[nodiscard]] PyRef boundary_error_object(BoundaryError error);

// The record of an exception object made by boundary_error_object.
[[nodiscard]] BoundaryError error_from_object(PyObject* exception);

// A copy of UTF-8 text whose c_str() can be handed to the C API: every NUL byte becomes the two
// characters backslash and 0.
[[nodiscard]] std::string to_c_string_nul_safe(std::string_view text);

// The fetched error of a failed call, as an error result of any type.
inline Err<BoundaryError> fetched_err() { return make_err(fetch_boundary_error()); }

// An engine error reaches Python as a ValueError with its display text.
[[nodiscard]] BoundaryError engine_error_to_boundary(const engine::EngineError& error);

}  // namespace qm::boundary
