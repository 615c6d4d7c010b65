// Module initialisation and the single dispatch entry of the extension.
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "base/panic.h"
#include "base/utf8.h"
#include "base/version_text.h"
#include "boundary/boundary_error.h"
#include "boundary/convert.h"
#include "boundary/python.h"
#include "boundary/router.h"

namespace qm::boundary {

namespace {

// The 3.11 headers lack the multiple-interpreters slot; its id and the value that declares
// per-interpreter lock support are those of CPython 3.12.
constexpr int kModMultipleInterpreters = 3;
constexpr std::uintptr_t kPerInterpreterGilSupported = 2;
constexpr MajorMinor kFirstPerInterpreterGilVersion{3, 12};

constexpr std::string_view kPanicMessage = "panic in QuillMark's native Python boundary";
constexpr std::string_view kNullBorrowed = "unexpected null borrowed Python object";

int exec_module(PyObject* /*module*/) { return 0; }

bool declares_per_interpreter_gil() {
    const char* version = Py_GetVersion();
    if (version == nullptr) return false;
    const std::string_view text(version);
    if (!is_valid_utf8(text)) return false;
    const auto parsed = parse_major_minor(text);
    return parsed && version_at_least(*parsed, kFirstPerInterpreterGilVersion);
}

// Item i of the argument tuple as a new reference.
BResult<PyRef> dispatch_item(PyObject* args, Py_ssize_t index) {
    PyObject* item = PyTuple_GetItem(args, index);
    if (item == nullptr) {
        PyErr_Clear();
        return make_err(BoundaryError::runtime_error(std::string(kNullBorrowed)));
    }
    return PyRef::borrow(item);
}

// The name a caller wrote for the operation: the method after the class ("render_pdf"), the
// class for a constructor ("PdfEngine"), a module operation as it is.
std::string_view operation_label(std::string_view name) {
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return name;
    const std::string_view method = name.substr(dot + 1);
    return method == "new" ? name.substr(0, dot) : method;
}

BResult<PyRef> dispatch_call(PyObject* args) {
    const Py_ssize_t size = PyTuple_Size(args);
    if (size < 0) return fetched_err();
    if (size != 3) {
        return make_err(BoundaryError::type_error("_dispatch expected 3 arguments, got " + std::to_string(size)));
    }
    PyRef handle = TRY(dispatch_item(args, 0));
    std::string name;
    {
        PyRef name_object = TRY(dispatch_item(args, 1));
        name = TRY(py_str_to_string(name_object.get()));
    }
    PyRef arguments = TRY(dispatch_item(args, 2));
    auto result = dispatch_method_switch(handle.get(), name, arguments.get());
    // Released in this order: the argument sequence, the name, the handle.
    arguments.reset();
    handle.reset();
    if (result.is_ok()) return result;
    BoundaryError error = std::move(result).error();
    error.name_operation(operation_label(name));
    return make_err(std::move(error));
}

// Never lets a C++ exception reach the interpreter: running out of memory becomes MemoryError,
// panics become RuntimeError, and anything else ends the process through noexcept.
PyObject* dispatch(PyObject* /*module*/, PyObject* args) noexcept {
    try {
        auto result = dispatch_call(args);
        if (result.is_ok()) return std::move(result).value().release();
        raise_boundary_error(std::move(result).error());
        return nullptr;
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
        return nullptr;
    } catch (const Panic& panic) {
        std::fprintf(stderr, "QuillMark internal fault: %s\n", panic.what());
        raise_boundary_error(BoundaryError::runtime_error(std::string(kPanicMessage)));
        return nullptr;
    }
}

// Each run builds a fresh definition, method table and slot list that live as long as the
// process: the interpreter keeps pointers to them. Running out of memory here ends the process.
PyObject* init_module() noexcept {
    auto* methods = new PyMethodDef[2]{
        {"_dispatch", &dispatch, METH_VARARGS,
         "Internal stable-ABI dispatcher for the QuillMark Python facade."},
        {nullptr, nullptr, 0, nullptr},
    };
    auto* slots = new PyModuleDef_Slot[3]{};
    std::size_t count = 0;
    slots[count++] = {Py_mod_exec, reinterpret_cast<void*>(&exec_module)};
    if (declares_per_interpreter_gil()) {
        slots[count++] = {kModMultipleInterpreters, reinterpret_cast<void*>(kPerInterpreterGilSupported)};
    }
    slots[count] = {0, nullptr};
    auto* definition = new PyModuleDef{
        PyModuleDef_HEAD_INIT,
        "_quillmark",
        "Quillmark's dependency-free CPython stable-ABI boundary.",
        0,
        methods,
        slots,
        nullptr,
        nullptr,
        nullptr,
    };
    PyObject* module = PyModuleDef_Init(definition);
    if (module == nullptr) raise_boundary_error(fetch_boundary_error());
    return module;
}

}  // namespace

}  // namespace qm::boundary

PyMODINIT_FUNC PyInit__quillmark(void) { return qm::boundary::init_module(); }
