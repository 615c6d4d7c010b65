#include "boundary/boundary_error.h"

namespace qm::boundary {

// PyErr_Fetch and PyErr_Restore are the 3.11 stable-ABI pair; newer headers mark them
// deprecated although they remain part of the stable ABI.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

BoundaryError BoundaryError::fetched(PyRef type, PyRef value, PyRef traceback) {
    BoundaryError error(Kind::Fetched, std::string());
    error.type_ = std::move(type);
    error.value_ = std::move(value);
    error.traceback_ = std::move(traceback);
    return error;
}

BoundaryError fetch_boundary_error() {
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    if (type == nullptr) {
        Py_XDECREF(value);
        Py_XDECREF(traceback);
        return BoundaryError::runtime_error(std::string(kNoExceptionSet));
    }
    return BoundaryError::fetched(PyRef::steal(type), PyRef::steal(value), PyRef::steal(traceback));
}

void raise_boundary_error(BoundaryError error) noexcept {
    switch (error.kind_) {
        case BoundaryError::Kind::Fetched:
            PyErr_Restore(error.type_.release(), error.value_.release(), error.traceback_.release());
            return;
        case BoundaryError::Kind::ValueError:
            PyErr_SetString(PyExc_ValueError, to_c_string_nul_safe(error.message_).c_str());
            return;
        case BoundaryError::Kind::TypeError:
            PyErr_SetString(PyExc_TypeError, to_c_string_nul_safe(error.message_).c_str());
            return;
        case BoundaryError::Kind::RuntimeError:
            PyErr_SetString(PyExc_RuntimeError, to_c_string_nul_safe(error.message_).c_str());
            return;
        case BoundaryError::Kind::TimeoutError:
            PyErr_SetString(PyExc_TimeoutError, to_c_string_nul_safe(error.message_).c_str());
            return;
        case BoundaryError::Kind::OverflowError:
            PyErr_SetString(PyExc_OverflowError, to_c_string_nul_safe(error.message_).c_str());
            return;
    }
}

PyRef boundary_error_object(BoundaryError error) {
    raise_boundary_error(std::move(error));
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    if (value != nullptr && traceback != nullptr) PyException_SetTraceback(value, traceback);
    Py_XDECREF(type);
    Py_XDECREF(traceback);
    return PyRef::steal(value);
}

#pragma GCC diagnostic pop

BoundaryError error_from_object(PyObject* exception) {
    return BoundaryError::fetched(PyRef::borrow(reinterpret_cast<PyObject*>(Py_TYPE(exception))),
                                  PyRef::borrow(exception), PyRef::steal(PyException_GetTraceback(exception)));
}

void BoundaryError::name_operation(std::string_view operation) {
    if (!about_argument_) return;
    message_ = std::string(operation) + "() " + message_;
    about_argument_ = false;
}

std::string BoundaryError::describe() const {
    if (kind_ != Kind::Fetched) return message_;
    if (!value_) return "a Python exception without a value";
    PyRef text = PyRef::steal(PyObject_Str(value_.get()));
    if (!text) {
        PyErr_Clear();
        return "a Python exception";
    }
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(text.get(), &size);
    if (utf8 == nullptr) {
        PyErr_Clear();
        return "a Python exception";
    }
    return std::string(utf8, static_cast<std::size_t>(size));
}

std::string to_c_string_nul_safe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\0') {
            out += "\\0";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

BoundaryError engine_error_to_boundary(const engine::EngineError& error) {
    return BoundaryError::value_error(engine::display_text(error));
}

}  // namespace qm::boundary
