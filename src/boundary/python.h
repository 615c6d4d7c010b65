#pragma once
// The one way the boundary includes CPython: sizes as Py_ssize_t, and the stable ABI of 3.11
// (the build defines Py_LIMITED_API; only calls of the limited API may be used).

#define PY_SSIZE_T_CLEAN
#include <Python.h>
