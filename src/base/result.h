#pragma once
// Result<T, E>: a value or an error. Fallible functions return it; nothing is thrown across
// areas for an expected failure.

#include <type_traits>
#include <utility>
#include <variant>

#include "base/panic.h"

namespace qm {

template <typename E>
struct Err {
    E error;
};

template <typename E>
Err<std::decay_t<E>> make_err(E&& error) {
    return Err<std::decay_t<E>>{std::forward<E>(error)};
}

struct Unit {
    friend bool operator==(Unit, Unit) = default;
};

template <typename T, typename E>
class [[nodiscard]] Result {
public:
    using value_type = T;
    using error_type = E;

    template <typename U = T,
              typename = std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                          !std::is_same_v<std::decay_t<U>, Result>>>
    Result(U&& value) : data_(std::in_place_index<0>, std::forward<U>(value)) {}
    template <typename F>
    Result(Err<F> err) : data_(std::in_place_index<1>, std::move(err.error)) {}

    bool is_ok() const noexcept { return data_.index() == 0; }
    bool is_err() const noexcept { return data_.index() == 1; }
    explicit operator bool() const noexcept { return is_ok(); }

    T& value() & {
        QM_VERIFY(is_ok());
        return std::get<0>(data_);
    }
    const T& value() const& {
        QM_VERIFY(is_ok());
        return std::get<0>(data_);
    }
    T&& value() && {
        QM_VERIFY(is_ok());
        return std::get<0>(std::move(data_));
    }
    E& error() & {
        QM_VERIFY(is_err());
        return std::get<1>(data_);
    }
    const E& error() const& {
        QM_VERIFY(is_err());
        return std::get<1>(data_);
    }
    E&& error() && {
        QM_VERIFY(is_err());
        return std::get<1>(std::move(data_));
    }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

private:
    std::variant<T, E> data_;
};

// Unwraps a Result, or returns its error from the enclosing function (g++ statement expression).
#define TRY(expr)                                                  \
    ({                                                             \
        auto&& qm_try_result_ = (expr);                            \
        if (qm_try_result_.is_err())                               \
            return ::qm::make_err(std::move(qm_try_result_).error()); \
        std::move(qm_try_result_).value();                         \
    })

}  // namespace qm
