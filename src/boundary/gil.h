#pragma once
// Running a call's work without the interpreter lock, so that other Python threads run meanwhile
// and Ctrl-C stops the work within a fraction of a second.
//
// Python runs signal handlers only on the main thread of the main interpreter, between bytecodes.
// There a call's work runs on a thread of its own while the calling thread, every
// kSignalCheckInterval, takes the lock briefly and lets pending handlers run. A handler that
// raises (KeyboardInterrupt) asks the work to stop (base/stop_request.h): its loops end before
// their next document, record or page, and no output file is replaced. The call then raises the
// handler's exception, whatever the work returned. On any other thread the work runs on the
// calling thread.

#include <chrono>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/result.h"
#include "boundary/boundary_error.h"
#include "engine/engine_error.h"

namespace qm::boundary {

inline constexpr std::chrono::milliseconds kSignalCheckInterval{50};

// Runs `work` without the interpreter lock; the exception of a signal handler that interrupted
// it, or nothing. What `work` throws is thrown again on the calling thread, with the lock held.
[[nodiscard]] std::optional<BoundaryError> run_interruptibly(const std::function<void()>& work);

// `work` returns Result<T, engine::EngineError> and must not touch any Python object; an engine
// error becomes its ValueError.
template <typename F>
[[nodiscard]] auto without_gil(F&& work) -> BResult<typename std::invoke_result_t<F&>::value_type> {
    std::optional<std::invoke_result_t<F&>> outcome;
    if (auto interrupted = run_interruptibly([&] { outcome.emplace(work()); })) return make_err(std::move(*interrupted));
    if (outcome->is_err()) return make_err(engine_error_to_boundary(outcome->error()));
    return std::move(*outcome).value();
}

}  // namespace qm::boundary
