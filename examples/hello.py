"""Runs the facade on what the native module offers so far."""

import quillmark

try:
    quillmark._dispatch(None, "pdf_profile_catalog", ())
except ValueError as error:
    print("quillmark loaded; native module answered:", error)
