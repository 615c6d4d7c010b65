#include "boundary/gil.h"

#include <memory>

#include "base/parallel.h"
#include "base/stop_request.h"
#include "boundary/convert.h"
#include "boundary/python.h"

namespace qm::boundary {
namespace {

// Gives the interpreter lock up for its lifetime, also while an exception unwinds through it, so
// that the unwinding code runs with the lock held as CPython requires.
class GilRelease {
public:
    GilRelease() noexcept : state_(PyEval_SaveThread()) {}
    ~GilRelease() { PyEval_RestoreThread(state_); }
    GilRelease(const GilRelease&) = delete;
    GilRelease& operator=(const GilRelease&) = delete;

    // Runs `body` with the lock held.
    template <typename Body>
    auto holding(Body&& body) {
        PyEval_RestoreThread(state_);
        struct Release {
            PyThreadState*& state;
            ~Release() { state = PyEval_SaveThread(); }
        } release{state_};
        return body();
    }

private:
    PyThreadState* state_;
};

// Whether the calling thread is the interpreter's main thread, where signal handlers run. Any
// failure to tell reads as no. Importing threading takes the importing thread for the main one,
// so while nothing has imported it the answer is yes, without paying for that import on the
// first call of a process.
bool signal_handlers_run_here() {
    auto name = py_str_from_text("threading");
    if (name.is_err()) return false;
    const PyRef threading = PyRef::steal(PyImport_GetModule(name->get()));
    if (!threading) {
        if (PyErr_Occurred() == nullptr) return true;
        PyErr_Clear();
        return false;
    }
    auto current = py_call_method0(threading.get(), "get_ident");
    auto main = py_call_method0(threading.get(), "main_thread");
    if (current.is_err() || main.is_err()) return false;
    auto main_ident = py_get_attr(main->get(), "ident");
    if (main_ident.is_err()) return false;
    const int equal = PyObject_RichCompareBool(current->get(), main_ident->get(), Py_EQ);
    if (equal < 0) PyErr_Clear();
    return equal == 1;
}

}  // namespace

std::optional<BoundaryError> run_interruptibly(const std::function<void()>& work) {
    StopRequest stop;
    std::unique_ptr<CallThread> thread;
    if (signal_handlers_run_here()) {
        auto started = CallThread::start([&] {
            const StopScope scope(&stop);
            work();
        });
        if (started.is_ok()) thread = std::move(started).value();
    }
    std::optional<BoundaryError> interrupted;
    {
        GilRelease released;
        // Without a thread of its own (another thread, or none could be started) the work runs
        // here, out of reach of Ctrl-C as before.
        if (!thread) {
            work();
            return std::nullopt;
        }
        while (!thread->wait_for(kSignalCheckInterval)) {
            if (interrupted) continue;
            released.holding([&] {
                if (PyErr_CheckSignals() != 0) interrupted = fetch_boundary_error();
            });
            if (interrupted) stop.request();
        }
    }
    thread->finish();
    return interrupted;
}

}  // namespace qm::boundary
