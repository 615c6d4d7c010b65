#pragma once
// Releasing the interpreter lock around native work. The lock is taken back when the guard is
// dropped, also while an exception unwinds through it, so the unwinding code and _dispatch run
// with the lock held as CPython requires.

#include <utility>

#include "boundary/python.h"

namespace qm::boundary {

class GilRelease {
public:
    GilRelease() noexcept : state_(PyEval_SaveThread()) {}
    ~GilRelease() { PyEval_RestoreThread(state_); }
    GilRelease(const GilRelease&) = delete;
    GilRelease& operator=(const GilRelease&) = delete;

private:
    PyThreadState* state_;
};

// Runs `work` with the interpreter lock released. `work` must not touch any Python object.
template <typename F>
decltype(auto) without_gil(F&& work) {
    GilRelease released;
    return std::forward<F>(work)();
}

}  // namespace qm::boundary
