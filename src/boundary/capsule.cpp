#include "boundary/capsule.h"

#include <string>

namespace qm::boundary {

const char* capsule_name(CapsuleKind kind) noexcept {
    switch (kind) {
        case CapsuleKind::PdfEngine: return "quillmark.PdfEngine";
        case CapsuleKind::AssetBundle: return "quillmark.AssetBundle";
        case CapsuleKind::Asset: return "quillmark.Asset";
        case CapsuleKind::CompiledDocument: return "quillmark.CompiledDocument";
    }
    return "quillmark.Unknown";
}

namespace detail {

BResult<PyRef> wrap_cell(NativeCellBase* cell, CapsuleKind kind, PyCapsule_Destructor destructor,
                         void (*drop)(NativeCellBase*) noexcept) {
    PyObject* capsule = PyCapsule_New(cell, capsule_name(kind), destructor);
    if (capsule == nullptr) {
        drop(cell);
        return fetched_err();
    }
    return PyRef::steal(capsule);
}

}  // namespace detail

BResult<NativeGuard> lock_capsule(PyObject* handle, CapsuleKind kind) {
    void* pointer = PyCapsule_GetPointer(handle, capsule_name(kind));
    if (pointer == nullptr) return fetched_err();
    auto locked = static_cast<NativeCellBase*>(pointer)->try_lock();
    if (locked.is_err()) {
        const bool in_use = locked.error() == LockRefusal::InUse;
        return make_err(BoundaryError::runtime_error(std::string(in_use ? kObjectInUse : kObjectPoisoned)));
    }
    return std::move(locked).value();
}

}  // namespace qm::boundary
