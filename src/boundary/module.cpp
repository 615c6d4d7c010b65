// Module initialisation and the single dispatch entry of the extension.
#include <Python.h>

namespace {

PyObject* dispatch(PyObject* /*module*/, PyObject* args) {
    PyObject* handle = nullptr;
    const char* name = nullptr;
    PyObject* items = nullptr;
    if (!PyArg_ParseTuple(args, "OsO", &handle, &name, &items)) return nullptr;
    PyErr_Format(PyExc_ValueError, "unknown QuillMark native operation: %s", name);
    return nullptr;
}

int exec_module(PyObject*) { return 0; }

}  // namespace

PyMODINIT_FUNC PyInit__quillmark(void) {
    static PyMethodDef methods[] = {
        {"_dispatch", dispatch, METH_VARARGS, "Internal stable-ABI dispatcher for the QuillMark Python facade."},
        {nullptr, nullptr, 0, nullptr},
    };
    static PyModuleDef_Slot slots[] = {{Py_mod_exec, reinterpret_cast<void*>(exec_module)}, {0, nullptr}};
    static PyModuleDef def = {PyModuleDef_HEAD_INIT, "_quillmark",
                              "Quillmark's dependency-free CPython stable-ABI boundary.", 0, methods, slots,
                              nullptr, nullptr, nullptr};
    return PyModuleDef_Init(&def);
}
